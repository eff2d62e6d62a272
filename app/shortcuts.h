// What the shortcuts withhold from the ST and hold down on it, as the keyboard
// and joystick code reads it. Rebuilt at every shortcut check; with no shortcut
// active nothing is withheld or held.
#ifndef VEMRA_APP_SHORTCUTS_H
#define VEMRA_APP_SHORTCUTS_H

#include <cstdint>

extern uint8_t CutDisableKey[256];     // host key codes withheld
extern int CutModDown;                 // ST modifiers held: 1 left Shift, 2 right Shift, 12 Control, 48 Alternate
extern uint8_t CutButtonDown[2];       // the ST mouse buttons (fire of sticks 0 and 1) held
extern uint32_t CutButtonMask[8];      // per host joystick, the buttons not withheld
extern uint8_t CutDisableAxis[8][20];  // per host joystick, by signed axis + 10
extern uint8_t CutDisablePOV[8][9];    // per host joystick, by hat direction
extern int MouseWheelMove;             // wheel movement since the last check, positive up
extern uint32_t CutPauseUntilSysEx_Time;  // a MIDI SysEx pause holds the run until this time

// The shortcut check, every 50 ms while stopped and every fourth frame while running.
void ShortcutsCheck();

#endif
