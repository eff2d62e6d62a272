/*
 * Polls the pointer from a timer and pops up the text registered for a window once the pointer has
 * rested there. timerproc finds the window under the pointer, counts ticks while last_window stays
 * the same, and calls create or close when the hint has to appear or go. create and draw both
 * split text through break_lines, so the rows drawn fit the size computed. Nothing is shown while
 * XD is null, as the constructor leaves it.
 */
#include "toolkit/hints.h"

#include <cstring>

#include "toolkit/qvk.h"

qvk_popuphints hints;

namespace {
const int TICK_MS = 100;
const long MODAL_ALL = -1;

int text_width(const char* s, int n) {
  return (qvk::font && n > 0) ? XTextWidth(qvk::font, s, n) : 0;
}
}  // namespace

qvk_popuphints::qvk_popuphints()
    : hints(eslNoSort, eslNoSort), border(1), x(0), y(0), width(0), height(0), line_width(0),
      show_delay(500), show_time(10000), XD(nullptr), window(0), last_window(0), ticks(0) {}

// Data[0] holds the window and Data[1] its parent; the searches below rely on that order.
void qvk_popuphints::add(Window w, const char* t, Window parent) {
  hints.Add(t ? t : "", long(w), long(parent));
}

void qvk_popuphints::remove(Window w) {
  // Runs backwards because Delete moves later entries down, and a forward count would skip the one
  // after each match.
  for (int i = hints.count - 1; i >= 0; i--) {
    if (Window(hints[i].Data[0]) == w) hints.Delete(i);
  }
}

void qvk_popuphints::remove_all_children(Window parent) {
  for (int i = hints.count - 1; i >= 0; i--) {
    if (Window(hints[i].Data[1]) == parent) hints.Delete(i);
  }
}

void qvk_popuphints::change(Window w, const char* t) {
  for (int i = 0; i < hints.count; i++) {
    if (Window(hints[i].Data[0]) == w) hints.SetString(i, t ? t : "");
  }
}

void qvk_popuphints::start() { qvk::set_timer(0, 0, TICK_MS, timerproc, this); }

void qvk_popuphints::stop() {
  qvk::kill_timer(0, 0);
  close();
}

// Descends from the root while the pointer is over a child, no button is
// held and no pop-up menu is open.
Window qvk_popuphints::window_under_pointer() {
  Window w = DefaultRootWindow(XD);
  for (;;) {
    Window root, child = 0;
    int rx, ry, wx, wy;
    unsigned int mask;
    if (!XQueryPointer(XD, w, &root, &child, &rx, &ry, &wx, &wy, &mask)) break;
    if (!child || child == w) break;
    // A held button or an open menu ends the descent at the root on its first step, so the window
    // with the hint is no longer found and timerproc closes the pop-up.
    if (mask & (Button1Mask | Button2Mask | Button3Mask)) break;
    if (qvk::popup_active) break;
    w = child;
  }
  return w;
}

int qvk_popuphints::timerproc(void* p, Window, int) {
  qvk_popuphints* hp = static_cast<qvk_popuphints*>(p);
  if (!hp->XD) return 0;
  Window w = hp->window_under_pointer();
  bool show = false;
  bool matched = false;
  for (int i = 0; i < hp->hints.count; i++) {
    if (Window(hp->hints[i].Data[0]) != w) continue;
    matched = true;
    if (w == hp->last_window) {
      hp->ticks++;
      // With the defaults from is 5 and to is 5 + 100 = 105. ticks keeps counting after that, so
      // an expired hint does not come back while the pointer stays on the window.
      int from = hp->show_delay / TICK_MS, to = from + hp->show_time / TICK_MS;
      if (hp->ticks >= from && hp->ticks < to) {
        hp->text = hp->hints[i].String;
        show = true;
      }
    } else {
      hp->ticks = 0;
    }
  }
  if (!matched) hp->ticks = 0;
  hp->last_window = w;
  if (show && !hp->window) {
    hp->create();
  } else if (!show && hp->window) {
    hp->close();
  }
  return 0;
}

void qvk_popuphints::break_lines(EasyStringList& lines) {
  lines.DeleteAll();
  const char* s = text.c_str();
  for (;;) {
    const char* lf = strchr(s, '\n');
    EasyStr line = lf ? EasyStr(s).Lefts(int(lf - s)) : EasyStr(s);
    // A line too wide is cut at its last blank, then further left while the
    // head is still too wide; a line without blanks stays whole.
    while (text_width(line, line.Length()) > line_width) {
      // With a font 6 wide and line_width 60, "alpha beta gamma" measures 96; the blank at index
      // 10 gives a head of exactly 60, so "alpha beta" and "gamma" become two rows.
      int cut = -1;
      for (int i = line.Length() - 1; i > 0; i--) {
        if (line.c_str()[i] != ' ') continue;
        cut = i;
        if (text_width(line, i) <= line_width) break;
      }
      if (cut <= 0) break;
      lines.Add(line.Lefts(cut));
      line = line.c_str() + cut + 1;
    }
    lines.Add(line);
    if (!lf) break;
    s = lf + 1;
  }
}

void qvk_popuphints::create() {
  if (!XD) return;
  // Closing a hint still open also calls free_res for it, which keeps those calls paired with the
  // load_res below.
  close();
  Display* d = XD;
  qvk::load_res(d);
  int scr = DefaultScreen(d);
  int sw = DisplayWidth(d, scr), sh = DisplayHeight(d, scr);
  // Zero means not yet set; the first hint fixes the limit at half the screen width for later ones
  // too.
  if (line_width == 0) line_width = sw / 2;
  XFontStruct* f = qvk::font;
  int lh = f ? f->ascent + f->descent + 2 : 15;
  EasyStringList lines(eslNoSort, eslNoSort);
  break_lines(lines);
  width = 2 * border + 4;
  for (int i = 0; i < lines.count; i++) {
    int wd = text_width(lines[i].String, int(strlen(lines[i].String))) + 2 * border + 4;
    if (wd > width) width = wd;
  }
  height = 2 * border + 2 + lines.count * lh;
  Window root, child;
  int px, py, wx, wy;
  unsigned int mask;
  XQueryPointer(d, RootWindow(d, scr), &root, &child, &px, &py, &wx, &wy, &mask);
  x = px;
  // The pop-up must not lie under the pointer, or the next tick would find it instead of the
  // hinted window and close it. On a screen 1080 high, with py 1070 and height 20, 1090 + 20 is
  // too low, so y becomes 1070 - 20 - 5 = 1045.
  y = py + 20;
  if (x + width > sw) x = sw - width;
  if (y + height > sh) y = py - height - 5;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  XSetWindowAttributes swa;
  swa.override_redirect = True;
  swa.cursor = qvk::arrow_cursor;
  swa.backing_store = NotUseful;
  window = XCreateWindow(d, RootWindow(d, scr), x, y, unsigned(width), unsigned(height), 0,
                         CopyFromParent, InputOutput, CopyFromParent,
                         CWOverrideRedirect | CWCursor | CWBackingStore, &swa);
  SetProp(d, window, cWinProc, long(WinProc));
  SetProp(d, window, cWinThis, long(this));
  // With this mark the event loop of a modal window such as the file chooser still delivers the
  // Expose that makes the hint draw itself.
  SetProp(d, window, qvk::cModal, MODAL_ALL);
  XSelectInput(d, window, ExposureMask);
  XMapRaised(d, window);
  XFlush(d);
}

void qvk_popuphints::draw() {
  if (!window) return;
  Display* d = XD;
  GC gc = qvk::gc;
  XSetForeground(d, gc, qvk::col_white);
  XFillRectangle(d, window, gc, border, border, unsigned(width - 2 * border),
                 unsigned(height - 2 * border));
  XSetForeground(d, gc, qvk::col_black);
  for (int j = 0; j < border; j++) {
    XDrawRectangle(d, window, gc, j, j, unsigned(width - 1 - 2 * j), unsigned(height - 1 - 2 * j));
  }
  XFontStruct* f = qvk::font;
  if (!f) return;
  int lh = f->ascent + f->descent + 2;
  EasyStringList lines(eslNoSort, eslNoSort);
  break_lines(lines);
  for (int i = 0; i < lines.count; i++) {
    // XDrawString takes the baseline, not the top of the row, hence the added ascent.
    XDrawString(d, window, gc, border + 2, f->ascent + border + 2 + i * lh, lines[i].String,
                int(strlen(lines[i].String)));
  }
}

void qvk_popuphints::close() {
  if (!window) return;
  RemoveProp(XD, window, cWinProc);
  RemoveProp(XD, window, cWinThis);
  RemoveProp(XD, window, qvk::cModal);
  XDestroyWindow(XD, window);
  window = 0;
  qvk::free_res(XD);
  XFlush(XD);
}

int qvk_popuphints::WinProc(void* p, Window, XEvent* ev) {
  qvk_popuphints* hp = static_cast<qvk_popuphints*>(p);
  if (ev && ev->type == Expose) hp->draw();
  return 0;
}
