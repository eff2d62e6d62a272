/*
 * Shows real modal dialogs and message boxes and answers them with simulated clicks and close
 * requests. The calls that show them return only with an answer, so a test queues its steps with
 * script() first and checks the result afterwards. The message box tests go through ask(), which
 * also copies what was on display into seen while the box is still open.
 */
#include <functional>
#include <string>

#include "gui_fixture.h"
#include "rc/pictures.h"
#include "toolkit/alert.h"
#include "toolkit/button.h"
#include "toolkit/icongroup.h"

namespace {

int g_outside_clicks = 0;
int outside_np(qvk_button*, int mess, int*) {
  if (mess == BN_CLICKED) g_outside_clicks++;
  return 0;
}

class ModalTest : public GuiTest {
 protected:
  void script(std::initializer_list<std::function<void()>> steps) { script_steps(steps); }
  // Sends the message a window manager sends for its close button. The flush keeps it from waiting
  // in Xlib's output buffer.
  void close_box(Window w) {
    qvk::send_event(d, w, qvk::XA_WM_PROTOCOLS, long(qvk::XA_WM_DELETE_WINDOW));
    XFlush(d);
  }
  // The cast is unchecked, so id must belong to a button.
  qvk_button* child(Window parent, int id) { return static_cast<qvk_button*>(qvk::find(parent, id)); }
  void TearDown() override {
    // Steps hold references to locals of the test body, so leftovers must not outlive it.
    clear_steps();
    GuiTest::TearDown();
  }
};

int window_width(Display* d, Window w, int* h = nullptr) {
  XWindowAttributes wa;
  XGetWindowAttributes(d, w, &wa);
  if (h) *h = wa.height;
  return wa.width;
}

}  // namespace

TEST_F(ModalTest, OkCancelLayoutAndResults) {
  struct Case {
    const char* action;
    int result;
  };
  for (Case c : {Case{"ok", 1}, Case{"cancel", 2}, Case{"close", 2}}) {
    Window dlg = qvk::create_modal_dialog(d, 300, 55, "Test", true);
    ASSERT_NE(dlg, 0u);
    int h = 0;
    EXPECT_EQ(window_width(d, dlg, &h), 300);
    EXPECT_EQ(h, 90);
    qvk_button* ok = child(dlg, 1);
    qvk_button* cancel = child(dlg, 2);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    // The row fills the width: 10 + 135 + 10 + 135 + 10 = 300. The height is 55 + 25 for the
    // button + 10 below = 90.
    EXPECT_EQ((std::vector<int>{ok->x, ok->y, ok->w, ok->h}), (std::vector<int>{10, 55, 135, 25}));
    EXPECT_EQ((std::vector<int>{cancel->x, cancel->y, cancel->w, cancel->h}),
              (std::vector<int>{155, 55, 135, 25}));
    // A std::string, so that == compares the text and not the pointers.
    std::string action = c.action;
    script({[] {},
            [&] {
              if (action == "ok") xs.click(ok->win, 20, 10);
              if (action == "cancel") xs.click(cancel->win, 20, 10);
              if (action == "close") close_box(dlg);
            }});
    EXPECT_EQ(qvk::show_modal_dialog(d, dlg, true, 0), c.result) << c.action;
    qvk::destroy_modal_dialog(d, dlg);
    qvk::kill_all_timers();
  }
}

TEST_F(ModalTest, InputToOtherWindowsIsWithheld) {
  make_top();
  qvk_button* outside = new qvk_button(d, top, 10, 10, 80, 25, outside_np, nullptr, BUTTON_TEXT,
                                       "Outside", 9, qvk::col_bk);
  xs.pump(50);
  xs.click(outside->win, 10, 10);
  xs.pump(50);
  // Proves that the click reaches the button while no dialog is open; otherwise an unchanged count
  // later would mean nothing.
  ASSERT_EQ(g_outside_clicks, 1);

  Window dlg = qvk::create_modal_dialog(d, 200, 40, "Modal", true);
  // Keep the dialog clear of the outside button.
  XMoveWindow(d, dlg, 600, 500);
  qvk_button* ok = child(dlg, 1);
  // The close request to the outside window must not end the dialog either: the result 1 can come
  // only from the final click, as closing gives 2.
  script({[] {}, [&] { xs.click(outside->win, 10, 10); }, [&] { close_box(top); },
          [&] { xs.click(ok->win, 10, 10); }});
  EXPECT_EQ(qvk::show_modal_dialog(d, dlg, true, 0), 1);
  EXPECT_EQ(g_outside_clicks, 1);
  qvk::destroy_modal_dialog(d, dlg);
  // Afterwards the outside window takes input again.
  xs.click(outside->win, 10, 10);
  xs.pump(50);
  EXPECT_EQ(g_outside_clicks, 2);
}

TEST_F(ModalTest, ModalHookSeesShowAndDestroy) {
  // Static, so that the lambda reaches it without a capture; it is cleared because it outlives a
  // single run.
  static std::vector<int> seen;
  seen.clear();
  qvk::modal_notifyproc = [](int start) { seen.push_back(start); };
  Window dlg = qvk::create_modal_dialog(d, 100, 30, "Hook", false);
  script({[] {}, [&] { close_box(dlg); }});
  EXPECT_EQ(qvk::show_modal_dialog(d, dlg, true, 0), 2);
  qvk::destroy_modal_dialog(d, dlg);
  // The hook is global and would otherwise stay set for later tests.
  qvk::modal_notifyproc = nullptr;
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
}

// ---------------------------------------------------------------- message box

namespace {
// Repeated asks append to texts and widths, so a test that checks them again assigns a fresh Seen
// first.
struct Seen {
  int count = 0;
  std::vector<std::string> texts;
  std::vector<int> widths;
  int width = 0, height = 0;
};
}  // namespace

class AlertTest : public ModalTest {
 protected:
  qvk_alert box;
  Seen seen;
  // Asks the box; the first step records what is shown, the last presses button
  // `press` (-1: the window manager's close request).
  int ask(const char* text, const char* buttons, int press) {
    script({[] {},
            [&] {
              seen.count = box.button_count;
              for (int i = 0; i < box.button_count; i++) {
                seen.texts.push_back((char*)box.buttons[i].text);
                seen.widths.push_back(box.buttons[i].w);
              }
              seen.width = window_width(d, box.window, &seen.height);
            },
            [&, press] {
              if (press < 0) {
                close_box(box.window);
              } else {
                // press must be below button_count.
                xs.click(box.buttons[press].win, 5, 5);
              }
            }});
    int r = box.ask(d, text, "Title", buttons, 0, 99);
    qvk::kill_all_timers();
    return r;
  }
  int line_h() const { return qvk::font->ascent + qvk::font->descent + 2; }
};

TEST_F(AlertTest, EmptyButtonListIsOneOkay) {
  EXPECT_EQ(ask("Hello", "", 0), 0);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.texts[0], "    Okay    ");
  EXPECT_EQ(seen.width, 300);
  EXPECT_EQ(seen.height, line_h() + 60);
}

TEST_F(AlertTest, AtMostFourButtonsAndTheAnswerIsTheIndex) {
  EXPECT_EQ(ask("Pick", "One|Two|Three|Four|Five", 2), 2);
  EXPECT_EQ(seen.count, 4);
  EXPECT_EQ(seen.texts, (std::vector<std::string>{"One", "Two", "Three", "Four"}));
}

TEST_F(AlertTest, ShortButtonsAreHundredPixelsWide) {
  EXPECT_EQ(ask("Short", "A|B", 1), 1);
  EXPECT_EQ(seen.widths, (std::vector<int>{100, 100}));
  // Two buttons and their gap need 210 pixels, 250 with the margins, so the minimum of 300 holds.
  EXPECT_EQ(seen.width, 300);
  // Three of them make a row of 320 pixels, and the box keeps 20 on each side.
  seen = Seen();
  ask("Short", "A|B|C", 0);
  EXPECT_EQ(seen.width, 360);
}

TEST_F(AlertTest, LongTextWidensTheBoxUpTo600) {
  std::string text;
  for (int i = 0; i < 60; i++) text += "word ";
  ask(text.c_str(), "", 0);
  EXPECT_GT(seen.width, 300);
  EXPECT_LE(seen.width, 600);
  // The width grows from 300 in steps of 100, and stops short of 600 only once the text takes
  // fewer than 7 lines.
  EXPECT_EQ((seen.width - 300) % 100, 0);
  if (seen.width < 600) {
    EXPECT_LT(box.lines, 7);
  }

  std::string huge;
  for (int i = 0; i < 150; i++) huge += "word ";
  seen = Seen();
  ask(huge.c_str(), "", -1);
  EXPECT_EQ(seen.width, 600);
}

TEST_F(AlertTest, OneHugeWordWidensOnlyTo600PlusMargins) {
  std::string word(200, 'W');
  ask(word.c_str(), "", 0);
  // A word without spaces cannot be wrapped, so here the 20 pixel margins come on top of the 600.
  EXPECT_EQ(seen.width, 600 + 40);
}

TEST_F(AlertTest, IconSetsTheHeight) {
  IconGroup ico32;
  ASSERT_EQ(ico32.LoadIconsFromMemory(d, Get_icon32_bmp(), 32, RC_TRANSPARENT), 0);
  box.set_icons(&ico32, 7);
  ask("One line", "", 0);
  // The 32 pixel icon with 16 around it is taller than the single text line, giving 108 in all.
  EXPECT_EQ(seen.height, 32 + 16 + 60);
  EXPECT_EQ(box.icon_area, 52);
  ico32.FreeIcons();
}

TEST_F(AlertTest, CloseRequestAnswersOne) {
  // The answer is 1 whatever the buttons: here no button has that index, while below it equals a
  // click on "No".
  EXPECT_EQ(ask("Close me", "", -1), 1);
  EXPECT_EQ(ask("Close me", "Yes|No|Cancel", -1), 1);
}
