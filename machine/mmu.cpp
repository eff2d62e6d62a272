/*
 * Allocates ST RAM and tracks two sizes per bank: the fitted one in bank_length and the one the
 * configuration register claims in mmu_bank_length. A register write compares the two; if they
 * differ while ROM code runs, it raises mmu_confused and drops himem to 0. The mmu_confused_
 * accessors then translate each address through mmu_confused_address and act on its two marker
 * results. make_Mem has to come first, since it sets the sizes and the Mem_End pointers used by
 * the rest.
 */
#include "machine/mmu.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"

uint8_t *Mem = nullptr;
int bank_length[2] = {0, 0};
int mmu_bank_length[2] = {0, 0};
uint8_t mmu_memory_configuration = 0;
// Indexed by the MEMCONF_ codes. Code 4 does not fit the register's two-bit fields, so only
// make_Mem can select 7 MB.
const int mmu_bank_length_from_config[5] = {0x20000, 0x80000, 0x200000, 0, 0x700000};

unsigned make_Mem(int code0, int code1) {
  if (code0 < 0 || code0 > 4 || code1 < 0 || code1 > 4) return 0;
  unsigned len = unsigned(mmu_bank_length_from_config[code0] + mmu_bank_length_from_config[code1]);
  uint8_t *block = new (std::nothrow) uint8_t[len + MEM_EXTRA_BYTES];
  if (block == nullptr) return 0;
  delete[] Mem;
  Mem = block;
  // A missing bank reads as a 128 KB one in the register, as on a 512 KB ST (0x04).
  auto reg_code = [](int code) { return code == MEMCONF_0 ? 0 : code & 3; };
  mmu_memory_configuration = uint8_t(reg_code(code1) + 4 * reg_code(code0));
  bank_length[0] = mmu_bank_length[0] = mmu_bank_length_from_config[code0];
  bank_length[1] = mmu_bank_length[1] = mmu_bank_length_from_config[code1];
  mem_len = len;
  // RAM runs downwards from Mem_End, so these lowest host bytes stand for the ST addresses from
  // mem_len upwards.
  memset(Mem, 0xFF, MEM_EXTRA_BYTES);
  Mem_End = Mem + mem_len + MEM_EXTRA_BYTES;
  Mem_End_minus_1 = Mem_End - 1;
  Mem_End_minus_2 = Mem_End - 2;
  Mem_End_minus_4 = Mem_End - 4;
  memset(palette_exec_mem, 0, sizeof palette_exec_mem);
  himem = mem_len;
  mmu_confused = false;
  return mem_len;
}

void free_Mem() {
  delete[] Mem;
  Mem = Mem_End = Mem_End_minus_1 = Mem_End_minus_2 = Mem_End_minus_4 = nullptr;
  mem_len = himem = 0;
}

// Searches the size table backwards from fitted length to code; a length not found there is
// reported as code 1, 512 KB.
void GetCurrentMemConf(uint8_t codes[2]) {
  for (int b = 0; b < 2; b++) {
    codes[b] = 1;
    for (uint8_t c = 0; c <= 4; c++) {
      if (mmu_bank_length_from_config[c] == bank_length[b]) {
        codes[b] = c;
        break;
      }
    }
  }
}

// Above 4 MB the register is fixed at 10, two 2 MB banks, and writes to it are ignored.
uint8_t mmu_read_config() { return mem_len > 0x400000 ? 10 : mmu_memory_configuration; }

void mmu_write_config(uint8_t value) {
  if (mem_len > 0x400000) return;
  mmu_memory_configuration = value;
  mmu_bank_length[0] = mmu_bank_length_from_config[(value >> 2) & 3];
  mmu_bank_length[1] = mmu_bank_length_from_config[value & 3];
  mmu_confused = false;
  for (int b = 0; b < 2; b++) {
    // An empty bank cannot cause confusion, whatever size is configured for it.
    if (bank_length[b] && mmu_bank_length[b] != bank_length[b]) mmu_confused = true;
  }
  // Only code running at 0xE00000 or above sees the confused mapping.
  if (old_pc < 0xE00000) mmu_confused = false;
  himem = mmu_confused ? 0 : mem_len;
  fetch_block_follow_himem();
}

uint32_t mmu_confused_address(uint32_t a) {
  if (a > 0x400000) return 0xFFFFFF;
  int bank = 0;
  if (a >= uint32_t(mmu_bank_length[0])) {
    a -= uint32_t(mmu_bank_length[0]);
    if (a >= uint32_t(mmu_bank_length[1])) return 0xFFFFFE;
    bank = 1;
  }
  int c = mmu_bank_length[bank], installed = bank_length[bank];
  switch (c) {
    case 0x200000:
      if (installed == 0x20000) {
        // Address bits 9 and 10 drop out, so 0x200 aliases 0 and 0x800 lands on 0x200. Memory
        // sizing relies on such aliases.
        a = ((a & 0xF00000) >> 4) | ((a & 0x3F800) >> 2) | (a & 0x1FF);
      } else if (installed == 0x80000) {
        // Here only bit 10 is lost: 0x400 aliases 0, and 0x800 becomes 0x400.
        a = ((a & 0xF00000) >> 2) | ((a & 0x7F800) >> 1) | (a & 0x3FF);
      } else if (installed != 0x200000) {
        return 0xFFFFFE;
      }
      break;
    case 0x80000:
      if (installed == 0x20000) {
        a = (((a >> 11) << 9) & 0x3FFFFF) | (a & 0x1FF);
      } else if (installed != 0x80000 && installed != 0x200000) {
        return 0xFFFFFE;
      }
      break;
    case 0x20000:
      if (installed != 0x20000 && installed != 0x80000 && installed != 0x200000) return 0xFFFFFE;
      break;
    default:
      return 0xFFFFFE;
  }
  // Bank 1 starts after the fitted bank 0, not the configured one. With 512 KB in both banks and 2
  // MB configured for each, 0x200800 gives offset 0x800, then 0x400, then 0x80400.
  if (bank == 1 && a <= 0x3FFFFF) a += uint32_t(bank_length[0]);
  return a;
}

uint8_t mmu_confused_peek(uint32_t address, bool raise) {
  uint32_t a = mmu_confused_address(address);
  if (a == 0xFFFFFF) {
    if (raise) exception(BOMBS_BUS_ERROR, EA_READ, address);
    return 0;
  }
  if (a == 0xFFFFFE || a >= mem_len) return 0xFF;
  return ram_peek(a);
}

uint16_t mmu_confused_dpeek(uint32_t address, bool raise) {
  uint32_t a = mmu_confused_address(address);
  if (a == 0xFFFFFF) {
    if (raise) exception(BOMBS_BUS_ERROR, EA_READ, address);
    return 0;
  }
  if (a == 0xFFFFFE || a >= mem_len) return 0xFFFF;
  return ram_dpeek(a);
}

// Each half is mapped separately because neighbours can part: with 512 KB configured as 2 MB, a
// long at 0x3FE takes its second word from address 0.
uint32_t mmu_confused_lpeek(uint32_t address, bool raise) {
  uint32_t hi = mmu_confused_dpeek(address, raise);
  return (hi << 16) | mmu_confused_dpeek(address + 2, raise);
}

void mmu_confused_set_dest_to_addr(int bytes, bool raise) {
  uint32_t a = mmu_confused_address(abus);
  if (a == 0xFFFFFF) {
    if (raise) exception(BOMBS_BUS_ERROR, EA_WRITE, abus);
    m68k_dest = (uint8_t *)&iobuffer;
    return;
  }
  if (a == 0xFFFFFE || a + unsigned(bytes) > mem_len) {
    m68k_dest = (uint8_t *)&iobuffer;
    return;
  }
  // Points at the operand's lowest host byte, which is its last ST byte; a long at address 0
  // starts at Mem_End - 4. Writes that hit no RAM went to iobuffer above.
  m68k_dest = Mem_End - a - bytes;
}
