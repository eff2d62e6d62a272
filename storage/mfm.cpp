/*
 * Converts between a data byte and its MFM word; data_last_bit carries over between calls, so
 * consecutive bytes must pass through one object in disk order.
 */
#include "storage/mfm.h"

void TWD1772MFM::Encode(int mode) {
  unsigned previous = data_last_bit;
  clock = 0;
  encoded = 0;
  for (int bit = 7; bit >= 0; bit--) {
    unsigned d = (data >> bit) & 1;
    unsigned c = !d && !previous;
    clock = uint8_t(clock | c << bit);
    previous = d;
  }
  data_last_bit = data & 1;
  if (mode == MFM_SYNC) {
    // 0xA1 gets clock 0x0E whatever bit came before; without bit 2 it is 0x0A, giving 0x4489.
    if (data == 0xA1) clock &= uint8_t(~0x04);
    else if (data == 0xC2) clock &= uint8_t(~0x08);
  }
  for (int bit = 7; bit >= 0; bit--)
    encoded = uint16_t(encoded | ((clock >> bit) & 1) << (2 * bit + 1) |
                       ((data >> bit) & 1) << (2 * bit));
}

void TWD1772MFM::Decode() {
  data = clock = 0;
  for (int bit = 7; bit >= 0; bit--) {
    clock = uint8_t(clock | ((encoded >> (2 * bit + 1)) & 1) << bit);
    data = uint8_t(data | ((encoded >> (2 * bit)) & 1) << bit);
  }
  data_last_bit = data & 1;
}
