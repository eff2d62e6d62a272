// The I/O area decoder: 0xFF8000-0xFFFFFF by 256-byte page to the owning chip,
// with the slow chips' bus waits and the bus errors of empty pages.
#ifndef VEMRA_MACHINE_IODECODER_H
#define VEMRA_MACHINE_IODECODER_H

#include <cstdint>

extern bool io_word_access;

uint8_t io_read_b(uint32_t address);
uint16_t io_read_w(uint32_t address);
uint32_t io_read_l(uint32_t address);
void io_write_b(uint32_t address, uint8_t value);
void io_write_w(uint32_t address, uint16_t value);
void io_write_l(uint32_t address, uint32_t value);

#endif
