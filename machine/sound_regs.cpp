#include "machine/sound_regs.h"

#include <cstring>

#include "input/joystick.h"
#include "sound/psg.h"

uint8_t psg_reg_select = 0;
uint8_t psg_reg_data = 0;
uint16_t dma_sound_control = 0;
bool dma_sound_on_this_screen = false;
static uint8_t dma_sound_regs[0x40];

static constexpr int PSGR_PORT_B = 15;

uint8_t psg_io_read(uint32_t address) {
  if (address & 2) return 0xFF;
  if (psg_reg_select == PSGR_PORT_A) {
    uint8_t v = psg_reg[PSGR_PORT_A];
    // The parallel-port adapter's first fire button shows on the printer strobe.
    if (stick[6] & 0x10) v = uint8_t((v & ~0x20) | ((stick[6] & 0x80) ? 0 : 0x20));
    return v;
  }
  // With no printer port open, port B reads the adapter sticks' directions, active low.
  if (psg_reg_select == PSGR_PORT_B) return uint8_t(~((stick[7] << 4) | (stick[6] & 0x0F)));
  return psg_reg_data;
}

void psg_io_write(uint32_t address, uint8_t value) {
  if (!(address & 2)) {
    psg_reg_select = value;
    psg_reg_data = value < 16 ? psg_reg[value] : 0xFF;
  } else if (psg_reg_select < 16) {
    psg_reg[psg_reg_select] = value;
    psg_reg_data = value;
  }
}

uint8_t dma_sound_io_read(uint32_t address) {
  // The Microwire data register has shifted out by the time it is read.
  if (address == 0xFF8922 || address == 0xFF8923) return 0;
  return dma_sound_regs[address & 0x3F];
}

void dma_sound_io_write(uint32_t address, uint8_t value) {
  dma_sound_regs[address & 0x3F] = value;
  if (address == 0xFF8901) dma_sound_control = value & 3;
}

void psg_reset() {
  memset(psg_reg, 0, 16);
  psg_reg[PSGR_PORT_A] = 0xFF;
}

void dma_sound_reset() {
  memset(dma_sound_regs, 0, sizeof dma_sound_regs);
  dma_sound_control = 0;
  dma_sound_regs[0x21] = 0x80;
}

void dma_sound_fetch() {}
void dma_sound_vbl() { dma_sound_on_this_screen = dma_sound_control & 1; }
