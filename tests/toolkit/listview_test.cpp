// The list view, its drag and drop and the drop-down, driven through XTest.
#include <X11/keysym.h>
#include <unistd.h>

#include <string>

#include "gui_fixture.h"
#include "toolkit/button.h"
#include "toolkit/dropdown.h"
#include "toolkit/listview.h"
#include "widget_recorder.h"

namespace {

Messages g_lv;
int g_refuse_drop = 0;  // answer to message 6
int lv_np(qvk_listview*, int mess, long data) {
  if (mess == LVN_DROP) {
    auto* rec = reinterpret_cast<qvk_listview_drop_struct*>(data);
    g_lv.push_back({mess, rec->on_item});
    g_lv.push_back({100, rec->in_list});
    g_lv.push_back({101, rec->dragged_item});
    g_lv.push_back({102, rec->button});
    g_lv.push_back({103, rec->x});
    g_lv.push_back({104, rec->y});
    return 0;
  }
  if (mess == LVN_CANIDROPONTHIS) return g_refuse_drop;
  g_lv.push_back({mess, data});
  return 0;
}

Messages g_dd;
int dd_np(qvk_dropdown*, int mess, int data) {
  g_dd.push_back({mess, data});
  return 0;
}

class ListTest : public GuiTest {
 protected:
  // Members, so that the fixture's tear-down takes their windows down.
  qvk_listview lv, a, b, few;
  qvk_dropdown dd;
  void SetUp() override {
    GuiTest::SetUp();
    g_lv.clear();
    g_dd.clear();
    g_refuse_drop = 0;
  }
  // A list of the names, created in a top window and given the focus.
  void make_list(qvk_listview& lv, std::initializer_list<const char*> names, int x = 10, int y = 10,
                 int w = 200, int h = 150) {
    if (!top) make_top(500, 400);
    for (const char* n : names) lv.additem(n);
    lv.create(d, top, x, y, w, h, lv_np);
    xs.pump(40);
  }
  void focus(Window w) {
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    xs.pump(30);
  }
  // Inner y of the middle of a row.
  int row_y(qvk_listview& lv, int row) { return lv.border_width + row * lv.item_height + lv.item_height / 2 - lv.scroll_y; }
};

}  // namespace

TEST_F(ListTest, KeysMoveTheSelectionAndTypingFindsItems) {
  make_list(lv, {"Apple", "Banana", "Blue", "Cherry", "Date", "Elder", "Fig", "Grape", "Kiwi",
                 "Lemon", "Mango", "Nut", "Olive", "Pear"});
  focus(lv.win);
  lv.changesel(0);
  int per = lv.getitemsperscreen();
  struct Step {
    unsigned long key;
    int selection;
    int pause_ms;
  } const steps[] = {
      {XK_b, 1, 0},                      // Banana
      {XK_b, 2, 0},                      // the same letter again steps on: Blue
      {XK_End, 13, 0},  {XK_Down, 13, 0},  // Down on the last item keeps it
      {XK_Home, 0, 0},  {XK_Page_Down, per, 0}, {XK_Page_Up, 0, 0}, {XK_Up, 0, 0},
      {XK_c, 3, 600},                    // after the search ran out a new one starts
  };
  for (const Step& s : steps) {
    if (s.pause_ms) usleep(useconds_t(s.pause_ms) * 1000);
    g_lv.clear();
    xs.key(s.key);
    xs.pump(40);
    EXPECT_EQ(lv.selection, s.selection) << XKeysymToString(KeySym(s.key));
    EXPECT_EQ(of_kind(g_lv, LVN_SELCHANGE), std::vector<long>{s.selection}) << XKeysymToString(KeySym(s.key));
  }
  // Typing quickly narrows the search: "bl" finds Blue from Apple.
  lv.changesel(0);
  usleep(600000);
  xs.key(XK_b);
  xs.key(XK_l);
  xs.pump(40);
  EXPECT_EQ(lv.selection, 2);
  // No match changes nothing.
  usleep(600000);
  xs.key(XK_z);
  xs.pump(40);
  EXPECT_EQ(lv.selection, 2);
  g_lv.clear();
  xs.key(XK_Return);
  xs.pump(40);
  EXPECT_EQ(of_kind(g_lv, LVN_RETURN), std::vector<long>{2});
  EXPECT_EQ(of_kind(g_lv, LVN_KEY).size(), 1u);
  xs.screenshot("listview_keys");
}

TEST_F(ListTest, DoubleClickNeedsItsTimeAndDistance) {
  make_list(lv, {"one", "two", "three"});
  struct Case {
    int dx, dy, pause_ms;
    bool doubled;
  } const cases[] = {{0, 0, 0, true}, {3, 3, 0, true}, {4, 0, 0, false}, {0, 4, 0, false},
                     {0, 0, 300, false}};
  for (const Case& c : cases) {
    usleep(400000);
    g_lv.clear();
    xs.click(lv.win, 20, row_y(lv, 1) - 2);
    if (c.pause_ms) usleep(useconds_t(c.pause_ms) * 1000);
    xs.click(lv.win, 20 + c.dx, row_y(lv, 1) - 2 + c.dy);
    xs.pump(40);
    EXPECT_EQ(of_kind(g_lv, LVN_DOUBLECLICK).size(), c.doubled ? 1u : 0u) << c.dx << "," << c.dy << "," << c.pause_ms;
  }
  // A press selects, telling the owner once; right-button releases ask for a menu.
  usleep(400000);
  g_lv.clear();
  xs.click(lv.win, 20, row_y(lv, 2));
  xs.pump(30);
  EXPECT_EQ(of_kind(g_lv, LVN_SELCHANGE_MOUSE), std::vector<long>{2});
  xs.click(lv.win, 20, row_y(lv, 0), 3);
  xs.click(lv.win, 20, 140, 3);  // below the last item
  xs.pump(30);
  EXPECT_EQ(of_kind(g_lv, LVN_CONTEXTMENU), (std::vector<long>{0, -1}));
}

TEST_F(ListTest, OwnScrollBarWheelAndGeometry) {
  make_list(lv, {}, 10, 10, 200, 102);
  for (int i = 0; i < 10; i++) lv.additem((std::string("row ") + std::to_string(i)).c_str());
  lv.item_height = 20;
  lv.contents_change();
  xs.pump(30);
  ASSERT_TRUE(lv.sb_shown);
  int top, size;
  lv.sb_calc_bar_pos(100, &top, &size);
  EXPECT_EQ(size, 38);  // inner height 100, track 76
  EXPECT_EQ(top, 12);
  // The wheel scrolls by the inner height less a row, clamped at the end.
  xs.click(lv.win, 50, 50, 5);
  xs.pump(30);
  EXPECT_EQ(lv.scroll_y, 80);
  xs.click(lv.win, 50, 50, 5);
  xs.pump(30);
  EXPECT_EQ(lv.scroll_y, 100);
  xs.click(lv.win, 50, 50, 4);
  xs.pump(30);
  EXPECT_EQ(lv.scroll_y, 20);
  // The up arrow steps by 4 pixels; a trough click below the thumb by a page.
  int sx = lv.w - 1 - 6;
  xs.click(lv.win, sx, 5);
  xs.pump(30);
  EXPECT_EQ(lv.scroll_y, 16);
  lv.sb_calc_bar_pos(100, &top, &size);
  xs.click(lv.win, sx, 1 + top + size + 3);
  xs.pump(30);
  EXPECT_EQ(lv.scroll_y, 100);
  // Dragging the thumb back to the top.
  lv.sb_calc_bar_pos(100, &top, &size);
  xs.move_to(lv.win, sx, 1 + top + 5);
  xs.press(1);
  for (int y = top; y > -20; y -= 10) xs.move_to(lv.win, sx, 1 + y);
  xs.release(1);
  xs.pump(40);
  EXPECT_EQ(lv.scroll_y, 0);
  // Rows that all fit show no bar and do not scroll.
  make_list(few, {"a", "b"}, 250, 10, 100, 100);
  EXPECT_FALSE(few.sb_shown);
  few.scrollto(100);
  EXPECT_EQ(few.scroll_y, 0);
}

TEST_F(ListTest, ColumnsIconsAndTruncation) {
  qvk::load_res(d);
  int w_dot = XTextWidth(qvk::font, "..", 2);
  struct Case {
    const char* text;
    int room, truncation;
    const char* shown;
  } const cases[] = {{"short", 1000, 1, "short"}, {"abcdefghij", 0, 1, ""},
                     {"abcdefghij", 0, 0, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(qvk_listview::fit_field(c.text, int(strlen(c.text)), c.room, c.truncation).c_str()), c.shown);
  }
  std::string wide(40, 'm');
  EasyStr cut = qvk_listview::fit_field(wide.c_str(), 40, 100, 1);
  EXPECT_LE(XTextWidth(qvk::font, cut, cut.Length()), 100);
  EXPECT_EQ(std::string(cut.Right() - 1), "..");
  EasyStr plain = qvk_listview::fit_field(wide.c_str(), 40, 100, 2);
  EXPECT_NE(std::string(plain.Right() - 1), "..");
  EXPECT_GT(XTextWidth(qvk::font, plain, plain.Length()), 100 - XTextWidth(qvk::font, "m", 1) - w_dot);
  qvk::free_res(d);
  // Shown for the eye: columns, a hidden column (position 0) and a cut field.
  lv.column_x.Add(110);
  lv.column_x.Add(0);
  lv.column_x.Add(210);
  lv.icon_mode = 1;
  make_list(lv, {"Name\001Size\001hidden\001Comment", (std::string("Long long long name\001") + wide + "\001x\001end").c_str()},
            10, 10, 400, 80);
  lv.item_list[0].Data[0] = 50;
  lv.draw();
  xs.pump(30);
  xs.screenshot("listview_columns");
}

TEST_F(ListTest, DraggingBetweenListsAndOntoOtherWidgets) {
  a.drag_enabled = true;
  make_list(a, {"first", "second", "third"}, 10, 10, 150, 150);
  make_list(b, {"x", "y"}, 200, 10, 150, 150);
  qvk_button& other = *new qvk_button(d, top, 10, 200, 100, 30, nullptr, nullptr, BUTTON_TEXT, "Drop here", 5, qvk::col_bk);
  xs.pump(30);
  struct Case {
    const char* what;
    int move;        // pixels moved before the release inside a
    bool dragged;
  } const cases[] = {{"3 pixels start nothing", 3, false}, {"4 pixels start a drag", 4, true}};
  for (const Case& c : cases) {
    usleep(300000);
    g_lv.clear();
    xs.move_to(a.win, 30, row_y(a, 0));
    xs.press(1);
    xs.pump(20);
    xs.move_to(a.win, 30, row_y(a, 0) + c.move);
    xs.pump(30);
    EXPECT_EQ(a.dragged != -1, c.dragged) << c.what;
    EXPECT_EQ(of_kind(g_lv, LVN_CANDRAG).size(), c.dragged ? 1u : 0u) << c.what;
    xs.release(1);
    xs.pump(30);
  }
  // Onto the other list: the drop is outside a's rows, and lands in b.
  usleep(300000);
  g_lv.clear();
  xs.move_to(a.win, 30, row_y(a, 1));
  xs.press(1);
  xs.move_to(a.win, 30, row_y(a, 1) + 6);
  xs.move_to(b.win, 30, row_y(b, 0));
  xs.pump(30);
  xs.screenshot("listview_drag");
  xs.release(1);
  xs.pump(40);
  auto rec_in_list = of_kind(g_lv, 100);
  ASSERT_EQ(of_kind(g_lv, LVN_DROP).size(), 1u);
  EXPECT_EQ(rec_in_list[0], 0);
  EXPECT_EQ(of_kind(g_lv, 101)[0], 1);
  qvk_listview_drop_struct rec = {int(of_kind(g_lv, 103)[0]), int(of_kind(g_lv, 104)[0]), -1, 1, 1, false};
  EXPECT_TRUE(a.is_dropped_in(&rec, &b));
  EXPECT_FALSE(a.is_dropped_in(&rec, &other));
  // Onto the button below, with button 3.
  usleep(300000);
  g_lv.clear();
  xs.move_to(a.win, 30, row_y(a, 2));
  xs.press(3);
  xs.move_to(a.win, 30, row_y(a, 2) - 6);
  xs.move_to(other.win, 20, 10);
  xs.release(3);
  xs.pump(40);
  ASSERT_EQ(of_kind(g_lv, LVN_DROP).size(), 1u);
  EXPECT_EQ(of_kind(g_lv, 102)[0], 3);
  rec = {int(of_kind(g_lv, 103)[0]), int(of_kind(g_lv, 104)[0]), -1, 2, 3, false};
  EXPECT_TRUE(a.is_dropped_in(&rec, &other));
  // Within the list, 5 pixels below the last row: no item, but in the list;
  // with every row refused the highlight stays on the dragged item.
  usleep(300000);
  g_lv.clear();
  g_refuse_drop = 1;
  xs.move_to(a.win, 30, row_y(a, 0));
  xs.press(1);
  xs.pump(20);
  g_lv.clear();  // the press itself selected the row
  xs.move_to(a.win, 30, row_y(a, 0) + 6);
  xs.move_to(a.win, 30, row_y(a, 1));
  xs.pump(20);
  EXPECT_EQ(a.selection, 0);
  xs.move_to(a.win, 30, 1 + 3 * a.item_height + 5);
  xs.release(1);
  xs.pump(40);
  ASSERT_EQ(of_kind(g_lv, LVN_DROP).size(), 1u);
  EXPECT_EQ(of_kind(g_lv, LVN_DROP)[0], -1);
  EXPECT_EQ(of_kind(g_lv, 100)[0], 1);
  EXPECT_EQ(of_kind(g_lv, LVN_SELCHANGE_MOUSE).size(), 0u);
}

TEST_F(ListTest, DropDownOpensPicksAndCloses) {
  make_top(500, 400);
  for (const char* n : {"zero", "one", "two"}) dd.additem(n);
  dd.create(d, top, 20, 20, 150, 200, dd_np);
  xs.pump(30);
  int ih = qvk::font->ascent + qvk::font->descent + 2;
  // A press opens the list below the field, as high as its rows; the release
  // of that press picks nothing.
  xs.move_to(dd.win, 20, 10);
  xs.press(1);
  xs.pump(40);
  ASSERT_TRUE(dd.dropped);
  EXPECT_EQ(dd.drop_list.h, 3 * ih + 2);
  int fx, fy;
  Window child;
  XTranslateCoordinates(d, dd.win, DefaultRootWindow(d), 0, 0, &fx, &fy, &child);
  EXPECT_EQ(dd.drop_list.y, fy + dd.h);
  xs.screenshot("dropdown_open");
  // Moving onto the third row and releasing there picks it.
  xs.move_to(dd.drop_list.win, 30, 1 + 2 * ih + ih / 2);
  xs.release(1);
  xs.pump(40);
  EXPECT_FALSE(dd.dropped);
  EXPECT_EQ(dd.selection, 2);
  EXPECT_EQ(of_kind(g_dd, DDN_SELCHANGE), std::vector<long>{2});
  // Picking the item already selected still tells the owner.
  g_dd.clear();
  xs.click(dd.win, 20, 10);
  xs.pump(40);
  xs.click(dd.drop_list.win, 30, 1 + 2 * ih + ih / 2);
  xs.pump(40);
  EXPECT_EQ(of_kind(g_dd, DDN_SELCHANGE), std::vector<long>{2});
  // A click outside closes it without a message.
  g_dd.clear();
  xs.click(dd.win, 20, 10);
  xs.pump(40);
  ASSERT_TRUE(dd.dropped);
  xs.click(top, 400, 350);
  xs.pump(40);
  EXPECT_FALSE(dd.dropped);
  EXPECT_TRUE(g_dd.empty());
  // Keys on the closed field: Up moves and tells, Up on the first stays and still tells.
  focus(dd.win);
  for (int want : {1, 0, 0}) {
    g_dd.clear();
    xs.key(XK_Up);
    xs.pump(30);
    EXPECT_EQ(dd.selection, want);
    EXPECT_EQ(of_kind(g_dd, DDN_SELCHANGE), std::vector<long>{want});
  }
  // Return in the open list picks the selected row.
  g_dd.clear();
  xs.click(dd.win, 20, 10);
  xs.pump(40);
  xs.key(XK_Down);
  xs.key(XK_Return);
  xs.pump(40);
  EXPECT_FALSE(dd.dropped);
  EXPECT_EQ(of_kind(g_dd, DDN_SELCHANGE), std::vector<long>{1});
  // make_empty then draw shows an empty field.
  dd.make_empty();
  dd.draw();
  EXPECT_EQ(dd.selection, 0);
  qvk::destroy(&dd);
}

// The open list scrolls the selection to its top only as far as its rows go: a list that fits
// shows every row, a longer one ends at its last row.
TEST_F(ListTest, DroppedListScrollsNoFurtherThanItsEnd) {
  make_top(500, 400);
  struct Case {
    int items, selected;
    bool fits;
  } const cases[] = {{3, 1, true}, {3, 2, true}, {20, 1, false}, {20, 8, false}, {20, 19, false}};
  for (const Case& c : cases) {
    for (int i = 0; i < c.items; i++) dd.additem((std::string("item ") + std::to_string(i)).c_str());
    dd.create(d, top, 20, 20, 150, 200, dd_np);
    dd.changesel(c.selected);
    xs.pump(30);
    xs.click(dd.win, 20, 10);
    xs.pump(40);
    ASSERT_TRUE(dd.dropped);
    qvk_listview& l = dd.drop_list;
    int ih = l.item_height, end = c.items * ih + 2 * l.border_width - l.h;
    if (c.fits) {
      EXPECT_EQ(l.h, c.items * ih + 2) << c.items << " items";
      EXPECT_EQ(l.scroll_y, 0) << "selection " << c.selected;
    } else {
      EXPECT_EQ(l.h, 200);
      // The selected row at the top, unless that would pass the end.
      int want = c.selected * ih < end ? c.selected * ih : end;
      EXPECT_EQ(l.scroll_y, want) << "selection " << c.selected;
      // The selected row in view.
      EXPECT_GE(c.selected * ih, l.scroll_y);
      EXPECT_LE((c.selected + 1) * ih, l.scroll_y + l.h - 2);
    }
    xs.screenshot(c.fits ? "dropdown_fits" : "dropdown_scrolled");
    dd.retract();
    qvk::destroy(&dd);
    dd.make_empty();
  }
}

TEST_F(ListTest, DroppedListsStayOnTheScreen) {
  int scr = DefaultScreen(d);
  int sw = DisplayWidth(d, scr), sh = DisplayHeight(d, scr);
  // A window in the lower right corner of the screen.
  XSetWindowAttributes swa;
  swa.background_pixel = qvk::col_bk;
  swa.override_redirect = True;
  top = XCreateWindow(d, DefaultRootWindow(d), sw - 200, sh - 60, 200, 60, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &swa);
  XMapWindow(d, top);
  xs.pump(40);
  for (int i = 0; i < 6; i++) dd.additem((std::string("item ") + std::to_string(i)).c_str());
  dd.list_width = 300;
  dd.create(d, top, 20, 20, 150, 200, dd_np);
  xs.pump(30);
  xs.click(dd.win, 20, 10);
  xs.pump(40);
  ASSERT_TRUE(dd.dropped);
  int fx, fy;
  Window child;
  XTranslateCoordinates(d, dd.win, DefaultRootWindow(d), 0, 0, &fx, &fy, &child);
  // Above the field, and moved left to end at the screen's right edge.
  EXPECT_EQ(dd.drop_list.y + dd.drop_list.h, fy);
  EXPECT_EQ(dd.drop_list.x + dd.drop_list.w, sw);
  xs.screenshot("dropdown_edge");
  dd.retract();
  qvk::destroy(&dd);
}
