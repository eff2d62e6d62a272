// TDma (Dma): the DMA chip between the floppy controller and ST RAM at 0xFF8604-0xFF860F,
// with its 24-bit address counter, sector counter and FIFO of two 16-byte buffers.
#ifndef VEMRA_STORAGE_DMA_H
#define VEMRA_STORAGE_DMA_H

#include <cstdint>

enum {
  DMA_MCR_REG = 0x06,        // bits 1-2: controller register
  DMA_MCR_NO_FDC = 0x08,     // accesses kept away from the controller
  DMA_MCR_COUNT = 0x10,      // 0xFF8605 is the sector count
  DMA_MCR_FDC = 0x80,        // the floppy controller, not the hard-disk controller
  DMA_MCR_WRITE = 0x100,     // RAM to disk
};
enum { DMA_SR_NO_ERROR = 1, DMA_SR_COUNT = 2, DMA_SR_DRQ = 4 };
enum { DMA_FIFO_REQUEST = 1, DMA_FIFO_BUFFER = 2 };  // FifoState bits; bits 2-6 the index

// The layout is the 48-byte record that snapshots store.
class TDma {
public:
  uint32_t BaseAddress = 0;  // 0: 24 bits, bit 0 clear after the low byte is written
  uint16_t MCR = 0;          // 4: mode register
  uint8_t SR = DMA_SR_NO_ERROR;  // 6: status
  uint8_t reserved7 = 0;
  uint16_t Counter = 0;      // 8: sectors still to transfer
  uint16_t ByteCount = 0;    // 10: bytes done in the current sector
  uint8_t FifoState = 0;     // 12: DMA_FIFO_REQUEST, DMA_FIFO_BUFFER, index << 2
  uint8_t Fifo[2][16]{};     // 13
  uint8_t reserved45 = 0;
  uint16_t Datachunk = 0;    // 46: 16-byte blocks moved

  uint8_t IORead(uint32_t address);
  void IOWrite(uint32_t address, uint8_t value);

  void Drq();
  void AddToFifo(uint8_t data);
  uint8_t GetFifoByte();
  void RequestTransfer();
  void TransferBytes();
  void IncAddress();
  void UpdateRegs(bool) {}
  void Reset();  // the peripheral reset's share: no error, both counts 0

  // Direct transfers of the sector-level controller, past the FIFO.
  uint8_t read_from_dma();
  void write_to_dma(uint8_t data, int count = 1);

  int FifoIndex() const { return (FifoState >> 2) & 0x1F; }
  int FifoBuffer() const { return (FifoState & DMA_FIFO_BUFFER) ? 1 : 0; }

private:
  void SetFifoIndex(int index) { FifoState = uint8_t((FifoState & 3) | (index << 2)); }
};
static_assert(sizeof(TDma) == 48, "TDma is stored as a 48-byte record");

extern TDma Dma;

#endif
