#include "input/hd6301.h"

uint8_t *hd6301_mem = nullptr;
int hd6301_vbl_cycles = 0;
int hd6301_completed_transmission_to_MC6850 = 0;

bool hd6301_init() { return false; }

void hd6301_destroy() { hd6301_mem = nullptr; }

void hd6301_reset(int) { hd6301_vbl_cycles = 0; }

int hd6301_run_cycles(int cycles) {
  hd6301_vbl_cycles += cycles;
  return 0;
}

void hd6301_transmit_byte(uint8_t) {}
