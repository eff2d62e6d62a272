/*
 * Keeps a text, breaks it into lines and paints the ones in view. Changing the text or the window
 * size only clears wrapped; the next full draw rewraps, decides whether the scroll bar is needed
 * and creates or destroys it. The scroll position is a pixel offset, and keys, wheel and bar all
 * go through scrollto, which clamps it and repaints. Line numbers and the scroll limit come from
 * the last wrap, so after new text a full draw must come before they are used.
 */
#include "toolkit/textdisplay.h"

#include <X11/keysym.h>

#include <cstring>

namespace {
const int SCROLLBAR_WIDTH = 12;

int text_width(XFontStruct* f, const char* s, int n) { return n > 0 ? XTextWidth(f, s, n) : 0; }
}  // namespace

qvk_textdisplay::qvk_textdisplay()
    : sb_shown(false), always_scrollbar(false), scroll_y(0), border_width(1), line_height(20),
      margin(5), bk_colour(0), wrapped(false), line_count(0), top_char(0), keep_top(false) {
  has_children = true;
  destroy_proc = destroy;
  delete_proc = delete_qvk_textdisplay;
  scroll_bar.owner = this;
}

qvk_textdisplay::~qvk_textdisplay() {}

int qvk_textdisplay::create(Display* d, Window parent, int x_, int y_, int w_, int h_,
                            unsigned long bg, bool always) {
  if (win) destroy(this);
  display = d;
  parent_win = parent;
  always_scrollbar = always;
  highlight_lines.NumItems = 0;
  bk_colour = bg;
  qvk::load_res(d);
  make_window(d, parent, x_, y_, w_, h_, bg, true, WinProc);
  XSelectInput(d, win,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask |
                   StructureNotifyMask | FocusChangeMask);
  if (qvk::font) line_height = qvk::font->ascent + qvk::font->descent + 2;
  draw(true);
  XMapWindow(d, win);
  return 0;
}

// Null counts as empty. Highlights are line numbers of the old text, so they go. Nothing is
// painted until the next draw.
void qvk_textdisplay::set_text(const char* t) {
  text = t ? t : "";
  highlight_lines.NumItems = 0;
  wrapped = false;
}

void qvk_textdisplay::append_text(const char* t) {
  if (t) text += t;
  wrapped = false;
}

// Fills line_starts with the start of each line plus the text length as a closing entry, so line i
// ends where entry i + 1 begins, and returns the line count. Once the breaks exceed limit it gives
// up and returns limit + 1 without the closing entry, which is enough to tell that the text is too
// tall. The letters ab and a newline give 0, 3, 3 and two lines.
int qvk_textdisplay::wordwrap(int width, XFontStruct* font, int limit) {
  line_starts.NumItems = 0;
  if (!font) font = qvk::font;
  const char* s = text;
  int len = int(strlen(s));
  if (width < 20 || !font || len == 0) return 0;

  int lines = 0;
  int start = 0;
  line_starts.Add(start);
  for (;;) {
    int last_fit = -1, last_fit_w = 0;
    int i = start;
    int next = -1;
    bool finished = false;
    for (;;) {
      // Find the next break point from i.
      int j = i;
      while (j < len && s[j] != ' ' && s[j] != '-' && s[j] != '\n') j++;
      // Width is measured up to here: a hyphen belongs to the line it ends, while a space, a
      // newline and a carriage return before the newline do not count.
      int line_end;
      if (j >= len) {
        line_end = len;
      } else if (s[j] == '-') {
        line_end = j + 1;
      } else if (s[j] == '\n') {
        line_end = (j > start && s[j - 1] == '\r') ? j - 1 : j;
      } else {
        line_end = j;
      }
      int wd = text_width(font, s + start, line_end - start);
      if (wd <= width) {
        if (j >= len) {
          finished = true;
          break;
        }
        if (s[j] == '\n') {
          next = j + 1;
          break;
        }
        last_fit = s[j] == '-' ? j + 1 : j;
        last_fit_w = wd;
        i = j + 1;
        continue;
      }
      // Breaks after the last word that fitted and drops the spaces there: if abc and two spaces
      // end the line, the next one starts at 5. A fit of width 0 is just a leading space and would
      // leave an empty line, so the long word is cut instead.
      if (last_fit >= 0 && last_fit_w > 0) {
        next = last_fit;
        while (next < len && s[next] == ' ') next++;
        break;
      }
      // One word wider than the line: cut it at the longest prefix that fits.
      int k = 1;
      if (text_width(font, s + start, 1) > width) {
        line_starts.NumItems = 0;
        return 0;
      }
      while (start + k < len && text_width(font, s + start, k + 1) <= width) k++;
      next = start + k;
      break;
    }
    if (finished) break;
    lines++;
    if (--limit < 0) return lines;
    start = next;
    line_starts.Add(start);
    if (start >= len) break;
  }
  line_starts.Add(len);
  return lines + 1;
}

// The lower clamp comes last because top is negative when the text is shorter than the window.
// With 30 lines of 16, border 1 and h 202 the limit is 480 + 2 - 202 = 280.
void qvk_textdisplay::scrollto(int ny) {
  int top = line_count * line_height + 2 * border_width - h;
  if (ny > top) ny = top;
  if (ny < 0) ny = 0;
  if (ny == scroll_y) return;
  scroll_y = ny;
  // The bar paints from its own position, which draw does not refresh while the wrap is still
  // good, so it is set first.
  if (sb_shown) scroll_bar.position = ny;
  draw(true);
  if (display) XFlush(display);
}

int qvk_textdisplay::linesperscreen() const {
  return line_height > 0 ? (h - 2 * border_width) / line_height : 0;
}

int qvk_textdisplay::get_line_from_character_index(int index) const {
  if (!wrapped) return 0;
  int line = 0;
  for (int i = 0; i < line_count && i < line_starts.NumItems; i++) {
    if (line_starts[i] <= index) line = i;
  }
  return line;
}

int qvk_textdisplay::get_longest_line_width(XFontStruct* font) {
  if (!font) font = qvk::font;
  if (!font) return 0;
  const char* s = text;
  int best = 0;
  for (;;) {
    const char* lf = strchr(s, '\n');
    int n = lf ? int(lf - s) : int(strlen(s));
    if (lf && n > 0 && s[n - 1] == '\r') n--;
    int wd = text_width(font, s, n);
    if (wd > best) best = wd;
    if (!lf) break;
    s = lf + 1;
  }
  return best;
}

int qvk_textdisplay::get_longest_word_width(XFontStruct* font) {
  if (!font) font = qvk::font;
  if (!font) return 0;
  const char* s = text;
  int len = int(strlen(s));
  int best = 0, start = 0;
  for (int i = 0; i <= len; i++) {
    char c = i < len ? s[i] : 0;
    if (c == ' ' || c == '\n' || c == '-' || c == 0) {
      int end = c == '-' ? i + 1 : i;
      if (c != '-' && end > start && s[end - 1] == '\r') end--;
      int wd = text_width(font, s + start, end - start);
      if (wd > best) best = wd;
      start = i + 1;
    }
  }
  return best;
}

bool qvk_textdisplay::is_highlighted(int line) const {
  for (int i = 0; i < highlight_lines.NumItems; i++) {
    if (highlight_lines[i] == line) return true;
  }
  return false;
}

void qvk_textdisplay::draw(bool full) {
  if (!win) return;
  Display* d = display;
  GC gc = qvk::gc;
  XFontStruct* f = qvk::font;
  if (full && f) {
    int W = w - 2 * border_width, H = h - 2 * border_width;
    if (!wrapped) {
      bool need = always_scrollbar;
      if (!need) {
        // A trial at full width, stopped as soon as more lines turn up than fit in H.
        line_count = wordwrap(W - 2 * margin, f, line_height > 0 ? H / line_height : 0);
        need = line_count * line_height > H;
      }
      if (need) {
        // The bar takes 12 pixels from the text, so the lines break anew: a width of 290 becomes
        // 278.
        line_count = wordwrap(W - 2 * margin - SCROLLBAR_WIDTH, f, 2000000000);
        if (!sb_shown) {
          scroll_bar.create(d, win, border_width + W - SCROLLBAR_WIDTH, border_width,
                            SCROLLBAR_WIDTH, H, scrollbar_notify_proc, this);
          sb_shown = true;
        }
        scroll_bar.init(line_count * line_height, H, scroll_y);
      } else {
        if (sb_shown) {
          qvk::destroy(&scroll_bar);
          sb_shown = false;
        }
        line_count = wordwrap(W - 2 * margin, f, 2000000000);
      }
      // Set before the lookup below, which returns 0 for text that is not wrapped.
      wrapped = true;
    }
    if (keep_top) {
      keep_top = false;
      int line = get_line_from_character_index(top_char);
      // The line that held the first fully visible character goes back where
      // that line was: as far below the top as the part of a line above it.
      int partial = scroll_y % line_height;
      int target = line * line_height - (partial ? line_height - partial : 0);
      int top = line_count * line_height + 2 * border_width - h;
      if (target > top) target = top;
      if (target < 0) target = 0;
      scroll_y = target;
      if (sb_shown) scroll_bar.position = scroll_y;
    }
    if (scroll_y > line_count * line_height - H) {
      scroll_y = line_count * line_height - H;
      if (scroll_y < 0) scroll_y = 0;
    }
    XSetForeground(d, gc, bk_colour);
    XFillRectangle(d, win, gc, border_width, border_width, unsigned(W > 0 ? W : 1),
                   unsigned(H > 0 ? H : 1));
    if (line_height > 0) {
      int first_full = (scroll_y + line_height - 1) / line_height;
      if (first_full > line_count) first_full = line_count;
      top_char = first_full < line_starts.NumItems ? line_starts[first_full] : 0;
      const char* s = text;
      for (int line = scroll_y / line_height; line < line_count; line++) {
        int top = border_width + line * line_height - scroll_y;
        if (top >= border_width + H) break;
        if (line + 1 >= line_starts.NumItems) break;
        // Blanks, carriage returns and newlines at the end are not drawn; the unsigned cast keeps
        // characters above 127 from passing as control codes.
        int a = line_starts[line], b = line_starts[line + 1];
        while (b > a && (unsigned char)s[b - 1] <= 32) b--;
        bool hl = is_highlighted(line);
        if (hl) {
          XSetForeground(d, gc, qvk::col_sel_back);
          XFillRectangle(d, win, gc, border_width, top, unsigned(W > 0 ? W : 1),
                         unsigned(f->ascent + f->descent));
        }
        if (b > a) {
          XSetForeground(d, gc, hl ? qvk::col_sel_fore : qvk::col_black);
          XDrawString(d, win, gc, border_width + margin, top + f->ascent, s + a, b - a);
        }
      }
    }
    if (sb_shown) scroll_bar.draw();
  }
  draw_focus_frame(border_width);
}

void qvk_textdisplay::handle_keypress(Display*, KeySym key) {
  int ny = scroll_y;
  switch (key) {
    case XK_Home: ny = 0; break;
    case XK_Up: ny -= line_height; break;
    case XK_Down: ny += line_height; break;
    // One line less than the inner height, so a line of the old page stays in view.
    case XK_Page_Up: ny -= h - 2 * border_width - line_height; break;
    case XK_Page_Down: ny += h - 2 * border_width - line_height; break;
    case XK_End: ny = line_count * line_height; break;
    default: return;
  }
  scrollto(ny);
}

int qvk_textdisplay::WinProc(void* p, Window, XEvent* ev) {
  qvk_textdisplay* td = static_cast<qvk_textdisplay*>(p);
  if (!td->win) return 0;
  if (!ev) {
    td->draw(true);
    return 0;
  }
  td->common_winproc(ev);
  Display* d = td->display;
  switch (ev->type) {
    case KeyPress:
      td->handle_keypress(d, XLookupKeysym(&ev->xkey, 0));
      break;
    case ButtonPress:
      if (ev->xbutton.button == Button1 && td->border_width > 0) {
        XSetInputFocus(d, td->win, RevertToParent, CurrentTime);
      } else if (ev->xbutton.button == Button4) {
        td->scrollto(td->scroll_y - (td->h - 2 * td->border_width - td->line_height));
      } else if (ev->xbutton.button == Button5) {
        td->scrollto(td->scroll_y + (td->h - 2 * td->border_width - td->line_height));
      }
      break;
    case FocusIn: td->draw(false); break;
    case FocusOut: td->draw(true); break;
    case Expose:
      // The GC is shared by the toolkit's windows, so the clip must be lifted after the draw or
      // later drawing elsewhere would be cut to this rectangle.
      qvk::clip_to_expose_rect(d, &ev->xexpose);
      td->draw(true);
      XSetClipMask(d, qvk::gc, None);
      break;
    case ConfigureNotify:
      if (td->sb_shown) {
        int inner = td->h - 2 * td->border_width;
        td->scroll_bar.init(td->line_count * td->line_height, inner, td->scroll_y);
        // X rejects a size of zero, and a negative one would turn huge as unsigned, hence the
        // floor of 10.
        XMoveResizeWindow(d, td->scroll_bar.win, td->w - td->border_width - SCROLLBAR_WIDTH,
                          td->border_width, SCROLLBAR_WIDTH, unsigned(inner < 10 ? 10 : inner));
      }
      // The last full draw left the start of the first whole line in top_char; the next one finds
      // the line it has moved to and scrolls there.
      td->keep_top = true;
      td->wrapped = false;
      break;
  }
  return 0;
}

// The bar's range is in pixels, so SBN_SCROLL carries an offset to use as it is, while an arrow
// step is -1 or 1 line.
int qvk_textdisplay::scrollbar_notify_proc(qvk_scrollbar* sb, int mess, int data) {
  if (!sb->win) return -1;
  qvk_textdisplay* td = static_cast<qvk_textdisplay*>(sb->owner);
  if (mess == SBN_SCROLL) {
    td->scrollto(data);
  } else if (mess == SBN_SCROLLBYONE) {
    td->scrollto(td->scroll_y + data * td->line_height);
  }
  return 0;
}

void qvk_textdisplay::destroy(qvk* q) {
  qvk_textdisplay* td = static_cast<qvk_textdisplay*>(q);
  if (!td->win) return;
  if (td->sb_shown) qvk::destroy(&td->scroll_bar);
  td->sb_shown = false;
  td->destroy_window();
}

void qvk_textdisplay::delete_qvk_textdisplay(qvk* q) { delete static_cast<qvk_textdisplay*>(q); }
