/*
 * Shows a scrolling list in one X window, either in place or, in dropped mode, as a pop-up that
 * grabs the pointer. WinProc offers mouse events first to the scroll bar and then to mouse_normal
 * or mouse_dropped. Keys and mouse change the selection through changesel, which repaints but
 * sends nothing; the handlers notify the owner afterwards. Rows are painted into back_buffer and
 * copied to the window, while the scroll bar is painted straight on it. The offset scroll_y, in
 * pixels, ties rows, pointer positions and thumb together.
 */
#include "toolkit/listview.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "toolkit/icongroup.h"

Atom qvk_listview::sb_but_timer_atom = 0;
// Shared by all lists: the clock() value after which a held arrow may scroll again.
clock_t qvk_listview::sb_but_down_time = 0;

namespace {
const int SB_W = 12;            // the list's own scroll bar
const int SB_ARROW = 12;
const int ARROW_STEP = 4;       // pixels an arrow scrolls per step
const clock_t REPEAT_FIRST = 125000;
const clock_t REPEAT_NEXT = 10000;
const int DOUBLE_CLICK_MS = 199;
const int DOUBLE_CLICK_DIST = 3;
const unsigned long SEARCH_MS = 500;
const long MODAL_ALL = -1;
// Splits the text of an item into fields, one for each column. It has an effect only when column_x
// has entries.
const char FIELD_SEPARATOR = 1;

int text_width(const char* s, int n) {
  return (qvk::font && n > 0) ? XTextWidth(qvk::font, s, n) : 0;
}
}  // namespace

// press_state is 0 with no press, 1 after a press in the rows, 2 when a dropped list has just
// opened and 3 once the pointer has then reached its rows. dropped_mode, icon_mode and the items
// can be set before create, which reads them.
qvk_listview::qvk_listview()
    : back_buffer(0), back_gc(0), sb_shown(false), sb_up_state(0), sb_down_state(0),
      sb_drag_anchor(LV_SB_NO_DRAG), sb_drag_start(0), sb_pressed_part(0), scroll_y(0),
      selection(-1), item_list(eslNoSort, eslNoSort), item_height(20), border_width(1),
      last_press_time(0), last_press_x(LV_NO_PRESS), last_press_y(0), icon_mode(0),
      icon_group(nullptr), bk_colour(0), truncation(1), drag_enabled(false), check_boxes(false),
      dragged(-1), drag_button(0), drag_cursor(0), press_state(0), dropped_mode(false),
      search_expiry(0), compose_status(), notify(nullptr) {
  has_children = false;
  destroy_proc = destroy;
  delete_proc = delete_qvk_listview;
}

qvk_listview::~qvk_listview() {}

int qvk_listview::create(Display* d, Window parent, int x_, int y_, int w_, int h_,
                         LPLISTVIEWNOTIFYPROC np, void* owner_) {
  owner = owner_;
  return create(d, parent, x_, y_, w_, h_, np);
}

// A second call destroys the first window, and with it the selection, but keeps the items. With a
// width of 0 the list is made as wide as its widest item, so the items must be there before.
int qvk_listview::create(Display* d, Window parent, int x_, int y_, int w_, int h_,
                         LPLISTVIEWNOTIFYPROC np) {
  if (win) destroy(this);
  display = d;
  parent_win = parent;
  notify = np;
  bk_colour = qvk::col_white;
  qvk::load_res(d);
  if (w_ == 0) w_ = get_max_width(d);
  int scr = DefaultScreen(d);
  if (dropped_mode) {
    // A dropped list is a child of the root window, so that the edges of its parent do not cut it
    // off. Its position therefore has to be translated to root coordinates.
    Window child, root = RootWindow(d, scr);
    int rx = x_, ry = y_;
    int parent_h = 0;
    if (parent) {
      XTranslateCoordinates(d, parent, root, x_, y_, &rx, &ry, &child);
      Window r;
      int gx, gy;
      unsigned int gw, gh, gb, gd;
      if (XGetGeometry(d, parent, &r, &gx, &gy, &gw, &gh, &gb, &gd)) parent_h = int(gh);
      // A parent as high as the screen is not a field to keep clear of when the list opens
      // upwards.
      if (parent_h >= DisplayHeight(d, scr)) parent_h = 0;
    }
    parent = root;
    x_ = rx;
    y_ = ry;
    if (x_ + w_ > DisplayWidth(d, scr)) x_ = DisplayWidth(d, scr) - w_;
    if (y_ + h_ > DisplayHeight(d, scr)) {
      // Opens upwards when there is no room below. On a screen of 1080 lines, y = 1000, a list of
      // 200 and a parent of 20 give 1000 - 220 = 780, so the list ends at 980, where the parent
      // starts.
      y_ -= h_ + parent_h;
      if (y_ < 0) y_ = DisplayHeight(d, scr) - h_;
    }
  }
  make_window(d, parent, x_, y_, w_, h_, 0, false, WinProc);
  if (dropped_mode) {
    XSetWindowAttributes swa;
    // Must be set before the window is mapped, or the window manager would place and frame it.
    swa.override_redirect = True;
    swa.cursor = qvk::arrow_cursor;
    XChangeWindowAttributes(d, win, CWOverrideRedirect | CWCursor, &swa);
  }
  XSelectInput(d, win,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   LeaveWindowMask | PointerMotionMask | Button1MotionMask | Button2MotionMask |
                   Button3MotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask);
  sb_but_timer_atom = XInternAtom(d, "QVK_Button_Timer", False);
  if (qvk::font) item_height = qvk::font->ascent + qvk::font->descent + 2;
  if (icon_mode && item_height < 18) item_height = 18;
  search_text = "";
  XMapWindow(d, win);
  if (dropped_mode) {
    SetProp(d, win, qvk::cModal, MODAL_ALL);
    // Comes after the mapping, since X refuses a grab on a window that is not viewable. With
    // owner_events False, presses elsewhere on the screen are reported to the list as well, which
    // is how mouse_dropped learns of them.
    XGrabPointer(d, win, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    press_state = 2;
  }
  return 0;
}

int qvk_listview::additem(const char* text) { return item_list.Add(text, 0); }
int qvk_listview::additem(const char* text, long value) { return item_list.Add(text, value); }

// Call this after changing the items of an open list, as additem does not repaint. It goes back to
// the top and leaves the selection index alone.
void qvk_listview::contents_change() {
  if (!win) return;
  scroll_y = 0;
  draw(false, true, true);
}

// An index out of range clears the selection. It also works before create, when the index is just
// stored. The old row is repainted plain before the new one is scrolled into view and highlighted.
void qvk_listview::changesel(int index) {
  if (index < -1 || index >= item_list.count) index = -1;
  int old = selection;
  selection = index;
  if (!win) return;
  if (old != index) highlightitem(old, 0);
  highlightitem(index, 2);
}

// Selects the first item with this value and returns its index. Without a match it returns -1 and
// the selection stays.
int qvk_listview::select_item_by_data(long value, int column) {
  for (int i = 0; i < item_list.count; i++) {
    EasyStringListItem& it = item_list[i];
    if (column < it.NumData && it.Data[column] == value) {
      changesel(i);
      return i;
    }
  }
  return -1;
}

int qvk_listview::get_max_width(Display* d) {
  int best = 2 * border_width;
  qvk::load_res(d);
  for (int i = 0; i < item_list.count; i++) {
    const char* s = item_list[i].String;
    int wd = border_width + text_width(s, int(strlen(s))) + border_width + 15;
    if (icon_mode && icon_group) wd += icon_group->IconWidth + 5;
    if (wd > best) best = wd;
  }
  qvk::free_res(d);
  return best;
}

int qvk_listview::getitemsperscreen() const {
  if (!win || item_height <= 0) return 20;
  return inner_h() / item_height;
}

// Takes y from the inner edge of the border. The row is clamped to the list, so a position below
// the last item gives the last row, and an empty list gives 0; on_item tells whether an item was
// really hit. With scroll_y 30 and rows of 20, y = 15 gives 45 / 20 = row 2.
int qvk_listview::row_at(int y, bool* on_item) const {
  int ih = item_height > 0 ? item_height : 20;
  int pos = scroll_y + y;
  int row = pos >= 0 ? pos / ih : -1;
  if (on_item) *on_item = row >= 0 && row < item_list.count;
  if (row >= item_list.count) row = item_list.count - 1;
  if (row < 0) row = 0;
  return row;
}

void qvk_listview::scrollto(int ny) {
  // The largest offset, at which the last row ends at the lower border: 50 rows of 20 with border
  // 1 in a window of 202 give 1000 + 2 - 202 = 800. It is negative for a short list, so the check
  // against 0 has to come second.
  int top = item_list.count * item_height + 2 * border_width - h;
  if (ny > top) ny = top;
  if (ny < 0) ny = 0;
  if (ny == scroll_y) return;
  scroll_y = ny;
  draw(false, true, true);
  if (display) XFlush(display);
}

// The item goes on the first fully visible row when it starts above it, and on
// the last when its bottom passes the inner height.
void qvk_listview::make_item_visible(int index) {
  if (index < 0 || index >= item_list.count) return;
  int old = scroll_y;
  if (index * item_height < scroll_y) {
    scroll_y = index * item_height;
  } else if ((index + 1) * item_height + 2 * border_width > scroll_y + h) {
    // With rows of 20, border 1 and a window of 202, row 12 gives 260 + 2 - 202 = 60.
    scroll_y = (index + 1) * item_height + 2 * border_width - h;
    if (scroll_y < 0) scroll_y = 0;
  }
  if (scroll_y != old) draw(false, true, true);
}

// Of the three flags only contents counts; without it just the focus frame is drawn. With it, the
// need for a scroll bar is worked out anew, so this is also where changes in size or item count
// take effect.
void qvk_listview::draw(bool, bool contents, bool) {
  if (!win) return;
  Display* d = display;
  if (contents) {
    if (item_height <= 0) item_height = 20;
    int W = w - 2 * border_width, H = inner_h();
    int T = item_list.count * item_height;
    if (H < T) {
      sb_shown = true;
      W -= SB_W;
      // The offset may be too large after items were removed or the window grew.
      if (scroll_y > T - H) scroll_y = T - H;
    } else {
      sb_shown = false;
      scroll_y = 0;
      sb_up_state = sb_down_state = 0;
      sb_drag_anchor = LV_SB_NO_DRAG;
    }
    if (sb_shown) sb_draw();
    if (W < 1) W = 1;
    if (H < 1) H = 1;
    // The buffer is made anew for each full paint because its size follows the window and the
    // scroll bar. The GC can stay, as the depth does not change.
    if (back_buffer) XFreePixmap(d, back_buffer);
    int scr = DefaultScreen(d);
    back_buffer = XCreatePixmap(d, win, unsigned(W), unsigned(H), unsigned(DefaultDepth(d, scr)));
    if (!back_gc) {
      back_gc = XCreateGC(d, back_buffer, 0, nullptr);
      if (qvk::font) XSetFont(d, back_gc, qvk::font->fid);
    }
    // With scroll_y 30 and rows of 20, painting starts at row 1 with y = -10, so its upper half is
    // cut off.
    int first = scroll_y / item_height;
    int y = -(scroll_y % item_height);
    for (int i = first; i < item_list.count && y < H; i++, y += item_height) {
      draw_item(i, qvk::col_black, bk_colour);
    }
    if (y < H) {
      XSetForeground(d, back_gc, bk_colour);
      XFillRectangle(d, back_buffer, back_gc, 0, y < 0 ? 0 : y, unsigned(W), unsigned(H - (y < 0 ? 0 : y)));
    }
    XCopyArea(d, back_buffer, win, qvk::gc, 0, 0, unsigned(W), unsigned(H), border_width,
              border_width);
    // Mode 1 does not scroll and so cannot call draw again. The plain row painted above is
    // replaced by the highlighted one.
    if (selection >= 0 && selection < item_list.count) highlightitem(selection, 1);
  }
  draw_focus_frame(border_width);
}

// A field cut to fit its room: with dots the last two characters become ".."
// and characters go from the end, keeping the dots, until it fits.
EasyStr qvk_listview::fit_field(const char* s, int n, int room, int truncation) {
  EasyStr f = EasyStr(s).Lefts(n);
  if (text_width(f, f.Length()) <= room) return f;
  if (truncation == 1) {
    int len = f.Length();
    if (len >= 2) {
      f = f.Lefts(len - 2) + "..";
    } else {
      f = "..";
    }
    // Each pass drops one character before the dots: "Filename" is tried as "Filena..", then as
    // "Filen..". If not even the dots fit, the field is left empty.
    while (f.Length() > 2 && text_width(f, f.Length()) > room) {
      f = f.Lefts(f.Length() - 3) + "..";
    }
    if (text_width(f, f.Length()) > room) f = "";
    return f;
  }
  while (f.NotEmpty() && text_width(f, f.Length()) > room) f = f.Lefts(f.Length() - 1);
  return f;
}

// Paints into back_buffer alone; copy_row or draw must bring it to the window. The place of the
// row comes from scroll_y, so that must be final before the call.
void qvk_listview::draw_item(int i, unsigned long fg, unsigned long bg) {
  if (!back_buffer || i < 0 || i >= item_list.count) return;
  Display* d = display;
  int W = rows_w();
  int top = i * item_height - scroll_y;
  XSetForeground(d, back_gc, bg);
  XFillRectangle(d, back_buffer, back_gc, 0, top, unsigned(W > 0 ? W : 1), unsigned(item_height));
  XFontStruct* f = qvk::font;
  if (!f) return;
  EasyStringListItem& it = item_list[i];
  const char* text = it.String;
  long d0 = it.NumData ? it.Data[0] : 0;
  int tx = 5;
  int base = top + (item_height + f->ascent - f->descent) / 2;
  if (icon_mode && icon_group) {
    // A value of 50 stands for icon 0 and the others count from 101, so 103 is icon 2. For a
    // number outside the group DrawIcon draws nothing, but the text is still moved to the right.
    int icon = d0 == 50 ? 0 : int(d0 - 101);
    int ix = tx;
    if (text[0] == 0) ix = (w - border_width - icon_group->IconWidth - 12) / 2;
    icon_group->DrawIcon(icon, back_buffer, back_gc, ix, top + (item_height - icon_group->IconHeight) / 2);
    tx += icon_group->IconWidth + 5;
  } else if (icon_mode && d0 == 50) {
    XSetForeground(d, back_gc, fg);
    XDrawString(d, back_buffer, back_gc, tx, base, "*", 1);
    tx += 16;
  }
  XSetForeground(d, back_gc, fg);
  if (column_x.NumItems == 0) {
    XDrawString(d, back_buffer, back_gc, tx, base, text, int(strlen(text)));
    return;
  }
  int gap = truncation == 2 ? 1 : 8;
  const char* s = text;
  for (int k = 0;; k++) {
    const char* sep = strchr(s, FIELD_SEPARATOR);
    int n = sep ? int(sep - s) : int(strlen(s));
    // The first field starts after the icon and field k at column_x[k - 1]. A position below 1
    // hides the field.
    int fx = k == 0 ? tx : column_x[k - 1];
    if (n > 0 && fx >= 1) {
      // The room reaches to the next column position to the right.
      int next = -1;
      // Looks for the nearest position instead of taking the next entry, so column_x need not be
      // sorted. A field with nothing to its right is drawn uncut.
      for (int c = 0; c < column_x.NumItems; c++) {
        if (column_x[c] > fx && (next < 0 || column_x[c] < next)) next = column_x[c];
      }
      if (next < 0) {
        XDrawString(d, back_buffer, back_gc, fx, base, s, n);
      } else {
        // A field at 5 with the next column at 100 and a gap of 8 has 87 pixels.
        int room = next - fx - gap;
        if (room < 1) room = 1;
        EasyStr shown = fit_field(s, n, room, truncation);
        XDrawString(d, back_buffer, back_gc, fx, base, shown, shown.Length());
      }
    }
    // Fields beyond the last column are dropped: 3 positions show at most 4 fields.
    if (!sep || k >= column_x.NumItems) break;
    s = sep + 1;
  }
}

// Copies the visible part of a row, so that a row cut by the edge does not paint over the border.
// A row of 20 starting at -10 is copied from 0 to 10.
void qvk_listview::copy_row(int i) {
  int W = rows_w(), H = inner_h();
  int top = i * item_height - scroll_y;
  int y0 = top < 0 ? 0 : top;
  int y1 = top + item_height > H ? H : top + item_height;
  if (y1 <= y0 || W <= 0) return;
  XCopyArea(display, back_buffer, win, qvk::gc, 0, y0, unsigned(W), unsigned(y1 - y0),
            border_width, border_width + y0);
}

// Mode 0 paints the row plain, 1 highlights it where it is and 2 scrolls it into view first.
void qvk_listview::highlightitem(int i, int mode) {
  if (!win || !back_buffer || i < 0 || i >= item_list.count) return;
  if (mode == 2) {
    // Scrolling repaints the list, and draw would highlight the selection by itself. It is hidden
    // meanwhile, so that the row is highlighted once, below.
    int keep = selection;
    selection = -1;
    make_item_visible(i);
    selection = keep;
  } else {
    int first = scroll_y / item_height;
    int last = (scroll_y + inner_h()) / item_height;
    if (i < first - 1 || i > last + 2) return;
  }
  if (mode) {
    draw_item(i, qvk::col_sel_fore, qvk::col_sel_back);
  } else {
    draw_item(i, qvk::col_black, bk_colour);
  }
  copy_row(i);
}

// Finds the next item that begins with the text, ignoring case, and wraps round at the end: with 5
// items and start 3 left out, the order is 4, 0, 1, 2. Returns -1 when the round is complete.
int qvk_listview::match_string(int start, const char* text, bool include_start) {
  int n = item_list.count;
  if (n == 0) return -1;
  if (start < 0) start = 0;
  if (start >= n) start = n - 1;
  size_t len = strlen(text);
  int i = include_start ? start : (start + 1) % n;
  for (;;) {
    if (strncasecmp(item_list[i].String, text, len) == 0) return i;
    i = (i + 1) % n;
    if (i == start) return -1;
  }
}

void qvk_listview::handle_keypress(Display*, XKeyEvent* ev) {
  KeySym ks = XLookupKeysym(ev, 0);
  // The owner sees the key first, and a result other than 0 keeps the list from acting on it.
  if (send(LVN_KEY, int(ks))) return;
  int n = item_list.count;
  if (n == 0) return;
  int target;
  switch (ks) {
    case XK_Return:
    case XK_KP_Enter:
      if (selection >= 0) send(LVN_RETURN, selection);
      return;
    case XK_Home: case XK_KP_Home: target = 0; break;
    case XK_End: case XK_KP_End: target = n - 1; break;
    case XK_Up: case XK_KP_Up: target = selection - 1; break;
    case XK_Down: case XK_KP_Down: target = selection + 1; break;
    case XK_Page_Up: case XK_KP_Page_Up: target = selection - getitemsperscreen(); break;
    case XK_Page_Down: case XK_KP_Page_Down: target = selection + getitemsperscreen(); break;
    default: {
      char buf[33];
      KeySym sym;
      int got = XLookupString(ev, buf, 32, &sym, &compose_status);
      if (got <= 0) return;
      buf[got] = 0;
      bool include = true;
      // The same key again means the next match, not a longer text: "b" and "b" step through the
      // items with b. A different key within the time extends the text to "ba", and the current
      // row may stay if it still matches.
      if (strcasecmp(buf, search_text) == 0) {
        search_text = "";
        include = false;
      }
      if (ev->time > search_expiry) {
        search_text = buf;
        include = false;
      } else {
        search_text += buf;
      }
      // The time runs anew from each typed key, so a longer word can be typed slowly as long as no
      // single pause exceeds it.
      search_expiry = ev->time + SEARCH_MS;
      target = match_string(selection, search_text, include);
      if (target < 0) {
        search_text = "";
        return;
      }
    }
  }
  // The keys above may aim outside the list, such as Up on the first row or a page past the end;
  // here they stop at the first or last item.
  if (target >= n) target = n - 1;
  if (target < 0) target = 0;
  changesel(target);
  if (selection >= 0) send(LVN_SELCHANGE, selection);
}

// ---------------------------------------------------------------- own scroll bar

void qvk_listview::sb_calc_bar_pos(int H, int* top, int* size) {
  int T = item_list.count * item_height;
  int track = H - 2 * SB_ARROW;
  if (track < 10) track = 10;
  int thumb = T > 0 ? int((long long)H * track / T) : track;
  if (thumb < 10) thumb = 10;
  int span = T - H;
  if (span < 1) span = 1;
  int free_space = track - thumb;
  if (free_space < 0) free_space = 0;
  int t = int((long long)free_space * scroll_y / span);
  if (t + thumb >= track) {
    if (thumb > track) thumb = track;
    t = track - thumb;
  }
  *top = t + SB_ARROW;
  *size = thumb;
}

void qvk_listview::sb_draw() {
  if (!win || !sb_shown) return;
  Display* d = display;
  GC gc = qvk::gc;
  int H = inner_h();
  int x = border_width + rows_w(), y = border_width;
  // State 0 is a flat arrow, 1 a raised one under the pointer and 2 a pressed one, sunken with its
  // triangle moved by a pixel.
  int states[2] = {sb_up_state, sb_down_state};
  for (int a = 0; a < 2; a++) {
    int ay = a == 0 ? y : y + H - SB_ARROW;
    int inset = states[a] ? 1 : 0;
    XSetForeground(d, gc, qvk::col_bk);
    XFillRectangle(d, win, gc, x + inset, ay + inset, unsigned(SB_W - 2 * inset),
                   unsigned(SB_ARROW - 2 * inset));
    int shift = states[a] == 2 ? 1 : 0;
    XSetForeground(d, gc, qvk::col_black);
    qvk::draw_triangle(d, win, gc, x + SB_W / 2 + shift, ay + SB_ARROW / 2 + shift, 4, a);
    if (states[a] == 1) {
      qvk::draw_border(d, win, gc, x, ay, SB_W, SB_ARROW, 1, qvk::col_border_light,
                       qvk::col_border_dark);
    } else if (states[a] == 2) {
      qvk::draw_border(d, win, gc, x, ay, SB_W, SB_ARROW, 1, qvk::col_border_dark,
                       qvk::col_border_light);
    }
  }
  int trough = H - 2 * SB_ARROW;
  if (trough > 0) {
    XSetForeground(d, gc, qvk::col_border_light);
    XFillRectangle(d, win, gc, x, y + SB_ARROW, unsigned(SB_W), unsigned(trough));
  }
  int top, size;
  sb_calc_bar_pos(H, &top, &size);
  XSetForeground(d, gc, qvk::col_bk);
  XFillRectangle(d, win, gc, x + 1, y + top, 10, unsigned(size));
  // The thumb looks pressed while button 1 drags it, but not during a drag with button 2.
  bool sunken = sb_drag_anchor != LV_SB_NO_DRAG && sb_drag_anchor != LV_SB_DRAG_BUTTON2;
  if (sunken) {
    qvk::draw_border(d, win, gc, x + 1, y + top, 10, size, 1, qvk::col_border_dark,
                     qvk::col_border_light);
  } else {
    qvk::draw_border(d, win, gc, x + 1, y + top, 10, size, 1, qvk::col_border_light,
                     qvk::col_border_dark);
  }
}

void qvk_listview::sb_arrow_step(int part) {
  if (part == 1) scrollto(scroll_y - ARROW_STEP);
  if (part == 2) scrollto(scroll_y + ARROW_STEP);
}

// Returns true when the event is used up, so that WinProc does not pass it on to the rows.
// Positions are taken from the inner edge of the border, as in sb_calc_bar_pos.
bool qvk_listview::scrollbar_process_event(XEvent* ev) {
  if (!sb_shown) return false;
  int H = inner_h();
  int col_x = rows_w();
  int T = item_list.count * item_height;
  int track = H - 2 * SB_ARROW;
  if (track < 10) track = 10;
  int old_up = sb_up_state, old_down = sb_down_state, old_anchor = sb_drag_anchor;
  int ix = 0, iy = 0;
  unsigned int state = 0;
  switch (ev->type) {
    case ButtonPress:
    case ButtonRelease:
      ix = ev->xbutton.x - border_width;
      iy = ev->xbutton.y - border_width;
      state = ev->xbutton.state;
      break;
    case MotionNotify:
      ix = ev->xmotion.x - border_width;
      iy = ev->xmotion.y - border_width;
      state = ev->xmotion.state;
      break;
    case LeaveNotify:
      if (sb_pressed_part == 0 && (old_up || old_down)) {
        sb_up_state = sb_down_state = 0;
        sb_draw();
      }
      return false;
    case ClientMessage:
      if (ev->xclient.message_type != sb_but_timer_atom) return false;
      if (sb_pressed_part == 1 || sb_pressed_part == 2) {
        clock_t now = clock();
        if (now > sb_but_down_time) {
          long late = long(now - sb_but_down_time);
          // Makes up for late messages: 35000 ticks late gives 3 steps, 12 pixels. The least is
          // one step.
          int px = int(late / REPEAT_NEXT) * ARROW_STEP;
          if (px < ARROW_STEP) px = ARROW_STEP;
          scrollto(scroll_y + (sb_pressed_part == 1 ? -px : px));
          sb_but_down_time = now + REPEAT_NEXT;
        }
        // The message sends itself again while an arrow is held. Setting sb_pressed_part to 0 is
        // what ends the chain.
        qvk::send_event(display, win, sb_but_timer_atom);
      }
      return true;
    default:
      return false;
  }
  bool in_column = ix >= col_x && ix < col_x + SB_W && iy >= 0 && iy < H;
  int top, size;
  sb_calc_bar_pos(H, &top, &size);
  // Zones along the column.
  int zone;  // 1 up arrow, 2 down arrow, 3 above the thumb, 4 thumb, 5 below
  if (iy <= SB_ARROW - 1) zone = 1;
  else if (iy >= H - SB_ARROW) zone = 2;
  else if (iy < top) zone = 3;
  else if (iy < top + size) zone = 4;
  else zone = 5;
  bool consumed = false;
  int new_scroll = scroll_y;
  if (ev->type == ButtonPress && in_column) {
    consumed = true;
    unsigned int b = ev->xbutton.button;
    // Button 2 on the thumb or the trough brings the middle of the thumb to the pointer and drags
    // it from there.
    if (b == Button2 && zone >= 3) {
      sb_drag_anchor = LV_SB_DRAG_BUTTON2;
    } else if (b == Button1) {
      if (zone == 1 || zone == 2) {
        sb_pressed_part = zone;
        new_scroll += zone == 1 ? -ARROW_STEP : ARROW_STEP;
        sb_but_down_time = clock() + REPEAT_FIRST;
        qvk::send_event(display, win, sb_but_timer_atom);
      } else if (zone == 3 || zone == 5) {
        // Scrolls one page without repeating. The value 3 just marks the button as held until it
        // is released.
        sb_pressed_part = 3;
        new_scroll += zone == 3 ? -H : H;
      } else {
        sb_drag_anchor = iy;
        sb_drag_start = top - SB_ARROW;
      }
    }
  }
  if (sb_drag_anchor != LV_SB_NO_DRAG) {
    // The state of a press event shows the buttons as they were before it, so a press has to count
    // as held on its own.
    bool held = sb_drag_anchor == LV_SB_DRAG_BUTTON2 ? (state & Button2Mask) || ev->type == ButtonPress
                                                   : (state & Button1Mask) || ev->type == ButtonPress;
    bool released = ev->type == ButtonRelease &&
                    ev->xbutton.button == unsigned(sb_drag_anchor == LV_SB_DRAG_BUTTON2 ? Button2 : Button1);
    if (released) {
      sb_drag_anchor = LV_SB_NO_DRAG;
      consumed = true;
    } else if (held && (ev->type == MotionNotify ||
                        (ev->type == ButtonPress && sb_drag_anchor == LV_SB_DRAG_BUTTON2))) {
      int t = sb_drag_anchor == LV_SB_DRAG_BUTTON2 ? iy - size / 2 - SB_ARROW
                                                   : sb_drag_start + iy - sb_drag_anchor;
      if (t < 0) t = 0;
      // Turns the place on the track into an offset: t = 70 on a track of 176 with 1000 pixels of
      // rows gives 397. The product is 64 bits wide so that it cannot overflow, and scrollto cuts
      // off what is too large.
      new_scroll = int((long long)t * T / track);
      consumed = true;
    }
  }
  if (sb_pressed_part == 1 || sb_pressed_part == 2) {
    bool on_arrow = in_column && zone == sb_pressed_part;
    int& st = sb_pressed_part == 1 ? sb_up_state : sb_down_state;
    // The arrow springs back while the pointer is off it, although the button is still held.
    st = on_arrow ? 2 : 0;
    if (on_arrow && ev->type != ButtonPress && ev->type != ButtonRelease) {
      new_scroll += sb_pressed_part == 1 ? -ARROW_STEP : ARROW_STEP;
    }
    consumed = consumed || ev->type == MotionNotify;
  }
  if (ev->type == ButtonRelease && ev->xbutton.button == Button1 && sb_pressed_part) {
    sb_pressed_part = 0;
    consumed = true;
  }
  if (sb_drag_anchor == LV_SB_NO_DRAG && sb_pressed_part == 0) {
    sb_up_state = in_column && zone == 1 ? 1 : 0;
    sb_down_state = in_column && zone == 2 ? 1 : 0;
  }
  if (new_scroll != scroll_y) {
    scrollto(new_scroll);
  } else if (sb_up_state != old_up || sb_down_state != old_down || sb_drag_anchor != old_anchor) {
    sb_draw();
  }
  // Needed besides scrollto, which paints nothing if the clamped offset is the old one, while the
  // thumb must still change its look.
  if (sb_drag_anchor != old_anchor) sb_draw();
  return consumed;
}

// ---------------------------------------------------------------- mouse

bool qvk_listview::over_list(int ix, int iy) const {
  return ix >= -border_width && ix < rows_w() && iy >= -border_width && iy <= inner_h();
}

// Returns true when the press was on the icon and the owner took it; the row is then not selected.
bool qvk_listview::icon_column_press(int ix, int row) {
  if (!check_boxes || !icon_group) return false;
  if (ix >= icon_group->IconWidth + 5) return false;
  return send(LVN_ICONCLICK, row) != 0;
}

void qvk_listview::select_by_pointer(int row) {
  if (row == selection) return;
  changesel(row);
}

void qvk_listview::mouse_normal(XEvent* ev) {
  int W = rows_w(), H = inner_h();
  if (ev->type == ButtonPress) {
    unsigned int b = ev->xbutton.button;
    int ix = ev->xbutton.x - border_width, iy = ev->xbutton.y - border_width;
    if (b == Button4 || b == Button5) {
      // The wheel moves a page less one row, so one row stays in view: 200 high with rows of 20
      // moves by 180.
      scrollto(scroll_y + (b == Button4 ? -(H - item_height) : H - item_height));
      return;
    }
    if (b > Button3) return;
    if (!IsFocussed(display, win)) XSetInputFocus(display, win, RevertToParent, CurrentTime);
    bool in_rows = ix >= 0 && ix < W && iy >= 0 && iy < H;
    if (in_rows) press_state = 1;
    bool on_item;
    int row = row_at(iy, &on_item);
    on_item = on_item && in_rows;
    int dt = int(ev->xbutton.time) - last_press_time;
    // The second press must be on an item, within the time and near the first. A negative
    // difference, as when the server time wraps, does not count.
    bool dbl = b == Button1 && on_item && last_press_x != LV_NO_PRESS && dt >= 0 &&
               dt <= DOUBLE_CLICK_MS && abs(ix - last_press_x) <= DOUBLE_CLICK_DIST &&
               abs(iy - last_press_y) <= DOUBLE_CLICK_DIST;
    int old = selection;
    // Without dragging, button 1 selects, and below the last item it takes the last row. With
    // dragging, all three buttons select, but only on an item, since each of them can start a
    // drag.
    if (!drag_enabled) {
      if (b == Button1 && !(on_item && icon_column_press(ix, row)) && press_state) {
        select_by_pointer(row);
      }
    } else if (on_item && press_state) {
      if (!icon_column_press(ix, row)) select_by_pointer(row);
    }
    last_press_time = int(ev->xbutton.time);
    last_press_x = ix;
    last_press_y = iy;
    if (!in_rows || (drag_enabled && !on_item)) last_press_x = LV_NO_PRESS;
    if (dbl) {
      // Forgetting the press keeps a third click from being a double click again, and clearing
      // press_state makes the release do nothing.
      last_press_x = LV_NO_PRESS;
      press_state = 0;
      send(LVN_DOUBLECLICK, selection);
    } else if (selection != old && dragged == -1) {
      send(LVN_SELCHANGE_MOUSE, selection);
    }
    return;
  }
  if (ev->type == MotionNotify) {
    unsigned int st = ev->xmotion.state;
    int ix = ev->xmotion.x - border_width, iy = ev->xmotion.y - border_width;
    bool held = st & (Button1Mask | Button2Mask | Button3Mask);
    if (held && !IsFocussed(display, win) && ev->xmotion.x >= 0 && ev->xmotion.y >= 0 &&
        ev->xmotion.x < w && ev->xmotion.y < h) {
      XSetInputFocus(display, win, RevertToParent, CurrentTime);
    }
    if (dragged != -1) {
      drag_move(ix, iy);
      return;
    }
    if (drag_enabled) {
      bool on_item;
      row_at(iy, &on_item);
      // A drag starts when the pointer is more than 3 pixels from the press in either direction,
      // so a slightly shaky click does not move anything.
      if (held && press_state && on_item && last_press_x != LV_NO_PRESS &&
          (abs(ix - last_press_x) > DOUBLE_CLICK_DIST || abs(iy - last_press_y) > DOUBLE_CLICK_DIST)) {
        drag_button = (st & Button1Mask) ? 1 : (st & Button2Mask) ? 2 : 3;
        drag_start(selection);
      }
      return;
    }
    if ((st & Button1Mask) && press_state) {
      int old = selection;
      // Past the upper or lower edge this gives a row out of view, which changesel then scrolls
      // in, so the list follows the pointer.
      select_by_pointer(row_at(iy));
      if (selection != old) send(LVN_SELCHANGE_MOUSE, selection);
    }
    return;
  }
  if (ev->type == ButtonRelease) {
    unsigned int b = ev->xbutton.button;
    if (b == Button4 || b == Button5) return;
    int ix = ev->xbutton.x - border_width, iy = ev->xbutton.y - border_width;
    if (dragged != -1) {
      drag_end(ix, iy);
    } else if (press_state) {
      if ((b == Button2 || b == Button3) && over_list(ix, iy)) {
        bool on_item;
        int row = row_at(iy, &on_item);
        // Sent on release, with -1 when the pointer is not on an item.
        send(LVN_CONTEXTMENU, on_item && iy >= 0 ? row : -1);
      }
    }
    press_state = 0;
  }
}

void qvk_listview::mouse_dropped(XEvent* ev) {
  int W = rows_w(), H = inner_h();
  int ix, iy;
  unsigned int st;
  if (ev->type == MotionNotify) {
    ix = ev->xmotion.x - border_width;
    iy = ev->xmotion.y - border_width;
    st = ev->xmotion.state;
  } else {
    ix = ev->xbutton.x - border_width;
    iy = ev->xbutton.y - border_width;
    st = ev->xbutton.state;
  }
  bool in_rows = ix >= 0 && ix < W && iy >= 0 && iy < H;
  if (ev->type != ButtonRelease && (in_rows || (st & Button1Mask))) {
    // The click that opened the list may still be held. Its release counts as a pick only after
    // the pointer has been in the rows, so a plain click leaves the list open.
    if (in_rows && press_state == 2) press_state = 3;
    if (item_list.count) select_by_pointer(row_at(iy));
  }
  if (ev->type == ButtonPress) {
    unsigned int b = ev->xbutton.button;
    if (b == Button4 || b == Button5) {
      scrollto(scroll_y + (b == Button4 ? -(H - item_height) : H - item_height));
      return;
    }
    if (b > Button3) return;
    if (in_rows) {
      press_state = 1;
    } else {
      send(LVN_DROPPED_PICK, -1);
    }
    return;
  }
  if (ev->type == ButtonRelease && (press_state == 1 || press_state == 3)) {
    if (ev->xbutton.button > Button3) return;
    bool on_item;
    int row = row_at(iy, &on_item);
    int pick = over_list(ix, iy) && on_item && iy >= 0 ? row : -1;
    // A release off the items sends -1 if the press was made in the list, but nothing if the
    // button was held since opening.
    if (pick >= 0 || press_state == 1) send(LVN_DROPPED_PICK, pick);
  }
}

int qvk_listview::WinProc(void* p, Window, XEvent* ev) {
  qvk_listview* lv = static_cast<qvk_listview*>(p);
  if (!lv->win) return 0;
  // A call without an event asks for a full repaint.
  if (!ev) {
    lv->draw(false, true, true);
    return 0;
  }
  lv->common_winproc(ev);
  Display* d = lv->display;
  switch (ev->type) {
    case KeyPress: lv->handle_keypress(d, &ev->xkey); break;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case LeaveNotify:
    case ClientMessage:
      // During a press in the rows or a drag the scroll bar is passed over, so crossing it does
      // not change the action under way.
      if (lv->press_state != 1 && lv->dragged == -1 &&
          lv->scrollbar_process_event(ev)) {
        break;
      }
      if (ev->type == LeaveNotify || ev->type == ClientMessage) break;
      if (lv->dropped_mode) {
        lv->mouse_dropped(ev);
      } else {
        lv->mouse_normal(ev);
      }
      break;
    case FocusIn: lv->draw(false, false, true); break;
    case FocusOut:
      // NotifyNormal leaves out focus changes caused by grabs. A real loss of focus ends the
      // dropped list without a pick.
      if (lv->dropped_mode && ev->xfocus.mode == NotifyNormal &&
          ev->xfocus.detail != NotifyInferior && ev->xfocus.detail != NotifyPointer) {
        lv->send(LVN_DROPPED_PICK, -1);
        break;
      }
      lv->draw(false, false, true);
      break;
    case Expose:
      qvk::clip_to_expose_rect(d, &ev->xexpose);
      {
        Window root;
        int gx, gy;
        unsigned int gw, gh, gb, gd;
        // The size is asked from the server before painting, since rows and scroll bar are laid
        // out from w and h.
        if (XGetGeometry(d, lv->win, &root, &gx, &gy, &gw, &gh, &gb, &gd)) {
          lv->w = int(gw);
          lv->h = int(gh);
        }
      }
      lv->draw(false, true, false);
      // The GC is shared, so the clipping must not stay on for later drawing.
      XSetClipMask(d, qvk::gc, None);
      break;
  }
  return 0;
}

// Gives up grabs and the modal property while the window still exists, then frees what was drawn
// with and resets the mouse state, so that create can be called again. The items stay; the
// selection does not.
void qvk_listview::destroy(qvk* q) {
  qvk_listview* lv = static_cast<qvk_listview*>(q);
  if (!lv->win) return;
  Display* d = lv->display;
  if (lv->dropped_mode) {
    XUngrabPointer(d, CurrentTime);
    RemoveProp(d, lv->win, qvk::cModal);
  }
  if (lv->dragged != -1) {
    XUngrabPointer(d, CurrentTime);
    lv->dragged = -1;
  }
  if (lv->drag_cursor) XFreeCursor(d, lv->drag_cursor);
  lv->drag_cursor = 0;
  if (lv->back_buffer) XFreePixmap(d, lv->back_buffer);
  if (lv->back_gc) XFreeGC(d, lv->back_gc);
  lv->back_buffer = 0;
  lv->back_gc = 0;
  lv->sb_shown = false;
  lv->sb_pressed_part = 0;
  lv->sb_drag_anchor = LV_SB_NO_DRAG;
  lv->press_state = 0;
  lv->destroy_window();
  lv->selection = -1;
}

void qvk_listview::delete_qvk_listview(qvk* q) { delete static_cast<qvk_listview*>(q); }
