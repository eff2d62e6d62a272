// Modal dialogs: a centred top-level window run in a loop of its own that
// withholds input from every window outside the dialog.
#include <X11/Xatom.h>

#include "support/translate.h"
#include "toolkit/button.h"
#include "toolkit/qvk.h"

// Stays 0 while a dialog runs. A button's id or 2 for a close request goes in here, and
// show_modal_dialog() returns it.
int qvk::modal_result = 0;
Window qvk::modal_focus_win = 0;
void (*qvk::modal_notifyproc)(int) = nullptr;

namespace {
// Marks every window of the program that a modal loop must always serve.
const long MODAL_ALL = -1;

// Finds the procedure and its object through the window's properties. An event for a window
// without a procedure is dropped.
void dispatch(Display* d, XEvent* ev) {
  LPWINDOWPROCEDURE proc =
      reinterpret_cast<LPWINDOWPROCEDURE>(GetProp(d, ev->xany.window, cWinProc));
  if (proc) proc(reinterpret_cast<void*>(GetProp(d, ev->xany.window, cWinThis)), ev->xany.window, ev);
}
}  // namespace

Window qvk::create_modal_dialog(Display* d, int w, int h, const char* title, bool ok_cancel) {
  load_res(d);
  // The button row is added to the height asked for: h = 100 gives a window of 135, with buttons
  // from 100 to 125.
  if (ok_cancel) h += 35;
  int scr = DefaultScreen(d);
  Window win = create_top_window(d, (DisplayWidth(d, scr) - w) / 2, (DisplayHeight(d, scr) - h) / 2,
                                 w, h, col_bk, colormap);
  // The resources taken above are given back here on failure, otherwise by destroy_modal_dialog().
  if (!win) {
    free_res(d);
    return 0;
  }
  SetProp(d, win, cWinProc, long(modal_dialog_winproc));
  // For the dialog itself the object pointer is the Display, which modal_dialog_winproc() casts
  // back; no qvk object stands behind this window.
  SetProp(d, win, cWinThis, long(d));
  XSetWMProtocols(d, win, &XA_WM_DELETE_WINDOW, 1);
  XSelectInput(d, win, ExposureMask | StructureNotifyMask);
  XStoreName(d, win, title ? title : "");
  unix_non_resizable_window(d, win);
  SetWindowHints(d, win, true, NormalState, 0, 0, 0, true);
  if (ok_cancel) {
    // With w = 220, half is 100: OK spans 10 to 105 and Cancel 115 to 210, leaving margins of 10.
    int half = (w - 20) / 2;
    new qvk_button(d, win, 10, h - 35, half - 5, 25, modal_but_np, nullptr, BUTTON_TEXT,
                   Translation("OK"), 1, col_bk);
    new qvk_button(d, win, half + 15, h - 35, half - 5, 25, modal_but_np, nullptr, BUTTON_TEXT,
                   Translation("Cancel"), 2, col_bk);
  }
  return win;
}

int qvk::show_modal_dialog(Display* d, Window dialog, bool map, Window focus) {
  if (modal_notifyproc) modal_notifyproc(1);
  XEvent ev;
  // Serve what is already queued before the dialog takes over.
  do {
    if (!wait_for_event(d, &ev, 50)) break;
    dispatch(d, &ev);
  } while (XPending(d));
  if (map) {
    modal_children(d, dialog, dialog);
    SetProp(d, dialog, cModal, long(dialog));
    XSetTransientForHint(d, dialog, dialog);
    XMapWindow(d, dialog);
    modal_focus_win = focus;
  }
  // Cleared only after the early pumping, so a result left over or set during it can't end the
  // loop at once.
  modal_result = 0;
  do {
    wait_for_event(d, &ev, 0);
    Window w = ev.xany.window;
    if (!GetProp(d, w, cWinProc)) continue;
    // Only this dialog's own mark or MODAL_ALL gets full service. Windows of another dialog carry
    // a different mark, so a nested dialog blocks the outer one too.
    long mark = GetProp(d, w, cModal);
    if (mark == long(dialog) || mark == MODAL_ALL) {
      dispatch(d, &ev);
    } else if (!suppress_mess_for_modal(d, &ev)) {
      // Outside windows still get events such as Expose, so they repaint while their input is
      // withheld.
      dispatch(d, &ev);
    } else if (ev.type == FocusIn) {
      XRaiseWindow(d, dialog);
    }
  } while (modal_result == 0 || XPending(d));
  return modal_result;
}

void qvk::destroy_modal_dialog(Display* d, Window dialog) {
  // This walks the widget list, so it has to run before the children are destroyed.
  modal_children(d, dialog, 0);
  destroy_children_of(dialog);
  RemoveProp(d, dialog, cWinProc);
  RemoveProp(d, dialog, cWinThis);
  RemoveProp(d, dialog, cModal);
  kill_timer(dialog, QVK_ANY_ID);
  XDestroyWindow(d, dialog);
  free_res(d);
  if (modal_notifyproc) modal_notifyproc(0);
}

int qvk::modal_dialog_winproc(void* p, Window w, XEvent* ev) {
  Display* d = static_cast<Display*>(p);
  if (!ev) return 0;
  switch (ev->type) {
    case ClientMessage:
      if (ev->xclient.message_type == XA_WM_PROTOCOLS &&
          Atom(ev->xclient.data.l[0]) == XA_WM_DELETE_WINDOW && modal_result == 0) {
        modal_result = 2;
      }
      break;
    case MapNotify:
      // X refuses the focus to a window that isn't viewable, so it is set on MapNotify and not
      // straight after XMapWindow().
      if (modal_focus_win) XSetInputFocus(d, modal_focus_win, RevertToParent, CurrentTime);
      break;
    case Expose:
      if (ev->xexpose.count == 0) {
        XWindowAttributes wa;
        XGetWindowAttributes(d, w, &wa);
        draw_border(d, w, gc, 0, 0, wa.width, wa.height, 2, col_border_light, col_border_dark);
      }
      break;
  }
  return 0;
}

int qvk::modal_but_np(qvk_button* b, int mess, int*) {
  if (mess == BN_CLICKED) modal_result = b->id;
  return 0;
}

// Marks the widgets below parent, at any depth, with the top dialog's handle; a dialog of 0 takes
// the marks off.
void qvk::modal_children(Display* d, Window parent, Window dialog) {
  for (qvk* q = first_qvk; q; q = q->next) {
    if (!q->display || q->parent_win != parent || !q->win) continue;
    if (q->has_children) modal_children(d, q->win, dialog);
    if (dialog) {
      SetProp(d, q->win, cModal, long(dialog));
    } else {
      RemoveProp(d, q->win, cModal);
    }
  }
}

// True means withhold. Close requests count as input, so an outside window can't be closed under
// the dialog.
bool qvk::suppress_mess_for_modal(Display*, XEvent* ev) {
  switch (ev->type) {
    case KeyPress:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case FocusIn:
      return true;
    case ClientMessage:
      return ev->xclient.message_type == XA_WM_PROTOCOLS &&
             Atom(ev->xclient.data.l[0]) == XA_WM_DELETE_WINDOW;
  }
  return false;
}
