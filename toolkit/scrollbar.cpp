/*
 * Draws a scroll bar and turns clicks, drags and arrow presses into notify calls. The draw method
 * works out thumb_pos and thumb_size from range, page and position, and WinProc tests clicks
 * against those stored values, so they are as fresh as the last draw. Trough clicks and the wheel
 * merely report a wanted position and leave storing it to the owner, while a drag stores position
 * itself before reporting. Neither path repaints the bar, so the owner must call draw once it has
 * scrolled.
 */
#include "toolkit/scrollbar.h"

qvk_scrollbar::qvk_scrollbar()
    : arrow_size(12), range(1000), position(0), page(10), thumb_pos(0), thumb_size(20),
      dragging(0), drag_offset(0), notify(nullptr), horizontal(false) {
  has_children = true;
  destroy_proc = destroy;
  delete_proc = delete_qvk_scrollbar;
}

qvk_scrollbar::~qvk_scrollbar() {}

int qvk_scrollbar::create(Display* d, Window parent, int x_, int y_, int w_, int h_,
                          LPSCROLLBARNOTIFYPROC np, void* owner_) {
  owner = owner_;
  return create(d, parent, x_, y_, w_, h_, np);
}

int qvk_scrollbar::create(Display* d, Window parent, int x_, int y_, int w_, int h_,
                          LPSCROLLBARNOTIFYPROC np) {
  if (win) destroy(this);
  display = d;
  parent_win = parent;
  notify = np;
  qvk::load_res(d);
  make_window(d, parent, x_, y_, w_, h_, qvk::col_border_light, true, WinProc);
  XSelectInput(d, win,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   Button1MotionMask | Button2MotionMask | ExposureMask | StructureNotifyMask);
  unsigned int fl = BUTTON_ICON | BUTTON_REPEAT;
  if (horizontal) {
    arrow_back.create(d, win, 0, 0, arrow_size, h_, button_notify_proc, this, fl, "", -1,
                      qvk::col_grey);
    arrow_back.icon_index = 2;
    arrow_fwd.create(d, win, w_ - arrow_size, 0, arrow_size, h_, button_notify_proc, this, fl, "",
                     1, qvk::col_grey);
    arrow_fwd.icon_index = 3;
  } else {
    arrow_back.create(d, win, 0, 0, w_, arrow_size, button_notify_proc, this, fl, "", -1,
                      qvk::col_grey);
    arrow_back.icon_index = 0;
    arrow_fwd.create(d, win, 0, h_ - arrow_size, w_, arrow_size, button_notify_proc, this, fl, "",
                     1, qvk::col_grey);
    arrow_fwd.icon_index = 1;
  }
  XMapWindow(d, win);
  return 0;
}

void qvk_scrollbar::init(int r, int pg, int pos) {
  range = r;
  page = pg;
  position = pos;
  rangecheck();
}

// The order matters: page is cut to range before position is cut to range - page, so that limit
// cannot be negative. Range 300, page 500 and position 40 give page 300 and position 0.
void qvk_scrollbar::rangecheck() {
  if (range < 1) range = 1;
  if (page < 1) page = 1;
  if (page > range) page = range;
  if (position < 0) position = 0;
  if (position > range - page) position = range - page;
}

void qvk_scrollbar::draw() {
  if (!win) return;
  rangecheck();
  int T = length() - 2 * arrow_size;
  if (T <= 9) T = 10;
  // The thumb takes the share of the trough that page takes of range, multiplied in 64 bits
  // because the product can exceed an int. With a trough of 200, range 1000 and page 100 it is 20
  // long; position 450 then puts it at 450 * 180 / 900 = 90.
  thumb_size = int((long long)page * T / range);
  if (thumb_size < across() - 2) thumb_size = across() - 2;
  int F = T - thumb_size;
  if (F < 0) F = 0;
  // The difference is zero when everything fits; 1 avoids a division by zero, and position is 0
  // then anyway.
  int S = range - page;
  if (S < 1) S = 1;
  thumb_pos = int((long long)position * F / S);
  if (thumb_pos + thumb_size >= T) thumb_pos = T - thumb_size;

  Display* d = display;
  GC gc = qvk::gc;
  XClearWindow(d, win);
  int along = arrow_size + thumb_pos;
  int tx = horizontal ? along : 0, ty = horizontal ? 0 : along;
  int tw = horizontal ? thumb_size : w, th = horizontal ? h : thumb_size;
  XSetForeground(d, gc, qvk::col_grey);
  if (tw > 2 && th > 2) XFillRectangle(d, win, gc, tx + 1, ty + 1, unsigned(tw - 2), unsigned(th - 2));
  if (dragging) {
    qvk::draw_border(d, win, gc, tx, ty, tw, th, 1, qvk::col_border_dark, qvk::col_border_light);
  } else {
    qvk::draw_border(d, win, gc, tx, ty, tw, th, 1, qvk::col_border_light, qvk::col_border_dark);
  }
}

// Clamps the wanted value first, so a page step at either end equals position and sends nothing.
// Position is not changed here.
void qvk_scrollbar::notify_reposition(int wanted) {
  int top = range - page;
  if (wanted > top) wanted = top;
  if (wanted < 0) wanted = 0;
  if (wanted != position && notify) notify(this, SBN_SCROLL, wanted);
}

// The inverse of draw: off is the wanted start of the thumb within the trough or, with centred,
// the pointer itself, from which half the thumb is taken. With a free travel of 180 and range -
// page at 900, 90 becomes 450. Results out of range are left to rangecheck.
void qvk_scrollbar::do_drag(int off, bool centred) {
  int W = across() - 2;
  int T = length() - 2 * arrow_size;
  int thumb = range > 0 ? int((long long)page * T / range) : 0;
  if (thumb < W) thumb = W;
  int F = T - thumb;
  if (F <= 9) F = 10;
  if (centred) off -= thumb / 2;
  int S = range - page;
  if (S < 1) S = 1;
  position = int((long long)off * S / F);
  rangecheck();
  if (notify) notify(this, SBN_SCROLL, position);
}

int qvk_scrollbar::WinProc(void* p, Window, XEvent* ev) {
  qvk_scrollbar* sb = static_cast<qvk_scrollbar*>(p);
  if (!sb->win) return 0;
  if (!ev) {
    sb->draw();
    return 0;
  }
  sb->common_winproc(ev);
  switch (ev->type) {
    case ButtonPress: {
      int pp = sb->horizontal ? ev->xbutton.x : ev->xbutton.y;
      int L = sb->length();
      switch (ev->xbutton.button) {
        case Button1:
          if (pp < sb->arrow_size) {
            if (sb->notify) sb->notify(sb, SBN_SCROLLBYONE, -1);
          } else if (pp > L - sb->arrow_size) {
            if (sb->notify) sb->notify(sb, SBN_SCROLLBYONE, 1);
          } else {
            int t = sb->arrow_size + sb->thumb_pos;
            if (pp < t) {
              sb->notify_reposition(sb->position - sb->page);
            } else if (pp > t + sb->thumb_size) {
              sb->notify_reposition(sb->position + sb->page);
            } else {
              sb->dragging = 1;
              // The distance from thumb start to pointer is kept so that the thumb does not jump
              // when grabbed: a press at 107 on a thumb starting at 102 stores 5, which later
              // motion subtracts again.
              sb->drag_offset = pp - t;
              sb->draw();
            }
          }
          break;
        case Button2: sb->do_drag(pp - sb->arrow_size, true); break;
        case Button4: sb->notify_reposition(sb->position - sb->page); break;
        case Button5: sb->notify_reposition(sb->position + sb->page); break;
      }
      break;
    }
    case MotionNotify: {
      int pp = sb->horizontal ? ev->xmotion.x : ev->xmotion.y;
      if ((ev->xmotion.state & Button1Mask) && sb->dragging == 1) {
        sb->do_drag(pp - sb->arrow_size - sb->drag_offset, false);
      } else if (ev->xmotion.state & Button2Mask) {
        sb->do_drag(pp - sb->arrow_size, true);
      }
      break;
    }
    case ButtonRelease:
      if (ev->xbutton.button >= 1 && ev->xbutton.button <= 3 && sb->dragging) {
        sb->dragging = 0;
        sb->draw();
      }
      break;
    case Expose:
      // The whole bar is repainted, so one pass at the last of a run of exposures is enough.
      if (ev->xexpose.count == 0) {
        sb->draw();
        XSync(sb->display, False);
      }
      break;
    case ConfigureNotify:
      if (sb->arrow_fwd.win) {
        if (sb->horizontal) {
          XMoveWindow(sb->display, sb->arrow_fwd.win, sb->w - sb->arrow_fwd.w, 0);
        } else {
          XMoveWindow(sb->display, sb->arrow_fwd.win, 0, sb->h - sb->arrow_fwd.h);
        }
      }
      break;
  }
  return 0;
}

// The button's parent window carries the scrollbar pointer as a property; the button id, -1 or 1,
// is the step sent to the owner.
int qvk_scrollbar::button_notify_proc(qvk_button* b, int mess, int*) {
  if (mess != BN_CLICKED) return 0;
  qvk_scrollbar* sb =
      reinterpret_cast<qvk_scrollbar*>(GetProp(b->display, b->parent_win, cWinThis));
  if (sb && sb->notify) sb->notify(sb, SBN_SCROLLBYONE, b->id);
  return 0;
}

// The buttons go before the window that contains them. Clearing dragging keeps a later create from
// starting in mid-drag.
void qvk_scrollbar::destroy(qvk* q) {
  qvk_scrollbar* sb = static_cast<qvk_scrollbar*>(q);
  if (!sb->win) return;
  qvk::destroy(&sb->arrow_back);
  qvk::destroy(&sb->arrow_fwd);
  sb->destroy_window();
  sb->dragging = 0;
}

void qvk_scrollbar::delete_qvk_scrollbar(qvk* q) { delete static_cast<qvk_scrollbar*>(q); }
