/*
 * Turns the number of a host input into the text shown for it. Numbers below 0x100 are key codes
 * and go to key_text; above them come the mouse inputs and then the joysticks, whose low byte
 * tells hat, button or axis. Key names come from KeyboardButtonName, a table filled through the
 * host's key map on first use; calling init_DirID_to_text again rebuilds it.
 */
#include "input/dirid.h"

#include <X11/keysym.h>

#include "input/hostkeys.h"
#include "input/joystick.h"
#include "input/keytable.h"
#include "support/translate.h"

EasyStr KeyboardButtonName[256];
const char *AxisToName = "XYZRUVP";

static bool names_made = false;

static void name_key(HostKeySym sym, const char *name) {
  int code = HostKeyMap.Code(sym);
  // Only codes 1 to 255 are stored; a symbol mapped elsewhere gets no name.
  if (code > 0 && code < 256) KeyboardButtonName[code] = name;
}

void init_DirID_to_text() {
  names_made = true;
  for (EasyStr &s : KeyboardButtonName) s = "";
  KeyboardButtonName[VK_SHIFT & 0xFF] = "Shift";
  KeyboardButtonName[VK_CONTROL & 0xFF] = "Ctrl";
  KeyboardButtonName[VK_MENU & 0xFF] = "Alt";
  // The function key symbols are consecutive, so F5 is XK_F1 + 4.
  for (int f = 1; f <= 24; f++) name_key(XK_F1 + HostKeySym(f - 1), (EasyStr("F") + f).c_str());
  static const struct {
    HostKeySym sym;
    const char *name;
  } names[] = {
      {XK_Home, "Home"}, {XK_Left, "Left"}, {XK_Right, "Right"}, {XK_Up, "Up"}, {XK_Down, "Down"},
      {XK_Prior, "PgUp"}, {XK_Next, "PgDn"}, {XK_End, "End"}, {XK_Begin, "Begin"},
      {XK_Print, "Print"}, {XK_Insert, "Ins"}, {XK_Undo, "Undo"}, {XK_Redo, "Redo"},
      {XK_Menu, "Menu"}, {XK_Find, "Find"}, {XK_Cancel, "Cancel"}, {XK_Help, "Help"},
      {XK_KP_Space, "Pad Spc"}, {XK_KP_Tab, "Pad Tab"}, {XK_KP_Enter, "Enter"},
      {XK_KP_F1, "Pad F1"}, {XK_KP_F2, "Pad F2"}, {XK_KP_F3, "Pad F3"}, {XK_KP_F4, "Pad F4"},
      {XK_KP_Home, "Pad Home"}, {XK_KP_Left, "Pad Left"}, {XK_KP_Up, "Pad Up"},
      {XK_KP_Right, "Pad Right"}, {XK_KP_Down, "Pad Down"}, {XK_KP_Prior, "Pad PgUp"},
      {XK_KP_Next, "Pad PgDn"}, {XK_KP_End, "Pad End"}, {XK_KP_Begin, "Pad Bgn"},
      {XK_KP_Insert, "Pad Ins"}, {XK_KP_Delete, "Pad Del"}, {XK_KP_Equal, "Pad ="},
      {XK_KP_Multiply, "Pad *"}, {XK_KP_Add, "Pad +"}, {XK_KP_Separator, "Pad ,"},
      {XK_KP_Subtract, "Pad -"}, {XK_KP_Decimal, "Pad ."}, {XK_KP_Divide, "Pad /"},
      {XK_KP_0, "Pad 0"}, {XK_KP_1, "Pad 1"}, {XK_KP_2, "Pad 2"}, {XK_KP_3, "Pad 3"},
      {XK_KP_4, "Pad 4"}, {XK_KP_5, "Pad 5"}, {XK_KP_6, "Pad 6"}, {XK_KP_7, "Pad 7"},
      {XK_KP_8, "Pad 8"}, {XK_KP_9, "Pad 9"}, {XK_BackSpace, "Bksp"}, {XK_Tab, "Tab"},
      {XK_Linefeed, "LF"}, {XK_Clear, "Clear"}, {XK_Return, "Return"}, {XK_Sys_Req, "SysReq"},
      {XK_Escape, "Esc"}, {XK_Delete, "Del"}, {XK_Shift_L, "L-Shift"}, {XK_Shift_R, "R-Shift"},
      {XK_Control_L, "L-Ctrl"}, {XK_Control_R, "R-Ctrl"}, {XK_Caps_Lock, "Caps"},
      {XK_Alt_L, "L-Alt"}, {XK_Alt_R, "R-Alt"}, {XK_space, "Space"},
      {XK_Scroll_Lock, "Scroll"}, {XK_Num_Lock, "Num Lock"},
  };
  // When two symbols share a key code, the later entry wins, so a pad key with both gets Pad 7
  // rather than Pad Home.
  for (const auto &n : names) name_key(n.sym, n.name);
}

static EasyStr key_text(int code, bool st_key_names) {
  if (st_key_names) {
    static const struct {
      HostKeySym sym;
      const char *name;
    } st_names[] = {{XK_Prior, "Help"}, {XK_Next, "Undo"}, {XK_F11, "Pad ("}, {XK_F12, "Pad )"}};
    // Looked through first, so that these four keys get their ST names rather than the host ones,
    // such as Help for PgUp.
    for (const auto &n : st_names) {
      if (HostKeyMap.Code(n.sym) == code) return Translation(n.name);
    }
  }
  if (KeyboardButtonName[code].NotEmpty()) return Translation(KeyboardButtonName[code]);
  HostKeySym sym = HostKeyMap.Sym(code, 0);
  if (sym > 0 && sym < 256) {
    char c = char(sym);
    // Latin-1 capitals stand 0x20 below the small letters: 0xE9 becomes 0xC9. 0xF7 is left out as
    // it is the division sign, not a letter.
    if ((sym >= 'a' && sym <= 'z') || (sym >= 0xE0 && sym <= 0xFE && sym != 0xF7)) c = char(sym - 0x20);
    return EasyStr(c);
  }
  return EasyStr("#") + code;
}

EasyStr DirID_to_text(int dirid, bool st_key_names) {
  if (!names_made) init_DirID_to_text();
  if (dirid < 0 || dirid >= DIRID_NO_INPUT) return "";
  if (dirid < 0x100) return key_text(dirid, st_key_names);
  if (dirid == DIRID_MMB) return "MMB";
  if (dirid == DIRID_WHEEL_UP) return "Wheel Up";
  if (dirid == DIRID_WHEEL_DOWN) return "Wheel Down";
  if (dirid < DIRID_JOYSTICKS) return "";
  int h = dirid >> 8, l = dirid & 0xFF;
  EasyStr j = EasyStr("J") + (dirid_joystick(dirid) + 1) + " ";
  // Eight hat directions, 45 degrees apart: DIRID_HAT + 2 gives "Hat 90".
  if (l >= DIRID_HAT && l < DIRID_HAT + 8) return j + Translation("Hat") + " " + (l - DIRID_HAT) * 45;
  if (l >= DIRID_BUTTON && l < DIRID_HAT) return j + Translation("But") + " " + (l - DIRID_BUTTON + 1);
  // Axes 1 to 6 take the letters X, Y, Z, R, U and V, and an odd high byte means the negative
  // direction; another low byte shows blanks.
  bool axis_known = l >= 1 && l <= 6;
  char letter = axis_known ? AxisToName[l - 1] : ' ';
  const char *sign = !axis_known ? " " : (h & 1) ? "-" : "+";
  return j + letter + " " + sign;
}
