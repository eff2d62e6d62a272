/*
 * Emulates the Blitter, which combines source, halftone and destination words line by line, and
 * shares the bus with the CPU. Register writes fill Blit and request a start through ioaccess;
 * Blitter_Start_Now then opens the blit and Blitter_Draw runs it, calling Blitter_Blit_Word for
 * one word at a time. Progress lives in Blit (words_left, y_count, the addresses), so a stopped
 * blit can resume in the middle of a line.
 */
#include "machine/blitter.h"

#include <csetjmp>

#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/iodecoder.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"

blitter_struct Blit;
unsigned blitter_start_count = 0;

namespace {

const uint32_t BLITTER_BASE = 0xFF8A00, BLITTER_END = 0xFF8A40;
const uint32_t ADDRESS_MASK = 0xFFFFFE;  // bits 1-23 of the address registers
const int BUS_SLICE = 256, IRQ_CHECK_STEP = 64;

bool blitter_fitted() { return KVLOption.STType == STE || KVLOption.STType == MEGA_ST4; }

// The Blitter's bus interface: a halftone or I/O byte of a 16-bit register.
uint8_t high_byte(uint32_t v) { return uint8_t(v >> 8); }
void set_byte(uint16_t &reg, bool high, uint8_t v) {
  reg = high ? uint16_t((reg & 0x00FF) | v << 8) : uint16_t((reg & 0xFF00) | v);
}
void set_byte(int16_t &reg, bool high, uint8_t v) {
  uint16_t u = uint16_t(reg);
  // The increments stay even, as bit 0 of the low byte is dropped: writing 0x03 stores 0x02.
  set_byte(u, high, high ? v : uint8_t(v & 0xFE));
  reg = int16_t(u);
}
// Byte n (0 bits 16-23, 1 bits 8-15, 2 bits 0-7) of an address register.
void set_address_byte(uint32_t &reg, int n, uint8_t v) {
  int shift = 16 - 8 * n;
  // The mask keeps the address even and within 24 bits whichever byte was written.
  reg = ((reg & ~(0xFFu << shift)) | uint32_t(v) << shift) & ADDRESS_MASK;
}
uint8_t address_byte(uint32_t reg, int n) { return uint8_t(reg >> (16 - 8 * n)); }

int32_t words_per_line() { return Blit.x_count ? Blit.x_count : 65536; }

void blit_done() {
  Blit.busy = false;
  // The line is high during a blit, and its fall here signals the end to the MFP.
  mfp_gpip_set_bit(MFP_GPIP_BLITTER_BIT, false);
}

// An I/O-area access by the Blitter: a bus error it raises is caught here and
// never reaches the CPU.
template <typename F> bool io_access_caught(F access) {
  // The jump buffer is local, so the CPU's own must be put back on both paths before returning.
  // The access flags are restored too, so a Blitter access leaves no trace in the CPU instruction
  // under way.
  jmp_buf recovery;
  jmp_buf *saved = pJmpBuf;
  uint32_t saved_ioaccess = ioaccess;
  bool word_access = io_word_access;
  bool ok = true;
  pJmpBuf = &recovery;
  if (setjmp(recovery)) ok = false;
  else access();
  pJmpBuf = saved;
  ioaccess = saved_ioaccess;
  io_word_access = word_access;
  return ok;
}

void read_source(uint32_t address) {
  // The buffer holds two neighbouring words, the one at the lower address in the high half. Moving
  // backwards, the new word therefore enters at the top; moving forwards, at the bottom.
  uint16_t w = Blitter_DPeek(address);
  if (Blit.src_x_inc < 0) Blit.src_buffer = Blit.src_buffer >> 16 | uint32_t(w) << 16;
  else Blit.src_buffer = Blit.src_buffer << 16 | w;
}

// The increment is sign-extended before adding, so -2 from address 0 wraps to 0xFFFFFE.
void advance(uint32_t &address, int16_t inc) { address = (address + uint32_t(int32_t(inc))) & ADDRESS_MASK; }

// Each bit of op switches on one case: bit 0 for s and d both set, bit 1 for s alone, bit 2 for d
// alone, bit 3 for neither. So 6 = 2 + 4 is exclusive or.
uint16_t logic_op(int op, uint16_t s, uint16_t d) {
  switch (op) {
    case 0: return 0;
    case 1: return s & d;
    case 2: return s & ~d;
    case 3: return s;
    case 4: return ~s & d;
    case 5: return d;
    case 6: return s ^ d;
    case 7: return s | d;
    case 8: return ~s & ~d;
    case 9: return ~s ^ d;
    case 10: return ~d;
    case 11: return s | ~d;
    case 12: return ~s;
    case 13: return ~s | d;
    case 14: return ~(s & d);
    default: return 0xFFFF;
  }
}

bool time_reached(int32_t t) { return time_diff(cpu_time_now(), t) >= 0; }

}  // namespace

// ---------------------------------------------------------------- memory

uint16_t Blitter_DPeek(uint32_t address) {
  address &= 0xFFFFFE;
  if (address < himem) return ram_dpeek(address);
  if (address >= MEM_IO_BASE) {
    volatile uint16_t v = 0xFFFF;
    if (!io_access_caught([&] { v = io_read_w(address); })) return 0xFFFF;
    return v;
  }
  // ROM and cartridge words lie in host memory in descending order, so the offset is subtracted
  // from the last word's position.
  if (address >= rom_addr && address < rom_addr + tos_len) return host_rd16(Rom_End_minus_2 - (address - rom_addr));
  if (cart && address >= MEM_CART_BASE && address < MEM_CART_END)
    return host_rd16(Cart_End_minus_2 - (address - MEM_CART_BASE));
  return 0xFFFF;
}

void Blitter_DPoke(uint32_t address, uint16_t value) {
  address &= 0xFFFFFE;
  // Writes to the first 8 bytes, ROM, the cartridge or unmapped addresses are dropped silently.
  if (address >= MEM_IO_BASE) io_access_caught([&] { io_write_w(address, value); });
  else if (address >= 8 && address < himem) host_wr16(Mem_End_minus_2 - address, value);
}

// ---------------------------------------------------------------- registers

uint8_t Blitter_IO_ReadB(uint32_t address) {
  if (!blitter_fitted() || address >= BLITTER_END) {
    exception(BOMBS_BUS_ERROR, EA_READ, address);
    return 0xFF;
  }
  const uint32_t n = address - BLITTER_BASE;
  const bool high = !(n & 1);
  auto half = [high](uint32_t v) { return high ? high_byte(v) : uint8_t(v); };
  if (n < 0x20) return half(Blit.halftone[n / 2]);
  switch (n) {
    case 0x20: case 0x21: return half(uint16_t(Blit.src_x_inc));
    case 0x22: case 0x23: return half(uint16_t(Blit.src_y_inc));
    case 0x25: case 0x26: case 0x27: return address_byte(Blit.src_address, int(n - 0x25));
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: return half(Blit.end_mask[(n - 0x28) / 2]);
    case 0x2E: case 0x2F: return half(uint16_t(Blit.dest_x_inc));
    case 0x30: case 0x31: return half(uint16_t(Blit.dest_y_inc));
    case 0x33: case 0x34: case 0x35: return address_byte(Blit.dest_address, int(n - 0x33));
    case 0x36: case 0x37: return half(Blit.x_count);
    // A count of 65536 reads back as 0, since the two halves cover just bits 0-15.
    case 0x38: case 0x39: return half(Blit.y_count);
    case 0x3A: return Blit.hop;
    case 0x3B: return Blit.op;
    case 0x3C:
      return uint8_t((Blit.line_number & 15) | (Blit.smudge ? 0x20 : 0) | (Blit.hog ? 0x40 : 0) |
                     (Blit.busy ? 0x80 : 0));
    case 0x3D: return uint8_t(Blit.skew | (Blit.nfsr ? 0x40 : 0) | (Blit.fxsr ? 0x80 : 0));
    default: return 0;  // 0x24, 0x32, 0x3E, 0x3F
  }
}

void Blitter_IO_WriteB(uint32_t address, uint8_t v) {
  if (!blitter_fitted() || address >= BLITTER_END) {
    exception(BOMBS_BUS_ERROR, EA_WRITE, address);
    return;
  }
  const uint32_t n = address - BLITTER_BASE;
  const bool high = !(n & 1);
  // The registers up to the line count take only word and long writes.
  if (n < 0x3A && !io_word_access) return;
  if (n < 0x20) {
    set_byte(Blit.halftone[n / 2], high, v);
    return;
  }
  switch (n) {
    case 0x20: case 0x21: set_byte(Blit.src_x_inc, high, v); break;
    case 0x22: case 0x23: set_byte(Blit.src_y_inc, high, v); break;
    case 0x25: case 0x26: case 0x27: set_address_byte(Blit.src_address, int(n - 0x25), v); break;
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D:
      set_byte(Blit.end_mask[(n - 0x28) / 2], high, v);
      break;
    case 0x2E: case 0x2F: set_byte(Blit.dest_x_inc, high, v); break;
    case 0x30: case 0x31: set_byte(Blit.dest_y_inc, high, v); break;
    case 0x33: case 0x34: case 0x35: set_address_byte(Blit.dest_address, int(n - 0x33), v); break;
    case 0x36: case 0x37:
      set_byte(Blit.x_count, high, v);
      // Writing the width restarts the word count, so the next start counts as the beginning of a
      // line.
      Blit.words_left = words_per_line();
      break;
    case 0x38:
      Blit.y_count = (Blit.y_count & 0x00FF) | uint32_t(v) << 8;
      break;
    case 0x39:
      Blit.y_count = (Blit.y_count & 0xFF00) | v;
      // Zero stands for 65536 lines. It is tested with the low byte, and a later write to either
      // half clears bit 16 again.
      if (Blit.y_count == 0) Blit.y_count = 65536;
      break;
    case 0x3A: Blit.hop = v & 3; break;
    case 0x3B:
      Blit.op = v & 15;
      // Operations 0, 3, 12 and 15 do not depend on the destination, so its read can be skipped
      // unless a mask has to preserve some of its bits.
      Blit.needs_dest_read = Blit.op != 0 && Blit.op != 3 && Blit.op != 12 && Blit.op != 15;
      break;
    case 0x3C:
      Blit.line_number = int8_t(v & 15);
      Blit.smudge = v & 0x20;
      Blit.hog = v & 0x40;
      if (!Blit.busy) {
        // This is just a request: the blit begins when Blitter_Start_Now runs. With no lines left
        // nothing is requested.
        if ((v & 0x80) && Blit.y_count) ioaccess |= IOACCESS_FLAG_DO_BLIT;
      } else if (v & 0x80) {
        // Setting busy again during a blit hands the bus back to the Blitter at once and moves the
        // next swap one slice further. The interrupt check uses the old swap time, so it must be
        // computed first.
        Blit.has_bus = true;
        Blit.irq_check_time = time_add(Blit.bus_swap_time, IRQ_CHECK_STEP);
        Blit.bus_swap_time = time_add(Blit.bus_swap_time, BUS_SLICE);
      } else {
        // Stopping keeps the counts and addresses, so setting busy later continues from the same
        // word.
        blit_done();
      }
      break;
    case 0x3D:
      Blit.skew = v & 15;
      Blit.nfsr = v & 0x40;
      Blit.fxsr = v & 0x80;
      break;
    default: break;  // 0x24, 0x32, 0x3E, 0x3F
  }
}

// ---------------------------------------------------------------- the blit

static void Blitter_Start_Line() {
  if (Blit.lines_left > 0) {
    Blit.mask = Blit.end_mask[0];
    Blit.last_word = false;
    // The extra read fills the buffer with a word ahead, so that the first shifted word has both
    // its halves.
    if (Blit.fxsr) {
      read_source(Blit.src_address);
      advance(Blit.src_address, Blit.src_x_inc);
    }
  } else {
    blit_done();
    Blit.has_bus = false;
  }
}

static void Blitter_Blit_Word() {
  if (!Blit.busy) return;
  if (Blit.words_left == 1) {
    Blit.last_word = true;
    // A one-word line keeps end mask 1; x_count 0 stands for 65536 words.
    if (Blit.x_count != 1) Blit.mask = Blit.end_mask[2];
  }
  // Operations 0, 5, 10 and 15 ignore the source, and a halftone-only blit needs it just for
  // smudge, where source bits pick the halftone line.
  if (Blit.op % 5 != 0 && (Blit.hop >= 2 || (Blit.hop == 1 && Blit.smudge))) {
    if (!Blit.nfsr || !Blit.last_word) {
      M68000.InstructionTimeRound(4);
      read_source(Blit.src_address);
    } else if (Blit.src_x_inc < 0) {
      // The last read is left out, but the buffer must still shift as if a word had come in, or
      // the skewed result would use the wrong half.
      Blit.src_buffer >>= 16;
    } else {
      Blit.src_buffer <<= 16;
    }
    if (Blit.last_word) advance(Blit.src_address, Blit.src_y_inc);
    else if (!(Blit.nfsr && Blit.words_left == 2)) advance(Blit.src_address, Blit.src_x_inc);
  }
  uint16_t s = 0xFFFF;
  if (Blit.hop) {
    // Takes 16 bits across both words: a buffer of 0x12345678 with skew 4 gives 0x4567.
    uint16_t shifted = uint16_t(Blit.src_buffer >> Blit.skew);
    if (Blit.hop == 1) {
      s = Blit.halftone[Blit.smudge ? shifted & 15 : Blit.line_number & 15];
    } else {
      s = shifted;
      if (Blit.hop == 3) s &= Blit.halftone[Blit.smudge ? shifted & 15 : Blit.line_number & 15];
    }
  }
  uint16_t d = 0, result = 0;
  // A partial mask needs the old word even when the operation does not: with mask 0x00FF, old
  // 0xABCD and new 0x1234 the word written is 0xAB34.
  if (Blit.needs_dest_read || Blit.mask != 0xFFFF) {
    M68000.InstructionTimeRound(4);
    d = Blitter_DPeek(Blit.dest_address);
    result = d & uint16_t(~Blit.mask);
  }
  result |= Blit.mask & logic_op(Blit.op, s, d);
  M68000.InstructionTimeRound(4);
  Blitter_DPoke(Blit.dest_address, result);
  advance(Blit.dest_address, Blit.last_word ? Blit.dest_y_inc : Blit.dest_x_inc);
  // Middle words use end mask 2. This must precede Blitter_Start_Line, which sets mask 1 for the
  // next line.
  Blit.mask = Blit.end_mask[1];
  if (--Blit.words_left == 0) {
    // The halftone line follows the vertical direction and wraps within 0-15, so going up from 0
    // gives 15.
    Blit.line_number = int8_t((Blit.line_number + (Blit.dest_y_inc < 0 ? -1 : 1)) & 15);
    Blit.lines_left--;
    Blit.y_count = uint32_t(Blit.lines_left) & 0xFFFF;
    Blit.words_left = words_per_line();
    Blitter_Start_Line();
  }
}

// Must follow a start request, which it clears. A resumed blit skips Blitter_Start_Line and keeps
// its mask and source buffer. Comparing 16 bits lets 65536 words match an x_count of 0. Interrupts
// are checked once more at the end, because hog mode leaves them out during the blit.
void Blitter_Start_Now() {
  ioaccess = 0;
  Blit.busy = true;
  blitter_start_count++;
  mfp_gpip_set_bit(MFP_GPIP_BLITTER_BIT, true);
  Blit.lines_left = int32_t(Blit.y_count);
  // At the start of a line, as opposed to resuming in the middle of one.
  if ((Blit.words_left & 0xFFFF) == Blit.x_count) Blitter_Start_Line();
  Blitter_Draw();
  check_for_interrupts_pending();
}

void Blitter_Draw() {
  M68000.InstructionTime(8);
  if (Blit.y_count == 0) {
    blit_done();
    return;
  }
  Blit.lines_left = int32_t(Blit.y_count);
  if (KVLOption.SpecificHacks && prefetch_buf[0] == 0x4E71 && Blit.y_count == 1) M68000.InstructionTime(4);
  Blit.has_bus = true;
  Blit.irq_check_time = time_add(cpu_time_now(), IRQ_CHECK_STEP);
  Blit.bus_swap_time = time_add(cpu_time_now(), BUS_SLICE);
  while (runstate == RUNSTATE_RUNNING) {
    while (cpu_cycles > 0 && runstate == RUNSTATE_RUNNING) {
      // While the CPU has the bus it executes instructions from inside this loop, so its register
      // writes can stop or restart the blit between two words.
      if (Blit.has_bus) Blitter_Blit_Word();
      else M68000.Process();
      if (!Blit.hog && time_reached(Blit.irq_check_time)) {
        // Steps from the previous deadline instead of the current time, so that overshoot does not
        // add up.
        Blit.irq_check_time = time_add(Blit.irq_check_time, IRQ_CHECK_STEP);
        check_for_interrupts_pending();
      }
      if (!Blit.busy) {
        Blit.has_bus = false;
        Blit.irq_check_time = 0;
        break;
      }
      if (!Blit.hog && time_reached(Blit.bus_swap_time)) {
        Blit.has_bus = !Blit.has_bus;
        // The first check falls 64 cycles after the swap; it is taken from the old swap time and
        // so must come before the next line.
        Blit.irq_check_time = time_add(Blit.bus_swap_time, IRQ_CHECK_STEP);
        Blit.bus_swap_time = time_add(Blit.bus_swap_time, BUS_SLICE);
      }
    }
    // Cycles left over mean the blit ended or the run state changed. Otherwise the budget is
    // spent, and screen events are run below until they grant more cycles.
    if (cpu_cycles > 0 || !Blit.busy) return;
    while (cpu_cycles <= 0) {
      screen_event_vector();
      prepare_next_event();
      if (!Blit.hog && cpu_cycles > 0) check_for_interrupts_pending();
    }
  }
}

// Resets the registers and progress to the struct's defaults; the MFP line is not touched.
void Blitter_Reset() { Blit = blitter_struct(); }
