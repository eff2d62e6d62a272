// What the tool dialogs share beyond their base: the tool bar's toggle, and the
// window manager's close request that hides a dialog.
#ifndef VEMRA_DIALOGS_DIALOG_UTIL_H
#define VEMRA_DIALOGS_DIALOG_UTIL_H

#include <X11/Xlib.h>

#include "toolkit/qvk.h"

// Hides the dialog when visible, else shows it; returns whether it is visible now.
template <class Dialog> bool ToggleDialog(Dialog &d) {
  if (d.IsVisible()) {
    d.Hide();
  } else {
    d.Show();
  }
  return d.IsVisible();
}

// The window procedure of a dialog that has only to hide on a close request.
template <class Dialog> int HideOnCloseWinProc(void *dialog, Window, XEvent *ev) {
  if (ev && ev->type == ClientMessage && ev->xclient.message_type == qvk::XA_WM_PROTOCOLS &&
      Atom(ev->xclient.data.l[0]) == qvk::XA_WM_DELETE_WINDOW) {
    static_cast<Dialog *>(dialog)->Hide();
  }
  return 0;
}

#endif
