/*
 * Shows a string list as a pop-up menu in a window of its own on the root, with the pointer
 * grabbed, and reports the outcome through notify. create() measures the items, places the window
 * and takes the grab; from then on WinProc() turns pointer events into a hover row, a choice or a
 * close. close() releases it all and also resets item_height and lpig, so these hold for one
 * showing, while the menu list stays. Hit tests use coordinates inside the border, drawing uses
 * window coordinates.
 */
#include "toolkit/popup.h"

#include <cstring>

#include "toolkit/icongroup.h"
#include "toolkit/qvk.h"

qvk_popup pop;

namespace {
// Must equal the constant of the same name in the modal loop, or an open menu would get no input
// while a dialog runs.
const long MODAL_ALL = -1;
}

qvk_popup::qvk_popup()
    : lpig(nullptr), menu(eslNoSort, eslNoSort), owner(nullptr), border(1), scroll_offset(0),
      hover(-1), item_height(0), x(0), y(0), width(0), height(0), display(nullptr),
      notify(nullptr), pressed_inside(false), window(0) {}

void qvk_popup::create(Display* d, Window parent, int x_, int y_, LPPOPUPNOTIFYPROC np,
                       void* owner_) {
  // One object has one window. The old menu is closed as if chosen, which keeps POPN_CLOSED from
  // being sent for it.
  if (window) close(true);
  display = d;
  notify = np;
  owner = owner_;
  scroll_offset = 0;
  hover = -1;
  pressed_inside = false;
  qvk::load_res(d);
  XFontStruct* f = qvk::font;
  int asc = f ? f->ascent : 10, desc = f ? f->descent : 3;
  // A height set beforehand is kept. Otherwise ascent 10 and descent 3 give 15, and icons 16 high
  // raise that to 18.
  if (item_height <= 0) {
    item_height = asc + desc + 2;
    if (lpig && item_height < lpig->IconHeight + 2) item_height = lpig->IconHeight + 2;
  }
  int icon_space = lpig ? lpig->IconWidth + 2 : 0;
  width = 0;
  for (int i = 0; i < menu.count; i++) {
    // Has to agree with the text offsets in draw(). A text of 50 with border 1 and no icons gives
    // 64: it is drawn from 5 to 55, with 8 left before the frame.
    int wd = qvk::get_text_width(d, menu[i].String) + 2 * border + icon_space + 12;
    if (wd > width) width = wd;
  }
  // X rejects a window of zero width, so an empty menu still gets one pixel inside its border.
  if (width < 2 * border + 1) width = 2 * border + 1;
  height = menu.count * item_height + 2 * border;
  int scr = DefaultScreen(d);
  Window root = RootWindow(d, scr);
  int sw = DisplayWidth(d, scr), sh = DisplayHeight(d, scr);
  int parent_h = 0;
  if (parent) {
    Window child;
    XTranslateCoordinates(d, parent, root, x_, y_, &x_, &y_, &child);
    Window r;
    int gx, gy;
    unsigned int gw, gh, gb, gd;
    if (XGetGeometry(d, parent, &r, &gx, &gy, &gw, &gh, &gb, &gd)) parent_h = int(gh);
    // With a parent as tall as the screen, such as the root, the menu flips above the given point
    // itself instead of above the parent.
    if (parent_h >= sh) parent_h = 0;
  } else if (x_ == POP_AT_POINTER) {
    Window r, c;
    int wx, wy;
    unsigned int mask;
    XQueryPointer(d, root, &r, &c, &x_, &y_, &wx, &wy, &mask);
  }
  if (x_ + width > sw) x_ = sw - width;
  if (y_ + height > sh) {
    // No room below, so it goes above the parent. On a screen 768 high, y 750, height 100 and a
    // parent of 25 give 625: the menu ends at 725, the parent's top edge if y was its bottom.
    y_ = y_ - height - parent_h;
    if (y_ < 0) y_ = sh - height;
  }
  // A menu taller or wider than the screen starts at its top left corner.
  if (x_ < 0) x_ = 0;
  if (y_ < 0) y_ = 0;
  x = x_;
  y = y_;
  XSetWindowAttributes swa;
  // Keeps the window manager from placing or framing the menu.
  swa.override_redirect = True;
  swa.cursor = qvk::arrow_cursor;
  swa.backing_store = NotUseful;
  swa.background_pixel = qvk::col_bk;
  window = XCreateWindow(d, root, x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                         InputOutput, CopyFromParent,
                         CWOverrideRedirect | CWCursor | CWBackingStore | CWBackPixel, &swa);
  SetProp(d, window, cWinProc, long(WinProc));
  SetProp(d, window, cWinThis, long(this));
  SetProp(d, window, qvk::cModal, MODAL_ALL);
  XSelectInput(d, window,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | LeaveWindowMask | ExposureMask | FocusChangeMask);
  XMapRaised(d, window);
  // Comes after mapping because a grab on a window that isn't viewable fails. With owner events
  // off, presses elsewhere also arrive here, with coordinates outside the window, and that is how
  // a click outside closes the menu.
  XGrabPointer(d, window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  qvk::popup_active = window;
  XFlush(d);
}

void qvk_popup::close(bool chosen) {
  if (!window) return;
  Display* d = display;
  XUngrabPointer(d, CurrentTime);
  RemoveProp(d, window, cWinProc);
  RemoveProp(d, window, cWinThis);
  RemoveProp(d, window, qvk::cModal);
  XDestroyWindow(d, window);
  if (qvk::popup_active == window) qvk::popup_active = 0;
  window = 0;
  qvk::free_res(d);
  XFlush(d);
  display = nullptr;
  item_height = 0;
  lpig = nullptr;
  // Sent last, when window is already 0, so the handler may open the menu again. By now display is
  // null.
  if (!chosen && notify) notify(this, POPN_CLOSED, -1);
}

bool qvk_popup::in_items(int ix, int iy) const {
  return ix >= 0 && ix < width - 2 * border && iy >= 0 && iy < height - 2 * border;
}

int qvk_popup::item_at(int ix, int iy) const {
  if (!in_items(ix, iy) || item_height <= 0) return -1;
  // With rows of 15, an inner y of 30 gives row 2. Space below the last item gives -1.
  int i = (iy + scroll_offset) / item_height;
  return i < menu.count ? i : -1;
}

// A negative item draws all rows and the frame; otherwise just that row is redrawn, which is
// enough for a hover change.
void qvk_popup::draw(int item) {
  if (!window) return;
  Display* d = display;
  GC gc = qvk::gc;
  XFontStruct* f = qvk::font;
  int first = item < 0 ? 0 : item, last = item < 0 ? menu.count - 1 : item;
  for (int i = first; i <= last && i < menu.count; i++) {
    int top = border + i * item_height - scroll_offset;
    const char* text = menu[i].String;
    bool sep = strcmp(text, "-") == 0;
    // A text of just "-" is a separator line and is never highlighted.
    bool hl = i == hover && !sep;
    XSetForeground(d, gc, hl ? qvk::col_sel_back : qvk::col_bk);
    XFillRectangle(d, window, gc, border, top, unsigned(width - 2 * border), unsigned(item_height));
    if (sep) {
      XSetForeground(d, gc, qvk::col_border_dark);
      XDrawLine(d, window, gc, border + 2, top + item_height / 2, width - border - 3,
                top + item_height / 2);
      continue;
    }
    int tx = border + 4;
    if (lpig) {
      // An item's first number is its icon index; an item without numbers passes -1.
      long icon = menu[i].NumData ? menu[i].Data[0] : -1;
      lpig->DrawIcon(int(icon), window, gc, border + 4, top + (item_height - lpig->IconHeight) / 2);
      tx = border + lpig->IconWidth + 9;
    }
    if (f) {
      XSetForeground(d, gc, hl ? qvk::col_sel_fore : qvk::col_black);
      // Centres the text by its baseline: height 15, ascent 10 and descent 3 give 11, so the text
      // fills 1 to 14 of the row.
      XDrawString(d, window, gc, tx, top + (item_height + f->ascent - f->descent) / 2, text,
                  int(strlen(text)));
    }
  }
  if (item < 0) {
    XSetForeground(d, gc, qvk::col_black);
    for (int j = 0; j < border; j++) {
      // XDrawRectangle() covers one pixel more than the size it is given, hence the extra 1.
      XDrawRectangle(d, window, gc, j, j, unsigned(width - 1 - 2 * j), unsigned(height - 1 - 2 * j));
    }
  }
}

void qvk_popup::set_hover(int item) {
  if (item == hover) return;
  int old = hover;
  // Set before drawing, since draw() compares rows with hover: the old row must already count as
  // plain.
  hover = item;
  if (old >= 0) draw(old);
  if (item >= 0) draw(item);
}

int qvk_popup::WinProc(void* p, Window, XEvent* ev) {
  qvk_popup* pm = static_cast<qvk_popup*>(p);
  // close() may have run before this call, and then there is nothing left to draw or track.
  if (!pm->window) return 0;
  if (!ev) {
    pm->draw(-1);
    return 0;
  }
  switch (ev->type) {
    case ButtonPress: {
      unsigned int b = ev->xbutton.button;
      // The state tells which buttons were down before this press. A wheel turn with none of them
      // held is ignored and neither picks nor closes.
      bool held = ev->xbutton.state & (Button1Mask | Button2Mask | Button3Mask);
      if (b > Button3 && !held) break;
      int ix = ev->xbutton.x - pm->border, iy = ev->xbutton.y - pm->border;
      pm->set_hover(pm->item_at(ix, iy));
      if (pm->in_items(ix, iy)) {
        pm->pressed_inside = true;
      } else {
        pm->close(false);
      }
      break;
    }
    case ButtonRelease: {
      unsigned int b = ev->xbutton.button;
      if (b == Button4 || b == Button5) break;
      int wx = ev->xbutton.x, wy = ev->xbutton.y;
      int ix = wx - pm->border, iy = wy - pm->border;
      int item = pm->item_at(ix, iy);
      // A choice needs a press inside first. The release of a click that opened the menu under the
      // pointer therefore picks nothing and leaves it open.
      if (pm->in_items(ix, iy) && pm->pressed_inside && item >= 0) {
        // Closed before the report, so the handler finds the grab gone and can open another menu.
        // The item index stays valid because close() leaves the list alone.
        pm->close(true);
        if (pm->notify) pm->notify(pm, POPN_CHOSEN, item);
        break;
      }
      // Measured against the whole window, so a release on the border itself doesn't close the
      // menu.
      if (wx < 0 || wy < 0 || wx >= pm->width || wy >= pm->height) {
        pm->close(false);
        break;
      }
      pm->pressed_inside = false;
      break;
    }
    case MotionNotify:
      pm->set_hover(pm->item_at(ev->xmotion.x - pm->border, ev->xmotion.y - pm->border));
      break;
    case LeaveNotify: pm->set_hover(-1); break;
    case Expose:
      if (ev->xexpose.count == 0) pm->draw(-1);
      break;
  }
  return 0;
}
