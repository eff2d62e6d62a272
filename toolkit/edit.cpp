/*
 * Runs a one-line text field on plain Xlib. Its state is the text, a caret, a selection from
 * sel_anchor to sel_end and a pixel scroll offset, with positions counted in bytes. WinProc turns
 * keys and mouse events into changes of that state and then calls draw(), which also scrolls the
 * caret into view. Copy and paste use the PRIMARY selection: copy() keeps the text and claims
 * ownership, and selection_request() hands it out when asked. A paste from another window takes
 * two steps, a request in paste() and the insertion in selection_notify() when the answer arrives.
 */
#include "toolkit/edit.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>

namespace {
const int DOUBLE_CLICK_MS = 200;
const int DOUBLE_CLICK_DIST = 2;
// Xlib counts property lengths in 4-byte units, so at most 20000 bytes of a paste are read.
const long MAX_PASTE_UNITS = 5000;  // 32-bit units of a pasted property

// Only ASCII letters and digits count, so an underscore or an accented letter ends a word: a
// double click on the start of foo_bar selects foo.
bool is_word_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
}  // namespace

qvk_edit::qvk_edit() { init(); }

qvk_edit::qvk_edit(Display* d, Window parent, int x_, int y_, int w_, int h_, LPEDITNOTIFYPROC np,
                   void* owner_) {
  init();
  can_delete = true;
  create(d, parent, x_, y_, w_, h_, np, owner_);
}

qvk_edit::~qvk_edit() {}

void qvk_edit::init() {
  has_children = false;
  destroy_proc = destroy;
  delete_proc = delete_qvk_edit;
  scroll_x = 0;
  border_width = 1;
  margin = 5;
  caret = 0;
  sel_active = false;
  sel_anchor = sel_end = 0;
  drag_scroll = false;
  last_click_time = 0;
  last_click_x = last_click_y = 0;
  notify = nullptr;
  // XLookupString keeps compose state here from one key to the next, so it must start out zeroed.
  compose_status = XComposeStatus();
}

int qvk_edit::create(Display* d, Window parent, int x_, int y_, int w_, int h_, LPEDITNOTIFYPROC np,
                     void* owner_) {
  owner = owner_;
  return create(d, parent, x_, y_, w_, h_, np);
}

int qvk_edit::create(Display* d, Window parent, int x_, int y_, int w_, int h_,
                     LPEDITNOTIFYPROC np) {
  if (win) destroy(this);
  display = d;
  parent_win = parent;
  notify = np;
  qvk::load_res(d);
  make_window(d, parent, x_, y_, w_, h_, qvk::col_white, true, WinProc);
  XSelectInput(d, win,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   Button1MotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask);
  draw(true);
  XMapWindow(d, win);
  return 0;
}

int qvk_edit::width_of(int n) const {
  if (!qvk::font || n <= 0) return 0;
  return XTextWidth(qvk::font, text.c_str(), n);
}

// A null text empties the field. The owner gets no EDN_CHANGE for text set this way.
void qvk_edit::set_text(const char* t, bool select_all_text) {
  text = t ? t : "";
  caret = text.Length();
  sel_active = false;
  if (select_all_text && caret > 0) {
    sel_active = true;
    sel_anchor = 0;
    sel_end = caret;
  }
  draw(true);
}

void qvk_edit::select_all() {
  caret = text.Length();
  sel_anchor = 0;
  sel_end = caret;
  sel_active = caret > 0;
  draw(true);
}

void qvk_edit::scrollto(int nx) {
  // The furthest scroll that still leaves a margin after the text: a text of 300, margins of 5 and
  // an inner width of 200 give 110. For a text of 50 it is -140, so the test against 0 must come
  // last to bring short texts back to 0.
  int top = width_of(text.Length()) + 2 * margin - (w - 2 * border_width);
  if (nx > top) nx = top;
  if (nx < 0) nx = 0;
  scroll_x = nx;
}

void qvk_edit::draw(bool full) {
  if (!win) return;
  Display* d = display;
  GC gc = qvk::gc;
  XFontStruct* f = qvk::font;
  bool focused = IsFocussed(d, win);
  if (full && f) {
    int V = w - 2 * border_width;
    if (caret > text.Length()) caret = text.Length();
    int cw = width_of(caret);
    int cx = margin + cw - scroll_x;
    if (cx < margin) {
      int want = cw - margin;
      // A caret just outside the view moves it by half its width, so typing does not scroll at
      // each key. With V 200, scroll_x 150 and a caret at 140, the least move would lead to 135;
      // as that is only 15 away, the view goes to 50. During a mouse drag the least move is used,
      // so that the text does not jump under the pointer.
      if (scroll_x - want < V / 2 && !drag_scroll) want = scroll_x - V / 2;
      scrollto(want);
    } else if (cx > V - margin) {
      int want = cw + 2 * margin - V;
      if (want - scroll_x < V / 2 && !drag_scroll) want = scroll_x + V / 2;
      scrollto(want);
    }
    // Worked out again because scrollto() may have changed or clamped the offset.
    cx = margin + cw - scroll_x;
    int H = h - 2 * border_width;
    XSetForeground(d, gc, qvk::col_white);
    XFillRectangle(d, win, gc, border_width, border_width, unsigned(V > 0 ? V : 1),
                   unsigned(H > 0 ? H : 1));
    // Nothing is drawn over the frame.
    XRectangle clip = {short(border_width), short(border_width), (unsigned short)(V > 0 ? V : 1),
                       (unsigned short)(H > 0 ? H : 1)};
    XSetClipRectangles(d, gc, 0, 0, &clip, 1, Unsorted);
    int base = (h + f->ascent - f->descent) / 2;
    int tx = border_width + margin - scroll_x;
    const char* s = text.c_str();
    int len = text.Length();
    // The selection shows only while the field has focus, and takes the place of the caret line.
    // Without focus the text is drawn plain, but the selection is kept. The three pieces are
    // placed by widths measured from the start of the text, so they join up.
    if (sel_active && focused) {
      int a = sel_start(), b = sel_stop();
      int xa = tx + width_of(a), xb = tx + width_of(b);
      XSetForeground(d, gc, qvk::col_black);
      XDrawString(d, win, gc, tx, base, s, a);
      XSetForeground(d, gc, qvk::col_sel_back);
      XFillRectangle(d, win, gc, xa, base - f->ascent, unsigned(xb - xa > 0 ? xb - xa : 1),
                     unsigned(f->ascent + f->descent + 1));
      XSetForeground(d, gc, qvk::col_sel_fore);
      XDrawString(d, win, gc, xa, base, s + a, b - a);
      XSetForeground(d, gc, qvk::col_black);
      XDrawString(d, win, gc, xb, base, s + b, len - b);
    } else {
      XSetForeground(d, gc, qvk::col_black);
      XDrawString(d, win, gc, tx, base, s, len);
      if (focused) {
        XDrawLine(d, win, gc, border_width + cx, base - f->ascent, border_width + cx, base + f->descent);
      }
    }
    // The graphics context is shared by the toolkit, so a clip left on it would cut off what
    // others draw.
    XSetClipMask(d, gc, None);
  }
  draw_focus_frame(border_width);
}

// Takes an x measured from the start of the text and gives the nearest gap between characters.
// With characters 10 wide, 14 gives 1 and 16 gives 2; the exact middle, 15, goes left. A negative
// x gives 0, and one past the end gives the length.
int qvk_edit::character_index_from_x_coordinate(int x) {
  int len = text.Length();
  for (int n = 1; n <= len; n++) {
    int wn = width_of(n);
    if (wn > x) {
      int wp = width_of(n - 1);
      return (x - wp <= wn - x) ? n - 1 : n;
    }
  }
  return len;
}

void qvk_edit::delete_selection() {
  if (!sel_active) return;
  int a = sel_start(), b = sel_stop();
  text.Delete(a, b - a);
  caret = a;
  sel_active = false;
}

// Without a selection this inserts at the caret; a null or empty text only deletes the selection.
// The caret ends up after the new text. Drawing and notices are left to the caller.
void qvk_edit::replace_selection(const char* t) {
  delete_selection();
  if (caret > text.Length()) caret = text.Length();
  if (caret < 0) caret = 0;
  if (t && t[0]) {
    if (caret == text.Length()) {
      text += t;
    } else {
      text.Insert(t, caret);
    }
    caret += int(strlen(t));
  }
}

// Selects the run of characters of the same class around i, so a click on the comma in "ab, cd"
// takes the comma and the space, 2 to 4. An index at the end, from a click right of the text, uses
// the last character.
void qvk_edit::select_word(int i) {
  int len = text.Length();
  if (len == 0) return;
  if (i >= len) i = len - 1;
  if (i < 0) i = 0;
  const char* s = text.c_str();
  bool cls = is_word_char(s[i]);
  int a = i, b = i;
  while (a > 0 && is_word_char(s[a - 1]) == cls) a--;
  while (b < len && is_word_char(s[b]) == cls) b++;
  sel_active = true;
  sel_anchor = a;
  sel_end = b;
  caret = b;
}

void qvk_edit::copy() {
  if (!sel_active) return;
  clip_text = text.Mids(sel_start(), sel_stop() - sel_start());
  // No text moves yet: the server only records this window as owner, and clip_text must hold the
  // copy until someone asks for it.
  XSetSelectionOwner(display, XA_PRIMARY, win, CurrentTime);
}

void qvk_edit::cut() {
  if (!sel_active) return;
  copy();
  delete_selection();
}

void qvk_edit::paste() {
  Window owner_win = XGetSelectionOwner(display, XA_PRIMARY);
  if (owner_win == None) return;
  // Our own text is inserted at once, with no round trip through the server. In the other case the
  // text is still unchanged when this method returns.
  if (owner_win == win) {
    replace_selection(clip_text);
    return;
  }
  // The owner answers with a SelectionNotify once the text is in our property.
  XConvertSelection(display, XA_PRIMARY, XA_STRING, XA_CUT_BUFFER0, win, CurrentTime);
  clip_text = "";
}

void qvk_edit::selection_notify(XSelectionEvent* ev) {
  // A property of None means the owner could not supply the text.
  if (ev->property == None || ev->target != XA_STRING) return;
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  // Some owners answer a request for STRING with UTF8_STRING text; that is
  // taken too.
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (XGetWindowProperty(display, win, ev->property, 0, MAX_PASTE_UNITS, True, AnyPropertyType, &type,
                         &format, &n, &after, &data) != Success) {
    return;
  }
  if ((type == XA_STRING || type == utf8) && data) {
    EasyStr pasted;
    // Stop at a zero byte or a line end: the field holds one line.
    for (unsigned long i = 0; i < n && data[i] && data[i] != '\n' && data[i] != '\r'; i++) {
      pasted += char(data[i]);
    }
    // The selection is still active if paste() was called from a key, so the arriving text
    // replaces it here.
    replace_selection(pasted);
    clip_text = "";
    draw(true);
    if (notify) notify(this, EDN_CHANGE, 0);
  }
  if (data) XFree(data);
}

void qvk_edit::selection_request(XSelectionRequestEvent* req) {
  XEvent reply = {};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = req->display;
  reply.xselection.requestor = req->requestor;
  reply.xselection.selection = req->selection;
  reply.xselection.time = 0;
  if (req->target == XA_STRING) {
    // A requestor may name no property; the text then goes into the cut buffer property, and the
    // reply says so.
    Atom prop = req->property != None ? req->property : XA_CUT_BUFFER0;
    XChangeProperty(display, req->requestor, prop, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(clip_text.c_str()), clip_text.Length());
    reply.xselection.target = XA_STRING;
    reply.xselection.property = prop;
  } else {
    reply.xselection.target = req->target;
    // None tells the requestor that the target is refused; only STRING is served.
    reply.xselection.property = None;
  }
  XSendEvent(display, req->requestor, False, 0, &reply);
  XFlush(display);
}

// Returns whether the key counts as an edit. The key symbol is read without Shift, so
// Control+Shift+C still matches XK_c, and Shift is taken from the event state instead.
bool qvk_edit::handle_keypress(Display* d, XKeyEvent* ev) {
  KeySym ks = XLookupKeysym(ev, 0);
  // Modifier and lock keys leave early. Otherwise pressing Control would clear the selection below
  // before the C of Control+C arrived.
  if ((ks > 0xFFE0 && ks < 0xFFEF) || (ks > 0xFE00 && ks < 0xFE14) || ks == XK_Mode_switch ||
      ks == XK_Num_Lock) {
    return false;
  }
  if (ks == XK_Return || ks == XK_KP_Enter) {
    if (notify) notify(this, EDN_RETURN, 0);
    return false;
  }
  bool shift = ev->state & ShiftMask, control = ev->state & ControlMask;
  int len = text.Length();
  int old_caret = caret;
  bool changed = false, caret_key = false, keep_selection = false;
  switch (ks) {
    case XK_BackSpace:
      if (sel_active) {
        delete_selection();
      } else if (caret > 0) {
        text.Delete(caret - 1, 1);
        caret--;
      }
      changed = true;
      break;
    case XK_Delete:
      if (sel_active) {
        delete_selection();
      } else if (caret < len) {
        text.Delete(caret, 1);
      }
      changed = true;
      break;
    case XK_Home:
    case XK_Page_Up: caret = 0; caret_key = true; break;
    case XK_End:
    case XK_Page_Down: caret = len; caret_key = true; break;
    case XK_Left:
      caret_key = true;
      if (caret > 0) caret--;
      if (control) {
        // Control+Left stops at the first character of a word: in "foo bar" it goes from 7 to 4.
        // Control+Right stops at word starts too, going from 0 to 4, or runs to the end of the
        // text.
        const char* s = text.c_str();
        while (caret > 0 && !(is_word_char(s[caret]) && !is_word_char(s[caret - 1]))) caret--;
      }
      break;
    case XK_Right:
      caret_key = true;
      if (caret < len) caret++;
      if (control) {
        const char* s = text.c_str();
        while (caret < len && !(is_word_char(s[caret]) && !is_word_char(s[caret - 1]))) caret++;
      }
      break;
    case XK_Up:
    case XK_Down: break;
    case XK_Insert:
      if (shift) {
        paste();
        changed = true;
        // Text from another window arrives later and must still find the selection it is to
        // replace.
        keep_selection = true;
      }
      break;
    default:
      if (control) {
        if (ks == XK_c) {
          copy();
          keep_selection = true;
        } else if (ks == XK_x) {
          cut();
          changed = true;
        } else if (ks == XK_v) {
          paste();
          changed = true;
          keep_selection = true;
        } else if (ks == XK_a) {
          caret = len;
          sel_anchor = 0;
          sel_end = len;
          sel_active = true;
          keep_selection = true;
        }
        break;
      }
      {
        // One byte more than XLookupString may fill, for the closing zero.
        char buf[33];
        KeySym sym;
        int n = XLookupString(ev, buf, 32, &sym, &compose_status);
        if (n > 0) {
          buf[n] = 0;
          replace_selection(buf);
          changed = true;
        }
      }
  }
  // The first shifted move anchors the selection where the caret was, and later ones move only its
  // end. From 3, Shift+Right selects 3 to 4; Shift+Left then gives 3 to 3, which is dropped as
  // empty. Other keys clear the selection unless they asked to keep it.
  if (caret_key && shift) {
    if (!sel_active) {
      sel_active = true;
      sel_anchor = old_caret;
    }
    sel_end = caret;
  } else if (!keep_selection) {
    sel_active = false;
  }
  if (sel_active && sel_anchor == sel_end) sel_active = false;
  draw(true);
  if (changed && notify) notify(this, EDN_CHANGE, 0);
  XFlush(d);
  return changed;
}

int qvk_edit::WinProc(void* p, Window, XEvent* ev) {
  qvk_edit* ed = static_cast<qvk_edit*>(p);
  if (!ed->win) return 0;
  if (!ev) {
    ed->draw(true);
    return 0;
  }
  ed->common_winproc(ev);
  Display* d = ed->display;
  // Cleared for each event, so only the draw made by a mouse drag uses the least scroll.
  ed->drag_scroll = false;
  switch (ev->type) {
    case KeyPress: ed->handle_keypress(d, &ev->xkey); break;
    case ButtonPress: {
      unsigned int b = ev->xbutton.button;
      if (b < Button1 || b > Button3) break;
      if (!IsFocussed(d, ed->win)) {
        XSetInputFocus(d, ed->win, RevertToParent, CurrentTime);
        // A click that only brings the focus back leaves an existing selection as it was.
        if (ed->sel_active) break;
      }
      // Turns a window position into a text position, undoing the offset used in draw(): x 46 with
      // border 1, margin 5 and scroll_x 100 gives 140.
      int tx = ev->xbutton.x - ed->border_width - ed->margin + ed->scroll_x;
      if (b == Button1) {
        long dt = long(ev->xbutton.time) - long(ed->last_click_time);
        if (dt >= 0 && dt <= DOUBLE_CLICK_MS && abs(ev->xbutton.x - ed->last_click_x) <= DOUBLE_CLICK_DIST &&
            abs(ev->xbutton.y - ed->last_click_y) <= DOUBLE_CLICK_DIST) {
          ed->select_word(ed->character_index_from_x_coordinate(tx));
        } else {
          ed->caret = ed->character_index_from_x_coordinate(tx);
          ed->last_click_time = ev->xbutton.time;
          ed->last_click_x = ev->xbutton.x;
          ed->last_click_y = ev->xbutton.y;
          ed->sel_active = false;
        }
        ed->draw(true);
      } else if (b == Button2) {
        ed->caret = ed->character_index_from_x_coordinate(tx);
        // The selection is dropped first, so a middle click inserts at the pointer and replaces
        // nothing.
        ed->sel_active = false;
        ed->paste();
        ed->draw(true);
      }
      break;
    }
    case MotionNotify:
      if (ev->xmotion.state & Button1Mask) {
        int tx = ev->xmotion.x - ed->border_width - ed->margin + ed->scroll_x;
        // The anchor is the caret set by the button press. If a word is already selected by a
        // double click, the drag extends it from its start.
        if (!ed->sel_active) {
          ed->sel_active = true;
          ed->sel_anchor = ed->caret;
        }
        ed->caret = ed->character_index_from_x_coordinate(tx);
        ed->sel_end = ed->caret;
        ed->drag_scroll = true;
        ed->draw(true);
      }
      break;
    case FocusIn: ed->draw(true); break;
    case FocusOut:
      ed->draw(true);
      if (ed->notify) ed->notify(ed, EDN_LOSTFOCUS, 0);
      break;
    case Expose:
      if (ev->xexpose.count == 0) {
        ed->draw(true);
        XSync(d, False);
      }
      break;
    // A wider field has a smaller furthest scroll, so the present offset is clamped again.
    case ConfigureNotify: ed->scrollto(ed->scroll_x); break;
    case SelectionNotify: ed->selection_notify(&ev->xselection); break;
    case SelectionRequest: ed->selection_request(&ev->xselectionrequest); break;
  }
  return 0;
}

// Only the window goes: the text and caret are not reset here or in create(), so a field created
// again shows the same text.
void qvk_edit::destroy(qvk* q) {
  qvk_edit* ed = static_cast<qvk_edit*>(q);
  if (!ed->win) return;
  ed->destroy_window();
}

void qvk_edit::delete_qvk_edit(qvk* q) { delete static_cast<qvk_edit*>(q); }
