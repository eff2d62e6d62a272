// Host keyboard to ST keys: the table from X key codes to ST scan codes for the
// chosen keyboard language, the shift-switching tables, the host key states that
// the shortcuts and joystick bindings read, and the ST keys held.
#ifndef VEMRA_INPUT_KEYTABLE_H
#define VEMRA_INPUT_KEYTABLE_H

#include <cstdint>

#include "input/hostkeys.h"

// ST scan codes of the modifier keys.
enum { ST_KEY_CONTROL = 29, ST_KEY_LSHIFT = 42, ST_KEY_RSHIFT = 54, ST_KEY_ALTERNATE = 56 };

extern uint8_t key_table[256];          // X key code (or pseudo key code) -> ST scan code, 0 none
extern uint16_t *shift_key_table[4];    // [modifier row][X key code]: ST modifiers << 8 | scan code
extern uint8_t KeyDownModifierState[256];
extern uint16_t KeyState[256];          // host key states: bit 15 down, bit 0 toggled
extern int ST_Key_Down[128];            // 1 while that ST key is held

// Pseudo key codes, and the X key codes of some keys on the display.
extern int VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_SHIFT, VK_CONTROL, VK_MENU, VK_SCROLL, VK_NUMLOCK;
extern int VK_F11, VK_F12, VK_END, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_TAB;
extern int VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU, Key_Pause;

// Keyboard languages: low word layout, high word variant.
const uint32_t KEYLANG_US = 0x10000, KEYLANG_UK = 0, KEYLANG_AUSTRALIA = 0x20000,
               KEYLANG_GERMAN = 0x20002, KEYLANG_FRENCH = 0x10001, KEYLANG_SPANISH = 0x50004,
               KEYLANG_ITALIAN = 0x70007, KEYLANG_SWEDISH = 0x30003, KEYLANG_NORWEGIAN = 0x20008,
               KEYLANG_BELGIAN = 0x20001;
extern uint32_t KeyboardLangID;
extern bool EnableShiftSwitching;
extern bool ShiftSwitchingAvailable;

// Reads the display's key map into HostKeyMap, then finds the key codes above in it.
void UNIX_get_fake_VKs();
void InitKeyTable();
void DestroyKeyTable();

// One host key event; flags bit 3 (8) bypasses shift switching.
void HandleKeyPress(unsigned keycode, bool up, int flags);
void HandleShiftSwitching(unsigned keycode, bool up, uint8_t &scancode, int undo[3]);
void ShiftSwitchChangeModifiers(bool want_shift, bool want_alt, int undo[3]);
void ShiftSwitchRestoreModifiers(const int undo[3]);
void UpdateSTKeys();

short GetKeyState(int key);
void SetKeyState(int keycode, bool down, bool toggled);
short GetKeyStateSym(HostKeySym sym);

struct TModifierStates {
  bool LShift, RShift, LControl, RControl, LAlt, RAlt;
};
TModifierStates GetLRModifierStates();


#endif
