// The pop-up menu, the pop-up hints and the scroll area, driven through XTest.
#include <X11/keysym.h>
#include <unistd.h>

#include <string>

#include "gui_fixture.h"
#include <X11/extensions/XTest.h>
#include "support/clock.h"
#include "toolkit/button.h"
#include "toolkit/hints.h"
#include "toolkit/popup.h"
#include "toolkit/scrollarea.h"
#include "widget_recorder.h"

namespace {

Messages g_pop;
int pop_np(qvk_popup*, int mess, int data) {
  g_pop.push_back({mess, data});
  return 0;
}

class MenuTest : public GuiTest {
 protected:
  qvk_popup menu;
  int sw = 0, sh = 0, ih = 0;
  void SetUp() override {
    GuiTest::SetUp();
    if (!d) return;
    g_pop.clear();
    sw = DisplayWidth(d, DefaultScreen(d));
    sh = DisplayHeight(d, DefaultScreen(d));
    ih = qvk::font->ascent + qvk::font->descent + 2;
    for (const char* t : {"Open", "Save", "-", "Close", "Quit"}) menu.menu.Add(t, -1, 0);
  }
  void TearDown() override {
    if (d) {
      menu.close(true);
      hints.stop();
      hints.hints.DeleteAll();
      hints.XD = nullptr;
    }
    GuiTest::TearDown();
  }
  void pointer_at(int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XSync(d, False);
  }
  // Waits for the hint window to come (or go) within ms, serving the timers.
  bool hint_shown_within(int ms, bool shown) {
    unsigned end = timeGetTime() + unsigned(ms);
    while (int(end - timeGetTime()) > 0) {
      xs.pump(20);
      if ((hints.window != 0) == shown) return true;
    }
    return false;
  }
};

}  // namespace

TEST_F(MenuTest, ChoosingClosingAndSize) {
  pointer_at(300, 300);
  menu.create(d, 0, POP_AT_POINTER, 0, pop_np, this);
  xs.pump(40);
  ASSERT_NE(menu.window, 0u);
  EXPECT_EQ(qvk::popup_active, menu.window);
  EXPECT_EQ(menu.height, 5 * ih + 2);
  EXPECT_EQ(menu.x, 300);
  EXPECT_EQ(menu.y, 300);
  xs.move_to(menu.window, 20, 1 + ih + ih / 2);
  xs.pump(30);
  EXPECT_EQ(menu.hover, 1);
  xs.screenshot("popup_menu");
  struct Case {
    const char* what;
    int item;  // row clicked, -1 outside the menu
    Messages want;
  } const cases[] = {{"an item", 3, {{POPN_CHOSEN, 3}}},
                     {"the separator", 2, {{POPN_CHOSEN, 2}}},
                     {"outside", -1, {{POPN_CLOSED, -1}}}};
  for (const Case& c : cases) {
    g_pop.clear();
    if (!menu.window) menu.create(d, 0, POP_AT_POINTER, 0, pop_np, this);
    xs.pump(30);
    if (c.item >= 0) {
      xs.click(menu.window, 20, 1 + c.item * ih + ih / 2);
    } else {
      xs.click(menu.window, menu.width + 50, 10);
    }
    xs.pump(40);
    EXPECT_EQ(g_pop, c.want) << c.what;
    EXPECT_EQ(menu.window, 0u) << c.what;
    EXPECT_EQ(qvk::popup_active, 0u) << c.what;
  }
  // A press that began outside the menu (on the button that opened it) and a
  // release over an item choose nothing; the menu stays open.
  g_pop.clear();
  pointer_at(500, 500);
  xs.press(1);
  menu.create(d, 0, POP_AT_POINTER, 0, pop_np, this);
  xs.pump(30);
  xs.move_to(menu.window, 20, 1 + ih / 2);
  xs.release(1);
  xs.pump(40);
  EXPECT_TRUE(g_pop.empty());
  EXPECT_NE(menu.window, 0u);
  // A second create closes the first without telling.
  menu.create(d, 0, 100, 100, pop_np, this);
  xs.pump(30);
  EXPECT_TRUE(g_pop.empty());
  EXPECT_EQ(menu.x, 100);
}

TEST_F(MenuTest, MenusOpenedNearTheEdgesStayOnTheScreen) {
  make_top(100, 30);
  XMoveWindow(d, top, sw - 30, sh - 30);
  xs.pump(40);
  // Below a button at the right bottom corner: moved left, and opened above it.
  menu.create(d, top, 0, 30, pop_np, this);
  xs.pump(40);
  EXPECT_EQ(menu.x + menu.width, sw);
  EXPECT_EQ(menu.y + menu.height, sh - 30);
  xs.screenshot("popup_edge");
  menu.close(true);
  // At the pointer in the corner.
  pointer_at(sw - 2, sh - 2);
  menu.create(d, 0, POP_AT_POINTER, 0, pop_np, this);
  xs.pump(30);
  EXPECT_GE(menu.x, 0);
  EXPECT_EQ(menu.x + menu.width, sw);
  EXPECT_LE(menu.y + menu.height, sh);
}

TEST_F(MenuTest, HintsAppearAfterHalfASecondAndGoAfterTen) {
  make_top(300, 200);
  qvk_button* b = new qvk_button(d, top, 10, 10, 80, 25, nullptr, nullptr, BUTTON_TEXT, "Hint", 1, qvk::col_bk);
  qvk_button* plain = new qvk_button(d, top, 150, 10, 80, 25, nullptr, nullptr, BUTTON_TEXT, "None", 2, qvk::col_bk);
  hints.XD = d;
  hints.add(b->win, "A hint\nof two lines", top);
  hints.start();
  xs.move_to(b->win, 40, 12);
  unsigned rested = timeGetTime();
  ASSERT_TRUE(hint_shown_within(1500, true));
  unsigned after = timeGetTime() - rested;
  EXPECT_GE(after, 450u);
  EXPECT_LE(after, 1000u);
  int lh = qvk::font->ascent + qvk::font->descent + 2;
  EXPECT_EQ(hints.height, 2 + 2 + 2 * lh);
  int px, py;
  Window child;
  XTranslateCoordinates(d, b->win, DefaultRootWindow(d), 40, 12, &px, &py, &child);
  EXPECT_EQ(hints.x, px);
  EXPECT_EQ(hints.y, py + 20);
  xs.pump(60);
  xs.screenshot("hint");
  // Moving within the control keeps it; the ten seconds end it, and it stays away.
  xs.move_to(b->win, 45, 14);
  xs.pump(300);
  EXPECT_NE(hints.window, 0u);
  ASSERT_TRUE(hint_shown_within(11000, false));
  unsigned shown_for = timeGetTime() - rested;
  EXPECT_GE(shown_for, 10000u);
  EXPECT_LE(shown_for, 11500u);
  EXPECT_TRUE(hint_shown_within(500, false));
  // Back again after being over another window; leaving closes it at the next tick.
  xs.move_to(plain->win, 20, 10);
  xs.pump(250);
  xs.move_to(b->win, 40, 12);
  ASSERT_TRUE(hint_shown_within(1500, true));
  xs.move_to(plain->win, 20, 10);
  EXPECT_TRUE(hint_shown_within(250, false));
  // A held button keeps it hidden; so does an open pop-up menu.
  xs.move_to(b->win, 40, 12);
  xs.press(1);
  EXPECT_FALSE(hint_shown_within(1000, true));
  xs.release(1);
  xs.move_to(plain->win, 20, 10);
  xs.pump(250);
  menu.create(d, 0, 600, 600, pop_np, this);
  xs.move_to(b->win, 40, 12);
  EXPECT_FALSE(hint_shown_within(1000, true));
}

TEST_F(MenuTest, HintsStayOnTheScreenAndBreakLongLines) {
  make_top(100, 30);
  XMoveWindow(d, top, sw - 100, sh - 30);
  xs.pump(40);
  std::string text;
  for (int i = 0; i < 60; i++) text += "word ";
  hints.XD = d;
  hints.line_width = 0;
  hints.add(top, text.c_str(), 0);
  hints.start();
  pointer_at(sw - 5, sh - 5);
  ASSERT_TRUE(hint_shown_within(1500, true));
  EXPECT_EQ(hints.x + hints.width, sw);
  EXPECT_EQ(hints.y, sh - 5 - hints.height - 5);
  EXPECT_LE(hints.width, sw / 2 + 6);
  EXPECT_GT(hints.height, 3 * (qvk::font->ascent + qvk::font->descent + 2));
  xs.pump(60);
  xs.screenshot("hint_edge");
  // Without a display nothing is shown.
  hints.close();
  hints.XD = nullptr;
  hints.create();
  EXPECT_EQ(hints.window, 0u);
}

TEST_F(MenuTest, ScrollAreaBarsFollowTheWidgets) {
  make_top(400, 300);
  struct Case {
    int right, bottom;
    bool h, v;
    int surface_w, surface_h;
  } const cases[] = {{250, 150, false, false, 300, 200},
                     {250, 400, false, true, 288, 405},
                     {295, 400, true, true, 300, 405}};
  for (const Case& c : cases) {
    qvk_scrollarea& sa = *new qvk_scrollarea;
    sa.can_delete = true;
    sa.create(d, top, 1, 1, 300, 200, nullptr);
    new qvk_button(d, sa.win, c.right - 50, c.bottom - 25, 50, 25, nullptr, nullptr, BUTTON_TEXT, "w", 1, qvk::col_bk);
    sa.adjust();
    xs.pump(30);
    EXPECT_EQ(sa.h_shown, c.h) << c.right << "x" << c.bottom;
    EXPECT_EQ(sa.v_shown, c.v) << c.right << "x" << c.bottom;
    EXPECT_EQ(sa.surface_w, c.surface_w) << c.right << "x" << c.bottom;
    EXPECT_EQ(sa.surface_h, c.surface_h) << c.right << "x" << c.bottom;
    if (c.v && !c.h) {
      // An arrow click scrolls by 10, the wheel by the visible height, and the end stops it.
      xs.click(sa.scroll_bar.arrow_fwd.win, 5, 5);
      xs.pump(40);
      EXPECT_EQ(sa.scroll_y, 10);
      xs.click(sa.win, 100, sa.scroll_y + 50, 5);
      xs.pump(40);
      EXPECT_EQ(sa.scroll_y, 205);
      sa.scrollto(0, 1000);
      EXPECT_EQ(sa.scroll_y, 405 - 200);
      xs.screenshot("scrollarea");
    }
    qvk::destroy_children_of(top);
    xs.pump(20);
  }
}
