// The shortcut engine: combinations of up to three host inputs (keys, the middle mouse
// button, the wheel, host joystick axes, buttons and hats) bound to actions. Every check
// decides which shortcuts are held, withholds the inputs they use from the ST, lets a more
// specific shortcut silence a less specific one, and runs the press and release sides.
#ifndef VEMRA_APP_SHORTCUTS_H
#define VEMRA_APP_SHORTCUTS_H

#include <cstdint>

#include "support/dynamicarray.h"
#include "support/easystringlist.h"

const int CUT_INPUTS = 3;
const int CUT_MAX_SUPPRESSORS = 5;
const uint16_t CUT_NO_INPUT = 0xFFFF;  // codes from 0xFF00 up are empty slots
enum { CUT_UP = 0, CUT_DOWN = 1, CUT_BLOCKED = 2 };

// A shortcut that silences another is named by where it lives, not by its address, so that
// growing either list leaves nothing dangling: its index in Cuts, or CUT_REF_CURRENT plus its
// index in CurrentCuts; CUT_REF_NONE ends a list of them.
const int32_t CUT_REF_NONE = -1;
const int32_t CUT_REF_CURRENT = 0x40000000;

struct TYPE_SHORTCUTINFO {
  uint16_t ids[CUT_INPUTS];  // input codes; 0xFF00 and up: slot empty
  uint16_t st_key;           // host key pressed on the ST by action 0; 0xFF00 and up: none
  uint32_t st_char;          // action 39: scan code, bit 8 Shift, bit 9 Alternate, bits 16-23 char
  uint8_t prev_state, state;  // CUT_UP, CUT_DOWN, CUT_BLOCKED
  uint8_t action;
  int32_t suppressors[CUT_MAX_SUPPRESSORS];  // more specific shortcuts, from the front
  int32_t macro_index;                       // in *macro_names; -1 none
  EasyStringList *macro_names;
};

void ClearSHORTCUTINFO(TYPE_SHORTCUTINFO *inf);

// Every active set except the one edited in the dialog, and that one; the macro file names
// their records point into by index.
extern DynamicArray<TYPE_SHORTCUTINFO> Cuts, CurrentCuts;
extern EasyStringList CutsStrings, CurrentCutsStrings;
// The paths of the active set files, sorted by name ignoring case.
extern EasyStringList CutFiles;

// The action table in the order the dialog lists it, ended by a null text.
struct SHORTCUTNAME {
  const char *text;
  int id;
};
extern const SHORTCUTNAME ShortcutNames[];
// Texts of these ids and above are not translated.
const int CUT_UNTRANSLATED_ID = 200;

// Action ids the code refers to.
enum {
  CUT_PRESS_ST_KEY = 0, CUT_START = 1, CUT_STOP = 2, CUT_TOGGLE_RUN = 3, CUT_COLD_RESET = 4,
  CUT_COLD_RESET_RUN = 5, CUT_FAST_FORWARD = 6, CUT_SCREENSHOT = 29, CUT_TYPE_ST_CHAR = 39,
  CUT_PLAY_MACRO = 44, CUT_FULLSCREEN = 15, CUT_WINDOWED = 16, CUT_TOGGLE_FULLSCREEN = 17,
  CUT_EXIT = 23,
};

// Whether the dialog's edited set takes part in checks (it is an active set).
bool CurrentCutsInUse();

void ShortcutsCheck();
// Withholds one input from the ST until the next check.
void CutDisableID(unsigned short code);
// Recomputes every record's suppressors, over CurrentCuts (when in use) and Cuts.
void UpdateDisableIfDownLists();
// The record a reference names; null when it names none.
TYPE_SHORTCUTINFO *CutFromRef(int32_t ref);

void DoShortcutDown(TYPE_SHORTCUTINFO &inf);
void DoShortcutUp(TYPE_SHORTCUTINFO &inf);

#endif
