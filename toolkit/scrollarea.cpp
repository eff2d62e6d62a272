/*
 * Scrolls by moving one window inside another: frame_win shows a part of the larger surface win,
 * which holds the widgets and lies at minus the scroll offset. adjust is the centre: it measures
 * the widgets, decides which bars are needed, sizes the frame and creates or removes the bars in
 * the parent window. Bars and wheel end in scrollto; size changes come back as ConfigureNotify
 * events and lead to adjust again until the sizes agree.
 */
#include "toolkit/scrollarea.h"

namespace {
const int BAR = 12;
const int ARROW_STEP = 10;
const int SURFACE_MARGIN = 5;
}  // namespace

qvk_scrollarea::qvk_scrollarea()
    : scroll_x(0), scroll_y(0), surface_w(100), surface_h(100), h_shown(false), v_shown(false),
      frame_win(0), notify(nullptr) {
  // Makes destroy_children_of look inside win before this area is destroyed.
  has_children = true;
  destroy_proc = destroy;
  delete_proc = delete_qvk_scrollarea;
  h_scroll_bar.horizontal = true;
  h_scroll_bar.owner = this;
  scroll_bar.owner = this;
}

qvk_scrollarea::~qvk_scrollarea() {}

int qvk_scrollarea::create(Display* d, Window parent, int x_, int y_, int w_, int h_,
                           LPSCROLLAREANOTIFYPROC np, void* owner_) {
  owner = owner_;
  return create(d, parent, x_, y_, w_, h_, np);
}

int qvk_scrollarea::create(Display* d, Window parent, int x_, int y_, int w_, int h_,
                           LPSCROLLAREANOTIFYPROC np) {
  if (win) destroy(this);
  display = d;
  parent_win = parent;
  notify = np;
  // Needed before col_bk is read below; destroy gives this share back.
  qvk::load_res(d);
  XSetWindowAttributes swa;
  swa.backing_store = NotUseful;
  frame_win = XCreateWindow(d, parent, x_, y_, unsigned(w_ > 0 ? w_ : 1), unsigned(h_ > 0 ? h_ : 1),
                            0, CopyFromParent, InputOutput, CopyFromParent, CWBackingStore, &swa);
  XSelectInput(d, frame_win, ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
  x = x_;
  y = y_;
  w = w_;
  h = h_;
  surface_w = w_;
  surface_h = h_;
  swa.background_pixel = qvk::col_bk;
  win = XCreateWindow(d, frame_win, 0, 0, unsigned(w_ > 0 ? w_ : 1), unsigned(h_ > 0 ? h_ : 1), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWBackingStore | CWBackPixel, &swa);
  XSelectInput(d, win,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   Button1MotionMask | ExposureMask | StructureNotifyMask);
  SetProp(d, win, cWinProc, long(surface_WinProc));
  SetProp(d, win, cWinThis, long(this));
  SetProp(d, frame_win, cWinProc, long(frame_WinProc));
  SetProp(d, frame_win, cWinThis, long(this));
  // The surface is mapped inside the still hidden frame, so both appear together.
  XMapWindow(d, win);
  XMapWindow(d, frame_win);
  h_shown = v_shown = false;
  return 0;
}

void qvk_scrollarea::adjust() {
  if (!win) return;
  Display* d = display;
  bool was_h = h_shown, was_v = v_shown;
  // Starts from the space left with both bars shown, so that a nearly empty area asks for none.
  // Widget positions are relative to the surface and need no correction for scrolling.
  surface_w = w - BAR;
  surface_h = h - BAR;
  int V = w, U = h;
  bool need_h = false, need_v = false;
  for (qvk* q = first_qvk; q; q = q->next) {
    if (!q->display || q->parent_win != win) continue;
    if (q->x + q->w + SURFACE_MARGIN > surface_w) surface_w = q->x + q->w + SURFACE_MARGIN;
    if (q->y + q->h + SURFACE_MARGIN > surface_h) surface_h = q->y + q->h + SURFACE_MARGIN;
  }
  // V and U are the visible width and height. Each bar takes 12 pixels from the other direction,
  // so one can call for the other: in an area of 200 by 100 with a surface of 195 by 125, the
  // width fits at first, the height needs a vertical bar, V drops to 188, and now the horizontal
  // bar is needed too.
  if (V < surface_w) {
    need_h = true;
    U -= BAR;
  }
  if (U < surface_h) {
    need_v = true;
    V -= BAR;
  }
  if (V < surface_w && !need_h) {
    need_h = true;
    U -= BAR;
  }
  Window root;
  int fx, fy;
  unsigned int fw, fh, fb, fd;
  if (XGetGeometry(d, frame_win, &root, &fx, &fy, &fw, &fh, &fb, &fd) &&
      (int(fw) != V || int(fh) != U)) {
    XResizeWindow(d, frame_win, unsigned(V > 0 ? V : 1), unsigned(U > 0 ? U : 1));
  }
  if (scroll_x > surface_w - V) scroll_x = surface_w - V;
  if (scroll_y > surface_h - U) scroll_y = surface_h - U;
  if (scroll_x < 0) scroll_x = 0;
  if (scroll_y < 0) scroll_y = 0;
  if (surface_w < V) surface_w = V;
  if (surface_h < U) surface_h = U;
  h_shown = need_h;
  v_shown = need_v;
  if (need_h) {
    h_scroll_bar.init(surface_w, V, scroll_x);
    if (was_h && h_scroll_bar.win) {
      XMoveResizeWindow(d, h_scroll_bar.win, x, y + h - 15, unsigned(V - 2 > 0 ? V - 2 : 1), BAR);
      h_scroll_bar.draw();
    } else {
      h_scroll_bar.create(d, parent_win, x, y + h - 15, V - 2, BAR, scrollbar_notify_proc, this);
    }
  } else if (was_h) {
    // The qvk:: matters: plain destroy here is the area's own procedure, which would treat the bar
    // as a scroll area.
    qvk::destroy(&h_scroll_bar);
  }
  if (need_v) {
    scroll_bar.init(surface_h, U, scroll_y);
    if (was_v && scroll_bar.win) {
      XMoveResizeWindow(d, scroll_bar.win, x + w - 12, y, BAR, unsigned(U - 2 > 0 ? U - 2 : 1));
      scroll_bar.draw();
    } else {
      scroll_bar.create(d, parent_win, x + w - 12, y, BAR, U - 2, scrollbar_notify_proc, this);
    }
  } else if (was_v) {
    qvk::destroy(&scroll_bar);
  }
  XMoveResizeWindow(d, win, -scroll_x, -scroll_y, unsigned(surface_w), unsigned(surface_h));
}

void qvk_scrollarea::resize(int nw, int nh) {
  // An unchanged size returns without measuring the widgets again.
  if (nw == w && nh == h) return;
  w = nw;
  h = nh;
  adjust();
}

void qvk_scrollarea::rangecheck() {
  // Zero is tested last, so that it wins should an upper limit be negative. A surface of 195 in a
  // width of 200 with the vertical bar shown allows offsets 0 to 7.
  int top_x = surface_w - (v_shown ? w - BAR : w);
  int top_y = surface_h - (h_shown ? h - BAR : h);
  if (scroll_x > top_x) scroll_x = top_x;
  if (scroll_y > top_y) scroll_y = top_y;
  if (scroll_x < 0) scroll_x = 0;
  if (scroll_y < 0) scroll_y = 0;
}

void qvk_scrollarea::scrollto(int nx, int ny) {
  bool changed = false;
  if (nx != scroll_x) {
    int old = scroll_x;
    scroll_x = nx;
    rangecheck();
    if (h_shown) {
      h_scroll_bar.position = scroll_x;
      h_scroll_bar.draw();
    }
    // Compared after the range check, so a push beyond the end moves no window.
    changed = changed || scroll_x != old;
  }
  if (ny != scroll_y) {
    int old = scroll_y;
    scroll_y = ny;
    rangecheck();
    if (v_shown) {
      scroll_bar.position = scroll_y;
      scroll_bar.draw();
    }
    changed = changed || scroll_y != old;
  }
  if (changed && win) XMoveWindow(display, win, -scroll_x, -scroll_y);
}

int qvk_scrollarea::scrollbar_notify_proc(qvk_scrollbar* sb, int mess, int data) {
  qvk_scrollarea* sa = static_cast<qvk_scrollarea*>(sb->owner);
  bool horizontal = sb == &sa->h_scroll_bar;
  // SBN_SCROLL brings the new offset itself, SBN_SCROLLBYONE a number of steps of 10 pixels: data
  // -1 at offset 40 gives 30.
  int pos = mess == SBN_SCROLL ? data : (horizontal ? sa->scroll_x : sa->scroll_y) + ARROW_STEP * data;
  if (mess != SBN_SCROLL && mess != SBN_SCROLLBYONE) return 0;
  if (horizontal) {
    sa->scrollto(pos, sa->scroll_y);
  } else {
    sa->scrollto(sa->scroll_x, pos);
  }
  return 0;
}

int qvk_scrollarea::surface_WinProc(void* p, Window, XEvent* ev) {
  qvk_scrollarea* sa = static_cast<qvk_scrollarea*>(p);
  if (!sa->win || !ev) return 0;
  switch (ev->type) {
    case ButtonPress: {
      unsigned int b = ev->xbutton.button;
      int page = sa->scroll_bar.page;
      if (b == Button4) {
        // The wheel may ask for an offset out of range, since scrollto limits it.
        sa->scrollto(sa->scroll_x, sa->scroll_y - page);
      } else if (b == Button5) {
        sa->scrollto(sa->scroll_x, sa->scroll_y + page);
      } else if (b <= Button3 && sa->notify) {
        sa->notify(sa, SAN_CLICK, int(b));
      }
      break;
    }
    case ConfigureNotify:
      // The resize made by adjust matches the stored size and ends here. After a size set from
      // outside, adjust measures the surface anew from the widgets.
      if (ev->xconfigure.width != sa->surface_w || ev->xconfigure.height != sa->surface_h) {
        sa->surface_w = ev->xconfigure.width;
        sa->surface_h = ev->xconfigure.height;
        sa->adjust();
      }
      break;
  }
  return 0;
}

int qvk_scrollarea::frame_WinProc(void* p, Window, XEvent* ev) {
  qvk_scrollarea* sa = static_cast<qvk_scrollarea*>(p);
  if (!sa->win || !ev) return 0;
  switch (ev->type) {
    case ButtonPress:
      if (sa->notify) sa->notify(sa, SAN_CLICK, int(ev->xbutton.button));
      break;
    case ConfigureNotify: {
      // The frame is smaller than the area by the bars shown, so they are added back: a frame 188
      // wide with the vertical bar means w 200. After a resize by adjust this equals w, and the
      // exchange ends.
      int nw = ev->xconfigure.width + (sa->v_shown ? BAR : 0);
      int nh = ev->xconfigure.height + (sa->h_shown ? BAR : 0);
      sa->x = ev->xconfigure.x;
      sa->y = ev->xconfigure.y;
      bool changed = nw != sa->w || nh != sa->h;
      sa->w = nw;
      sa->h = nh;
      if (changed) sa->adjust();
      break;
    }
  }
  return 0;
}

void qvk_scrollarea::destroy(qvk* q) {
  qvk_scrollarea* sa = static_cast<qvk_scrollarea*>(q);
  // A second call ends here, so the resource share is given back once.
  if (!sa->win) return;
  Display* d = sa->display;
  RemoveProp(d, sa->win, cWinProc);
  RemoveProp(d, sa->win, cWinThis);
  RemoveProp(d, sa->frame_win, cWinProc);
  RemoveProp(d, sa->frame_win, cWinThis);
  XDestroyWindow(d, sa->win);
  XDestroyWindow(d, sa->frame_win);
  qvk::free_res(d);
  sa->win = 0;
  sa->frame_win = 0;
  sa->display = nullptr;
}

// The bars live in the parent window and normally go with its widgets; an
// area freed before that takes them down first, so that no window is left
// whose procedure would reach the freed object.
void qvk_scrollarea::delete_qvk_scrollarea(qvk* q) {
  qvk_scrollarea* sa = static_cast<qvk_scrollarea*>(q);
  qvk::destroy(&sa->h_scroll_bar);
  qvk::destroy(&sa->scroll_bar);
  delete sa;
}
