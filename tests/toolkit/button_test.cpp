/*
 * Real pointer input is sent to a button on a test window, and the messages its notify procedure
 * receives are compared with the expected sequence. The fixture points g_log at its own log before
 * a test body runs, and log_np appends to it while xs.pump lets the events through. Input
 * therefore has to be pumped before the log or the button's state is checked. The size test needs
 * no input and reads the dimensions straight after construction.
 */
#include <ctime>
#include <vector>

#include "gui_fixture.h"
#include "toolkit/button.h"

namespace {

struct Log {
  std::vector<int> messages;
  // Copied inside the callback, because the button's state after the click cannot show whether the
  // toggle came before or after the message.
  std::vector<bool> check_at_click;
  int clicks() const {
    int n = 0;
    for (int m : messages) n += m == BN_CLICKED;
    return n;
  }
};
Log* g_log = nullptr;

int log_np(qvk_button* b, int mess, int*) {
  g_log->messages.push_back(mess);
  if (mess == BN_CLICKED) g_log->check_at_click.push_back(b->check_state);
  return 0;
}

class ButtonTest : public GuiTest {
 protected:
  Log log;
  void SetUp() override {
    GuiTest::SetUp();
    g_log = &log;
  }
  qvk_button* make(unsigned int flags, const char* text = "Button", int w = 80, int h = 25) {
    if (!top) make_top();
    qvk_button* b =
        new qvk_button(d, top, 20, 20, w, h, log_np, nullptr, flags, text, 1, qvk::col_bk);
    xs.pump(50);
    return b;
  }
};

}  // namespace

// Zero width and height ask the button to size itself. Text gets a margin of 10 by 4 and an icon 2
// each way, which BUTTON_LABEL drops: an icon is 18 by 18, or 16 by 16 as a label.
TEST_F(ButtonTest, SizesOfZeroAreMeasured) {
  make_top();
  auto made = [&](unsigned int flags, const char* text) {
    qvk_button* b = new qvk_button(d, top, 0, 0, 0, 0, nullptr, nullptr, flags, text, 1, qvk::col_bk);
    return std::vector<int>{b->w, b->h};
  };
  int tw = XTextWidth(qvk::font, "OK", 2), th = qvk::font->ascent + qvk::font->descent;
  EXPECT_EQ(made(BUTTON_TEXT, "OK"), (std::vector<int>{tw + 10, th + 4}));
  EXPECT_EQ(made(BUTTON_TEXT | BUTTON_LABEL, "OK"), (std::vector<int>{tw, th}));
  EXPECT_EQ(made(BUTTON_ICON, ""), (std::vector<int>{18, 18}));
  EXPECT_EQ(made(BUTTON_ICON | BUTTON_LABEL, ""), (std::vector<int>{16, 16}));
  EXPECT_EQ(made(0, ""), (std::vector<int>{32, 25}));
  // A link measures only the shown part before "|".
  EXPECT_EQ(made(BUTTON_TEXT | BUTTON_LINK, "Home|http://example.invalid/")[0],
            XTextWidth(qvk::font, "Home", 4));
}

TEST_F(ButtonTest, ClickCountsOnlyWhenReleasedOnTheButton) {
  qvk_button* b = make(BUTTON_TEXT | BUTTON_PRESS_RELEASE);
  xs.click(b->win, 10, 10);
  xs.pump(50);
  EXPECT_EQ(log.messages, (std::vector<int>{BN_DOWN, BN_CLICKED, BN_UP}));

  // Pressed, moved away and released outside: no click, but still a release.
  log.messages.clear();
  xs.move_to(b->win, 10, 10);
  xs.press(1);
  xs.pump(30);
  // Coordinates are relative to the button, which is 80 by 25, so this point lies well outside it.
  xs.move_to(b->win, 200, 150);
  xs.pump(30);
  xs.release(1);
  xs.pump(50);
  EXPECT_EQ(log.messages, (std::vector<int>{BN_DOWN, BN_UP}));

  // Moved away and back before the release: one click.
  log.messages.clear();
  xs.move_to(b->win, 10, 10);
  xs.press(1);
  xs.pump(30);
  xs.move_to(b->win, 200, 150);
  xs.pump(30);
  xs.move_to(b->win, 12, 12);
  xs.pump(30);
  xs.release(1);
  xs.pump(50);
  EXPECT_EQ(log.clicks(), 1);
}

TEST_F(ButtonTest, ToggleFlipsBeforeTheClickIsReported) {
  qvk_button* b = make(BUTTON_TEXT | BUTTON_TOGGLE);
  xs.click(b->win, 10, 10);
  xs.pump(50);
  xs.click(b->win, 10, 10);
  xs.pump(50);
  EXPECT_EQ(log.check_at_click, (std::vector<bool>{true, false}));
}

TEST_F(ButtonTest, WheelButtonsAreIgnored) {
  // Press, release and toggle reporting are all switched on, so a reaction to the wheel would show
  // in the log or the state.
  qvk_button* b = make(BUTTON_TEXT | BUTTON_PRESS_RELEASE | BUTTON_TOGGLE);
  xs.click(b->win, 10, 10, 4);
  xs.click(b->win, 10, 10, 5);
  xs.pump(50);
  EXPECT_TRUE(log.messages.empty());
  EXPECT_FALSE(b->check_state);
  EXPECT_EQ(b->pressed, 0);
}

TEST_F(ButtonTest, RightButtonClicksToo) {
  qvk_button* b = make(BUTTON_TEXT);
  xs.click(b->win, 10, 10, 3);
  xs.pump(50);
  EXPECT_EQ(log.clicks(), 1);
}

TEST_F(ButtonTest, RepeatingButtonHeldForOneSecondOfProcessorTime) {
  qvk_button* b = make(BUTTON_ICON | BUTTON_REPEAT);
  xs.move_to(b->win, 5, 5);
  xs.press(1);
  clock_t start = clock();
  XEvent ev;
  // clock() counts processor time, so this can last longer than a second on the wall. The expected
  // count is 1 at the press, 1 at 0.125 s and about 87 in the remaining 0.875 s, 89 in all.
  while (clock() - start < CLOCKS_PER_SEC) {
    // The event is filled in only when the wait returns true; a timeout must not be dispatched.
    if (qvk::wait_for_event(d, &ev, 5)) test_dispatch(&ev);
  }
  xs.release(1);
  xs.pump(50);
  // One click at the press, then one 0.125 s later and every 0.01 s after that.
  EXPECT_GE(log.clicks(), 80);
  EXPECT_LE(log.clicks(), 90);

  log.messages.clear();
  xs.click(b->win, 5, 5);
  xs.pump(100);
  EXPECT_EQ(log.clicks(), 1);
}

TEST_F(ButtonTest, BevelFollowsPointerAndPress) {
  qvk_button* b = make(BUTTON_TEXT | BUTTON_TOGGLE);
  // The pointer may start anywhere, so it is parked off the button before the flat state is
  // checked.
  xs.move_to(top, 250, 180);
  xs.pump(30);
  EXPECT_EQ(b->get_border_state(), 0);  // flat
  xs.move_to(b->win, 10, 10);
  xs.pump(30);
  EXPECT_EQ(b->get_border_state(), 1);  // raised under the pointer
  xs.press(1);
  xs.pump(30);
  EXPECT_EQ(b->get_border_state(), 2);  // sunken while pressed
  xs.release(1);
  xs.pump(30);
  // With the pointer away and the button released, a sunken border can come only from the toggle.
  xs.move_to(top, 250, 180);
  xs.pump(30);
  EXPECT_TRUE(b->check_state);
  EXPECT_EQ(b->get_border_state(), 2);  // and while the toggle is on
  unsigned int flags = b->flags;
  EXPECT_EQ((flags & BUTTON_BORDER_MASK) >> 20, 2u);
}

