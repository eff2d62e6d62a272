#include "machine/emudetect.h"

#include <cstring>

bool emudetect_called = false;
int extended_monitor = 0;
int em_width = 0, em_height = 0, em_planes = 0;
uint8_t emudetect_falcon_mode = 0, emudetect_falcon_mode_size = 1, emudetect_falcon_extra_height = 0;
uint8_t emudetect_overscans_fixed = 0;
uint32_t line_a_base = 0;
int aes_calls_since_reset = 0;

static uint8_t emudetect_regs[0x400];

static int reg_index(uint32_t address) {
  return address >= 0xFFC100 ? int(address - 0xFFC100) : 0x100 + int(address - 0xFF9800) % 0x300;
}

void emudetect_reset() {
  emudetect_called = false;
  memset(emudetect_regs, 0, sizeof emudetect_regs);
}

void emudetect_init() {}
uint8_t emudetect_io_read(uint32_t address) { return emudetect_regs[reg_index(address) & 0x3FF]; }
void emudetect_io_write(uint32_t address, uint8_t value) { emudetect_regs[reg_index(address) & 0x3FF] = value; }
bool emudetect_write_long(uint32_t, uint32_t) { return false; }
void extended_monitor_hack() {}

uint32_t on_rte_return_address = 0;
int32_t save_r[16];
