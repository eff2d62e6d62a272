// The Blitter. This first form has none: its register page answers with bus
// errors, as on a machine without one, so TOS does not use it.
#ifndef VEMRA_MACHINE_BLITTER_H
#define VEMRA_MACHINE_BLITTER_H

#include <cstdint>

struct blitter_struct {
  bool busy;  // a blit is in progress
};

extern blitter_struct Blit;

uint8_t Blitter_IO_ReadB(uint32_t address);
void Blitter_IO_WriteB(uint32_t address, uint8_t value);
void Blitter_Start_Now();
void Blitter_Draw();
void Blitter_Reset();

#endif
