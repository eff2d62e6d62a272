/*
 * Keeps a block of emulated RAM stored backwards, so that byte order is the same on any host.
 */
#include "video_support.h"

#include <cstring>
#include <vector>

#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/run.h"

namespace vtest {

static std::vector<uint8_t> ram_block;

void make_ram(uint32_t bytes) {
  // Address 0 is the last byte of the block and higher addresses lie lower, so the extra 320 bytes
  // at its start sit above the top of RAM.
  ram_block.assign(bytes + 320, 0);
  memset(ram_block.data(), 0xFF, 320);
  mem_len = bytes;
  Mem_End = ram_block.data() + ram_block.size();
  Mem_End_minus_1 = Mem_End - 1;
  Mem_End_minus_2 = Mem_End - 2;
  Mem_End_minus_4 = Mem_End - 4;
}
void ram_poke(uint32_t a, uint8_t v) { Mem_End[-1 - long(a)] = v; }
uint8_t ram_peek(uint32_t a) { return Mem_End[-1 - long(a)]; }
void ram_dpoke(uint32_t a, uint16_t v) {
  ram_poke(a, uint8_t(v >> 8));
  ram_poke(a + 1, uint8_t(v));
}
void set_line_cycle(int32_t line_start, int cycle) {
  cpu_timer_at_start_of_hbl = line_start;
  cpu_timer = line_start + cycle;
  cpu_cycles = 0;
}

}  // namespace vtest
