/*
 * Routes each access to the I/O area by its 256-byte page to the device behind it. Words are split
 * into two byte accesses, high byte first, and longs into two words; io_word_access is set around
 * the two bytes so that the byte routines can charge a bus wait once and accept halves that would
 * fail alone. A case that returns ends the access there, and one that breaks falls out of the
 * switch into the bus error below it. Word accesses to the colour registers bypass the byte
 * routines.
 */
#include "machine/iodecoder.h"

#include <cstdlib>

#include "input/joystick.h"
#include "machine/acia.h"
#include "machine/blitter.h"
#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/emudetect.h"
#include "machine/mfp.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/sound_regs.h"
#include "storage/dma.h"
#include "video/shifter.h"

bool io_word_access = false;

static inline void bus_error(exception_action action, uint32_t address) { exception(BOMBS_BUS_ERROR, action, address); }

// With the HD6301 emulated, the E-clock wait is worked out after the 6 fixed cycles have been
// charged, because they shift the phase; otherwise both go into one rounded step.
static void acia_wait() {
  if (KVLOption.HD6301Emu) {
    M68000.InstructionTime(6);
    M68000.InstructionTime(M68000.SyncEClock(ECLOCK_ACIA));
  } else {
    M68000.InstructionTimeRound(6 + eclock_phase_wait());
  }
}

// The MFP waits once per access, for a word at its odd byte.
static void mfp_wait(uint32_t address) {
  if (!io_word_access || (address & 1)) M68000.InstructionTimeRound(4);
}

uint8_t io_read_b(uint32_t address) {
  switch (address & 0xFFFF00) {
    case 0xFF8000:
      if (address == 0xFF8001) return mmu_read_config();
      if (address <= 0xFF800F) return (address & 1) ? 0x00 : 0xFF;
      break;
    case 0xFF8200:
      return Shifter.IORead(address);
    case 0xFF8600:
      return Dma.IORead(address);
    case 0xFF8800:
      // Bit 0x80 marks the read wait as paid, so further bytes cost nothing while it stays set;
      // writes keep their own mark, 0x100.
      if (!(ioaccess & 0x80)) {
        M68000.InstructionTimeRound(4);
        ioaccess |= 0x80;
      }
      return psg_io_read(address);
    case 0xFF8900:
      if (KVLOption.STType == STE && address <= 0xFF893F) return dma_sound_io_read(address);
      break;
    case 0xFF8A00:
      return Blitter_IO_ReadB(address);
    case 0xFF9000:
      if (address <= 0xFF9001) return 0xFF;
      break;
    case 0xFF9200: {
      if (KVLOption.STType != STE) break;
      bool error = false;
      uint8_t v = JoyReadSTEAddress(address, &error);
      if (error) break;
      return v;
    }
    case 0xFF9800: case 0xFF9900: case 0xFF9A00: case 0xFF9B00:
    case 0xFFC100:
      if (emudetect_called) return emudetect_io_read(address);
      break;
    case 0xFFFA00:
      if (address > 0xFFFA3F) break;
      mfp_wait(address);
      if (!(address & 1)) {
        // The chip sits on the odd bytes. The even half of a word reads as 0xFF, but a byte access
        // there is a bus error.
        if (io_word_access) return 0xFF;
        break;
      }
      // Registers lie two bytes apart: 0xFFFA01 is register 0 and 0xFFFA2F register 23.
      if (address <= 0xFFFA2F) return mfp_read_reg(int(address - 0xFFFA01) / 2);
      return 0xFF;
    case 0xFFFC00:
      // A word pays the wait at its even byte, where the ACIAs are, and its odd byte is free.
      if (!io_word_access || !(address & 1)) acia_wait();
      if (address <= 0xFFFC06 && !(address & 1)) return acia_io_read(address);
      return 0xFF;
    case 0xFFFD00:
      return 0xFF;
  }
  bus_error(EA_READ, address);
  return 0xFF;
}

void io_write_b(uint32_t address, uint8_t value) {
  switch (address & 0xFFFF00) {
    case 0xFF8000:
      if (address == 0xFF8001) mmu_write_config(value);
      if (address <= 0xFF800F) return;
      break;
    case 0xFF8200:
      Shifter.IOWrite(address, value);
      return;
    case 0xFF8600:
      Dma.IOWrite(address, value);
      return;
    case 0xFF8800:
      if (!(ioaccess & 0x100)) {
        M68000.InstructionTimeRound(4);
        ioaccess |= 0x100;
      }
      psg_io_write(address, value);
      return;
    case 0xFF8900:
      if (KVLOption.STType == STE && address <= 0xFF893F) {
        dma_sound_io_write(address, value);
        return;
      }
      break;
    case 0xFF8A00:
      Blitter_IO_WriteB(address, value);
      return;
    case 0xFF9000:
      if (address <= 0xFF9001) return;
      break;
    case 0xFF9200:
      if (KVLOption.STType != STE) return;
      if (address == 0xFF9202) {
        paddles_ReadMask &= 0x00FF;
        return;
      }
      if (address == 0xFF9203) {
        paddles_ReadMask = uint16_t((paddles_ReadMask & 0xFF00) | value);
        return;
      }
      break;
    case 0xFF9800: case 0xFF9900: case 0xFF9A00: case 0xFF9B00:
      if (emudetect_called) {
        emudetect_io_write(address, value);
        return;
      }
      break;
    case 0xFFC100:
      // Only offsets below 0x20 take writes, so a log text sent to 0xFFC1F0 while logging is off
      // ends in a bus error.
      if (emudetect_called && address < 0xFFC120) {
        emudetect_io_write(address, value);
        return;
      }
      break;
    case 0xFFFA00: {
      if (address > 0xFFFA3F) break;
      mfp_wait(address);
      if (!(address & 1)) {
        if (io_word_access) return;
        break;
      }
      if (address <= 0xFFFA2F) mfp_write_reg(int(address - 0xFFFA01) / 2, value);
      return;
    }
    case 0xFFFC00:
      if (!io_word_access || !(address & 1)) acia_wait();
      if (address <= 0xFFFC06 && !(address & 1)) acia_io_write(address, value);
      return;
    case 0xFFFD00:
      return;
  }
  bus_error(EA_WRITE, address);
}

static bool is_palette(uint32_t address) { return address >= 0xFF8240 && address < 0xFF8260; }

uint16_t io_read_w(uint32_t address) {
  if (is_palette(address)) {
    uint16_t v = STpal[(address - 0xFF8240) / 2];
    if (KVLOption.STType != STE && KVLOption.SpecificHacks) {
      // 0xF888 covers the bits that the ST's three-bit colour levels (0x777) leave unused; for
      // these opcodes they read as noise or as bits left on the data bus.
      if (ir == 0x3850) v |= uint16_t(rand() & 0xF888);
      else if (ir == 0x5279 || ir == 0x5379) v |= uint16_t(M68000.DataBus & 0xF888);
    }
    return v;
  }
  io_word_access = true;
  uint16_t hi = io_read_b(address);
  uint16_t lo = io_read_b(address + 1);
  io_word_access = false;
  return uint16_t(hi << 8 | lo);
}

void io_write_w(uint32_t address, uint16_t value) {
  M68000.DataBus = value;
  if (is_palette(address)) {
    Shifter.SetPal(int(address - 0xFF8240) / 2, value);
    return;
  }
  io_word_access = true;
  io_write_b(address, uint8_t(value >> 8));
  io_write_b(address + 1, uint8_t(value));
  io_word_access = false;
}

uint32_t io_read_l(uint32_t address) {
  // The first word is timed 4 cycles early and the second at the normal moment, which spaces them
  // like two bus accesses and adds nothing to the total.
  M68000.InstructionTime(-4);
  uint32_t hi = io_read_w(address);
  M68000.InstructionTime(4);
  return hi << 16 | io_read_w(address + 2);
}

void io_write_l(uint32_t address, uint32_t value) {
  // This test comes first because the long can be a text pointer, which loses its meaning once
  // split.
  if (emudetect_called && emudetect_write_long(address, value)) return;
  M68000.InstructionTime(-4);
  io_write_w(address, uint16_t(value >> 16));
  M68000.InstructionTime(4);
  io_write_w(address + 2, uint16_t(value));
}
