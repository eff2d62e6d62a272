// Host keyboards as an X server with the evdev driver describes them (key code =
// Linux key number + 8), for the US, UK, German and French layouts, so the key
// tables can be built without a display.
#ifndef VEMRA_TESTS_INPUT_HOST_KEYBOARDS_H
#define VEMRA_TESTS_INPUT_HOST_KEYBOARDS_H

#include <X11/keysym.h>

#include <string>

#include "input/hostkeys.h"
#include "input/keytable.h"

// The X key code of a key by its Linux key number.
constexpr int xkey(int evdev) { return evdev + 8; }

// Keys every layout shares; columns 0 and 1 (plain and shifted).
inline void host_keyboard_common() {
  struct K {
    // The Linux key number, turned into an X key code by xkey: Escape is 1 here and 9 in the map.
    int e;
    // The plain and the shifted symbol; 0 means the key has none in that column. The keypad keys
    // have their cursor symbol first and the digit second.
    HostKeySym a, b;
  } const keys[] = {
      {1, XK_Escape, 0}, {14, XK_BackSpace, 0}, {15, XK_Tab, XK_ISO_Left_Tab}, {28, XK_Return, 0},
      {29, XK_Control_L, 0}, {42, XK_Shift_L, 0}, {54, XK_Shift_R, 0}, {56, XK_Alt_L, XK_Meta_L},
      {57, XK_space, 0}, {58, XK_Caps_Lock, 0}, {59, XK_F1, 0}, {60, XK_F2, 0}, {61, XK_F3, 0},
      {62, XK_F4, 0}, {63, XK_F5, 0}, {64, XK_F6, 0}, {65, XK_F7, 0}, {66, XK_F8, 0},
      {67, XK_F9, 0}, {68, XK_F10, 0}, {87, XK_F11, 0}, {88, XK_F12, 0}, {97, XK_Control_R, 0},
      {100, XK_Alt_R, XK_Meta_R}, {102, XK_Home, 0}, {103, XK_Up, 0}, {104, XK_Prior, 0},
      {105, XK_Left, 0}, {106, XK_Right, 0}, {107, XK_End, 0}, {108, XK_Down, 0},
      {109, XK_Next, 0}, {110, XK_Insert, 0}, {111, XK_Delete, 0}, {119, XK_Pause, 0},
      {71, XK_KP_Home, XK_KP_7}, {72, XK_KP_Up, XK_KP_8}, {73, XK_KP_Prior, XK_KP_9},
      {74, XK_KP_Subtract, 0}, {75, XK_KP_Left, XK_KP_4}, {76, XK_KP_Begin, XK_KP_5},
      {77, XK_KP_Right, XK_KP_6}, {78, XK_KP_Add, 0}, {79, XK_KP_End, XK_KP_1},
      {80, XK_KP_Down, XK_KP_2}, {81, XK_KP_Next, XK_KP_3}, {82, XK_KP_Insert, XK_KP_0},
      {83, XK_KP_Delete, XK_KP_Decimal}, {96, XK_KP_Enter, 0}, {98, XK_KP_Divide, 0},
      {55, XK_KP_Multiply, 0}, {69, XK_Num_Lock, 0}, {70, XK_Scroll_Lock, 0},
  };
  // Each key sets just the first two columns; none of these keys has an AltGr symbol.
  for (const K &k : keys) HostKeyMap.SetKey(xkey(k.e), {k.a, k.b});
}

// One key of a layout. Symbols a key lacks are 0, like the AltGr column of the whole US table.
struct HostKey {
  int e;
  HostKeySym plain, shifted, altgr;
};

// Columns as an XKB server reports one group: plain, shifted, the same two again, then AltGr.
inline void host_keys(const HostKey *keys, int n) {
  // Sets one key after another. A key that was set before is replaced, which is how a national
  // layout is laid over the US one.
  for (int i = 0; i < n; i++) {
    const HostKey &k = keys[i];
    // The repeated pair puts AltGr in column 4, the last of the five. For German Q the columns are
    // q, Q, q, Q, at.
    HostKeyMap.SetKey(xkey(k.e), {k.plain, k.shifted, k.plain, k.shifted, k.altgr});
  }
}

// Fills the map in layers: the shared keys, then the full US table, then for another layout the
// keys where it differs. A name that matches no layout therefore ends up as the US keyboard.
inline void load_host_keyboard(const std::string &layout) {
  // Comes first so that no key of a layout loaded earlier stays behind, such as key 86, which the
  // US table does not have. X key codes run from 8 to 255, and five columns reach as far as AltGr.
  HostKeyMap.Clear(8, 255, 5);
  host_keyboard_common();
  static const HostKey us[] = {
      {2, XK_1, XK_exclam, 0}, {3, XK_2, XK_at, 0}, {4, XK_3, XK_numbersign, 0},
      {5, XK_4, XK_dollar, 0}, {6, XK_5, XK_percent, 0}, {7, XK_6, XK_asciicircum, 0},
      {8, XK_7, XK_ampersand, 0}, {9, XK_8, XK_asterisk, 0}, {10, XK_9, XK_parenleft, 0},
      {11, XK_0, XK_parenright, 0}, {12, XK_minus, XK_underscore, 0}, {13, XK_equal, XK_plus, 0},
      {16, XK_q, XK_Q, 0}, {17, XK_w, XK_W, 0}, {18, XK_e, XK_E, 0}, {19, XK_r, XK_R, 0},
      {20, XK_t, XK_T, 0}, {21, XK_y, XK_Y, 0}, {22, XK_u, XK_U, 0}, {23, XK_i, XK_I, 0},
      {24, XK_o, XK_O, 0}, {25, XK_p, XK_P, 0}, {26, XK_bracketleft, XK_braceleft, 0},
      {27, XK_bracketright, XK_braceright, 0}, {30, XK_a, XK_A, 0}, {31, XK_s, XK_S, 0},
      {32, XK_d, XK_D, 0}, {33, XK_f, XK_F, 0}, {34, XK_g, XK_G, 0}, {35, XK_h, XK_H, 0},
      {36, XK_j, XK_J, 0}, {37, XK_k, XK_K, 0}, {38, XK_l, XK_L, 0},
      {39, XK_semicolon, XK_colon, 0}, {40, XK_apostrophe, XK_quotedbl, 0},
      {41, XK_grave, XK_asciitilde, 0}, {43, XK_backslash, XK_bar, 0}, {44, XK_z, XK_Z, 0},
      {45, XK_x, XK_X, 0}, {46, XK_c, XK_C, 0}, {47, XK_v, XK_V, 0}, {48, XK_b, XK_B, 0},
      {49, XK_n, XK_N, 0}, {50, XK_m, XK_M, 0}, {51, XK_comma, XK_less, 0},
      {52, XK_period, XK_greater, 0}, {53, XK_slash, XK_question, 0},
  };
  // Runs for every layout, so the tables below can leave out keys that match the US ones.
  host_keys(us, int(sizeof us / sizeof us[0]));
  if (layout == "us") return;
  if (layout == "gb") {
    // Only the differences from US: shifted 2 is the double quote and shifted apostrophe the at
    // sign, and key 86 is added for the backslash.
    static const HostKey gb[] = {
        {3, XK_2, XK_quotedbl, 0}, {4, XK_3, XK_sterling, 0}, {40, XK_apostrophe, XK_at, 0},
        {41, XK_grave, XK_notsign, 0}, {43, XK_numbersign, XK_asciitilde, 0},
        {86, XK_backslash, XK_bar, 0},
    };
    host_keys(gb, int(sizeof gb / sizeof gb[0]));
    return;
  }
  if (layout == "de") {
    // Y and Z change places on keys 21 and 44. The brackets, braces and backslash sit in the AltGr
    // column of the digit row, and the accents are dead keys, with keysyms other than those of the
    // plain characters.
    static const HostKey de[] = {
        {3, XK_2, XK_quotedbl, XK_twosuperior}, {4, XK_3, XK_section, XK_threesuperior},
        {7, XK_6, XK_ampersand, 0}, {8, XK_7, XK_slash, XK_braceleft},
        {9, XK_8, XK_parenleft, XK_bracketleft}, {10, XK_9, XK_parenright, XK_bracketright},
        {11, XK_0, XK_equal, XK_braceright}, {12, XK_ssharp, XK_question, XK_backslash},
        {13, XK_dead_acute, XK_dead_grave, 0}, {16, XK_q, XK_Q, XK_at}, {21, XK_z, XK_Z, 0},
        {26, XK_udiaeresis, XK_Udiaeresis, 0}, {27, XK_plus, XK_asterisk, XK_asciitilde},
        {39, XK_odiaeresis, XK_Odiaeresis, 0}, {40, XK_adiaeresis, XK_Adiaeresis, 0},
        {41, XK_dead_circumflex, XK_degree, 0}, {43, XK_numbersign, XK_apostrophe, 0},
        {44, XK_y, XK_Y, 0}, {51, XK_comma, XK_semicolon, 0}, {52, XK_period, XK_colon, 0},
        {53, XK_minus, XK_underscore, 0}, {86, XK_less, XK_greater, XK_bar},
    };
    host_keys(de, int(sizeof de / sizeof de[0]));
    return;
  }
  if (layout == "fr") {
    // The digits are the shifted symbols here: key 2 gives an ampersand plain and 1 with Shift. A
    // and Q change places with each other, as do Z and W, and M moves to key 39, which leaves key
    // 50 for the comma.
    static const HostKey fr[] = {
        {2, XK_ampersand, XK_1, 0}, {3, XK_eacute, XK_2, XK_asciitilde},
        {4, XK_quotedbl, XK_3, XK_numbersign}, {5, XK_apostrophe, XK_4, XK_braceleft},
        {6, XK_parenleft, XK_5, XK_bracketleft}, {7, XK_minus, XK_6, XK_bar},
        {8, XK_egrave, XK_7, XK_grave}, {9, XK_underscore, XK_8, XK_backslash},
        {10, XK_ccedilla, XK_9, XK_asciicircum}, {11, XK_agrave, XK_0, XK_at},
        {12, XK_parenright, XK_degree, XK_bracketright}, {13, XK_equal, XK_plus, XK_braceright},
        {16, XK_a, XK_A, 0}, {17, XK_z, XK_Z, 0}, {26, XK_dead_circumflex, XK_dead_diaeresis, 0},
        {27, XK_dollar, XK_sterling, 0}, {30, XK_q, XK_Q, 0}, {39, XK_m, XK_M, 0},
        {40, XK_ugrave, XK_percent, 0}, {41, XK_twosuperior, 0, 0}, {43, XK_asterisk, XK_mu, 0},
        {44, XK_w, XK_W, 0}, {50, XK_comma, XK_question, 0}, {51, XK_semicolon, XK_period, 0},
        {52, XK_colon, XK_slash, 0}, {53, XK_exclam, XK_section, 0},
        {86, XK_less, XK_greater, 0},
    };
    // As the last layer this replaces the US entries of the same keys; letters not listed, such as
    // E or R, stay as they were.
    host_keys(fr, int(sizeof fr / sizeof fr[0]));
  }
}

// The key table for a host keyboard and an ST keyboard language.
inline void build_key_table(const std::string &host, uint32_t lang, bool shift_switching = false) {
  // The order matters: the host's keys have to be in the map before anything is worked out from
  // them.
  load_host_keyboard(host);
  UNIX_get_fake_VKs();
  // InitKeyTable takes no arguments, so the language and the shift switching are set as globals
  // before it runs. Both are assigned on each call, so a test does not inherit the choice of the
  // one before; the default turns shift switching off.
  KeyboardLangID = lang;
  EnableShiftSwitching = shift_switching;
  InitKeyTable();
}

#endif
