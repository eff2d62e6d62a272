#include "machine/iodecoder.h"

// Until the chips are attached, the I/O area holds plain bytes.
namespace {
uint8_t io_bytes[0x8000];
uint8_t& io_byte(uint32_t address) { return io_bytes[address & 0x7FFF]; }
} // namespace

bool io_word_access;

uint8_t io_read_b(uint32_t address) { return io_byte(address); }

uint16_t io_read_w(uint32_t address)
{
  return (uint16_t)((io_read_b(address) << 8) | io_read_b(address + 1));
}

uint32_t io_read_l(uint32_t address)
{
  return ((uint32_t)io_read_w(address) << 16) | io_read_w(address + 2);
}

void io_write_b(uint32_t address, uint8_t value) { io_byte(address) = value; }

void io_write_w(uint32_t address, uint16_t value)
{
  io_write_b(address, (uint8_t)(value >> 8));
  io_write_b(address + 1, (uint8_t)value);
}

void io_write_l(uint32_t address, uint32_t value)
{
  io_write_w(address, (uint16_t)(value >> 16));
  io_write_w(address + 2, (uint16_t)value);
}
