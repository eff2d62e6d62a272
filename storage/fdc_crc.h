// The CRC-CCITT of the floppy controller (polynomial 0x1021, most significant bit first) that
// protects ID fields and sector data; it starts at 0xFFFF before the three 0xA1 sync bytes.
#ifndef VEMRA_STORAGE_FDC_CRC_H
#define VEMRA_STORAGE_FDC_CRC_H

#include <cstdint>

void fdc_add_to_crc(uint16_t &crc, uint8_t data);

#endif
