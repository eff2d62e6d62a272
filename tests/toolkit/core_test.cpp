/*
 * Toolkit services beneath the widgets are tested here: timers, the event wait, widget lookup and
 * destruction, shared resources, window properties and border drawing. Timers, widgets and
 * resources live in static state of qvk, so the tests walk its lists directly and have to leave
 * the resource count as the fixture expects it. The plain timer tests open no display and call
 * check_timers themselves after sleeping, whereas the GuiTest cases use the fixture's display, and
 * there wait_for_event runs the timers.
 */
#include <unistd.h>

#include <vector>

#include "gui_fixture.h"
#include "support/clock.h"
#include "toolkit/button.h"

namespace {

struct Counter {
  int calls = 0;
  // Handed back to the timer code by count_proc; 1 ends the timer, while 0 and 2 let it run on.
  int result = 0;
};

int count_proc(void* data, Window, int) {
  Counter* c = static_cast<Counter*>(data);
  c->calls++;
  return c->result;
}

// Counts matches instead of stopping at the first, so a timer that was added twice shows up as 2.
int timers_of(Window w, int id) {
  int n = 0;
  for (qvk_timer_type* t = qvk::first_timer; t; t = t->next) n += t->win == w && t->id == id;
  return n;
}

int all_timers() {
  int n = 0;
  for (qvk_timer_type* t = qvk::first_timer; t; t = t->next) n++;
  return n;
}

}  // namespace

TEST(Timers, SetReplacesAndKillMatchesWildcards) {
  Counter c;
  qvk::set_timer(10, 1, 1000, count_proc, &c);
  qvk::set_timer(10, 1, 500, count_proc, &c);
  EXPECT_EQ(timers_of(10, 1), 1);
  // The list holds a single timer here, so its head must carry the interval of the second call.
  EXPECT_EQ(qvk::first_timer->interval, 500);

  qvk::set_timer(10, 2, 1000, count_proc, &c);
  qvk::set_timer(20, 1, 1000, count_proc, &c);
  qvk::set_timer(20, 3, 1000, count_proc, &c);
  qvk::kill_timer(10, QVK_ANY_ID);  // every timer of window 10
  EXPECT_EQ(timers_of(10, 1) + timers_of(10, 2), 0);
  // Left are timers 1 and 3 of window 20; the next call removes the first of them by its id.
  EXPECT_EQ(all_timers(), 2);
  qvk::kill_timer(QVK_ANY_WINDOW, 1);  // id 1 in every window
  EXPECT_EQ(all_timers(), 1);
  EXPECT_EQ(timers_of(20, 3), 1);
  qvk::kill_all_timers();
  EXPECT_EQ(all_timers(), 0);
  EXPECT_EQ(qvk::last_timer, nullptr);
}

TEST(Timers, LateTimerCatchesUpOncePerMissedInterval) {
  Counter c;
  qvk::set_timer(1, 1, 100, count_proc, &c);
  // 1030 ms holds ten full intervals of 100 ms, and a single check has to make all ten calls. The
  // extra 30 ms keeps clear of the tenth boundary and leaves 70 ms before an eleventh call would
  // fall due.
  usleep(1030 * 1000);
  qvk::check_timers();
  EXPECT_EQ(c.calls, 10);
  qvk::kill_all_timers();
}

TEST(Timers, ResultOneStopsOthersKeepRunning) {
  for (int result : {0, 1, 2}) {
    Counter c;
    c.result = result;
    qvk::set_timer(1, 1, 1, count_proc, &c);
    // Three times the interval, so the timer is due at both checks. Catching up may add calls,
    // hence the lower bound of 2 below; a result of 1 must also cut the catching up short, leaving
    // exactly one call.
    usleep(3 * 1000);
    qvk::check_timers();
    usleep(3 * 1000);
    qvk::check_timers();
    if (result == 1) {
      EXPECT_EQ(c.calls, 1);
      EXPECT_EQ(all_timers(), 0);
    } else {
      EXPECT_GE(c.calls, 2) << "result " << result;
      EXPECT_EQ(all_timers(), 1);
    }
    qvk::kill_all_timers();
  }
}

namespace {
// A procedure that removes another timer and adds a new one while it runs.
struct Juggler {
  int calls = 0;
};
// Removes timer 2 of window 2 while check_timers is still at work, then returns 1 to end its own
// timer.
int juggle_proc(void* data, Window, int) {
  Juggler* j = static_cast<Juggler*>(data);
  j->calls++;
  qvk::kill_timer(2, 2);
  return 1;
}
}  // namespace

TEST(Timers, ProcedureMayRemoveOtherTimers) {
  Juggler j;
  Counter c;
  qvk::set_timer(1, 1, 1, juggle_proc, &j);
  qvk::set_timer(2, 2, 1, count_proc, &c);
  usleep(3 * 1000);
  // Both timers are due in this pass. The first one's procedure removes the second, which must
  // then be neither called nor touched, and both are gone afterwards.
  qvk::check_timers();
  EXPECT_EQ(j.calls, 1);
  EXPECT_EQ(c.calls, 0);
  EXPECT_EQ(all_timers(), 0);
}

TEST_F(GuiTest, WaitForEventTimesOutAndServesTimers) {
  Counter c;
  qvk::set_timer(1, 1, 10, count_proc, &c);
  // Events already queued would end the wait early, so they are fetched and dropped before the
  // time is taken.
  XSync(d, False);
  XEvent ev;
  while (XPending(d)) XNextEvent(d, &ev);
  unsigned int start = timeGetTime();
  bool got = qvk::wait_for_event(d, &ev, 50);
  unsigned int took = timeGetTime() - start;
  EXPECT_FALSE(got);
  EXPECT_GE(took, 50u);
  EXPECT_LT(took, 200u);
  EXPECT_GE(c.calls, 2);
}

TEST_F(GuiTest, WaitForEventWithoutTimeoutReturnsTheNextEvent) {
  Window w = make_top();
  XEvent ev;
  while (XPending(d)) XNextEvent(d, &ev);
  Atom a = XInternAtom(d, "VEMRA_TEST", False);
  qvk::send_event(d, w, a, 7);
  XFlush(d);
  // A timeout of 0 means no time limit, not an immediate return. The queue was drained above, so
  // the message just sent is the next event.
  ASSERT_TRUE(qvk::wait_for_event(d, &ev, 0));
  EXPECT_EQ(ev.type, ClientMessage);
  EXPECT_EQ(ev.xclient.data.l[0], 7);
}

TEST_F(GuiTest, FindIgnoresWidgetsThatAreNotCreated) {
  Window w = make_top();
  // It has the same parent and id as the button made below, so a lookup that took uncreated
  // widgets could return the wrong one.
  qvk_button member;  // not created
  member.parent_win = w;
  member.id = 5;
  EXPECT_EQ(qvk::find(w, 5), nullptr);
  qvk_button* made = new qvk_button(d, w, 0, 0, 0, 0, nullptr, nullptr, BUTTON_TEXT, "x", 5, 0);
  EXPECT_EQ(qvk::find(w, 5), made);
  qvk::destroy_children_of(w);
  EXPECT_EQ(qvk::find(w, 5), nullptr);
}

namespace {
// A notify procedure that destroys a sibling while the parent is being cleared.
int destroy_sibling_np(qvk_button* b, int, int*) {
  // The lookup gives null once widget 2 is gone, so this works whichever of the two is destroyed
  // first.
  qvk* other = qvk::find(b->parent_win, 2);
  if (other) qvk::destroy(other);
  return 0;
}
}  // namespace

TEST_F(GuiTest, DestroyChildrenSurvivesWidgetsThatGoMeanwhile) {
  Window w = make_top();
  for (int id = 1; id <= 3; id++) new qvk_button(d, w, id * 30, 0, 0, 0, nullptr, nullptr, BUTTON_TEXT, "b", id, 0);
  // Destroy procedure of the first widget takes out the second one too.
  qvk_button* first = static_cast<qvk_button*>(qvk::find(w, 1));
  first->notify = destroy_sibling_np;
  // This replaces the button's own destroy procedure, so it has to call qvk_button::destroy itself
  // at the end or the first widget would stay in the list.
  first->destroy_proc = [](qvk* q) {
    qvk_button* b = static_cast<qvk_button*>(q);
    destroy_sibling_np(b, 0, nullptr);
    qvk_button::destroy(q);
  };
  int before = 0;
  for (qvk* q = qvk::first_qvk; q; q = q->next) before++;
  qvk::destroy_children_of(w);
  int after = 0;
  for (qvk* q = qvk::first_qvk; q; q = q->next) after++;
  // The list may hold other widgets too, so the difference is compared: three gone, with the
  // sibling counted once.
  EXPECT_EQ(before - after, 3);
  for (int id = 1; id <= 3; id++) EXPECT_EQ(qvk::find(w, id), nullptr);
}

TEST_F(GuiTest, SharedResourcesAreCounted) {
  // The fixture holds one user.
  ASSERT_EQ(qvk::res_users, 1);
  EXPECT_EQ(qvk::load_res(d), 2);
  EXPECT_EQ(qvk::load_res(d), 3);
  EXPECT_NE(qvk::font, nullptr);
  qvk::free_res(d);
  qvk::free_res(d);
  EXPECT_EQ(qvk::res_users, 1);
  EXPECT_NE(qvk::font, nullptr);
  // The third release matches the fixture's own load, so the count reaches 0 and the font goes
  // with it.
  qvk::free_res(d);
  EXPECT_EQ(qvk::res_users, 0);
  EXPECT_EQ(qvk::font, nullptr);
  qvk::free_res(d);  // one too many changes nothing
  EXPECT_EQ(qvk::res_users, 0);
  // Without this the fixture would be left with no user of its own to release.
  qvk::load_res(d);  // the fixture's user again
  EXPECT_NE(qvk::font, nullptr);
}

TEST_F(GuiTest, PropertiesNeedADisplay) {
  EXPECT_FALSE(qvk::SetProp(nullptr, 1, cWinThis, 5));
  EXPECT_EQ(qvk::GetProp(nullptr, 1, cWinThis), 0);
  EXPECT_TRUE(qvk::SetProp(d, 1234, cWinThis, 5));
  EXPECT_EQ(qvk::GetProp(d, 1234, cWinThis), 5);
  qvk::RemoveProp(d, 1234, cWinThis);
  // A missing property reads as 0, so a stored 0 cannot be told from one that was removed.
  EXPECT_EQ(qvk::GetProp(d, 1234, cWinThis), 0);
}

namespace {
std::vector<unsigned long> row_of(Display* d, Pixmap pm, int y, int w) {
  // The image covers rows 0 to y, hence the height of y + 1, so pixels can be read with the
  // pixmap's own coordinates.
  XImage* img = XGetImage(d, pm, 0, 0, unsigned(w), unsigned(y + 1), AllPlanes, ZPixmap);
  std::vector<unsigned long> px;
  for (int x = 0; x < w; x++) px.push_back(XGetPixel(img, x, y));
  XDestroyImage(img);
  return px;
}
}  // namespace

TEST_F(GuiTest, BorderOfThicknessZeroIsOneRing) {
  int depth = DefaultDepth(d, DefaultScreen(d));
  std::vector<unsigned long> rows[2];
  for (int thick = 0; thick < 2; thick++) {
    Pixmap pm = XCreatePixmap(d, DefaultRootWindow(d), 10, 10, unsigned(depth));
    XSetForeground(d, qvk::gc, qvk::col_bk);
    XFillRectangle(d, pm, qvk::gc, 0, 0, 10, 10);
    qvk::draw_border(d, pm, qvk::gc, 0, 0, 10, 10, thick, qvk::col_white, qvk::col_black);
    // Row 1 lies just inside the outer ring. A second ring would change its pixel at x = 1, which
    // has to keep the background colour for thickness 0 as well as 1.
    rows[thick] = row_of(d, pm, 1, 10);
    std::vector<unsigned long> top = row_of(d, pm, 0, 10);
    EXPECT_EQ(top[0], qvk::col_white);
    EXPECT_EQ(top[9], qvk::col_black);  // right edge is dark
    XFreePixmap(d, pm);
  }
  EXPECT_EQ(rows[0], rows[1]);
  EXPECT_EQ(rows[0][1], qvk::col_bk);  // nothing inside the single ring
}
