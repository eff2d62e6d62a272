/*
 * Types queued host text into the emulated keyboard, one character every PasteSpeed frames.
 * PasteVBL() takes the head of PasteText, turns it into an ST character, looks it up in a list
 * built from the loaded TOS's own key tables and writes the key's press and release to the
 * keyboard buffer. Text left in PasteText is what marks a paste as running, so cancelling means
 * emptying it.
 */
#include "input/paste.h"

#include "machine/shell_services.h"
#include "cpu/stmemory.h"
#include "input/ikbd.h"
#include "input/keytable.h"

EasyStr PasteText;
int PasteVBLCount = 0;
int PasteSpeed = 2;

// Host Latin-1/Windows characters 0x80 to 0xFF as ST characters (0: none).
const uint8_t PCCharToSTChar[128] = {
    0, 0, 0, 0x9F, 0, 0, 0xBB, 0, 0, 0, 0, 0, 0xB5, 0, 0, 0,  // 80
    0, 0, 0x9A, 0, 0, 0, 0, 0xFF, 0, 0xBF, 0, 0, 0xB6, 0, 0, 0,  // 90
    0, 0xAD, 0, 0x9C, 0, 0x9D, 0, 0xDD, 0xB9, 0xBD, 0, 0xAE, 0xAA, 0, 0xBE, 0,  // A0
    0xF8, 0xF1, 0xFD, 0xFE, 0, 0xE6, 0xBC, 0, 0, 0xC7, 0, 0xAF, 0xAC, 0xAB, 0, 0xA8,  // B0
    0xB6, 0, 0, 0xB7, 0x8E, 0x8F, 0x93, 0x80, 0, 0x90, 0, 0, 0, 0, 0, 0,  // C0
    0, 0xA5, 0, 0, 0, 0xB8, 0x99, 0xC2, 0xB2, 0, 0, 0, 0x9A, 0, 0, 0x9E,  // D0
    0x85, 0xA0, 0x83, 0xB0, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // E0
    0, 0xA4, 0x95, 0xA2, 0x93, 0xB1, 0x94, 0xF6, 0xB3, 0x97, 0xA3, 0x96, 0x9A, 0, 0, 0x98,  // F0
};

TTosBytes loaded_tos_bytes() {
  // Without a ROM the length stays 0 and the searches below find nothing. Otherwise data points at
  // the image's first byte, the highest in memory.
  TTosBytes t;
  if (Rom_End_minus_1 && tos_len) {
    t.data = Rom_End_minus_1;
    t.length = long(tos_len);
    t.reversed = true;
  }
  return t;
}

static const long KEY_TABLE_SIZE = 128;

void GetTOSKeyTableAddresses(const TTosBytes &tos, long *unshifted, long *shifted) {
  *unshifted = *shifted = -1;
  long i = 0, u = -1;
  while (i + 3 < tos.length) {
    // The unshifted table is found by the letters u, i, o, p, which follow each other in scan code
    // order. A failed match skips letters already known not to be a u.
    if (tos.at(i) != 'u' || tos.at(i + 1) != 'i') {
      i += 1;
    } else if (tos.at(i + 2) != 'o') {
      i += 2;
    } else if (tos.at(i + 3) != 'p') {
      i += 3;
    } else {
      u = i;
      break;
    }
  }
  // The u sits at scan code 22, so a match at offset 1000 puts the table at 978. The test also
  // catches the -1 of a failed search.
  if (u < 22 || u - 22 + KEY_TABLE_SIZE > tos.length) return;
  long start = u - 22;
  *unshifted = start;
  // Escape (27) is entry 1 of a table, so the shifted table starts one byte before the next 27.
  // The first one found ends the search, fitting or not.
  for (long j = start + 127; j < tos.length; j++) {
    if (tos.at(j) == 27) {
      if (j - 1 + KEY_TABLE_SIZE <= tos.length) *shifted = j - 1;
      return;
    }
  }
}

// Characters typed with Alternate (2) or Shift+Alternate (3), by the TOS country byte.
struct AltChar {
  uint8_t c, mods, scan;
};
static const AltChar alt_3[] = {{'@', 2, 0x1A}, {'\\', 3, 0x1A}, {'[', 2, 0x27}, {']', 2, 0x28}, {'{', 3, 0x27}, {'}', 3, 0x28}};
static const AltChar alt_5[] = {{'[', 2, 0x1A}, {']', 2, 0x1B}, {'{', 3, 0x1A}, {'}', 3, 0x1B}, {'@', 2, 0x2B}, {'~', 3, 0x2B}, {'\\', 2, 0x28}};
static const AltChar alt_9[] = {{'[', 2, 0x1A}, {']', 2, 0x1B}, {'{', 3, 0x1A}, {'}', 3, 0x1B}, {'#', 2, 0x2B}, {'@', 3, 0x2B}, {0x81, 2, 0x28}};
static const AltChar alt_11[] = {{'[', 2, 0x1A}, {']', 2, 0x1B}, {'{', 3, 0x1A}, {'}', 3, 0x1B}, {0xF8, 2, 0x2B}, {'~', 3, 0x2B}, {'`', 2, 0x60}};
static const AltChar alt_13[] = {{'[', 2, 0x1A}, {']', 2, 0x1B}, {'{', 3, 0x1A}, {'}', 3, 0x1B}, {'`', 2, 0x28}, {'~', 3, 0x28}, {'^', 2, 0x2B}, {'@', 2, 0x2B}};
static const AltChar alt_17[] = {{'@', 2, 0x1A}, {'\\', 3, 0x1A}, {'#', 2, 0x1B}, {'[', 2, 0x27}, {']', 2, 0x28}, {'{', 3, 0x27}, {'}', 3, 0x28}, {'~', 2, 0x2B}, {'|', 3, 0x2B}};

// '{' with modifiers 3 and scan code 0x27 packs to 0x7B0327.
static unsigned long press_char(unsigned c, unsigned mods, unsigned scan) { return c << 16 | mods << 8 | scan; }

void GetAvailablePressChars(const TTosBytes &tos, DynamicArray<unsigned long> &chars) {
  long tables[2];
  GetTOSKeyTableAddresses(tos, &tables[0], &tables[1]);
  for (unsigned mods = 0; mods < 2; mods++) {
    long t = tables[mods];
    if (t < 0) continue;
    for (unsigned scan = 0; scan < 128; scan++) {
      if ((scan >= 99 && scan <= 114) || scan == 74 || scan == 78) continue;
      uint8_t c = tos.at(t + long(scan));
      if (c > 32 && c != 127) chars.Add(press_char(c, mods, scan));
    }
  }
  if (tos.length <= 29) return;
  const AltChar *extra = nullptr;
  int n = 0;
  switch (tos.at(29)) {
#define ALT(k) case k: extra = alt_##k; n = int(sizeof alt_##k / sizeof alt_##k[0]); break;
    ALT(3) ALT(5) ALT(9) ALT(11) ALT(13) ALT(17)
#undef ALT
  }
  // These come last and PasteVBL() takes the first match, so a plain or shifted key wins over an
  // Alternate one.
  for (int i = 0; i < n; i++) chars.Add(press_char(extra[i].c, extra[i].mods, extra[i].scan));
}

void GetAvailablePressChars(DynamicArray<unsigned long> &chars) { GetAvailablePressChars(loaded_tos_bytes(), chars); }

EasyStr paste_text_from_utf8(const uint8_t *text, unsigned long length) {
  EasyStr out;
  unsigned long i = 0;
  while (i < length && text[i]) {
    uint8_t b = text[i];
    unsigned follow = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    // The mask keeps the lead byte's payload: 0xC3 0xA9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    unsigned long code = b & (0x3Fu >> follow);
    bool valid = follow > 0 && i + follow < length;
    for (unsigned k = 1; valid && k <= follow; k++) {
      valid = (text[i + k] & 0xC0) == 0x80;
      code = code << 6 | (text[i + k] & 0x3F);
    }
    if (!valid) {  // plain ASCII, or a stray byte read as Latin-1
      out += char(b);
      i++;
      continue;
    }
    if (code && code <= 0xFF) out += char(code);
    i += follow + 1;
  }
  return out;
}

static void cancel_paste() {
  PasteText = "";
  PasteVBLCount = 0;
  UpdatePasteButton();
}

void PasteIntoSTAction(int mode) {
  if ((mode == 0 || mode == 2) && PasteText.NotEmpty()) {
    cancel_paste();
    return;
  }
  if (mode == 2) return;
  paste_request_selection();
}

static void type_key(uint8_t scan) {
  keyboard_buffer_write_n_record(scan);
  keyboard_buffer_write_n_record(uint8_t(scan | 0x80));
}

void PasteVBL() {
  if (PasteText.Empty()) return;
  // A finished or cancelled paste leaves the count at 0, so a new text starts on the next call.
  if (--PasteVBLCount > 0) return;
  unsigned c = (unsigned char)PasteText[0];
  // 0xE9 becomes 0x82 here; a character whose entry is 0 is looked up under its host code.
  if (c >= 128 && PCCharToSTChar[c - 128]) c = PCCharToSTChar[c - 128];
  if (c == '\t') {
    type_key(15);
  } else if (c == '\n') {
    type_key(28);
  } else if (c == ' ') {
    type_key(57);
  } else if (c != '\r') {
    // A carriage return never gets here, so CR LF types one Return. The list is rebuilt for each
    // character and follows the TOS loaded at that moment.
    DynamicArray<unsigned long> chars;
    GetAvailablePressChars(chars);
    for (int i = 0; i < chars.NumItems; i++) {
      unsigned long e = chars[i];
      if ((e >> 16) != c) continue;
      int undo[3] = {0, 0, 0};
      ShiftSwitchChangeModifiers(e & 0x100, e & 0x200, undo);
      type_key(uint8_t(e & 0x7F));
      ShiftSwitchRestoreModifiers(undo);
      break;
    }
  }
  // The character goes even when no key was found for it, or the paste would stick there.
  PasteText.Delete(0, 1);
  if (PasteText.Empty()) {
    PasteVBLCount = 0;
    UpdatePasteButton();
  } else {
    PasteVBLCount = PasteSpeed;
  }
}
