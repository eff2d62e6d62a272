#include "storage/dma.h"

#include "storage/fdc.h"

TDma Dma;

enum { DMA_MODE_A0A1 = 0x06, DMA_MODE_HDC = 0x08, DMA_MODE_COUNT = 0x10 };

uint8_t TDma::IORead(uint32_t address) {
  switch (address) {
    case 0xFF8604: return 0;
    case 0xFF8605:
      if (MCR & DMA_MODE_COUNT) return uint8_t(Counter);
      if (MCR & DMA_MODE_HDC) return 0xFF;
      return WD1772.IORead((MCR & DMA_MODE_A0A1) >> 1);
    case 0xFF8606: return 0;
    case 0xFF8607: return uint8_t((SR & 1) | (Counter ? 2 : 0) | (Request ? 4 : 0));
    case 0xFF8609: return uint8_t(BaseAddress >> 16);
    case 0xFF860B: return uint8_t(BaseAddress >> 8);
    case 0xFF860D: return uint8_t(BaseAddress);
  }
  return 0xFF;
}

void TDma::IOWrite(uint32_t address, uint8_t value) {
  switch (address) {
    case 0xFF8605:
      if (MCR & DMA_MODE_COUNT) Counter = value;
      else if (!(MCR & DMA_MODE_HDC)) WD1772.IOWrite((MCR & DMA_MODE_A0A1) >> 1, value);
      break;
    case 0xFF8606: MCR = uint16_t((MCR & 0x00FF) | (value << 8)); break;
    case 0xFF8607:
      MCR = uint16_t((MCR & 0xFF00) | value);
      break;
    case 0xFF8609: BaseAddress = (BaseAddress & 0x00FFFF) | (uint32_t(value & 0x3F) << 16); break;
    case 0xFF860B: BaseAddress = (BaseAddress & 0xFF00FF) | (uint32_t(value) << 8); break;
    case 0xFF860D: BaseAddress = (BaseAddress & 0xFFFF00) | (value & 0xFE); break;
  }
}

void TDma::Reset() {
  Request = 1;
  ByteCount = 0;
  Counter = 0;
}
