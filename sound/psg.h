// The YM2149 sound chip's registers. Port A (register 14) also selects the floppy drive and
// side: bit 0 clear selects side 1, bits 1 and 2 clear select drives A and B.
#ifndef VEMRA_SOUND_PSG_H
#define VEMRA_SOUND_PSG_H

#include <cstdint>

constexpr int PSGR_PORT_A = 14;

extern uint8_t psg_reg[16];

#endif
