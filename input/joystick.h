// The ST's eight joystick inputs and their bindings to host inputs (DirIDs):
// keys, mouse buttons and wheel, and the axes, buttons and hats of the host
// joysticks; the STE's enhanced ports with JagPads; the parallel-port sticks.
#ifndef VEMRA_INPUT_JOYSTICK_H
#define VEMRA_INPUT_JOYSTICK_H

#include <cstdint>

// stick bytes: 0 port 0 (the mouse port), 1 port 1, 2 and 3 STE port A, 4 and 5
// STE port B, 6 and 7 the parallel-port adapter; bit 7 fire, bits 0-3 up, down,
// left, right; bit 4 of sticks 6 and 7 marks an active parallel-port stick.
extern uint8_t stick[8];
enum { STICK_UP = 1, STICK_DOWN = 2, STICK_LEFT = 4, STICK_RIGHT = 8, STICK_FIRE = 0x80 };

// DirIDs, the codes of host inputs: below 0x100 a host key code; then the middle mouse
// button and the wheel; from DIRID_JOYSTICKS on an input of host joystick n, its high byte
// 10 + 10 n (one more for the negative direction of an axis) and its low byte an axis
// (1-6), a button (DIRID_BUTTON + b) or a hat direction (DIRID_HAT + d, d in steps of 45
// degrees from up); from DIRID_NO_INPUT on no input at all.
enum {
  DIRID_MMB = 0x200, DIRID_WHEEL_UP = 0x201, DIRID_WHEEL_DOWN = 0x202,
  DIRID_JOYSTICKS = 0xA00, DIRID_NO_INPUT = 0xFF00,
  DIRID_BUTTON = 100, DIRID_HAT = 200
};
const int DIRID_NONE = 0xFFFF;
// The host joystick a DirID belongs to; -1 for the other codes.
int dirid_joystick(int dirid);
enum {
  JOYDIR_UP = 0, JOYDIR_DOWN, JOYDIR_LEFT, JOYDIR_RIGHT, JOYDIR_FIRE, JOYDIR_AUTOFIRE, JOYDIR_UP2,
  JOYDIR_COUNT
};
const int JAGPAD_KEYS = 17;

// One emulated stick's binding, laid out as the settings store it.
class TJoystick {
public:
  int32_t ToggleKey = 0;  // 0 never active, 1 always, else the host key whose toggle state switches it
  int32_t DirID[JOYDIR_COUNT] = {DIRID_NONE, DIRID_NONE, DIRID_NONE, DIRID_NONE, DIRID_NONE, DIRID_NONE, 0};
  int32_t AnyFireOnJoy = 0;   // 0, or 1 + the host joystick any of whose free buttons fires
  int32_t AutoFireSpeed = 0;  // half the autofire period in frames, 0 none
  int32_t DeadZone = 50;
  int32_t JagDirID[JAGPAD_KEYS];
  int32_t Type = 0;  // 1 JagPad

  TJoystick();
};
extern TJoystick Joy[8];
extern TJoystick JoySetup[3][8];
extern int nJoySetup;

extern int AutoFireCount[8];
extern uint32_t JoyAnyButtonMask[8];
extern uint16_t paddles_ReadMask;  // the last byte written to the enhanced ports' select register

bool IsDirIDPressed(int dirid, int deadzone, bool use_shortcut_masks, bool hat_diagonals);
bool IsToggled(int stick_num);
bool IsJoyActive(int stick_num);
void joy_read_buttons();
uint8_t joy_get_pos(int stick_num);
bool joy_is_key_used(int keycode);
void SetJoyToDefaults(int stick_num, int kind);
void CreateJoyAnyButtonMasks();

uint32_t GetJagPadDown(int stick_num, uint32_t mask);
uint32_t ReadJagPad(int stick_num);
uint8_t JoyReadSTEAddress(uint32_t address, bool *bus_error);

#endif
