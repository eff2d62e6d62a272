/*
 * Keeps one linked list of widgets, one of timers, and the font, graphics context and colours that
 * widgets share. A widget joins its list on construction; make_window then ties its window to a
 * procedure and to the object through two X contexts, and destroy_window undoes this. A widget
 * must take its share with load_res itself, since destroy_window gives one back and make_window
 * takes none. Timers run inside check_timers, which wait_for_event calls before each look at the X
 * queue.
 */
#include "toolkit/qvk.h"

#include <X11/cursorfont.h>
#include <sys/select.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/clock.h"
#include <cstring>

XContext cWinProc = 0, cWinThis = 0;

qvk* qvk::first_qvk = nullptr;
qvk* qvk::last_qvk = nullptr;
qvk_timer_type* qvk::first_timer = nullptr;
qvk_timer_type* qvk::last_timer = nullptr;

int qvk::res_users = 0;
XFontStruct* qvk::font = nullptr;
EasyStringList qvk::font_sl(eslNoSort, eslNoSort);
GC qvk::gc = 0;
Cursor qvk::arrow_cursor = 0;
Atom qvk::XA_WM_PROTOCOLS = 0, qvk::XA_WM_DELETE_WINDOW = 0;
XContext qvk::cModal = 0;
Colormap qvk::colormap = 0;
Window qvk::popup_active = 0;
unsigned long qvk::col_black = 0, qvk::col_white = 0, qvk::col_grey = 0, qvk::col_border_dark = 0,
              qvk::col_border_light = 0, qvk::col_sel_back = 0, qvk::col_sel_fore = 0,
              qvk::col_bk = 0;
// load_res and free_res reach the colour routines through these pointers. Change both together and
// while res_users is 0, or colours made by one pair are freed by the other.
LPQVKCOLOURPROC qvk::alloc_colours_vector = qvk::alloc_colours;
LPQVKCOLOURPROC qvk::free_colours_vector = qvk::free_colours;

// Links the object at the tail with no window yet, so walks over the list must skip entries whose
// display is null. can_delete starts false, which leaves freeing to whoever holds the object.
qvk::qvk()
    : owner(nullptr), parent_win(0), win(0), display(nullptr), id(0), can_delete(false), x(0),
      y(0), w(0), h(0), has_children(false), destroy_proc(default_destroy_proc),
      delete_proc(default_delete_proc), prev(last_qvk), next(nullptr) {
  if (last_qvk) {
    last_qvk->next = this;
  } else {
    first_qvk = this;
  }
  last_qvk = this;
}

qvk::~qvk() {
  if (prev) {
    prev->next = next;
  } else {
    first_qvk = next;
  }
  if (next) {
    next->prev = prev;
  } else {
    last_qvk = prev;
  }
  prev = next = nullptr;
}

void qvk::common_winproc(XEvent* ev) {
  if (ev && ev->type == ConfigureNotify && display && win) {
    Window root;
    int nx, ny;
    unsigned int nw, nh, border, depth;
    // Asks the server instead of reading the event: a window manager's synthetic event carries
    // root coordinates, while x and y here are relative to the parent.
    if (XGetGeometry(display, win, &root, &nx, &ny, &nw, &nh, &border, &depth)) {
      x = nx;
      y = ny;
      w = int(nw);
      h = int(nh);
    }
  }
}

void qvk::make_window(Display* d, Window parent, int x_, int y_, int w_, int h_,
                      unsigned long bg, bool with_bg, LPWINDOWPROCEDURE proc) {
  XSetWindowAttributes swa;
  unsigned long mask = CWBackingStore;
  swa.backing_store = NotUseful;
  if (with_bg) {
    swa.background_pixel = bg;
    mask |= CWBackPixel;
  }
  display = d;
  parent_win = parent;
  // X refuses a window of width or height 0, so the size is raised to 1 here; w and h below keep
  // the value asked for.
  win = XCreateWindow(d, parent, x_, y_, unsigned(w_ > 0 ? w_ : 1), unsigned(h_ > 0 ? h_ : 1), 0,
                      CopyFromParent, InputOutput, CopyFromParent, mask, &swa);
  x = x_;
  y = y_;
  w = w_;
  h = h_;
  SetProp(d, win, cWinProc, long(proc));
  SetProp(d, win, cWinThis, long(this));
}

// The context entries and the resource share need the display, so it is cleared last. From then on
// find and destroy_children_of pass over the widget.
void qvk::destroy_window() {
  RemoveProp(display, win, cWinProc);
  RemoveProp(display, win, cWinThis);
  XDestroyWindow(display, win);
  free_res(display);
  win = 0;
  display = nullptr;
}

void qvk::draw_focus_frame(int border_width) {
  if (border_width <= 0 || !win) return;
  if (IsFocussed(display, win)) {
    draw_border(display, win, gc, 0, 0, w, h, border_width, col_black, col_black);
  } else {
    draw_border(display, win, gc, 0, 0, w, h, border_width, col_border_dark, col_border_light);
  }
}

Window qvk::create_top_window(Display* d, int x_, int y_, int w_, int h_, unsigned long bg,
                              Colormap cm) {
  XSetWindowAttributes swa;
  swa.background_pixel = bg;
  swa.backing_store = NotUseful;
  unsigned long mask = CWBackPixel | CWBackingStore;
  if (cm) {
    swa.colormap = cm;
    mask |= CWColormap;
  }
  Window w = XCreateWindow(d, RootWindow(d, DefaultScreen(d)), x_, y_, unsigned(w_), unsigned(h_), 0,
                           CopyFromParent, InputOutput, CopyFromParent, mask, &swa);
  // The place is the program's choice: without saying so, a window manager may put the
  // window where it likes, even partly off the screen.
  if (XSizeHints* sh = w ? XAllocSizeHints() : nullptr) {
    sh->flags = PPosition | PSize;
    sh->x = x_, sh->y = y_, sh->width = w_, sh->height = h_;
    XSetWMNormalHints(d, w, sh);
    XFree(sh);
  }
  return w;
}

qvk* qvk::find(Window parent, int id) {
  for (qvk* q = first_qvk; q; q = q->next) {
    if (q->display && q->parent_win == parent && q->id == id) return q;
  }
  return nullptr;
}

// Destroying a widget can destroy or delete others (its own children, or
// whatever its procedures touch), so each step starts again from the head of
// the list instead of keeping a link that may have gone.
void qvk::destroy_children_of(Window parent) {
  if (parent == 0) return;
  // A widget may stay listed with its display set after its destroy_proc ran, as with the default
  // one, and would be picked forever. These pointers are compared but not followed, since the
  // objects may be freed.
  std::vector<qvk*> done;
  for (;;) {
    qvk* target = nullptr;
    for (qvk* q = first_qvk; q; q = q->next) {
      if (!q->display || q->parent_win != parent) continue;
      bool seen = false;
      for (qvk* d : done) seen = seen || d == q;
      if (!seen) {
        target = q;
        break;
      }
    }
    if (!target) break;
    done.push_back(target);
    // Inner widgets are found by this window, so they go before destroy clears it.
    if (target->has_children && target->win) destroy_children_of(target->win);
    destroy(target);
  }
}

// Two steps: destroy_proc releases the window, then delete_proc frees the object if can_delete is
// set. A widget embedded in another object must leave can_delete false.
void qvk::destroy(qvk* widget) {
  if (!widget) return;
  widget->destroy_proc(widget);
  if (widget->can_delete) widget->delete_proc(widget);
}

void qvk::default_destroy_proc(qvk*) {}

void qvk::default_delete_proc(qvk*) {
  printf("QVK problem: Someone's forgotton to set a delete proc! Memory leak!\n");
}

bool qvk::SetProp(Display* d, Window w, XContext c, long value) {
  if (!d) return false;
  return ::SetProp(d, w, c, value);
}

long qvk::GetProp(Display* d, Window w, XContext c) {
  if (!d) return 0;
  return ::GetProp(d, w, c);
}

void qvk::RemoveProp(Display* d, Window w, XContext c) {
  if (d) ::RemoveProp(d, w, c);
}

bool SetProp(Display* d, Window w, XContext c, long value) {
  return XSaveContext(d, w, c, XPointer(value)) == 0;
}

long GetProp(Display* d, Window w, XContext c) {
  XPointer p = nullptr;
  if (XFindContext(d, w, c, &p) != 0) return 0;
  return long(p);
}

void RemoveProp(Display* d, Window w, XContext c) { XDeleteContext(d, w, c); }

// ---------------------------------------------------------------- timers

qvk_timer_type* qvk::set_timer(Window win, int id, int interval, LPQVKTIMERPROC proc, void* data) {
  // One timer per window and id: setting it again replaces the old one and starts its interval
  // afresh.
  kill_timer(win, id);
  qvk_timer_type* t = new qvk_timer_type;
  t->due = timeGetTime() + unsigned(interval);
  t->win = win;
  t->interval = interval;
  t->id = id;
  t->proc = proc;
  t->data = data;
  t->next = nullptr;
  t->prev = last_timer;
  if (last_timer) {
    last_timer->next = t;
  } else {
    first_timer = t;
  }
  last_timer = t;
  return t;
}

void qvk::kill_qvk_timer(qvk_timer_type* t) {
  if (!t) return;
  if (t->prev) {
    t->prev->next = t->next;
  } else {
    first_timer = t->next;
  }
  if (t->next) {
    t->next->prev = t->prev;
  } else {
    last_timer = t->prev;
  }
  delete t;
}

void qvk::kill_timer(Window win, int id) {
  qvk_timer_type* t = first_timer;
  while (t) {
    qvk_timer_type* next = t->next;
    if ((win == QVK_ANY_WINDOW || t->win == win) && (id == QVK_ANY_ID || t->id == id)) {
      kill_qvk_timer(t);
    }
    t = next;
  }
}

void qvk::kill_all_timers() { kill_timer(QVK_ANY_WINDOW, QVK_ANY_ID); }

// A procedure may add or remove any timer, itself included, so after every
// call the walk starts again from the head. A timer that is several intervals
// late fires once for each interval it missed.
void qvk::check_timers() {
  unsigned int now = timeGetTime();
  qvk_timer_type* t = first_timer;
  while (t) {
    if (t->due > now) {
      t = t->next;
      continue;
    }
    // Moved on before the call, so that a procedure which waits for events itself does not run for
    // the same due time again. With due 1000, interval 100 and a clock of 1350 it runs for 1000,
    // 1100, 1200 and 1300 and rests at 1400. The interval must be above 0, or due never passes the
    // clock.
    t->due += unsigned(t->interval);
    // A result of 1 asks for removal. A procedure that has already killed or replaced its own
    // timer must return something else, as t is then freed.
    if (t->proc(t->data, t->win, t->id) == 1) kill_qvk_timer(t);
    now = timeGetTime();
    t = first_timer;
  }
}

// Waits for one event, running timers meanwhile. A time-out of 0 waits without end; otherwise
// false means the time ran out with no event queued.
bool qvk::wait_for_event(Display* d, XEvent* ev, int timeout_ms) {
  unsigned int deadline = timeGetTime() + unsigned(timeout_ms);
  for (;;) {
    check_timers();
    // Comes before select because XPending sends buffered requests and finds events Xlib has
    // already read, which the socket would no longer announce.
    if (XPending(d)) {
      XNextEvent(d, ev);
      return true;
    }
    // Timers are looked at every 20 ms at least; a time-out ends the wait on time.
    int wait_ms = 20;
    if (timeout_ms) {
      // Subtracting first and then reading the sign survives the wrap of the unsigned clock:
      // deadline 5 and clock 4294967291 leave 10 ms.
      int left = int(deadline - timeGetTime());
      if (left <= 0) return false;
      if (left < wait_ms) wait_ms = left;
    }
    int fd = ConnectionNumber(d);
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval tv;
    tv.tv_sec = 0;
    tv.tv_usec = wait_ms * 1000;
    select(fd + 1, &fds, nullptr, nullptr, &tv);
  }
}

// ---------------------------------------------------------------- resources

unsigned long GetColourValue(Display* d, unsigned short r, unsigned short g, unsigned short b,
                             unsigned long def) {
  XColor c;
  c.red = r;
  c.green = g;
  c.blue = b;
  c.flags = DoRed | DoGreen | DoBlue;
  if (XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &c) == 0) return def;
  return c.pixel;
}

unsigned long qvk::GetColourValue(Display* d, unsigned short r, unsigned short g, unsigned short b,
                                  unsigned long def) {
  if (!d) return 0;
  return ::GetColourValue(d, r, g, b, def);
}

void qvk::alloc_colours(Display* d) {
  int scr = DefaultScreen(d);
  // Black and white are set first because they stand in for colours that cannot be allocated;
  // col_grey likewise precedes col_bk.
  col_black = BlackPixel(d, scr);
  col_white = WhitePixel(d, scr);
  col_grey = GetColourValue(d, 0xC000, 0xC000, 0xC000, col_white);
  col_border_dark = GetColourValue(d, 0x8000, 0x8000, 0x8000, col_black);
  col_border_light = GetColourValue(d, 0xE000, 0xE000, 0xE000, col_white);
  col_sel_back = GetColourValue(d, 0, 0, 0xC000, col_black);
  col_sel_fore = GetColourValue(d, 0xFF00, 0xFF00, 0xFF00, col_white);
  col_bk = GetColourValue(d, 0xC000, 0xC000, 0xC000, col_grey);
}

void qvk::free_colours(Display* d) {
  unsigned long pix[6] = {col_grey, col_border_dark, col_border_light,
                          col_sel_back, col_sel_fore, col_bk};
  XFreeColors(d, DefaultColormap(d, DefaultScreen(d)), pix, 6, 0);
}

int qvk::load_res(Display* d) {
  // Filled only while empty, so names a program adds before the first load replace this list.
  if (font_sl.count == 0) {
    font_sl.Add("-adobe-helvetica-bold-r-normal-*-14-100-*-*-*-*-iso8859-1");
    font_sl.Add("-b&h-lucida-medium-r-normal-*-*-120-*-*-p-*-iso8859-1");
    font_sl.Add("-urw-palatino-medium-r-normal-*-*-140-*-*-p-*-iso8859-1");
    font_sl.Add("-mdk-helvetica-medium-r-normal-*-*-130-*-*-p-*-tcvn-5712");
    font_sl.Add("*sans l-medium-r-normal-*-iso8859-1");
    font_sl.Add("8x13");
  }
  // Only the first share creates anything. Later callers are merely counted and their d is not
  // looked at, so they must use the same display as the first.
  if (res_users == 0) {
    alloc_colours_vector(d);
    gc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
    font = nullptr;
    for (int i = 0; i < font_sl.count && !font; i++) font = XLoadQueryFont(d, font_sl[i].String);
    if (!font) font = XLoadQueryFont(d, font_sl[0].String);
    // Every X server has "fixed"; it stands in when none of the list is installed.
    if (!font) font = XLoadQueryFont(d, "fixed");
    if (font) XSetFont(d, gc, font->fid);
    if (cModal == 0) cModal = XUniqueContext();
    arrow_cursor = XCreateFontCursor(d, XC_arrow);
    XA_WM_PROTOCOLS = XInternAtom(d, "WM_PROTOCOLS", False);
    XA_WM_DELETE_WINDOW = XInternAtom(d, "WM_DELETE_WINDOW", False);
  }
  return ++res_users;
}

// Only the last share frees the server objects. A null d skips that but still resets the fields,
// so the next load_res starts afresh; a call with no shares left does nothing.
void qvk::free_res(Display* d) {
  if (res_users == 1) {
    if (d) {
      if (font) XFreeFont(d, font);
      if (gc) XFreeGC(d, gc);
      if (arrow_cursor) XFreeCursor(d, arrow_cursor);
      free_colours_vector(d);
      XSync(d, False);
    }
    font = nullptr;
    gc = 0;
    arrow_cursor = 0;
    res_users = 0;
  } else if (res_users > 1) {
    res_users--;
  }
}

// Takes a share for the length of the call, so it works before any widget exists. If no other
// share is held, each call loads and frees the font, so hold one around a loop.
int qvk::get_text_width(Display* d, const char* text) {
  load_res(d);
  int w = 0;
  if (font && text) w = XTextWidth(font, text, int(strlen(text)));
  free_res(d);
  return w;
}

// ---------------------------------------------------------------- drawing

void qvk::draw_border(Display* d, Drawable dr, GC gc, int x, int y, int w, int h, int thickness,
                      unsigned long light, unsigned long dark) {
  if (thickness < 1) thickness = 1;
  // Draws nested one-pixel rings from the outside in. XDrawLine includes both end points, hence
  // the -1: with x 0, w 10 and thickness 2 the rings span 0 to 9 and 1 to 8. The second colour is
  // drawn last and takes the top right and bottom left corners.
  for (int j = 0; j < thickness; j++) {
    int l = x + j, t = y + j, r = x + w - 1 - j, b = y + h - 1 - j;
    XSetForeground(d, gc, light);
    XDrawLine(d, dr, gc, l, t, r, t);
    XDrawLine(d, dr, gc, l, t, l, b);
    XSetForeground(d, gc, dark);
    XDrawLine(d, dr, gc, l, b, r, b);
    XDrawLine(d, dr, gc, r, b, r, t);
  }
}

// Builds the triangle from n lines, starting at the tip; dir is the way it points: 0 up, 1 down, 2
// left, 3 right. With n 5 and dir 0 the rows run from y - 2 to y + 2 and widen from 1 to 9 pixels.
// The colour is whatever gc holds.
void qvk::draw_triangle(Display* d, Drawable dr, GC gc, int x, int y, int n, int dir) {
  int half = n / 2;
  for (int j = 0; j < n; j++) {
    switch (dir) {
      case 0: XDrawLine(d, dr, gc, x - j, y - half + j, x + j, y - half + j); break;
      case 1: XDrawLine(d, dr, gc, x - j, y + half - j, x + j, y + half - j); break;
      case 2: XDrawLine(d, dr, gc, x - half + j, y - j, x - half + j, y + j); break;
      case 3: XDrawLine(d, dr, gc, x + half - j, y - j, x + half - j, y + j); break;
    }
  }
}

void qvk::clip_to_expose_rect(Display* d, XExposeEvent* ev, GC g) {
  XRectangle r;
  r.x = short(ev->x);
  r.y = short(ev->y);
  r.width = (unsigned short)ev->width;
  r.height = (unsigned short)ev->height;
  // The clip stays in the context after the event, and with g 0 that is the shared one: clear it
  // before drawing elsewhere.
  XSetClipRectangles(d, g ? g : gc, 0, 0, &r, 1, Unsorted);
}

void qvk::send_event(Display* d, Window w, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.display = d;
  ev.xclient.window = w;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = l0;
  ev.xclient.data.l[1] = l1;
  ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3;
  ev.xclient.data.l[4] = l4;
  // The empty event mask sends the message to the client that created w, whatever input it
  // selected.
  XSendEvent(d, w, False, 0, &ev);
}

// ---------------------------------------------------------------- window helpers

namespace {

// The window's size hints with only the place and size it was made with kept (null when
// none can be had): the hints set next add to them.
XSizeHints* normal_hints_kept(Display* d, Window w) {
  XSizeHints* sh = XAllocSizeHints();
  if (!sh) return nullptr;
  long supplied = 0;
  if (!XGetWMNormalHints(d, w, sh, &supplied)) sh->flags = 0;
  sh->flags &= PPosition | PSize | USPosition | USSize;
  return sh;
}

}  // namespace

void unix_non_resizable_window(Display* d, Window w) {
  XWindowAttributes wa;
  if (!XGetWindowAttributes(d, w, &wa)) return;
  XSizeHints* sh = normal_hints_kept(d, w);
  if (!sh) return;
  sh->flags |= PMinSize | PMaxSize;
  // Equal limits leave the window manager no room to resize. They come from the present size, so
  // give the window its final size first.
  sh->min_width = sh->max_width = wa.width;
  sh->min_height = sh->max_height = wa.height;
  XSetWMNormalHints(d, w, sh);
  XFree(sh);
}

bool IsFocussed(Display* d, Window w) {
  Window focus;
  int revert;
  XGetInputFocus(d, &focus, &revert);
  return focus == w;
}

void SetWindowHints(Display* d, Window w, bool input, int initial_state, Pixmap icon_pixmap,
                    Pixmap icon_mask, XID window_group, bool urgent) {
  // Starts from blank hints and replaces the whole property, so each call must pass every value
  // that is to remain.
  XWMHints* hints = XAllocWMHints();
  if (!hints) return;
  hints->flags = InputHint | StateHint | IconMaskHint;
  hints->input = input;
  hints->initial_state = initial_state;
  hints->icon_mask = icon_mask;
  if (icon_pixmap) {
    hints->flags |= IconPixmapHint;
    hints->icon_pixmap = icon_pixmap;
  }
  if (window_group) {
    hints->flags |= WindowGroupHint;
    hints->window_group = window_group;
  }
  if (urgent) hints->flags |= XUrgencyHint;
  XSetWMHints(d, w, hints);
  XFree(hints);
}

void SetWindowNormalSize(Display* d, Window w, int min_w, int min_h, int max_w, int max_h,
                         int step_w, int step_h, int gravity) {
  XSizeHints* sh = normal_hints_kept(d, w);
  if (!sh) return;
  sh->flags |= PMinSize | PMaxSize | PResizeInc | PWinGravity;
  sh->min_width = min_w;
  sh->min_height = min_h;
  sh->max_width = max_w ? max_w : 2000;
  sh->max_height = max_h ? max_h : 2000;
  sh->width_inc = step_w;
  sh->height_inc = step_h;
  sh->win_gravity = gravity;
  XSetWMNormalHints(d, w, sh);
  XFree(sh);
}

void SetWindowGravity(Display* d, Window w, int gravity) {
  XSetWindowAttributes swa;
  swa.win_gravity = gravity;
  swa.bit_gravity = StaticGravity;
  XChangeWindowAttributes(d, w, CWWinGravity | CWBitGravity, &swa);
}

void ShowHideWindow(Display* d, Window w, bool show) {
  if (show) {
    XMapWindow(d, w);
  } else {
    XUnmapWindow(d, w);
  }
}
