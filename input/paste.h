// Typing host text into the ST: the X primary selection is typed one character
// every few frames, through the key tables of the loaded TOS.
#ifndef VEMRA_INPUT_PASTE_H
#define VEMRA_INPUT_PASTE_H

#include <cstdint>

#include "support/dynamicarray.h"
#include "support/easystr.h"

extern EasyStr PasteText;   // the characters still to type
extern int PasteVBLCount;   // frames left before the next character
extern int PasteSpeed;      // frames between characters
extern const uint8_t PCCharToSTChar[128];

// A TOS image's bytes in their own order, bounded by its length. The ROM block
// in ST memory is stored byte-reversed; reversed views read it back to front.
struct TTosBytes {
  const uint8_t *data = nullptr;
  long length = 0;
  bool reversed = false;
  uint8_t at(long i) const { return reversed ? data[-i] : data[i]; }
};
TTosBytes loaded_tos_bytes();

// Offsets of the unshifted and shifted key tables (128 bytes each), -1 where not found.
void GetTOSKeyTableAddresses(const TTosBytes &tos, long *unshifted, long *shifted);
// Appends every character the TOS can type: ST character << 16 | modifiers << 8 | scan code
// (modifier bit 0 Shift, bit 1 Alternate).
void GetAvailablePressChars(const TTosBytes &tos, DynamicArray<unsigned long> &chars);
void GetAvailablePressChars(DynamicArray<unsigned long> &chars);  // of the loaded TOS

// The text of a selection that came as UTF-8, in the host's Latin-1 codes that the paste
// types: characters beyond Latin-1 are left out, a byte that is not valid UTF-8 is taken as
// the Latin-1 character it codes.
EasyStr paste_text_from_utf8(const uint8_t *text, unsigned long length);

void PasteIntoSTAction(int mode);  // 0 toggle, 1 start, 2 cancel
void PasteVBL();

#endif
