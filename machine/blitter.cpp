#include "machine/blitter.h"

#include "cpu/exception.h"

blitter_struct Blit;

uint8_t Blitter_IO_ReadB(uint32_t address) {
  exception(BOMBS_BUS_ERROR, EA_READ, address);
  return 0xFF;
}

void Blitter_IO_WriteB(uint32_t address, uint8_t) { exception(BOMBS_BUS_ERROR, EA_WRITE, address); }

void Blitter_Start_Now() { Blit.busy = false; }
void Blitter_Draw() { Blit.busy = false; }
void Blitter_Reset() { Blit = blitter_struct(); }
