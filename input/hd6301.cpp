#include "input/hd6301.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t *hd6301_mem = nullptr;
int hd6301_vbl_cycles = 0;
int hd6301_completed_transmission_to_MC6850 = 0;

bool hd6301_init() {
  if (!hd6301_mem) {
    hd6301_mem = static_cast<uint8_t *>(malloc(0x10000));
    if (!hd6301_mem) {
      printf("HD6301: could not allocate the processor's memory\n");
      return false;
    }
    memset(hd6301_mem, 0, 0x10000);
  }
  memset(hd6301_mem, 0, 256);
  return true;
}

void hd6301_destroy() {
  free(hd6301_mem);
  hd6301_mem = nullptr;
}

void hd6301_reset(int) { hd6301_vbl_cycles = 0; }

int hd6301_run_cycles(int cycles) {
  hd6301_vbl_cycles += cycles;
  return 0;
}

void hd6301_transmit_byte(uint8_t) {}
