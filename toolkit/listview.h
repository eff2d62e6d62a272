// qvk_listview: the items of a string list as rows of one line each, with an
// optional icon, text split into columns and a selection; it scrolls with a
// scroll bar of its own, the wheel and the keys, finds items by typing their
// first letters, and can drag its items. The same class is the dropped list of
// the drop-down, then living on the root window with the pointer grabbed.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <ctime>

#include "support/dynamicarray.h"
#include "support/easystr.h"
#include "support/easystringlist.h"
#include "toolkit/qvk.h"

class IconGroup;
struct qvk_listview;
// The data is an item index, a keysym, or (LVN_DROP) a pointer to the drop record.
typedef int (*LPLISTVIEWNOTIFYPROC)(qvk_listview*, int, long);

// Notify messages.
#define LVN_SELCHANGE 1
#define LVN_RETURN 2
#define LVN_SELCHANGE_MOUSE 3
#define LVN_DOUBLECLICK 4
#define LVN_DROPPED_PICK 5
#define LVN_CANIDROPONTHIS 6
#define LVN_DROP 7
#define LVN_ICONCLICK 8
#define LVN_CONTEXTMENU 9
#define LVN_KEY 10
#define LVN_CANDRAG 11

// Marks a press that can begin neither a double click nor a drag.
#define LV_NO_PRESS (-999)
// sb_drag_anchor: no thumb drag; a thumb drag with the middle button.
#define LV_SB_NO_DRAG (-999)
#define LV_SB_DRAG_BUTTON2 0xFACE

// The record sent with LVN_DROP.
struct qvk_listview_drop_struct {
  int x, y;          // drop point in the list's inner coordinates
  int on_item;       // item under it, -1 none or refused
  int dragged_item;
  int button;        // 1-3
  bool in_list;      // within the rows
};

struct qvk_listview : qvk {
  Pixmap back_buffer;
  GC back_gc;
  bool sb_shown;
  int sb_up_state, sb_down_state;  // 0 plain, 1 hover, 2 pressed
  int sb_drag_anchor;
  int sb_drag_start;
  int sb_pressed_part;  // 0 none, 1 up arrow, 2 down arrow, 3 trough
  int scroll_y;
  int selection;
  EasyStringList item_list;
  int item_height;
  int border_width;
  int last_press_time, last_press_x, last_press_y;
  int icon_mode;
  IconGroup* icon_group;
  unsigned long bk_colour;
  DynamicArray<int> column_x;
  int truncation;
  bool drag_enabled;
  bool check_boxes;
  int dragged, drag_button;
  Cursor drag_cursor;
  int press_state;  // 0 none, 1 press in the rows, 2 dropped list just opened, 3 entered since
  bool dropped_mode;
  EasyStr search_text;
  Time search_expiry;
  XComposeStatus compose_status;
  LPLISTVIEWNOTIFYPROC notify;

  static Atom sb_but_timer_atom;
  static clock_t sb_but_down_time;

  qvk_listview();
  ~qvk_listview();

  int create(Display* d, Window parent, int x, int y, int w, int h, LPLISTVIEWNOTIFYPROC np);
  int create(Display* d, Window parent, int x, int y, int w, int h, LPLISTVIEWNOTIFYPROC np,
             void* owner);
  int additem(const char* text);
  int additem(const char* text, long value);
  void contents_change();
  void changesel(int index);
  int select_item_by_data(long value, int column);
  int get_max_width(Display* d);
  int getitemsperscreen() const;
  void scrollto(int y);
  void make_item_visible(int index);
  void draw(bool unused = false, bool contents = true, bool repaint = true);
  void highlightitem(int index, int mode);
  void handle_keypress(Display* d, XKeyEvent* ev);
  int match_string(int start, const char* text, bool include_start);

  // Drag and drop.
  void drag_start(int item);
  void drag_move(int x, int y);
  void drag_end(int x, int y);
  // The drop point, in the list's parent, lies inside other's rectangle (both
  // widgets are taken to share a parent).
  bool is_dropped_in(const qvk_listview_drop_struct* rec, const qvk* other) const;

  static int WinProc(void* lv, Window w, XEvent* ev);
  static void destroy(qvk* q);
  static void delete_qvk_listview(qvk* q);

  // Inner geometry: the window less the frame, and the rows' width (less the
  // scroll bar when it is shown).
  int inner_h() const { return h - 2 * border_width; }
  int rows_w() const { return w - 2 * border_width - (sb_shown ? 12 : 0); }
  // The scroll bar's thumb for the inner height H: its top (below the up
  // arrow) and its length.
  void sb_calc_bar_pos(int H, int* top, int* size);
  // A column's field cut to fit room pixels as the truncation mode says.
  static EasyStr fit_field(const char* s, int n, int room, int truncation);
  // The item under an inner y, clamped into the items; on_item tells whether
  // the unclamped row is an existing item.
  int row_at(int y, bool* on_item = nullptr) const;

 private:
  void draw_item(int index, unsigned long fg, unsigned long bg);
  void copy_row(int index);
  void sb_draw();
  bool scrollbar_process_event(XEvent* ev);
  void sb_arrow_step(int part);
  void mouse_normal(XEvent* ev);
  void mouse_dropped(XEvent* ev);
  void select_by_pointer(int row);
  bool over_list(int ix, int iy) const;
  int send(int mess, long data) { return notify ? notify(this, mess, data) : 0; }
  bool icon_column_press(int ix, int row);
  void build_drag_cursor(const char* text);
  // The highlight goes back to the dragged item.
  void highlight_dragged();
};
