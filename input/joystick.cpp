/*
 * Turns host keys, mouse buttons and joystick positions into the eight bytes of stick, and serves
 * the STE joystick ports from them. Inputs are configured as DirIDs, whose range tells
 * IsDirIDPressed which device to look at. joy_read_buttons sets the fire bits and must run before
 * joy_get_pos, which keeps that bit and adds the directions. On a port whose Type is 1, ReadJagPad
 * supplies the bits in place of the plain sticks.
 */
#include "input/joystick.h"

#include <X11/keysym.h>

#include "machine/shell_services.h"
#include "input/joydevice.h"
#include "input/keytable.h"
#include "input/macro.h"

uint8_t stick[8];
TJoystick Joy[8];
TJoystick JoySetup[3][8];
int nJoySetup = 0;
int AutoFireCount[8];
uint32_t JoyAnyButtonMask[8];
uint16_t paddles_ReadMask = 0;

TJoystick::TJoystick() {
  for (int32_t &d : JagDirID) d = DIRID_NONE;
}

// The high byte carries the joystick in steps of ten from 10. For 0x1502 it is 21, and (21 - 10) /
// 10 gives joystick 1.
int dirid_joystick(int dirid) {
  if (dirid < DIRID_JOYSTICKS || dirid >= DIRID_NO_INPUT) return -1;
  return ((dirid >> 8) - 10) / 10;
}

static bool host_joystick_pressed(int dirid, bool masks, bool diagonals) {
  int n = dirid_joystick(dirid);
  if (n < 0 || n >= MAX_PC_JOYS || !JoyExists[n]) return false;
  int h = dirid >> 8, l = dirid & 0xFF;
  const JoystickInfo &ji = JoyInfo[n];
  const JOYINFOEX &pos = JoyPos[n];
  if (l >= DIRID_HAT && l < DIRID_HAT + 8) {
    int d = l - DIRID_HAT;
    if (masks && CutDisablePOV[n][d]) return false;
    if (!ji.AxisExists[AXIS_POV] || pos.dwPOV >= 65535) return false;
    // Rounds the angle to the nearest of eight directions, and the mask folds the top back to 0:
    // 35900 gives 38150 / 4500 = 8, which becomes 0. With diagonals on, a neighbouring direction
    // counts too, so direction 1 presses both 0 and 2.
    int dir = int(((pos.dwPOV + 2250) / 4500) & 7);
    if (dir == d) return true;
    return diagonals && (dir == ((d + 1) & 7) || dir == ((d + 7) & 7));
  }
  if (l >= DIRID_BUTTON && l < DIRID_HAT) {
    int b = l - DIRID_BUTTON;
    if (b >= ji.NumButtons || b >= 32) return false;
    uint32_t bits = pos.dwButtons;
    if (masks) bits &= CutButtonMask[n];
    return (bits >> b) & 1;
  }
  if (l < 1 || l > 6) return false;
  // An odd high byte means the lower half of the axis. 0x0B02 gives -2, the second axis below its
  // middle; adding 10 keeps the table index positive.
  int a = (h & 1) ? -l : l;
  if (masks && CutDisableAxis[n][a + 10]) return false;
  int axis = l - 1;
  if (!ji.AxisExists[axis]) return false;
  uint32_t p = GetAxisPosition(axis, &pos);
  // The axis must leave the middle by a tenth of half its length. With a length of 65535 that is
  // 3276, so around a middle of 32767 the limits are 36043 and 29491.
  uint32_t t = uint32_t((ji.Length[axis] / 2) * 10 / 100);
  uint32_t mid = uint32_t(ji.Mid[axis]);
  return a > 0 ? p > mid + t : p < mid - t;
}

bool IsDirIDPressed(int dirid, int, bool use_shortcut_masks, bool hat_diagonals) {
  if (dirid < 0 || dirid >= DIRID_NO_INPUT) return false;
  if (dirid < 0x100) return (GetKeyState(dirid) & 0x8000) != 0;
  if (dirid == DIRID_MMB) return (GetKeyState(VK_MBUTTON) & 0x8000) != 0;
  if (dirid == DIRID_WHEEL_UP) return MouseWheelMove > 0;
  if (dirid == DIRID_WHEEL_DOWN) return MouseWheelMove < 0;
  if (dirid < DIRID_JOYSTICKS) return false;
  return host_joystick_pressed(dirid, use_shortcut_masks, hat_diagonals);
}

bool IsToggled(int s) {
  if (s < 0 || s > 7) return false;
  if ((s == 3 && Joy[2].Type == 1) || (s == 5 && Joy[4].Type == 1)) return false;
  int key = Joy[s].ToggleKey;
  // 0 is permanently off and 1 permanently on. Other values are keys whose toggle state decides,
  // inverted for Num Lock, so the stick works while that is off.
  if (key == 0 || key == 1) return key == 1;
  bool toggled = GetKeyState(key) & 1;
  return key == VK_NUMLOCK ? !toggled : toggled;
}

bool IsJoyActive(int s) { return IsToggled(s); }

void joy_read_buttons() {
  if (!bAppActive) {
    for (uint8_t &s : stick) s &= uint8_t(~STICK_FIRE);
    return;
  }
  for (int j = 0; j < 8; j++) {
    const TJoystick &joy = Joy[j];
    bool fire = false;
    if (IsJoyActive(j)) {
      fire = IsDirIDPressed(joy.DirID[JOYDIR_FIRE], joy.DeadZone, true, false);
      int k = joy.AnyFireOnJoy - 1;
      if (!fire && k >= 0 && k < MAX_PC_JOYS)
        fire = (JoyPos[k].dwButtons & CutButtonMask[k] & JoyAnyButtonMask[k]) != 0;
      int s = joy.AutoFireSpeed;
      if (s > 0) {
        if (IsDirIDPressed(joy.DirID[JOYDIR_AUTOFIRE], joy.DeadZone, true, false)) {
          int &c = AutoFireCount[j];
          // The counter runs down from 2 * s, silent while at s or above. With s = 3, the first
          // frame fires, three are silent, then three fire, and so on. The silent phase overrides
          // a held fire button, and letting go resets the count so that the next press fires at
          // once.
          if (c >= s) {
            fire = false;
          } else {
            fire = true;
            if (c <= 0) c = 2 * s;
          }
          c--;
        } else {
          AutoFireCount[j] = 0;
        }
      }
    }
    if (j < 2) {
      int button = j == 0 ? VK_LBUTTON : VK_RBUTTON;
      // The captured mouse's left button is stick 0's fire and the right button stick 1's, from
      // which IKBD_VBL derives mousek.
      if (vemr_mousemode == 1 && (GetKeyState(button) & 0x8000)) fire = true;
      if (CutButtonDown[j]) fire = true;
    }
    stick[j] = uint8_t(fire ? stick[j] | STICK_FIRE : stick[j] & ~STICK_FIRE);
  }
}

uint8_t joy_get_pos(int s) {
  if (!bAppActive || s < 0 || s > 7) return 0;
  uint8_t ret = uint8_t(stick[s] & STICK_FIRE);
  if (!IsJoyActive(s)) return ret;
  const TJoystick &joy = Joy[s];
  for (int d = 0; d < 4; d++) {
    if (IsDirIDPressed(joy.DirID[d], joy.DeadZone, true, true)) ret |= uint8_t(1 << d);
  }
  if (IsDirIDPressed(joy.DirID[JOYDIR_UP2], joy.DeadZone, true, true)) ret |= STICK_UP;
  // Opposite directions held together, easily done on a keyboard, cancel out.
  if ((ret & (STICK_UP | STICK_DOWN)) == (STICK_UP | STICK_DOWN)) ret &= uint8_t(~(STICK_UP | STICK_DOWN));
  if ((ret & (STICK_LEFT | STICK_RIGHT)) == (STICK_LEFT | STICK_RIGHT)) ret &= uint8_t(~(STICK_LEFT | STICK_RIGHT));
  return ret;
}

bool joy_is_key_used(int keycode) {
  for (int j = 0; j < 8; j++) {
    if (!IsJoyActive(j)) continue;
    const TJoystick &joy = Joy[j];
    int n = joy.AutoFireSpeed ? 6 : 5;
    for (int i = 0; i < n; i++) {
      if (joy.DirID[i] == keycode) return true;
    }
    if (joy.Type == 1) {
      for (int32_t d : joy.JagDirID) {
        if (d == keycode) return true;
      }
    }
  }
  return false;
}

void SetJoyToDefaults(int s, int kind) {
  if (s < 0 || s > 7) return;
  int32_t *d = JoySetup[0][s].DirID;
  switch (kind) {
    case 0: {
      const int32_t ids[6] = {0x0B02, 0x0A02, 0x0B01, 0x0A01, 0x0A64, 0x0A65};
      for (int i = 0; i < 6; i++) d[i] = ids[i];
      break;
    }
    case 1: {
      const int32_t ids[6] = {0x1502, 0x1402, 0x1501, 0x1401, 0x1464, 0x1465};
      for (int i = 0; i < 6; i++) d[i] = ids[i];
      break;
    }
    case 2: {
      const HostKeySym syms[6] = {XK_Up, XK_Down, XK_Left, XK_Right, XK_Control_R, XK_Return};
      for (int i = 0; i < 6; i++) d[i] = HostKeyMap.Code(syms[i]);
      break;
    }
    case 3: {
      const HostKeySym syms[6] = {XK_W, XK_Z, XK_A, XK_S, XK_Shift_L, XK_Tab};
      for (int i = 0; i < 6; i++) d[i] = HostKeyMap.Code(syms[i]);
      break;
    }
  }
}

void CreateJoyAnyButtonMasks() {
  for (int n = 0; n < MAX_PC_JOYS; n++) {
    int nb = JoyInfo[n].NumButtons;
    // Shifting by 32 is undefined, so 32 or more buttons get the full mask. An unknown count of -1
    // gives an empty one.
    uint32_t mask = nb < 0 ? 0 : nb >= 32 ? 0xFFFFFFFF : (1u << nb) - 1;
    for (int j = 0; j < 8; j++) {
      const TJoystick &joy = Joy[j];
      for (int i = 0; i < 6; i++) {
        // Buttons with another job are removed so that they do not also count as fire; a button
        // assigned to fire stays. With four buttons, autofire on button 1 turns 0xF into 0xD. The
        // masks go stale when Joy or NumButtons changes.
        if (i == JOYDIR_FIRE || (i == JOYDIR_AUTOFIRE && !joy.AutoFireSpeed)) continue;
        int id = joy.DirID[i];
        int l = id & 0xFF;
        if (dirid_joystick(id) == n && l >= DIRID_BUTTON && l < DIRID_BUTTON + 32)
          mask &= ~(1u << (l - DIRID_BUTTON));
      }
    }
    JoyAnyButtonMask[n] = mask;
  }
}

// ---------------------------------------------------------------- JagPads and the STE ports

uint32_t GetJagPadDown(int s, uint32_t mask) {
  // While a macro plays sticks or records, callers get the macro's copy of the pad; the all-ones
  // mask asks for the live one.
  if (mask != 0xFFFFFFFF && ((macro_play && macro_play_has_joys) || macro_record))
    return mask & uint32_t(macro_jagpad[s == 2 ? 0 : 1]);
  if (!IsJoyActive(s)) return 0;
  const TJoystick &joy = Joy[s];
  uint32_t down = 0;
  for (int i = 0; i < JAGPAD_KEYS; i++) {
    if ((mask & (1u << i)) && IsDirIDPressed(joy.JagDirID[i], joy.DeadZone, true, false)) down |= 1u << i;
  }
  for (int d = 0; d < 4; d++) {
    if ((mask & (1u << (17 + d))) && IsDirIDPressed(joy.DirID[d], joy.DeadZone, true, true)) down |= 1u << (17 + d);
  }
  const uint32_t up_down = 3u << 17, left_right = 3u << 19;
  if ((down & up_down) == up_down) down &= ~up_down;
  if ((down & left_right) == left_right) down &= ~left_right;
  return down;
}

// Data keys land in bits 8 to 11 for pad 2 and 12 to 15 for the other, fire lines in 16 to 17 or
// 18 to 19, where JoyReadSTEAddress picks them up.
uint32_t ReadJagPad(int s) {
  int o = s == 2 ? 0 : 4, q = s == 2 ? 0 : 2;
  uint32_t down = GetJagPadDown(s, 0xFFFFFFFF);
  auto key = [down](int i) { return (down >> i) & 1; };
  static const int rows[3][5] = {  // four data keys, then the fire-line key
      {15, 14, 11, 8, 3},
      {5, 13, 10, 7, 2},
      {16, 12, 9, 6, 1}};
  int row;
  // One cleared bit in the low byte selects a key row. Another mask gives the directions and keys
  // 4 and 0.
  switch (paddles_ReadMask & 0xFF) {
    case 0xF7: case 0x7F: row = 0; break;
    case 0xFB: case 0xBF: row = 1; break;
    case 0xFD: case 0xDF: row = 2; break;
    default: row = -1;
  }
  uint32_t ret = 0;
  if (row >= 0) {
    for (int i = 0; i < 4; i++) ret |= key(rows[row][i]) << (8 + o + i);
    ret |= key(rows[row][4]) << (17 + q);
  } else {
    for (int i = 0; i < 4; i++) ret |= key(17 + i) << (8 + o + i);
    ret |= key(4) << (16 + q);
    ret |= key(0) << (17 + q);
  }
  return ret;
}

// Pressed inputs read as 0, so bits are gathered as pressed and inverted at the end. bus_error is
// set for an unknown address but never cleared here, so the caller must start it at false.
uint8_t JoyReadSTEAddress(uint32_t address, bool *bus_error) {
  switch (address) {
    case 0xFF9200: return 0xFF;
    case 0xFF9201: {
      uint8_t fire = 0;
      for (int i = 0; i < 4; i++) {
        if (stick[2 + i] & STICK_FIRE) fire |= uint8_t(1 << i);
      }
      if (Joy[2].Type == 1) fire = uint8_t((fire & ~3) | ((ReadJagPad(2) >> 16) & 3));
      if (Joy[4].Type == 1) fire = uint8_t((fire & ~12) | (((ReadJagPad(4) >> 18) & 3) << 2));
      return uint8_t(~fire);
    }
    case 0xFF9202: case 0xFF9203: {
      uint32_t w = uint32_t(stick[2] & 15) | uint32_t(stick[4] & 15) << 4 | uint32_t(stick[3] & 15) << 8 |
                   uint32_t(stick[5] & 15) << 12;
      if (Joy[2].Type == 1) w = (w & ~0x0F0Fu) | (ReadJagPad(2) & 0x0F0F);
      if (Joy[4].Type == 1) w = (w & ~0xF0F0u) | (ReadJagPad(4) & 0xF0F0);
      w = ~w;
      return uint8_t(address == 0xFF9202 ? w >> 8 : w);
    }
    case 0xFF9210: case 0xFF9212: case 0xFF9214: case 0xFF9216: return 0xFF;
    case 0xFF9211: return 6;
    case 0xFF9213: return 1;
    case 0xFF9215: return 9;
    case 0xFF9217: return 15;
    case 0xFF9220: case 0xFF9222: return 0xFB;
    case 0xFF9221: case 0xFF9223: return 0xFE;
  }
  *bus_error = true;
  return 0xFF;
}
