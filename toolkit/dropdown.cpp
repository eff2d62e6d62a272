/*
 * Runs a closed field that paints one item and a list view, created on demand, that picks another.
 * Both work on the same items, since list_items points into drop_list, but each has its own
 * selection: the field's is copied to the list before the list opens or handles a key, and copied
 * back in listview_notify_proc. Clicks go through WinProc to drop() or retract(), while keys on
 * the field go to the list's key handler. Either way a new choice comes back as a list notice,
 * which updates the field, redraws it and then tells the owner.
 */
#include "toolkit/dropdown.h"

#include <cstring>

#include "toolkit/icongroup.h"

namespace {
const int ARROW_BOX = 12;
}

qvk_dropdown::qvk_dropdown() : list_items(&drop_list.item_list) { init(); }

qvk_dropdown::qvk_dropdown(Display* d, Window parent, int x_, int y_, int w_, int list_h,
                           LPDROPDOWNNOTIFYPROC np, void* owner_)
    : list_items(&drop_list.item_list) {
  init();
  can_delete = true;
  create(d, parent, x_, y_, w_, list_h, np, owner_);
}

qvk_dropdown::~qvk_dropdown() {}

void qvk_dropdown::init() {
  has_children = true;
  destroy_proc = destroy;
  delete_proc = delete_qvk_dropdown;
  field_height = 23;
  list_height = 200;
  list_width = 0;
  border_width = 1;
  dropped = false;
  selection = 0;
  drop_list.selection = 0;
  // listview_notify_proc casts the list's owner back to qvk_dropdown, so this must stay set to the
  // drop-down itself.
  drop_list.owner = this;
  drop_list.notify = listview_notify_proc;
  icon_group = nullptr;
  notify = nullptr;
}

int qvk_dropdown::create(Display* d, Window parent, int x_, int y_, int w_, int list_h,
                         LPDROPDOWNNOTIFYPROC np, void* owner_) {
  owner = owner_;
  return create(d, parent, x_, y_, w_, list_h, np);
}

int qvk_dropdown::create(Display* d, Window parent, int x_, int y_, int w_, int list_h,
                         LPDROPDOWNNOTIFYPROC np) {
  if (win) destroy(this);
  display = d;
  parent_win = parent;
  notify = np;
  qvk::load_res(d);
  make_window(d, parent, x_, y_, w_, field_height + 2 * border_width, qvk::col_white, true, WinProc);
  XSelectInput(d, win,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask |
                   StructureNotifyMask | FocusChangeMask);
  // The selection is not reset here, so one chosen before the window existed is shown by the first
  // draw.
  drop_list.selection = selection;
  list_height = list_h;
  XMapWindow(d, win);
  draw(true);
  return 0;
}

int qvk_dropdown::additem(const char* text) { return drop_list.additem(text); }
int qvk_dropdown::additem(const char* text, long value) { return drop_list.additem(text, value); }

void qvk_dropdown::make_empty() {
  drop_list.item_list.DeleteAll();
  selection = 0;
}

// An index outside the list falls back to 0: with 3 items, 5 and -1 both select the first. An
// empty list also ends at 0, which is why draw() checks the count before reading the item. Neither
// a redraw nor a notice follows from here; callers do that.
void qvk_dropdown::changesel(int index) {
  if (index != selection) {
    if (index < 0 || index >= list_items->count) index = 0;
    selection = index;
  }
  drop_list.selection = selection;
}

int qvk_dropdown::select_item_by_data(long value, int column) {
  int i = drop_list.select_item_by_data(value, column);
  if (i >= 0) selection = i;
  return i;
}

int qvk_dropdown::get_min_width() {
  int best = 0;
  for (int i = 0; i < list_items->count; i++) {
    int wd = qvk::get_text_width(display, (*list_items)[i].String);
    if (wd > best) best = wd;
  }
  // The 16 covers the 2 pixel inset before the text and the 12 pixel arrow box, with 2 to spare. A
  // widest text of 80 and a border of 1 give 98.
  return best + 2 * border_width + 16;
}

void qvk_dropdown::draw(bool full) {
  if (!win) return;
  Display* d = display;
  GC gc = qvk::gc;
  XFontStruct* f = qvk::font;
  if (full && f) {
    int iw = w - 2 * border_width, ih = h - 2 * border_width;
    XSetForeground(d, gc, qvk::col_white);
    XFillRectangle(d, win, gc, border_width, border_width, unsigned(iw > 0 ? iw : 1),
                   unsigned(ih > 0 ? ih : 1));
    if (selection >= 0 && selection < list_items->count) {
      EasyStringListItem& it = (*list_items)[selection];
      int x = border_width + 2;
      if (icon_group && it.NumData > 0) {
        int ix = x;
        // An item with an empty text has its icon centred in the space left of the arrow: a width
        // of 100, a border of 1 and an icon of 16 give (100 - 1 - 16 - 12) / 2 = 35.
        if (it.String[0] == 0) ix = (w - border_width - icon_group->IconWidth - 12) / 2;
        // Icon numbers are stored with 101 added, so a data value of 103 draws icon 2. The text
        // moves right only if an icon was really drawn.
        if (icon_group->DrawIcon(int(it.Data[0] - 101), win, gc, ix, (h - icon_group->IconHeight) / 2)) {
          x += icon_group->IconWidth + 2;
        }
      }
      XSetForeground(d, gc, qvk::col_black);
      XDrawString(d, win, gc, x, (h + f->ascent - f->descent) / 2, it.String, int(strlen(it.String)));
    }
    // The arrow box is painted after the text, so it covers the end of a text too long for the
    // field.
    int ax = w - border_width - ARROW_BOX;
    XSetForeground(d, gc, qvk::col_grey);
    XFillRectangle(d, win, gc, ax, border_width, ARROW_BOX, unsigned(ih > 0 ? ih : 1));
    XSetForeground(d, gc, qvk::col_black);
    qvk::draw_triangle(d, win, gc, ax + ARROW_BOX / 2, h / 2, 4, 1);
  }
  draw_focus_frame(border_width);
}

void qvk_dropdown::drop() {
  if (!win || dropped) return;
  // The row height must be known before the list height is worked out from it. Five rows of 17
  // with a list border of 1 need 87 pixels; fifteen would need 257 and are cut to list_height, 200
  // by default.
  if (qvk::font) drop_list.item_height = qvk::font->ascent + qvk::font->descent + 2;
  drop_list.dropped_mode = true;
  drop_list.selection = selection;
  int lh = drop_list.item_height * list_items->count + 2 * drop_list.border_width;
  if (lh > list_height) lh = list_height;
  int lw = list_width ? list_width : w;
  drop_list.create(display, win, 0, h, lw, lh, listview_notify_proc, this);
  XSetInputFocus(display, drop_list.win, RevertToParent, CurrentTime);
  XFlush(display);
  dropped = true;
  drop_list.draw(false, true, true);
  drop_list.scrollto(selection * drop_list.item_height);
}

void qvk_dropdown::retract() {
  if (!dropped) return;
  // Focus has to be tested while the list window still exists. It goes back to the field only if
  // the list held it, so closing the list does not take focus from another window.
  bool had_focus = drop_list.win && IsFocussed(display, drop_list.win);
  qvk::destroy(&drop_list);
  drop_list.dropped_mode = false;
  if (had_focus && win) XSetInputFocus(display, win, RevertToParent, CurrentTime);
  dropped = false;
}

int qvk_dropdown::WinProc(void* p, Window, XEvent* ev) {
  qvk_dropdown* dd = static_cast<qvk_dropdown*>(p);
  if (!dd->win) return 0;
  if (!ev) {
    dd->draw(true);
    return 0;
  }
  dd->common_winproc(ev);
  switch (ev->type) {
    case KeyPress:
      // The list's handler moves on from its own selection, so it must start at the field's. With
      // the list closed, the result arrives as LVN_SELCHANGE in listview_notify_proc.
      dd->drop_list.selection = dd->selection;
      dd->drop_list.handle_keypress(dd->display, &ev->xkey);
      break;
    case ButtonPress:
      if (ev->xbutton.button != Button1) break;
      if (dd->dropped) {
        dd->retract();
        XSetInputFocus(dd->display, dd->win, RevertToParent, CurrentTime);
      } else {
        dd->drop();
      }
      break;
    case FocusIn:
    case FocusOut: dd->draw(false); break;
    case Expose:
      if (ev->xexpose.count == 0) {
        dd->draw(true);
        XSync(dd->display, False);
      }
      break;
  }
  return 0;
}

// While the list is open, a pick with negative data closes it and leaves the choice alone, and a
// mere move of the highlight is ignored. Only a real pick or Return is taken over. While it is
// closed, each selection change counts at once.
int qvk_dropdown::listview_notify_proc(qvk_listview* lv, int mess, long data) {
  qvk_dropdown* dd = static_cast<qvk_dropdown*>(lv->owner);
  if (dd->dropped) {
    if (mess == LVN_DROPPED_PICK && data < 0) {
      dd->retract();
    } else if (mess == LVN_DROPPED_PICK || mess == LVN_RETURN) {
      // Kept in locals because dd may be gone once notify returns; the window property is then
      // checked before dd is read again.
      Display* d = dd->display;
      Window field = dd->win;
      dd->changesel(lv->selection);
      dd->retract();
      dd->draw(true);
      if (dd->notify) dd->notify(dd, DDN_SELCHANGE, dd->selection);
      // The owner may have destroyed the drop-down in its notify procedure.
      if (GetProp(d, field, cWinThis) == long(dd) && dd->win) {
        XSetInputFocus(d, dd->win, RevertToParent, CurrentTime);
      }
      XFlush(d);
    }
  } else if (mess == LVN_SELCHANGE) {
    dd->changesel(lv->selection);
    dd->draw(true);
    if (dd->notify) dd->notify(dd, DDN_SELCHANGE, dd->selection);
  }
  return 0;
}

void qvk_dropdown::destroy(qvk* q) {
  qvk_dropdown* dd = static_cast<qvk_dropdown*>(q);
  if (!dd->win) return;
  // The list is closed first, while the field's window is still there to take the focus back.
  dd->retract();
  dd->destroy_window();
}

void qvk_dropdown::delete_qvk_dropdown(qvk* q) { delete static_cast<qvk_dropdown*>(q); }
