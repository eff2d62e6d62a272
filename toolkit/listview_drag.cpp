// Dragging an item of a list view: the pointer is grabbed with a cursor made
// from the item's text, the row a drop would land on is highlighted, and the
// release reports a drop record to the owner.
#include <cstring>

#include "toolkit/listview.h"

namespace {
const int DRAG_MARGIN = 10;  // beyond this distance above or below the rows a move does nothing
const char FIELD_SEPARATOR = 1;

int text_width(const char* s) {
  return qvk::font ? XTextWidth(qvk::font, s, int(strlen(s))) : 0;
}
}  // namespace

void qvk_listview::build_drag_cursor(const char* item_text) {
  Display* d = display;
  EasyStr text = item_text;
  char* sep = strchr(text.c_str(), FIELD_SEPARATOR);
  if (sep) *sep = 0;
  text = EasyStr(text.c_str());
  int tw = text_width(text);
  int cw = ((tw + 43) / 32) * 32;
  int ch = item_height + 8;
  while (cw < tw + 12 && text.NotEmpty()) {
    text = text.Lefts(text.Length() - 1);
    tw = text_width(text);
  }
  Window root = DefaultRootWindow(d);
  Pixmap shape = XCreatePixmap(d, root, unsigned(cw), unsigned(ch), 1);
  Pixmap mask = XCreatePixmap(d, root, unsigned(cw), unsigned(ch), 1);
  GC g = XCreateGC(d, shape, 0, nullptr);
  if (qvk::font) XSetFont(d, g, qvk::font->fid);
  XSetForeground(d, g, 0);
  XFillRectangle(d, shape, g, 0, 0, unsigned(cw), unsigned(ch));
  XFillRectangle(d, mask, g, 0, 0, unsigned(cw), unsigned(ch));
  XSetForeground(d, g, 1);
  for (int n = 5; n >= 1; n--) XDrawLine(d, shape, g, 1, 6 - n, n, 6 - n);
  XDrawLine(d, shape, g, 1, 1, 8, 8);
  int asc = qvk::font ? qvk::font->ascent : 0, desc = qvk::font ? qvk::font->descent : 0;
  XDrawString(d, shape, g, 10, (item_height + asc - desc) / 2 + 8, text, text.Length());
  XDrawRectangle(d, shape, g, 8, 8, unsigned(tw + 3), unsigned(item_height - 1));
  for (int n = 7; n >= 1; n--) XDrawLine(d, mask, g, 0, 7 - n, n, 7 - n);
  XDrawLine(d, mask, g, 1, 1, 8, 8);
  XDrawLine(d, mask, g, 1, 2, 8, 9);
  XDrawLine(d, mask, g, 2, 1, 9, 8);
  XFillRectangle(d, mask, g, 8, 8, unsigned(tw + 4), unsigned(item_height));
  XFreeGC(d, g);
  XColor fg, bg;
  fg.pixel = qvk::col_black;
  bg.pixel = bk_colour;
  Colormap cm = DefaultColormap(d, DefaultScreen(d));
  XQueryColor(d, cm, &fg);
  XQueryColor(d, cm, &bg);
  if (drag_cursor) XFreeCursor(d, drag_cursor);
  drag_cursor = XCreatePixmapCursor(d, shape, mask, &fg, &bg, 0, 0);
  XFreePixmap(d, shape);
  XFreePixmap(d, mask);
}

void qvk_listview::drag_start(int item) {
  if (item < 0 || item >= item_list.count) return;
  if (send(LVN_CANDRAG, item)) return;
  dragged = item;
  changesel(item);
  build_drag_cursor(item_list[item].String);
  XGrabPointer(display, win, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
               GrabModeAsync, GrabModeAsync, None, drag_cursor, CurrentTime);
}

void qvk_listview::highlight_dragged() {
  if (selection == dragged) return;
  int old = selection;
  selection = dragged;
  highlightitem(old, 0);
  highlightitem(dragged, 1);
}

void qvk_listview::drag_move(int x, int y) {
  if (dragged < 0) return;
  int H = inner_h();
  if (y < -DRAG_MARGIN || y > H + DRAG_MARGIN) {
    // Far off the rows nothing scrolls, but a quick move can get here straight from a
    // row it hovered over: that row is no drop target now, the dragged item is.
    highlight_dragged();
    return;
  }
  bool outside = x < 0 || x > rows_w() || y < 0 || y > H;
  int row = row_at(y);
  if (!outside && send(LVN_CANIDROPONTHIS, row)) outside = true;
  if (outside) {
    // The highlight goes back to the dragged item; the target row is brought
    // into view, which scrolls a list whose edge the pointer hovers over.
    highlight_dragged();
    make_item_visible(row);
  } else if (row != selection) {
    changesel(row);
  }
}

void qvk_listview::drag_end(int x, int y) {
  int item = dragged;
  dragged = -1;
  XUngrabPointer(display, CurrentTime);
  if (drag_cursor) XFreeCursor(display, drag_cursor);
  drag_cursor = 0;
  if (!notify) return;
  qvk_listview_drop_struct rec;
  rec.x = x;
  rec.y = y;
  bool on_item;
  int row = row_at(y, &on_item);
  rec.on_item = on_item && y >= 0 ? row : -1;
  if (rec.on_item >= 0 && send(LVN_CANIDROPONTHIS, rec.on_item)) rec.on_item = -1;
  rec.dragged_item = item;
  rec.button = drag_button;
  rec.in_list = x >= 0 && x <= rows_w() && y >= 0 && y <= inner_h();
  notify(this, LVN_DROP, reinterpret_cast<long>(&rec));
}

bool qvk_listview::is_dropped_in(const qvk_listview_drop_struct* rec, const qvk* other) const {
  int px = x + rec->x, py = y + rec->y;
  return px >= other->x && px <= other->x + other->w && py >= other->y && py <= other->y + other->h;
}
