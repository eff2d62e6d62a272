// The register pages of the sound chip (0xFF8800: select and data, with the side effects of
// its two ports) and, on the STE, of the DMA sound and the Microwire interface (0xFF8900).
// The I/O decoder calls these for single bytes after its own wait and bus-error checks.
#ifndef VEMRA_MACHINE_SOUND_REGS_H
#define VEMRA_MACHINE_SOUND_REGS_H

#include <cstdint>

#include "sound/dma_sound.h"
#include "sound/psg.h"

uint8_t psg_io_read(uint32_t address);
void psg_io_write(uint32_t address, uint8_t value);
uint8_t dma_sound_io_read(uint32_t address);
void dma_sound_io_write(uint32_t address, uint8_t value);


// The Microwire data and mask as a read shows them while a transfer shifts.
uint16_t microwire_shown_data();
uint16_t microwire_shown_mask();
// Decodes the command of a transfer just started.
void microwire_decode();

#endif
