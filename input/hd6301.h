// The HD6301 simulator that runs the keyboard processor's own program: its 64 KB
// memory, registers, reset, run slices and serial input. The on-chip ports, the
// serial interface and the timer are in hd6301_ports.cpp.
#ifndef VEMRA_INPUT_HD6301_H
#define VEMRA_INPUT_HD6301_H

#include <cstdint>

// The registers, stored raw in snapshots.
struct HD6301_REGS {
  uint8_t a, b;
  uint8_t unused[2];
  uint16_t x, sp, pc;
  uint16_t x2;  // a second index register this processor never uses
  uint8_t ccr;
  uint8_t pad[3];
};
static_assert(sizeof(HD6301_REGS) == 16, "the registers are stored raw in snapshots");

struct HD6301_CPU {
  uint16_t kept;         // kept unchanged by reset
  uint16_t reset_word;   // set to 255 by reset
  uint32_t total_cycles;
  uint32_t reading_enabled;  // 1 while running: the serial receive register gives its byte
};
static_assert(sizeof(HD6301_CPU) == 12, "the CPU record is stored raw in snapshots");

enum { HD6301_C = 1, HD6301_V = 2, HD6301_Z = 4, HD6301_N = 8, HD6301_I = 16, HD6301_H = 32 };

const int HD6301_STATE_SIZE = 177;

extern uint8_t *hd6301_mem;  // 64 KB while allocated
extern HD6301_REGS hd6301_regs;
extern HD6301_CPU hd6301_cpu;
extern int hd6301_vbl_cycles;
extern int hd6301_completed_transmission_to_MC6850;
extern int hd6301_executing_int;  // 1 from an interrupt entry to its RTI, which sets -1
extern bool hd6301_crashed;
extern int hd6301_carry_over;     // cycles run beyond earlier slices' budgets

bool hd6301_init();  // the processor's 64 KB, first 256 bytes cleared; false when unavailable
void hd6301_destroy();
void hd6301_reset(int cold);
int hd6301_run_cycles(int cycles);  // cycles run, or -1 when the processor has crashed
void hd6301_transmit_byte(uint8_t b);
// Copies the 177-byte state to (save) or from the block: registers, CPU record,
// RAM $80-$FF and the on-chip registers. 0 when no memory is allocated.
int hd6301_load_save(int save, uint8_t *block);

#endif
