/*
 * Models the registers, FIFO and RAM access of a DMA chip. A program selects through MCR what
 * 0xFF8605 reaches and sets the direction, address and sector count; bytes then pass between
 * WD1772.DR and the FIFO in Drq. After 16 bytes RequestTransfer swaps the two buffers and
 * TransferBytes moves a block to or from RAM, with IncAddress advancing BaseAddress and running
 * Counter down. read_from_dma and write_to_dma reach RAM without the FIFO.
 */
#include "storage/dma.h"

#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/stmemory.h"
#include "machine/iodecoder.h"
#include "storage/drive.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "storage/floppy_select.h"

TDma Dma;

namespace {

// The DMA chip writes ST RAM itself, below the top of RAM and past the reset vector.
void dma_ram_write(uint32_t address, uint8_t value) {
  // ST addresses run downwards in host memory, hence the subtraction.
  if (address < himem && address > 7) *(Mem_End_minus_1 - address) = value;
}

uint8_t dma_ram_read(uint32_t address) { return address < himem ? ram_peek(address) : 0xFF; }

}  // namespace

void TDma::Reset() {
  Counter = 0;
  ByteCount = 0;
  SR = DMA_SR_NO_ERROR;
}

uint8_t TDma::IORead(uint32_t address) {
  // The registers below 0xFF8608 answer word accesses only; a byte access there is a bus error,
  // like an address out of range.
  if (address < 0xFF8604 || address > 0xFF860F || (address < 0xFF8608 && !io_word_access)) {
    exception(BOMBS_BUS_ERROR, EA_READ, address);
    return 0xFF;
  }
  switch (address) {
    case 0xFF8605:
      // Bits 1-2 of MCR give the controller register: 0x84 selects (0x84 & 6) >> 1 = 2.
      if (!(MCR & (DMA_MCR_COUNT | DMA_MCR_NO_FDC)) && (MCR & DMA_MCR_FDC))
        return WD1772.IORead((MCR & DMA_MCR_REG) >> 1);
      return 0xFF;
    case 0xFF8606: return 0;
    case 0xFF8607: return SR & 7;
    case 0xFF8609: return uint8_t(BaseAddress >> 16);
    case 0xFF860B: return uint8_t(BaseAddress >> 8);
    case 0xFF860D: return uint8_t(BaseAddress);
    case 0xFF860E: {
      // The density line: a disk whose tracks hold more than a double-density track.
      const TFloppyImage &fd = FloppyDrive[floppy_current_drive()];
      return !fd.IsSTT && fd.BytesPerSector * fd.SectorsPerTrack > 7000 ? 1 : 0;
    }
    case 0xFF860F: return 0;
    default: return 0xFF;
  }
}

void TDma::IOWrite(uint32_t address, uint8_t value) {
  if (address < 0xFF8604 || address > 0xFF860F || (address < 0xFF8608 && !io_word_access)) {
    exception(BOMBS_BUS_ERROR, EA_WRITE, address);
    return;
  }
  switch (address) {
    case 0xFF8605:
      if (MCR & DMA_MCR_COUNT) {
        Counter = uint16_t((Counter & 0xFF00) | value);
        if (Counter) SR |= DMA_SR_COUNT;
        else SR &= uint8_t(~DMA_SR_COUNT);
        ByteCount = 0;
      } else if (!(MCR & DMA_MCR_NO_FDC) && (MCR & DMA_MCR_FDC)) {
        WD1772.IOWrite((MCR & DMA_MCR_REG) >> 1, value);
      }
      break;
    case 0xFF8606:
      // Turning the direction round resets the chip and empties the FIFO.
      if ((value != 0) != ((MCR & DMA_MCR_WRITE) != 0)) {
        // This also zeroes Counter, so a sector count has to be written after the direction is
        // turned, not before.
        Reset();
        FifoState = 0;
      }
      MCR = uint16_t((MCR & 0xFF) | value << 8);
      break;
    case 0xFF8607: MCR = uint16_t((MCR & 0xFF00) | value); break;
    case 0xFF8609: BaseAddress = (BaseAddress & 0xFFFF) | uint32_t(value) << 16; break;
    case 0xFF860B: BaseAddress = (BaseAddress & 0xFF00FF) | uint32_t(value) << 8; break;
    case 0xFF860D: BaseAddress = (BaseAddress & 0xFFFF00) | (value & 0xFE); break;
    default: break;
  }
}

void TDma::Drq() {
  SR |= DMA_SR_DRQ;
  if (!(MCR & DMA_MCR_NO_FDC)) {
    if (MCR & DMA_MCR_WRITE)
      WD1772.DR = GetFifoByte();
    else if (Counter)
      AddToFifo(WD1772.DR);
  }
  SR &= uint8_t(~DMA_SR_DRQ);
}

void TDma::AddToFifo(uint8_t data) {
  int index = FifoIndex();
  // The index field has five bits and can hold up to 31; the clamp keeps the store inside the
  // 16-byte buffer.
  if (index > 15) index = 15;
  Fifo[FifoBuffer()][index] = data;
  SetFifoIndex(index + 1);
  if (index == 15) RequestTransfer();
}

uint8_t TDma::GetFifoByte() {
  if (FifoIndex() == 0) RequestTransfer();
  // Set for reading from the disk, the chip has no RAM bytes to give.
  if (FifoIndex() == 0) return 0;
  int index = FifoIndex() - 1;
  SetFifoIndex(index);
  return Fifo[FifoBuffer()][index];
}

void TDma::RequestTransfer() {
  FifoState |= DMA_FIFO_REQUEST;
  SetFifoIndex((MCR & DMA_MCR_WRITE) ? 16 : 0);
  // The swap must come before the transfer: towards RAM the buffer just filled becomes the other
  // one, which TransferBytes empties, and towards the disk the newly current one is filled.
  FifoState ^= DMA_FIFO_BUFFER;
  TransferBytes();
}

void TDma::TransferBytes() {
  const int drive = floppy_current_drive();
  if (MCR & DMA_MCR_WRITE) {
    // The new buffer is filled from its last slot, so GetFifoByte gives address order.
    uint8_t *buf = Fifo[FifoBuffer()];
    // With BaseAddress at 0x1000 and sectors left to count, slot 15 gets the byte at 0x1000 and
    // slot 0 the one at 0x100F; GetFifoByte starts at slot 15.
    for (int i = 15; i >= 0; i--) {
      if (BaseAddress < himem) buf[i] = ram_peek(BaseAddress);
      IncAddress();
    }
  } else {
    const uint8_t *buf = Fifo[!FifoBuffer()];
    // The boot sector's checksum as it passes: read sector 1 of track 0, side 0.
    if (WD1772.CR == 0x80 && WD1772.TR == 0 && WD1772.SR == 1 && floppy_current_side() == 0)
      for (int i = 0; i < 16; i += 2) SF314[drive].SectorChecksum += uint16_t(buf[i] << 8 | buf[i + 1]);
    for (int i = 0; i < 16; i++) {
      dma_ram_write(BaseAddress, buf[i]);
      IncAddress();
    }
  }
  if (SF314[drive].Adat()) M68000.InstructionTime(8);
  Datachunk++;
  FifoState &= uint8_t(~DMA_FIFO_REQUEST);
}

void TDma::IncAddress() {
  // Once the count's low byte is 0 the address stands still. A count of 2 lasts for 1024 bytes,
  // after which DMA_SR_COUNT is cleared.
  if ((Counter & 0xFF) == 0) return;
  BaseAddress = (BaseAddress + 1) & 0xFFFFFF;
  if (++ByteCount >= 512) {
    ByteCount = 0;
    Counter--;
    if (Counter & 0xFF) SR |= DMA_SR_COUNT;
    else SR &= uint8_t(~DMA_SR_COUNT);
  }
}

uint8_t TDma::read_from_dma() { return dma_ram_read(BaseAddress); }

void TDma::write_to_dma(uint8_t data, int count) {
  if (count <= 0) {
    if (Counter) dma_ram_write(BaseAddress, data);
    return;
  }
  for (int i = 0; i < count && Counter; i++) {
    dma_ram_write(BaseAddress, data);
    IncAddress();
  }
}
