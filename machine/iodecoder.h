// The I/O area decoder: accesses to 0xFF8000-0xFFFFFF, sent to the chip that
// owns each 256-byte page.
#pragma once

#include <cstdint>

extern bool io_word_access; // a word access is being split into its two bytes

uint8_t io_read_b(uint32_t address);
uint16_t io_read_w(uint32_t address);
uint32_t io_read_l(uint32_t address);
void io_write_b(uint32_t address, uint8_t value);
void io_write_w(uint32_t address, uint16_t value);
void io_write_l(uint32_t address, uint32_t value);
