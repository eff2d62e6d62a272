// The HD6301 simulator that runs the keyboard processor's own program: its memory,
// reset, run and serial input. In this first form the processor is not there yet:
// hd6301_init fails, so no ROM image is taken and the directly emulated keyboard
// processor serves the ST even when the settings ask for the simulated one.
#ifndef VEMRA_INPUT_HD6301_H
#define VEMRA_INPUT_HD6301_H

#include <cstdint>

extern uint8_t *hd6301_mem;  // 64 KB while allocated
extern int hd6301_vbl_cycles;
extern int hd6301_completed_transmission_to_MC6850;

bool hd6301_init();  // the processor's 64 KB, first 256 bytes cleared; false when unavailable
void hd6301_destroy();
void hd6301_reset(int cold);
int hd6301_run_cycles(int cycles);  // -1 when the processor has crashed
void hd6301_transmit_byte(uint8_t b);

#endif
