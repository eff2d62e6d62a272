// The HD6301 simulator that runs the keyboard processor's own program: its memory,
// reset, run and serial input. This first form holds the memory and runs nothing;
// the simulated form stays unused until the processor itself is built.
#ifndef VEMRA_INPUT_HD6301_H
#define VEMRA_INPUT_HD6301_H

#include <cstdint>

extern uint8_t *hd6301_mem;  // 64 KB while allocated
extern int hd6301_vbl_cycles;
extern int hd6301_completed_transmission_to_MC6850;

bool hd6301_init();  // allocates the memory once, first 256 bytes cleared; false on failure
void hd6301_destroy();
void hd6301_reset(int cold);
int hd6301_run_cycles(int cycles);  // -1 when the processor has crashed
void hd6301_transmit_byte(uint8_t b);

#endif
