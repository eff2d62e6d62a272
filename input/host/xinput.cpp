// What the input code asks of the X display: the keyboard map, the pointer's
// buttons and the primary selection. Without a display each answers "nothing".
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "machine/shell_services.h"
#include "video/host/xshell.h"
#include "input/hostkeys.h"
#include "input/keytable.h"
#include "input/paste.h"

bool HostKeyMapFromDisplay() {
  if (!XD) return false;
  int min_code = 8, max_code = 255, per = 0;
  XDisplayKeycodes(XD, &min_code, &max_code);
  KeySym *syms = XGetKeyboardMapping(XD, KeyCode(min_code), max_code - min_code + 1, &per);
  if (!syms) return false;
  HostKeyMap.Clear(min_code, max_code, per);
  for (size_t i = 0; i < HostKeyMap.Syms.size(); i++) HostKeyMap.Syms[i] = syms[i];
  XFree(syms);
  return true;
}

unsigned host_pointer_buttons() {
  if (!XD || !VemrWin) return 0;
  Window root, child;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  if (!XQueryPointer(XD, VemrWin, &root, &child, &rx, &ry, &wx, &wy, &mask)) return 0;
  return ((mask & Button1Mask) ? 1 : 0) | ((mask & Button2Mask) ? 2 : 0) | ((mask & Button3Mask) ? 4 : 0);
}

bool paste_request_selection() {
  if (!XD || !VemrWin) return false;
  if (XGetSelectionOwner(XD, XA_PRIMARY) == None) return false;
  XConvertSelection(XD, XA_PRIMARY, XA_STRING, XInternAtom(XD, "CUT_BUFFER0", False), VemrWin, CurrentTime);
  return true;
}
