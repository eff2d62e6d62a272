/*
 * Turns host key events into ST scan codes and keeps the host and ST key states. UNIX_get_fake_VKs
 * has to run before InitKeyTable, which looks keys up in HostKeyMap and builds key_table in layers
 * whose order decides the code a key ends with. HandleKeyPress takes its code from the shift
 * tables or, failing that, from key_table, notes the key in ST_Key_Down and queues it, with
 * modifier changes around a shift-switched press. KeyState is separate: SetKeyState fills it and
 * the GetKeyState functions read it.
 */
#include "input/keytable.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>

#include "input/ikbd.h"
#include "input/input_frame.h"
#include "machine/option.h"
#include "machine/shell_services.h"
#include "storage/gemdos.h"

uint8_t key_table[256];
// The four tables are allocated and freed together, so a test of the first one tells whether all
// of them exist.
uint16_t *shift_key_table[4] = {nullptr, nullptr, nullptr, nullptr};
uint8_t KeyDownModifierState[256];
uint16_t KeyState[256];
int ST_Key_Down[128];

int VK_LBUTTON = 240, VK_RBUTTON = 241, VK_MBUTTON = 242, VK_SHIFT = 243, VK_CONTROL = 244,
    VK_MENU = 245, VK_SCROLL = 246, VK_NUMLOCK = 247;
int VK_F11, VK_F12, VK_END, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_TAB;
int VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU, Key_Pause;

uint32_t KeyboardLangID = KEYLANG_US;
bool EnableShiftSwitching = false;
// Tells whether the language has shift entries at all; InitKeyTable sets it even while
// EnableShiftSwitching is off.
bool ShiftSwitchingAvailable = false;

void UNIX_get_fake_VKs() {
  HostKeyMapFromDisplay();  // without a display the map given stays
  VK_LBUTTON = 240;
  VK_RBUTTON = 241;
  VK_MBUTTON = 242;
  VK_SHIFT = 243;
  VK_CONTROL = 244;
  VK_MENU = 245;
  VK_SCROLL = 246;
  VK_NUMLOCK = 247;
  VK_F11 = HostKeyMap.Code(XK_F11);
  VK_F12 = HostKeyMap.Code(XK_F12);
  VK_END = HostKeyMap.Code(XK_End);
  VK_LEFT = HostKeyMap.Code(XK_Left);
  VK_RIGHT = HostKeyMap.Code(XK_Right);
  VK_UP = HostKeyMap.Code(XK_Up);
  VK_DOWN = HostKeyMap.Code(XK_Down);
  VK_TAB = HostKeyMap.Code(XK_Tab);
  VK_LSHIFT = HostKeyMap.Code(XK_Shift_L);
  VK_RSHIFT = HostKeyMap.Code(XK_Shift_R);
  VK_LCONTROL = HostKeyMap.Code(XK_Control_L);
  VK_RCONTROL = HostKeyMap.Code(XK_Control_R);
  VK_LMENU = HostKeyMap.Code(XK_Alt_L);
  VK_RMENU = HostKeyMap.Code(XK_Alt_R);
  Key_Pause = HostKeyMap.Code(XK_Pause);
}

// ---------------------------------------------------------------- layouts

namespace {

struct KeyRow {
  HostKeySym sym;
  uint8_t scan;
};

enum { SW_SHIFT = 1, SW_ALT = 2 };

// For the host key carrying sym, pressed in modifier row 0 (neither), 1 (Shift) or 2 (Alternate),
// send scan with exactly the Shift and Alternate state in mods. Row 3, both held, has no entries
// in the tables here, so those keys use key_table.
struct ShiftEntry {
  uint8_t row;
  HostKeySym sym;
  uint8_t mods;
  uint8_t scan;
};

struct Layout {
  const KeyRow *rows;
  int n_rows;
  const KeyRow *forced;  // keysyms that replace whatever was set before
  int n_forced;
  const ShiftEntry *shift;
  int n_shift;
};

#define N(a) int(sizeof(a) / sizeof((a)[0]))

const KeyRow fixed_keys[] = {
    {XK_Escape, 1}, {XK_grave, 41}, {XK_BackSpace, 14}, {XK_Tab, 15}, {XK_Return, 28},
    {XK_Delete, 83}, {XK_Control_L, 29}, {XK_Control_R, 29}, {XK_Shift_L, 42},
    {XK_Shift_R, 54}, {XK_Alt_L, 56}, {XK_Alt_R, 56}, {XK_space, 57}, {XK_Caps_Lock, 58},
    {XK_F1, 59}, {XK_F2, 60}, {XK_F3, 61}, {XK_F4, 62}, {XK_F5, 63}, {XK_F6, 64},
    {XK_F7, 65}, {XK_F8, 66}, {XK_F9, 67}, {XK_F10, 68}, {XK_Help, 98}, {XK_Undo, 97},
    {XK_Prior, 98}, {XK_Next, 97}, {XK_Insert, 82}, {XK_Home, 71}, {XK_Up, 72},
    {XK_Left, 75}, {XK_Down, 80}, {XK_Right, 77}, {XK_F11, 99}, {XK_F12, 100},
    {XK_KP_Divide, 101}, {XK_KP_Multiply, 102}, {XK_KP_7, 103}, {XK_KP_8, 104},
    {XK_KP_9, 105}, {XK_KP_Subtract, 74}, {XK_KP_4, 106}, {XK_KP_5, 107}, {XK_KP_6, 108},
    {XK_KP_Add, 78}, {XK_KP_1, 109}, {XK_KP_2, 110}, {XK_KP_3, 111}, {XK_KP_0, 112},
    {XK_KP_Decimal, 113}, {XK_KP_Enter, 114},
};

// Layout 1 with variant 2 (Belgian).
const KeyRow belgian_rows[] = {
    {XK_ampersand, 2}, {XK_eacute, 3}, {XK_quotedbl, 4}, {XK_apostrophe, 5},
    {XK_parenleft, 6}, {XK_section, 7}, {XK_egrave, 8}, {XK_exclam, 9}, {XK_ccedilla, 10},
    {XK_agrave, 11}, {XK_parenright, 12}, {XK_minus, 13}, {XK_a, 16}, {XK_z, 17},
    {XK_asciicircum, 26}, {XK_dollar, 27}, {XK_q, 30}, {XK_m, 39}, {XK_ugrave, 40},
    {XK_mu, 41}, {XK_less, 96}, {XK_w, 44}, {XK_comma, 50}, {XK_semicolon, 51},
    {XK_colon, 52}, {XK_equal, 53},
};
const ShiftEntry belgian_shift[] = {
    {2, XK_ampersand, SW_SHIFT, 43}, {2, XK_eacute, SW_ALT, 43}, {2, XK_quotedbl, 0, 43},
    {2, XK_ccedilla, SW_SHIFT | SW_ALT, 26}, {2, XK_agrave, SW_SHIFT | SW_ALT, 27},
    {2, XK_asciicircum, SW_ALT, 26}, {2, XK_dollar, SW_ALT, 27}, {2, XK_mu, 0, 41},
    {2, XK_less, SW_ALT, 40}, {2, XK_equal, SW_SHIFT | SW_ALT, 43},
};

// Layout 1 (French).
const KeyRow french_rows[] = {
    {XK_ampersand, 2}, {XK_eacute, 3}, {XK_quotedbl, 4}, {XK_apostrophe, 5},
    {XK_parenleft, 6}, {XK_minus, 7}, {XK_egrave, 8}, {XK_underscore, 9}, {XK_ccedilla, 10},
    {XK_agrave, 11}, {XK_parenright, 12}, {XK_equal, 53}, {XK_a, 16}, {XK_z, 17},
    {XK_asciicircum, 26}, {XK_dollar, 27}, {XK_q, 30}, {XK_m, 39}, {XK_ugrave, 40},
    {XK_asterisk, 102}, {XK_less, 96}, {XK_w, 44}, {XK_comma, 50}, {XK_semicolon, 51},
    {XK_colon, 52}, {XK_exclam, 9},
};
// The minus key shows why rows 0 and 1 differ: plain it sends 13 without Shift, shifted it sends 7
// with Shift, whereas key_table alone would give 7 for both.
const ShiftEntry french_shift[] = {
    {0, XK_minus, 0, 13}, {1, XK_minus, SW_SHIFT, 7}, {0, XK_underscore, SW_SHIFT, 13},
    {1, XK_underscore, SW_SHIFT, 9}, {0, XK_exclam, 0, 9}, {1, XK_exclam, 0, 7},
    {1, XK_dollar, SW_SHIFT, 41}, {2, XK_eacute, SW_SHIFT | SW_ALT, 43},
    {2, XK_quotedbl, 0, 43}, {2, XK_apostrophe, SW_SHIFT | SW_ALT, 26},
    {2, XK_parenleft, SW_ALT, 26}, {2, XK_minus, SW_SHIFT, 43}, {2, XK_egrave, 0, 41},
    {2, XK_underscore, SW_ALT, 40}, {2, XK_ccedilla, 0, 26}, {2, XK_agrave, SW_ALT, 43},
    {2, XK_parenright, SW_ALT, 27}, {2, XK_equal, SW_SHIFT | SW_ALT, 27},
    {2, XK_dollar, SW_SHIFT, 12},
};

const KeyRow german_rows[] = {
    {XK_ssharp, 12}, {XK_apostrophe, 13}, {XK_z, 21}, {XK_udiaeresis, 26}, {XK_plus, 27},
    {XK_odiaeresis, 39}, {XK_adiaeresis, 40}, {XK_numbersign, 41}, {XK_asciitilde, 43},
    {XK_y, 44}, {XK_minus, 53}, {XK_less, 96},
};
const KeyRow german_forced[] = {{XK_dead_circumflex, 43}, {XK_dead_acute, 13}};
const ShiftEntry german_shift[] = {
    {1, XK_numbersign, 0, 13}, {0, XK_asciicircum, SW_SHIFT, 41}, {1, XK_asciicircum, 0, 43},
    {2, XK_plus, 0, 43}, {2, XK_less, SW_SHIFT, 43}, {2, XK_Q, SW_ALT, 26},
    {2, XK_ssharp, SW_SHIFT | SW_ALT, 26}, {2, XK_8, SW_ALT, 39}, {2, XK_9, SW_ALT, 40},
    {2, XK_7, SW_SHIFT | SW_ALT, 39}, {2, XK_0, SW_SHIFT | SW_ALT, 40},
};

const KeyRow swedish_rows[] = {
    {XK_plus, 12}, {XK_eacute, 13}, {XK_aring, 26}, {XK_udiaeresis, 27},
    {XK_odiaeresis, 39}, {XK_adiaeresis, 40}, {XK_apostrophe, 41}, {XK_backslash, 43},
    {XK_minus, 53}, {XK_less, 96},
};
const ShiftEntry swedish_shift[] = {{2, XK_plus, 0, 43}, {2, XK_2, SW_ALT, 43}};

const KeyRow spanish_rows[] = {
    {XK_apostrophe, 26}, {XK_grave, 27}, {XK_acute, 26}, {XK_ntilde, 39}, {XK_semicolon, 40},
    {XK_ccedilla, 41}, {XK_backslash, 43}, {XK_period, 52}, {XK_degree, 53}, {XK_less, 96},
    {XK_bracketleft, 12}, {XK_braceleft, 40}, {XK_asciicircum, 27},
};
const ShiftEntry spanish_shift[] = {
    {1, XK_1, SW_SHIFT, 52}, {1, XK_2, SW_SHIFT, 26}, {1, XK_3, 0, 113},
    {1, XK_6, SW_SHIFT, 8}, {1, XK_7, SW_SHIFT, 7}, {1, XK_8, SW_SHIFT, 10},
    {1, XK_9, SW_SHIFT, 11}, {1, XK_apostrophe, SW_SHIFT, 51}, {0, XK_masculine, 0, 53},
    {1, XK_masculine, 0, 43}, {0, XK_exclamdown, SW_SHIFT, 2}, {1, XK_exclamdown, SW_SHIFT, 3},
    {0, XK_plus, SW_SHIFT, 13}, {1, XK_plus, 0, 102}, {1, XK_comma, 0, 40},
    {1, XK_period, SW_SHIFT, 40}, {1, XK_0, 0, 13}, {2, XK_masculine, 0, 43},
    {2, XK_1, SW_SHIFT, 43}, {2, XK_2, SW_SHIFT | SW_ALT, 43}, {2, XK_3, SW_ALT, 43},
    {2, XK_grave, SW_ALT, 26}, {2, XK_plus, SW_ALT, 27}, {2, XK_acute, SW_SHIFT | SW_ALT, 26},
    {2, XK_ccedilla, SW_SHIFT | SW_ALT, 27},
};

const KeyRow italian_rows[] = {
    {XK_igrave, 13}, {XK_egrave, 26}, {XK_ograve, 39}, {XK_agrave, 40}, {XK_ugrave, 41},
    {XK_backslash, 43}, {XK_period, 52}, {XK_minus, 53}, {XK_less, 96}, {XK_apostrophe, 12},
    {XK_plus, 27},
};

const KeyRow norwegian_rows[] = {
    {XK_ssharp, 12}, {XK_apostrophe, 13}, {XK_z, 44}, {XK_udiaeresis, 26}, {XK_plus, 27},
    {XK_odiaeresis, 39}, {XK_adiaeresis, 40}, {XK_numbersign, 41}, {XK_asciitilde, 43},
    {XK_y, 21}, {XK_minus, 53}, {XK_less, 96}, {XK_diaeresis, 27}, {XK_plus, 12},
    {XK_apostrophe, 41}, {XK_oslash, 40}, {XK_aring, 26}, {XK_ae, 39},
};

const ShiftEntry australia_shift[] = {
    {1, XK_2, SW_SHIFT, 40}, {1, XK_apostrophe, SW_SHIFT, 3}, {1, XK_3, 0, 43},
    {1, XK_grave, SW_SHIFT, 43},
};

// The low word picks the layout and the high word a variant: 0x20001 is layout 1, variant 2, the
// Belgian tables, while 0x10001 goes on to the French. A layout with no tables gives zero counts,
// so the loops of InitKeyTable do nothing.
Layout layout_for(uint32_t lang) {
  unsigned layout = lang & 0xFFFF, variant = lang >> 16;
  switch (layout) {
    case 0:
      if (variant == 2) return {nullptr, 0, nullptr, 0, australia_shift, N(australia_shift)};
      break;
    case 1:
      if (variant == 2) return {belgian_rows, N(belgian_rows), nullptr, 0, belgian_shift, N(belgian_shift)};
      return {french_rows, N(french_rows), nullptr, 0, french_shift, N(french_shift)};
    case 2:
      return {german_rows, N(german_rows), german_forced, N(german_forced), german_shift, N(german_shift)};
    case 3:
      return {swedish_rows, N(swedish_rows), nullptr, 0, swedish_shift, N(swedish_shift)};
    case 4: case 5: case 6:
      return {spanish_rows, N(spanish_rows), nullptr, 0, spanish_shift, N(spanish_shift)};
    case 7:
      return {italian_rows, N(italian_rows), nullptr, 0, nullptr, 0};
    case 8:
      return {norwegian_rows, N(norwegian_rows), nullptr, 0, nullptr, 0};
  }
  return {nullptr, 0, nullptr, 0, nullptr, 0};
}

// A character row entry: the key whose unshifted symbol it is takes the scan code;
// a key where it is only a further symbol takes it when it has none yet.
void set_char(HostKeySym sym, uint8_t scan) {
  int code = HostKeyMap.Code(sym);
  if (code < 0 || code > 255) return;
  if (HostKeyMap.Sym(code, 0) == sym || key_table[code] == 0) key_table[code] = scan;
}

// Relies on Latin-1 keysyms being equal to their character codes. Codes run on by position: with
// first_scan 2, '1' gets 2 and '=', eleven places on, gets 13.
void set_char_row(const char *chars, uint8_t first_scan) {
  for (const char *p = chars; *p; p++) set_char(HostKeySym((unsigned char)*p), uint8_t(first_scan + (p - chars)));
}

// Every key that carries the keysym plain or shifted takes the scan code where it has none: a
// keymap may give one keysym to more than one key (KP_Decimal, shifted on the keypad's "."
// key, also stands plain on a keypad comma key), and the first found need not be the real one.
void set_if_free(HostKeySym sym, uint8_t scan) {
  const int columns = HostKeyMap.PerCode < 2 ? HostKeyMap.PerCode : 2;
  for (int code = HostKeyMap.MinCode; code <= HostKeyMap.MaxCode && code < 256; code++) {
    if (code <= 0 || key_table[code] != 0) continue;
    for (int column = 0; column < columns; column++) {
      if (HostKeyMap.Sym(code, column) == sym) {
        key_table[code] = scan;
        break;
      }
    }
  }
}

void set_forced(HostKeySym sym, uint8_t scan) {
  int code = HostKeyMap.Code(sym);
  if (code >= 0 && code < 256) key_table[code] = scan;
}

}  // namespace

void DestroyKeyTable() {
  for (uint16_t *&t : shift_key_table) {
    free(t);
    t = nullptr;
  }
}

// Rebuilds everything from HostKeyMap and KeyboardLangID, so it has to run again after either
// changes. The order counts: general characters, then fixed keys where nothing is set yet, then
// the variant's backslash and the language's own rows, which may replace earlier codes.
void InitKeyTable() {
  DestroyKeyTable();
  ShiftSwitchingAvailable = false;
  if (EnableShiftSwitching) {
    for (uint16_t *&t : shift_key_table) t = static_cast<uint16_t *>(calloc(256, sizeof(uint16_t)));
    // If one allocation fails all four go, and keys then fall back on key_table. The zeros from
    // calloc mean no entry.
    if (!shift_key_table[0] || !shift_key_table[1] || !shift_key_table[2] || !shift_key_table[3]) DestroyKeyTable();
  }
  memset(key_table, 0, sizeof key_table);

  set_char_row("1234567890-=", 2);
  set_char_row("qwertyuiop[]", 16);
  set_char_row("asdfghjkl;'", 30);
  set_char_row("zxcvbnm,./", 44);

  for (const KeyRow &k : fixed_keys) set_if_free(k.sym, k.scan);
  // The pseudo codes are entered by index because the set functions find keys by keysym. An event
  // for VK_CONTROL, 244, thus gives ST code 29.
  key_table[VK_CONTROL & 0xFF] = ST_KEY_CONTROL;
  key_table[VK_MENU & 0xFF] = ST_KEY_ALTERNATE;

  // Only the variant counts here, whatever the layout: 0x20002 takes case 2. The language rows
  // come afterwards and may give the key another code.
  switch (KeyboardLangID >> 16) {
    case 0:
      set_char(XK_backslash, 96);
      set_char(XK_numbersign, 43);
      break;
    case 2:
      set_char(XK_backslash, 96);
      break;
    default:
      set_char(XK_backslash, 43);
  }

  Layout l = layout_for(KeyboardLangID);
  for (int i = 0; i < l.n_rows; i++) set_char(l.rows[i].sym, l.rows[i].scan);
  for (int i = 0; i < l.n_forced; i++) set_forced(l.forced[i].sym, l.forced[i].scan);
  for (int i = 0; i < l.n_shift; i++) {
    const ShiftEntry &e = l.shift[i];
    ShiftSwitchingAvailable = true;
    if (!shift_key_table[e.row]) continue;
    int code = HostKeyMap.Code(e.sym);
    // Example: Shift with code 40 is stored as 0x128. A second entry for the same row and key
    // replaces the first.
    if (code >= 0 && code < 256) shift_key_table[e.row][code] = uint16_t(e.mods << 8 | e.scan);
  }
  if (!ShiftSwitchingAvailable) DestroyKeyTable();
}

// ---------------------------------------------------------------- key events

static void send_key_code(uint8_t code) { keyboard_buffer_write_n_record(code); }

static bool st_shift_held() { return ST_Key_Down[ST_KEY_LSHIFT] || ST_Key_Down[ST_KEY_RSHIFT]; }

// Brings the ST's Shift and Alternate to the wanted state and notes each code sent in undo: slot 0
// left Shift, 1 right Shift, 2 Alternate; 1 means released here, 2 pressed here. Untouched slots
// are not written, so the caller must pass zeros. ST_Key_Down is not set here, as the user still
// holds the same keys.
void ShiftSwitchChangeModifiers(bool want_shift, bool want_alt, int undo[3]) {
  if (st_shift_held() && !want_shift) {
    if (ST_Key_Down[ST_KEY_LSHIFT]) {
      send_key_code(ST_KEY_LSHIFT | 0x80);
      undo[0] = 1;
    }
    if (ST_Key_Down[ST_KEY_RSHIFT]) {
      send_key_code(ST_KEY_RSHIFT | 0x80);
      undo[1] = 1;
    }
  } else if (!st_shift_held() && want_shift) {
    send_key_code(ST_KEY_LSHIFT);
    undo[0] = 2;
  }
  if (ST_Key_Down[ST_KEY_ALTERNATE] && !want_alt) {
    send_key_code(ST_KEY_ALTERNATE | 0x80);
    undo[2] = 1;
  } else if (!ST_Key_Down[ST_KEY_ALTERNATE] && want_alt) {
    send_key_code(ST_KEY_ALTERNATE);
    undo[2] = 2;
  }
}

// Reverses what undo records: 1 presses the key again, 2 releases it. It has to follow the key's
// own code, or the ST would see that key with the user's modifiers.
void ShiftSwitchRestoreModifiers(const int undo[3]) {
  if (undo[0] == 1) send_key_code(ST_KEY_LSHIFT);
  else if (undo[0] == 2) send_key_code(ST_KEY_LSHIFT | 0x80);
  if (undo[1] == 1) send_key_code(ST_KEY_RSHIFT);
  if (undo[2] == 1) send_key_code(ST_KEY_ALTERNATE);
  else if (undo[2] == 2) send_key_code(ST_KEY_ALTERNATE | 0x80);
}

// Finds the key's switched code, 0 when there is none, and on a press adjusts the modifiers.
// Example, German: Alternate and the plus key give row 2 and entry 0x02B, so 0xB8 (Alternate up)
// is sent here, HandleKeyPress sends 43, and the restore sends 56.
void HandleShiftSwitching(unsigned keycode, bool up, uint8_t &scancode, int undo[3]) {
  undo[0] = undo[1] = undo[2] = 0;
  scancode = 0;
  if (!shift_key_table[0]) return;
  unsigned k = keycode & 0xFF;
  int row;
  if (up) {
    // A release uses the row of its press. If Shift was let go in between, the current row could
    // give another code and leave the first one held on the ST. The mask keeps the row within the
    // four tables.
    row = KeyDownModifierState[k] & 3;
  } else {
    row = (st_shift_held() ? 1 : 0) + (ST_Key_Down[ST_KEY_ALTERNATE] ? 2 : 0);
  }
  uint16_t e = shift_key_table[row][k];
  scancode = uint8_t(e & 0xFF);
  // Saved even when the entry is empty, so that press and release then both fall back on
  // key_table.
  KeyDownModifierState[k] = uint8_t(row);
  if (!up && scancode) ShiftSwitchChangeModifiers(e & 0x100, e & 0x200, undo);
}

// Takes one host event to the ST's key queue. Keys without any code are ignored, and while input
// is disabled events are dropped before any state changes.
void HandleKeyPress(unsigned keycode, bool up, int flags) {
  if (disable_input_vbl_count || ikbd_keys_disabled()) return;
  uint8_t scancode = 0;
  int undo[3] = {0, 0, 0};
  bool switched = false;
  if (EnableShiftSwitching && shift_key_table[0] && !(flags & 8)) {
    HandleShiftSwitching(keycode, up, scancode, undo);
    switched = scancode != 0;
  }
  if (!scancode) scancode = key_table[keycode & 0xFF];
  if (scancode) {
    // Bit 7 marks a release in the codes sent, so it is cleared first; that also keeps the index
    // within ST_Key_Down's 128 entries.
    scancode &= 0x7F;
    // Kept up to date even with HD6301Emu, when no code is queued here. Modifier keys pass through
    // as well, which is how st_shift_held knows of them.
    ST_Key_Down[scancode] = !up;
    if (!KVLOption.HD6301Emu) keyboard_buffer_write_n_record(uint8_t(up ? scancode | 0x80 : scancode));
    // Control-C typed on the ST ends a program waiting in a GEMDOS console read.
    if (!up && ST_Key_Down[ST_KEY_CONTROL] && HostKeyMap.Sym(int(keycode & 0xFF), 0) == XK_c) vemrdos_control_c();
  }
  if (switched) ShiftSwitchRestoreModifiers(undo);
}

// Sends a release, the code with bit 7 set, for each ST key still held and then forgets it. With
// HD6301Emu only the state is cleared.
void UpdateSTKeys() {
  for (int s = 0; s < 128; s++) {
    if (!ST_Key_Down[s]) continue;
    if (!KVLOption.HD6301Emu) keyboard_buffer_write(uint8_t(s | 0x80));
    ST_Key_Down[s] = 0;
  }
}

// ---------------------------------------------------------------- host key states

short GetKeyState(int key) {
  if (key == VK_LBUTTON || key == VK_MBUTTON || key == VK_RBUTTON) {
    // Mouse buttons are not read from KeyState but asked of the pointer: bits 1, 2 and 4 are left,
    // middle and right.
    unsigned bit = key == VK_LBUTTON ? 1 : key == VK_MBUTTON ? 2 : 4;
    return (host_pointer_buttons() & bit) ? -1 : 0;
  }
  auto down = [](int code) { return code > 0 && (KeyState[code & 0xFF] & 0x8000); };
  // The general modifiers are computed from their left and right keys. The result -1 is negative,
  // as for any key held, but its bit 0 says nothing of a toggle.
  if (key == VK_SHIFT) return (down(VK_LSHIFT) || down(VK_RSHIFT)) ? -1 : 0;
  if (key == VK_CONTROL) return (down(VK_LCONTROL) || down(VK_RCONTROL)) ? -1 : 0;
  if (key == VK_MENU) return (down(VK_LMENU) || down(VK_RMENU)) ? -1 : 0;
  // Bit 15 becomes the sign, so a held key gives a negative number: 0x8001, down and toggled, is
  // -32767.
  return short(KeyState[key & 0xFF]);
}

void SetKeyState(int keycode, bool down, bool toggled) {
  KeyState[keycode & 0xFF] = uint16_t((down ? 0x8000 : 0) | (toggled ? 1 : 0));
}

short GetKeyStateSym(HostKeySym sym) {
  int code = HostKeyMap.Code(sym);
  return code ? short(KeyState[code & 0xFF]) : 0;
}

TModifierStates GetLRModifierStates() {
  auto down = [](int code) { return code > 0 && (KeyState[code & 0xFF] & 0x8000) != 0; };
  return {down(VK_LSHIFT), down(VK_RSHIFT), down(VK_LCONTROL), down(VK_RCONTROL), down(VK_LMENU), down(VK_RMENU)};
}
