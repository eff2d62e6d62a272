/*
 * Draws a push button, label, link or icon in an X window and turns pointer events into calls of
 * the notify function. create sizes and maps the window; WinProc then updates pressed, hover or
 * check_state for its events, sends messages, and redraws on exposure or when the look changed.
 * The border last drawn is kept in flags, so the next event can be compared with it. A notify
 * function may destroy the window, so win is tested again before it is used, but the object itself
 * must outlive the call.
 */
#include "toolkit/button.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/icongroup.h"

IconGroup* qvk_button::pcheck_ig = nullptr;
int qvk_button::check_on_icon = -1;
int qvk_button::check_off_icon = -1;

namespace {
// Processor time of the first repeat of a held button, then of each next one.
const clock_t REPEAT_FIRST = 125000;
// On POSIX systems clock() counts in millionths of a second, so these are 125 and 10 milliseconds
// of processor time, not of elapsed time.
const clock_t REPEAT_NEXT = 10000;
}  // namespace

qvk_button::qvk_button() { init(); }

qvk_button::qvk_button(Display* d, Window parent, int x, int y, int w, int h,
                       LPBUTTONNOTIFYPROC np, void* owner, unsigned int flags, const char* text,
                       int id, unsigned long bg, XFontStruct* font) {
  // The members must be set first, since create reads win and icon_group. can_delete marks an
  // object made this way as one that may be deleted through delete_proc.
  init();
  can_delete = true;
  create(d, parent, x, y, w, h, np, owner, flags, text, id, bg, font);
}

qvk_button::~qvk_button() {}

void qvk_button::init() {
  has_children = true;
  destroy_proc = destroy;
  delete_proc = delete_qvk_button;
  hover = false;
  pressed = 0;
  timer_atom = 0;
  repeat_time = 0;
  mask_pixmap = 0;
  notify = nullptr;
  flags = 0;
  icon_index = 0;
  check_state = false;
  icon_group = nullptr;
  notify_motion = false;
  text_colour = 0;
  bg_colour = 0;
  font_struct = nullptr;
}

// A label or link without border bits gets no inner margin, in its automatic size as well as in
// drawing.
bool qvk_button::is_bare() const {
  return (flags & (BUTTON_LABEL | BUTTON_LINK)) && (flags & BUTTON_BORDER_MASK) == 0;
}

// A link's text may carry more after a "|": "Name|target" is measured and drawn as "Name", while
// text keeps the whole.
void qvk_button::shown_text(EasyStr& out) const {
  out = text;
  if (flags & BUTTON_LINK) {
    char* bar = strchr((char*)(out), '|');
    if (bar) *bar = 0;
  }
}

void qvk_button::make_mask() {
  if (mask_pixmap) XFreePixmap(display, mask_pixmap);
  mask_pixmap = 0;
  if (icon_group) mask_pixmap = icon_group->CreateMaskBitmap(icon_index);
}

int qvk_button::create(Display* d, Window parent, int x_, int y_, int w_, int h_,
                       LPBUTTONNOTIFYPROC np, void* owner_, unsigned int flags_, const char* text_,
                       int id_, unsigned long bg, XFontStruct* font) {
  // Creating again over a live window first releases that window and its mask.
  if (win) destroy(this);
  display = d;
  parent_win = parent;
  notify = np;
  id = id_;
  flags = flags_;
  text = text_ ? text_ : "";
  owner = owner_;
  bg_colour = bg;
  qvk::load_res(d);
  text_colour = (flags & BUTTON_LINK) ? qvk::col_sel_back : qvk::col_black;
  font_struct = font ? font : qvk::font;

  bool bare = is_bare();
  // A zero width means fit the content: a text 50 wide gets 60 with its margins, and 80 with a
  // check icon 16 wide. If nothing could be measured, 32 is used.
  if (w_ == 0) {
    if (flags & BUTTON_TEXT) {
      EasyStr t;
      shown_text(t);
      if (font_struct) w_ = XTextWidth(font_struct, (char*)(t), int(strlen((char*)(t))));
      if (!bare) w_ += 10;
      if ((flags & BUTTON_CHECK_ICON) && pcheck_ig) w_ += pcheck_ig->IconWidth + 4;
    } else if (flags & BUTTON_ICON) {
      w_ = bare ? 16 : 18;
    }
    if (w_ == 0) w_ = 32;
  }
  if (h_ == 0) {
    if (flags & BUTTON_TEXT) {
      if (font_struct) h_ = font_struct->ascent + font_struct->descent;
      if (!bare) h_ += 4;
    } else if (flags & BUTTON_ICON) {
      h_ = bare ? 16 : 18;
    } else {
      h_ = 25;
    }
  }

  make_window(d, parent, x_, y_, w_, h_, bg_colour, !(flags & BUTTON_NO_BACKGROUND), WinProc);
  timer_atom = XInternAtom(d, "QVK_Button_Timer", False);
  repeat_time = clock();
  // An icon set before the window existed gets its mask here, as set_icon makes one only for a
  // live window.
  if (icon_group) make_mask();
  XSelectInput(d, win,
               ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                   Button1MotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask);
  XMapWindow(d, win);
  return 1;
}

void qvk_button::set_check(bool on) {
  if (on == check_state) return;
  check_state = on;
  if (win) draw();
}

void qvk_button::set_text(const char* t) {
  if (!t) t = "";
  if (text == t) return;
  text = t;
  if (win) draw();
}

void qvk_button::set_icon(IconGroup* group, int index) {
  icon_group = group;
  icon_index = index;
  // Without a group the old mask stays until it is replaced or destroyed, but drawing reads it
  // only when there is a group.
  if (win && group) make_mask();
  if (win) draw();
}

// A null event skips the event handling and goes straight to the full redraw.
void qvk_button::draw() { WinProc(this, win, nullptr); }

// 0 is flat, 1 raised under the pointer and 2 sunken. Being checked or pressed wins over hover,
// and labels and links stay at 0 here, whatever border bits the caller gave them.
int qvk_button::get_border_state() const {
  if (flags & (BUTTON_LABEL | BUTTON_LINK)) return 0;
  if (check_state || pressed) return 2;
  if (hover) return 1;
  return 0;
}

void qvk_button::send(int mess, int* data) {
  if (notify) notify(this, mess, data);
}

int qvk_button::WinProc(void* p, Window, XEvent* ev) {
  qvk_button* b = static_cast<qvk_button*>(p);
  if (!b->win) return 0;
  Display* d = b->display;
  if (ev) {
    b->common_winproc(ev);
    int old_border = int((b->flags & BUTTON_BORDER_MASK) >> 20);
    bool redraw = false;
    switch (ev->type) {
      case ButtonPress: {
        int but = int(ev->xbutton.button);
        if (but < 1 || but > 3) break;
        b->pressed = but;
        if (b->flags & BUTTON_PRESS_RELEASE) {
          int data[2] = {but, int(ev->xbutton.time)};
          b->send(BN_DOWN, data);
        }
        // A repeating button clicks on the press itself, then posts itself a message. Each message
        // posts the next while the button is held, and clicks only once repeat_time has passed.
        if (b->flags & BUTTON_REPEAT) {
          int data[1] = {but};
          b->send(BN_CLICKED, data);
          if (b->win) {
            qvk::send_event(d, b->win, b->timer_atom);
            b->repeat_time = clock() + REPEAT_FIRST;
          }
        }
        break;
      }
      case ButtonRelease: {
        int but = int(ev->xbutton.button);
        if (but < 1 || but > 3) break;
        // Only the button pressed last can click, and a repeating one has already done so on the
        // press.
        if (but == b->pressed && !(b->flags & BUTTON_REPEAT)) {
          Window root, child;
          int rx, ry, wx, wy;
          unsigned int keys;
          XQueryPointer(d, b->parent_win, &root, &child, &rx, &ry, &wx, &wy, &keys);
          // The pointer must still be over this window among the parent's children, so dragging
          // off before letting go cancels the click.
          if (child == b->win) {
            if (b->flags & BUTTON_TOGGLE) {
              b->check_state = !b->check_state;
              // Turning the check on can leave the border sunken, as it was while pressed, so the
              // border comparison alone would miss the changed check icon.
              if (b->flags & BUTTON_CHECK_ICON) redraw = true;
            }
            int data[1] = {but};
            b->send(BN_CLICKED, data);
          }
        }
        if (!b->win) return 0;
        b->pressed = 0;
        if (b->flags & BUTTON_PRESS_RELEASE) {
          int data[2] = {but, int(ev->xbutton.time)};
          b->send(BN_UP, data);
        }
        break;
      }
      case MotionNotify:
        if (b->notify_motion && b->pressed) b->send(BN_MOTION, reinterpret_cast<int*>(ev));
        break;
      case EnterNotify:
        b->hover = true;
        break;
      case LeaveNotify:
        // When a grab takes the pointer away the release may never arrive, so the press ends here,
        // with BN_UP but no click.
        if (ev->xcrossing.mode == NotifyGrab && b->pressed) {
          if (b->flags & BUTTON_PRESS_RELEASE) {
            int data[2] = {b->pressed, int(ev->xcrossing.time)};
            b->send(BN_UP, data);
          }
          b->pressed = 0;
        }
        b->hover = false;
        break;
      case Expose:
        // The count is of the exposures still to follow, so a series is drawn once, at its last.
        if (ev->xexpose.count == 0) redraw = true;
        break;
      case ClientMessage:
        if (ev->xclient.message_type == b->timer_atom && (b->flags & BUTTON_REPEAT) && b->pressed) {
          if (clock() > b->repeat_time) {
            int data[1] = {b->pressed};
            b->send(BN_CLICKED, data);
            b->repeat_time = clock() + REPEAT_NEXT;
          }
          if (b->win) qvk::send_event(d, b->win, b->timer_atom);
        }
        break;
    }
    if (!b->win) return 0;
    if (!(b->flags & (BUTTON_LABEL | BUTTON_LINK)) && b->get_border_state() != old_border) {
      redraw = true;
    }
    if (!redraw) return 0;
  }

  // Full redraw.
  Window root;
  int gx, gy;
  unsigned int W, H, bw, depth;
  if (!XGetGeometry(d, b->win, &root, &gx, &gy, &W, &H, &bw, &depth)) return 0;
  if (!(b->flags & BUTTON_NO_BACKGROUND)) XClearWindow(d, b->win);
  if (!(b->flags & (BUTTON_LABEL | BUTTON_LINK))) {
    // Records the border being drawn for the comparison at the next event. Labels and links keep
    // the caller's bits.
    b->flags = (b->flags & ~unsigned(BUTTON_BORDER_MASK)) | (unsigned(b->get_border_state()) << 20);
  }
  int border = int((b->flags & BUTTON_BORDER_MASK) >> 20);
  unsigned long c1 = qvk::col_white, c2 = qvk::col_border_dark;
  if (border == 2) {
    c1 = qvk::col_border_dark;
    c2 = qvk::col_white;
  }

  GC gc = qvk::gc;
  EasyStr shown;
  b->shown_text(shown);
  int len = int(strlen((char*)(shown)));
  int cw = 0, ch = 0;
  XFontStruct* fs = b->font_struct;
  if ((b->flags & BUTTON_TEXT) && len && fs) {
    cw = XTextWidth(fs, (char*)(shown), len);
    ch = fs->ascent + fs->descent;
  } else if (!(b->flags & BUTTON_TEXT) && (b->flags & BUTTON_ICON) && b->icon_group) {
    cw = b->icon_group->IconWidth;
    ch = b->icon_group->IconHeight;
  }
  bool bare = b->is_bare();
  int mx = bare ? 0 : 2, my = bare ? 0 : 2;
  int cx, cy;
  switch (b->flags & BUTTON_HALIGN_MASK) {
    case BUTTON_ALIGN_LEFT: cx = mx; break;
    case BUTTON_ALIGN_RIGHT: cx = int(W) - cw - 2; break;
    // Left aligned while the content fits, otherwise its right end is kept in view: at W 50 and cw
    // 60, cx is -12 and the start is cut off.
    case BUTTON_ALIGN_LEFT_FIT: cx = mx < int(W) - cw - 2 ? mx : int(W) - cw - 2; break;
    default: cx = (int(W) - cw) / 2; break;
  }
  unsigned int va = b->flags & BUTTON_VALIGN_MASK;
  // Both vertical bits set together count as top.
  if (va == BUTTON_ALIGN_TOP || va == BUTTON_VALIGN_MASK) {
    cy = my;
  } else if (va == BUTTON_ALIGN_BOTTOM) {
    cy = int(H) - ch - 2;
  } else {
    cy = (int(H) - ch) / 2;
  }
  // A sunken button moves its content one pixel right and down, to look pushed in.
  bool shifted = border == 2 && !(b->flags & (BUTTON_LABEL | BUTTON_LINK));
  if (shifted) {
    cx++;
    cy++;
  }
  if ((b->flags & BUTTON_CHECK_ICON) && pcheck_ig) {
    pcheck_ig->DrawIcon(b->check_state ? check_on_icon : check_off_icon, b->win, gc, cx,
                        (int(H) - pcheck_ig->IconHeight) / 2 + 1);
    cx += pcheck_ig->IconWidth + 4;
  }
  if (b->flags & BUTTON_TEXT) {
    if (len && fs) {
      XSetForeground(d, gc, b->text_colour);
      XSetFont(d, gc, fs->fid);
      XDrawString(d, b->win, gc, cx, cy + fs->ascent, (char*)(shown), len);
      // The graphics context is shared by the toolkit, so its usual font is put back; likewise the
      // fill style and origin after the shadow below.
      if (qvk::font) XSetFont(d, gc, qvk::font->fid);
      if (b->flags & BUTTON_LINK) {
        XDrawLine(d, b->win, gc, cx, cy + fs->ascent + 1, cx + cw - 1, cy + fs->ascent + 1);
      }
    }
  } else if (b->flags & BUTTON_ICON) {
    if (b->icon_group) {
      // The shadow lies one pixel right and down of the icon. A sunken button has none, since its
      // icon has moved to that place.
      if (!(b->flags & (BUTTON_LABEL | BUTTON_LINK | BUTTON_NO_BACKGROUND)) && !shifted &&
          b->mask_pixmap) {
        // The icon's shadow: its opaque shape in the dark border colour.
        XSetForeground(d, gc, qvk::col_border_dark);
        XSetStipple(d, gc, b->mask_pixmap);
        XSetTSOrigin(d, gc, cx + 1, cy + 1);
        XSetFillStyle(d, gc, FillStippled);
        XFillRectangle(d, b->win, gc, cx + 1, cy + 1, unsigned(cw), unsigned(ch));
        XSetFillStyle(d, gc, FillSolid);
        XSetTSOrigin(d, gc, 0, 0);
      }
      // Without an icon group, an index from 0 to 3 selects a triangle instead; other values draw
      // nothing.
      b->icon_group->DrawIcon(b->icon_index, b->win, gc, cx, cy);
    } else if (b->icon_index >= 0 && b->icon_index <= 3) {
      XSetForeground(d, gc, b->text_colour);
      qvk::draw_triangle(d, b->win, gc, cx, cy, 4, b->icon_index);
    }
  }
  if (border == 1 || border == 2) {
    qvk::draw_border(d, b->win, gc, 0, 0, int(W), int(H), 1, c1, c2);
  }
  XSync(d, False);
  return 0;
}

// Does nothing without a window, so it can be called again. The timers are stopped while the
// window handle they are looked up by is still valid.
void qvk_button::destroy(qvk* q) {
  qvk_button* b = static_cast<qvk_button*>(q);
  if (!b->win) return;
  qvk::kill_timer(b->win, QVK_ANY_ID);
  if (b->mask_pixmap) XFreePixmap(b->display, b->mask_pixmap);
  b->mask_pixmap = 0;
  b->hover = false;
  b->pressed = 0;
  b->destroy_window();
}

void qvk_button::delete_qvk_button(qvk* q) { delete static_cast<qvk_button*>(q); }
