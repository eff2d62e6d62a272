// The HD6301 simulator on its own: a blank 64 KB with the reset vector at $F000,
// programs given as bytes or assembled, and slices run by hand.
#ifndef VEMRA_TESTS_HD6301_FIXTURE_H
#define VEMRA_TESTS_HD6301_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input/hd6301.h"
#include "input/hd6301_chip.h"
#include "input/ikbd.h"
#include "input/keytable.h"
#include "machine/acia.h"
#include "machine/option.h"

typedef std::vector<uint8_t> Bytes;

inline Bytes read_rom(const char *path) {
  Bytes b;
  FILE *f = fopen(path, "rb");
  if (!f) return b;
  int c;
  while ((c = fgetc(f)) != EOF) b.push_back(uint8_t(c));
  fclose(f);
  return b;
}

class Hd6301Test : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(hd6301_init());
    memset(hd6301_mem, 0, 0x10000);
    memset(hd6301_iram, 0, sizeof hd6301_iram);
    set_word(0xFFFE, 0xF000);
    hd6301_reset(1);
    hd6301_carry_over = 0;
    hd6301_rxinterrupts = 0;
    hd6301_txinterrupts = hd6301_tx_waiting = false;
    hd6301_vbl_cycles = 0;
    hd6301_regs.sp = 0x00FF;
    acia[ACIA_IKBD].line_rx_busy = acia[ACIA_IKBD].line_tx_busy = 0;
    memset(ST_Key_Down, 0, sizeof ST_Key_Down);
  }
  void TearDown() override { hd6301_destroy(); }

  static void set_word(unsigned a, uint16_t w) {
    hd6301_mem[a] = uint8_t(w >> 8);
    hd6301_mem[a + 1] = uint8_t(w);
  }
  static uint16_t word(unsigned a) { return uint16_t(hd6301_mem[a] << 8 | hd6301_mem[a + 1]); }
  static void load(unsigned a, const Bytes &code) { memcpy(hd6301_mem + a, code.data(), code.size()); }
  // One step (an instruction, or an interrupt handler to its RTI): the cycles it took.
  static int step() {
    hd6301_carry_over = 0;
    return hd6301_run_cycles(1);
  }
  // A ROM image of 4096 bytes at $F000.
  static bool load_rom(const char *path) {
    Bytes rom = read_rom(path);
    if (rom.size() != 4096) return false;
    load(0xF000, rom);
    hd6301_reset(1);
    return true;
  }
};

#endif
