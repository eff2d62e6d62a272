// The floppy DMA chip (page 0xFF8600): mode and status, sector count, transfer
// address, and the path to the floppy controller's registers.
#ifndef VEMRA_STORAGE_DMA_H
#define VEMRA_STORAGE_DMA_H

#include <cstdint>

class TDma {
public:
  uint32_t BaseAddress = 0;
  uint16_t MCR = 0;       // mode register
  uint8_t SR = 1;         // bit 0 no error, bit 1 sector count not zero, bit 2 data request
  uint16_t Counter = 0;   // sector count
  uint16_t ByteCount = 0;
  uint8_t Request = 0;

  uint8_t IORead(uint32_t address);
  void IOWrite(uint32_t address, uint8_t value);
  void Reset();  // the peripheral reset's share
};
extern TDma Dma;

#endif
