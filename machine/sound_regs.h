// The registers of the sound chip (page 0xFF8800) and, on the STE, of the DMA
// sound and the Microwire interface (page 0xFF8900). This first form latches the
// sound chip's registers so that port A selects the floppy drive and side.
#ifndef VEMRA_MACHINE_SOUND_REGS_H
#define VEMRA_MACHINE_SOUND_REGS_H

#include <cstdint>

extern uint8_t psg_reg_select;
extern uint8_t psg_reg_data;
extern uint16_t dma_sound_control;
extern bool dma_sound_on_this_screen;

uint8_t psg_io_read(uint32_t address);
void psg_io_write(uint32_t address, uint8_t value);
uint8_t dma_sound_io_read(uint32_t address);
void dma_sound_io_write(uint32_t address, uint8_t value);

void psg_reset();        // registers 0, then port A 0xFF
void dma_sound_reset();  // the DMA sound's share of the peripheral reset
void dma_sound_fetch();  // once a scan line while DMA sound plays
void dma_sound_vbl();    // frame start: whether DMA sound plays in the next frame

#endif
