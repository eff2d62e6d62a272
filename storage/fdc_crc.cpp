/*
 * Shifts a byte into the running CRC, top bit first, applying the polynomial when the bits differ.
 */
#include "storage/fdc_crc.h"

void fdc_add_to_crc(uint16_t &crc, uint8_t data) {
  for (int i = 0; i < 8; i++) {
    bool differ = ((crc ^ (unsigned(data) << (8 + i))) & 0x8000) != 0;
    crc = uint16_t(crc << 1);
    if (differ) crc ^= 0x1021;
  }
}
