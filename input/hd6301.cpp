/*
 * Runs the emulated 6301 in slices against its own 64 KB of memory. hd6301_init must come first
 * and hd6301_reset next, which takes the start address from the reset vector; then
 * hd6301_run_cycles steps instr_exec until the slice's cycles are used up, carrying the excess to
 * later slices. Reads and writes below HD6301_IREG_COUNT go to the internal registers, the rest to
 * hd6301_mem. A runaway program sets hd6301_crashed, and no slice runs until a reset clears it.
 */
#include "input/hd6301.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/hd6301_chip.h"
#include "machine/acia.h"

uint8_t *hd6301_mem = nullptr;
HD6301_REGS hd6301_regs;
HD6301_CPU hd6301_cpu;
int hd6301_vbl_cycles = 0;
int hd6301_completed_transmission_to_MC6850 = 0;
int hd6301_executing_int = 0;
bool hd6301_crashed = false;
int hd6301_carry_over = 0;

namespace {

const unsigned VECTOR_RESET = 0xFFFE, VECTOR_OCF = 0xFFF4, VECTOR_SCI = 0xFFF0;
const int INTERRUPT_ENTRY_CYCLES = 12;
// A handler that does not reach its RTI may keep a slice running only this far
// beyond its budget, and a slice runs at most this many instructions (illegal
// opcodes trap in no time at all, so a trap loop would never use up the cycles).
const int SLICE_OVERRUN_LIMIT = 2048;
const int SLICE_INSTRUCTION_LIMIT = 4096;
const int MEMORY_SIZE = 0x10000;

bool in_rom(unsigned pc) { return pc >= 0xF000; }
bool in_ram(unsigned pc) { return pc >= 0x80 && pc <= 0xFF; }

// The cycles of one step: an interrupt entry, an instruction, or 0 when the program ran away.
int instr_exec() {
  HD6301_REGS &r = hd6301_regs;
  // Done before the status is read, so a finished byte can raise its interrupt in this same step.
  if (hd6301_completed_transmission_to_MC6850 > 0) {
    hd6301_completed_transmission_to_MC6850--;
    hd6301_txinterrupts = true;
    if (hd6301_tx_waiting) hd6301_send_waiting_byte();
  }
  int cycles;
  uint8_t trcsr = hd6301_iram[HD6301_TRCSR];
  bool rx_irq = hd6301_rxinterrupts > 0 && (trcsr & TRCSR_RIE);
  bool tx_irq = hd6301_txinterrupts && (trcsr & TRCSR_TIE);
  if (!(r.ccr & HD6301_I) && hd6301_executing_int != 1 &&
      ((hd6301_iram[HD6301_TCSR] & (TCSR_OCF | TCSR_EOCI)) == (TCSR_OCF | TCSR_EOCI) || rx_irq || tx_irq)) {
    if ((hd6301_iram[HD6301_TCSR] & (TCSR_OCF | TCSR_EOCI)) == (TCSR_OCF | TCSR_EOCI)) {
      hd6301_interrupt(VECTOR_OCF);
    } else {
      if (tx_irq) hd6301_txinterrupts = false;
      hd6301_interrupt(VECTOR_SCI);
    }
    cycles = INTERRUPT_ENTRY_CYCLES;
  } else {
    if (r.pc < 0x80 || r.pc == 0xFFFF) {
      hd6301_crashed = true;
      return 0;
    }
    const HD6301_OPCODE &op = hd6301_opcodetab[hd6301_getb(r.pc)];
    // Moved on first, so the handler starts with pc just past its opcode.
    r.pc = uint16_t(r.pc + 1);
    op.handler();
    cycles = op.cycles;
  }
  hd6301_cpu.total_cycles += unsigned(cycles);
  timer_inc(cycles);
  return cycles;
}

}  // namespace

uint8_t hd6301_getb(unsigned addr) {
  if (addr < HD6301_IREG_COUNT) {
    HD6301_IREG_GET f = ireg_getb_func[addr];
    return f ? f(int(addr)) : hd6301_iram[addr];
  }
  if (addr >= unsigned(MEMORY_SIZE)) {
    printf("mem_getb: addr=%04x\n", addr);
    return 0;
  }
  return hd6301_mem[addr];
}

void hd6301_putb(unsigned addr, uint8_t value) {
  if (addr < HD6301_IREG_COUNT) {
    HD6301_IREG_PUT f = ireg_putb_func[addr];
    if (f) f(int(addr), value);
    else hd6301_iram[addr] = value;
    return;
  }
  if (addr >= unsigned(MEMORY_SIZE)) {
    printf("mem_putb: addr=%04x\n", addr);
    return;
  }
  hd6301_mem[addr] = value;
}

uint16_t hd6301_getw(unsigned addr) { return uint16_t(hd6301_getb(addr) << 8 | hd6301_getb(addr + 1)); }

void hd6301_putw(unsigned addr, uint16_t value) {
  hd6301_putb(addr, uint8_t(value >> 8));
  hd6301_putb(addr + 1, uint8_t(value));
}

static void push(uint8_t b) {
  HD6301_REGS &r = hd6301_regs;
  // sp points at the next free byte: store first, then step down.
  hd6301_putb(r.sp, b);
  r.sp = uint16_t(r.sp - 1);
}

void hd6301_interrupt(unsigned vector) {
  HD6301_REGS &r = hd6301_regs;
  // Low halves go first because the stack grows down, which leaves each word high byte first, as
  // hd6301_getw reads it. From sp 0xFF the seven bytes end with sp at 0xF8.
  push(uint8_t(r.pc));
  push(uint8_t(r.pc >> 8));
  push(uint8_t(r.x));
  push(uint8_t(r.x >> 8));
  push(r.a);
  push(r.b);
  push(uint8_t(r.ccr | 0xC0));
  // Set after ccr was stacked, so the saved copy still has the old mask.
  r.ccr |= HD6301_I;
  r.pc = hd6301_getw(vector);
  hd6301_executing_int = 1;
}

bool hd6301_init() {
  if (hd6301_mem) {
    printf("ram already allocated\n");
    return true;
  }
  hd6301_mem = static_cast<uint8_t *>(calloc(MEMORY_SIZE, 1));
  if (!hd6301_mem) {
    printf("Couldn't allocate ram: %s\n", strerror(errno));
    return false;
  }
  printf("ram %d allocated OK\n", MEMORY_SIZE);
  return true;
}

void hd6301_destroy() {
  free(hd6301_mem);
  hd6301_mem = nullptr;
}

void hd6301_reset(int cold) {
  if (!hd6301_mem) return;
  // Only the first 256 bytes are cleared, as the memory above holds the vector the next line
  // reads.
  if (cold) memset(hd6301_mem, 0, 256);
  hd6301_regs.pc = hd6301_getw(VECTOR_RESET);
  hd6301_regs.ccr |= HD6301_I;
  hd6301_cpu.total_cycles = 0;
  hd6301_cpu.reset_word = 255;
  hd6301_cpu.reading_enabled = 1;
  hd6301_completed_transmission_to_MC6850 = 0;
  hd6301_crashed = false;
  hd6301_executing_int = 0;
  hd6301_ports_reset();
}

int hd6301_run_cycles(int n) {
  if (!hd6301_mem || hd6301_crashed) return -1;
  HD6301_REGS &r = hd6301_regs;
  hd6301_cpu.reading_enabled = 1;
  if ((hd6301_iram[HD6301_TRCSR] & TRCSR_WU) && !acia[ACIA_IKBD].line_tx_busy)
    hd6301_iram[HD6301_TRCSR] &= uint8_t(~TRCSR_WU);
  if (!in_rom(r.pc) && !in_ram(r.pc)) {  // the program wandered off between slices: it restarts
    r.pc = hd6301_getw(VECTOR_RESET);
    r.ccr |= HD6301_I;
  }
  if (hd6301_carry_over) {
    // At most 20 cycles are paid back per slice: an excess of 50 shortens this one by 20 and
    // leaves 30. A negative value lengthens the slice in full.
    int f = hd6301_carry_over > 20 ? 20 : hd6301_carry_over;
    n -= f;
    hd6301_carry_over -= f;
  }
  int run = 0;
  for (int count = 0; !hd6301_crashed && (run < n || hd6301_executing_int == 1); count++) {
    if (run - n >= SLICE_OVERRUN_LIMIT || count >= SLICE_INSTRUCTION_LIMIT) break;
    run += instr_exec();
  }
  // Cleared even for a handler cut off by the limits, or instr_exec would take no interrupt in the
  // next slice.
  hd6301_executing_int = 0;
  hd6301_carry_over += run - n;
  hd6301_vbl_cycles += run;
  return hd6301_crashed ? -1 : run;
}

void hd6301_transmit_byte(uint8_t b) { sci_in(&b, 1); }

int hd6301_load_save(int save, uint8_t *block) {
  if (!hd6301_mem) return 0;
  // The pieces are raw images copied in this order both ways, so changing a struct or the order
  // breaks states saved before. block must have room for all of them.
  struct Piece {
    void *p;
    size_t n;
  } pieces[] = {{&hd6301_regs, sizeof hd6301_regs},
                {&hd6301_cpu, sizeof hd6301_cpu},
                {hd6301_mem + 0x80, 128},
                {hd6301_iram, sizeof hd6301_iram}};
  uint8_t *at = block;
  for (const Piece &piece : pieces) {
    if (save) memcpy(at, piece.p, piece.n);
    else memcpy(piece.p, at, piece.n);
    at += piece.n;
  }
  return int(at - block);
}
