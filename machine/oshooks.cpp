/*
 * Steps in when pc reaches a known GEMDOS, BIOS or XBIOS vector, so that the emulator can alter or
 * answer the call before TOS does. The BIOS and XBIOS handlers fetch the arguments through
 * get_sp_before_trap; to answer, they load the result registers and call PerformRte, otherwise the
 * ROM routine carries on. The remaining functions move strings and big-endian file data between
 * the host and ST memory.
 */
#include "machine/oshooks.h"

#include <ctime>

#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "input/input_frame.h"
#include "machine/emudetect.h"
#include "machine/option.h"
#include "machine/tos.h"
#include "storage/gemdos.h"
#include "support/dirsearch.h"

uint32_t os_gemdos_vector = 0;
uint32_t os_bios_vector = 0;
uint32_t os_xbios_vector = 0;
uint32_t vdi_intout = 0;
bool STfile_read_error = false;
int on_rte = ON_RTE_NONE;
int on_rte_interrupt_depth = 0;

static const uint32_t EMU_QUERY = 0x456D753F;  // "Emu?"

// The trap pushed six bytes, the status word and the return address, so a supervisor caller's
// arguments start at A7 + 6. If the saved status has its supervisor bit (0x20 of the high byte)
// clear, they are on the user stack in other_sp instead. A pointer outside RAM sets the error flag
// and yields an address near the top of RAM.
uint32_t get_sp_before_trap(bool *error) {
  uint32_t sp = (uint32_t(r[15]) & 0xFFFFFF) + 6;
  uint32_t ssp = uint32_t(r[15]) & 0xFFFFFF;
  if (sp < mem_len && !(ram_peek(ssp) & 0x20)) sp = uint32_t(other_sp) & 0xFFFFFF;
  if (sp < mem_len) return sp;
  if (error) *error = true;
  return mem_len - 128;
}

static void bios_call() {
  bool error = false;
  uint32_t args = get_sp_before_trap(&error);
  if (error || args + 4 > mem_len) return;
  uint16_t function = ram_dpeek(args);
  uint16_t device = ram_dpeek(args + 2);
  switch (function) {
    case 10:  // Drvmap
      if (disable_input_vbl_count > 30) disable_input_vbl_count = 0;
      vemrdos_update_drvbits();
      break;
    case 7:  // Getbpb
      // Overwrites the caller's device argument with 0 and lets TOS continue, so it answers for
      // drive A.
      if (device >= 2 && vemrdos_check_mount(device)) host_wr16(Mem_End_minus_2 - (args + 2), 0);
      break;
    case 9:  // Mediach
      if (device >= 2 && vemrdos_check_mount(device)) {
        // 0 in D0 means the medium has not changed; TOS is not asked.
        r[0] = 0;
        M68000.PerformRte();
      }
      break;
  }
}

static void xbios_call() {
  bool error = false;
  uint32_t args = get_sp_before_trap(&error);
  if (error || args + 2 > mem_len) return;
  uint16_t function = ram_dpeek(args);
  // Function 37 is an ordinary Vsync unless both D6 and D7 carry the query, so normal programs
  // still reach TOS.
  if (function == 37 && !KVLOption.StealthMode && uint32_t(r[6]) == EMU_QUERY && uint32_t(r[7]) == EMU_QUERY) {
    r[6] = int32_t(0x56454D72);  // "VEMr"
    r[7] = int32_t(0x61456E67);  // "aEng"
    r[8] = int32_t(0xFFC100);
    emudetect_called = true;
    emudetect_init();
    M68000.PerformRte();
  } else if (function == 23 && vemrdos_intercept_datetime) {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    r[0] = int32_t(TMToDOSDateTime(&local));
    M68000.PerformRte();
  }
}

void intercept_os() {
  // A vector that is still 0 is not known yet: never match it.
  if (os_gemdos_vector && pc == os_gemdos_vector) {
    vemrdos_intercept_trap_1();
    ioaccess |= IOACCESS_INTERCEPT_OS;
  } else if (os_bios_vector && pc == os_bios_vector) {
    bios_call();
    ioaccess |= IOACCESS_INTERCEPT_OS;
  } else if (os_xbios_vector && pc == os_xbios_vector) {
    xbios_call();
    ioaccess |= IOACCESS_INTERCEPT_OS;
  }
  if (extended_monitor) {
    // Catches a VDI call by trap #2 with opcode 1, open workstation. D1 points to the parameter
    // block, whose fourth pointer, at offset 12, is intout. It is saved with the interrupt depth
    // for work at the RTE, and a nonzero vdi_intout keeps a later call from replacing it.
    if (ir == 0x4E42 && r[0] == 0x73 && vdi_intout == 0) {
      uint32_t pb = uint32_t(r[1]) & 0xFFFFFF;
      if (pb + 16 <= mem_len) {
        uint32_t control = ram_lpeek(pb) & 0xFFFFFF;
        if (control + 2 <= mem_len && ram_dpeek(control) == 1) {
          on_rte = ON_RTE_MONITOR_PATCH;
          on_rte_interrupt_depth = interrupt_depth;
          vdi_intout = ram_lpeek(pb + 12);
        }
      }
    }
    ioaccess |= IOACCESS_INTERCEPT_OS;
  }
}

// Stops at a zero byte, after max characters, or at the first address outside both RAM below himem
// and the ROM.
EasyStr read_string_from_memory(uint32_t address, int max) {
  EasyStr s;
  if (address == 0) return s;
  char buf[2] = {0, 0};
  for (int n = 0; n < max; n++, address++) {
    uint8_t c;
    if (address < himem) c = ram_peek(address);
    else if (address >= rom_addr && address < rom_addr + tos_len) c = Rom_End_minus_1[-(intptr_t)(address - rom_addr)];
    else break;
    if (c == 0) break;
    buf[0] = char(c);
    s += buf;
  }
  return s;
}

// Returns the address after the terminating zero, so "AB" written at 0x100 gives 0x103. Addresses
// 0 to 7 are refused with 0.
uint32_t write_string_to_memory(uint32_t address, const char *text) {
  if (address <= 7) return 0;
  for (;; text++, address++) {
    m68k_poke(address, uint8_t(*text));
    if (*text == 0) return address + 1;
  }
}

uint16_t STfile_read_word(FILE *f) {
  int hi = fgetc(f), lo = fgetc(f);
  if (hi == EOF || lo == EOF) return 0;
  return uint16_t(hi << 8 | lo);
}

uint32_t STfile_read_long(FILE *f) {
  // Cleared on each call, so the flag describes the latest long only; callers need it to tell a
  // real 0 from a short read.
  STfile_read_error = false;
  uint32_t v = 0;
  for (int k = 0; k < 4; k++) {
    int c = fgetc(f);
    if (c == EOF) {
      STfile_read_error = true;
      return 0;
    }
    v = v << 8 | uint32_t(c);
  }
  return v;
}

void STfile_read_to_ST_memory(FILE *f, uint32_t address, int n) {
  for (int k = 0; k < n; k++) {
    int c = fgetc(f);
    // Past the end of the file the rest of the n bytes are filled with zeros.
    m68k_poke(address + uint32_t(k), uint8_t(c == EOF ? 0 : c));
  }
}
