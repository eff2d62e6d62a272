// The DMA chip: its registers, counters and FIFO.
#include "controller_fixture.h"

namespace {

using DmaTest = ControllerTest;

TEST_F(DmaTest, RegisterReadsAndWrites) {
  struct {
    uint32_t address;
    uint8_t expect;
  } reads[] = {{0xFF8604, 0xFF}, {0xFF8606, 0x00}, {0xFF8607, 0x01}, {0xFF8608, 0xFF},
               {0xFF860A, 0xFF}, {0xFF860C, 0xFF}, {0xFF860F, 0x00}};
  for (auto &r : reads) EXPECT_EQ(Dma.IORead(r.address), r.expect) << std::hex << r.address;

  Dma.IOWrite(0xFF8609, 0x12);
  Dma.IOWrite(0xFF860B, 0x34);
  Dma.IOWrite(0xFF860D, 0x57);
  EXPECT_EQ(Dma.BaseAddress, 0x123456u) << "bit 0 is cleared";
  EXPECT_EQ(Dma.IORead(0xFF8609), 0x12);
  EXPECT_EQ(Dma.IORead(0xFF860B), 0x34);
  EXPECT_EQ(Dma.IORead(0xFF860D), 0x56);
  Dma.BaseAddress = 0xAB000000 | 0x123456;
  Dma.IOWrite(0xFF8609, 0x0F);
  EXPECT_EQ(Dma.BaseAddress, 0x0F3456u) << "bits 24-31 are cleared";

  // The sector count goes through 0xFF8605 while mode bit 4 is set; reading it gives 0xFF.
  Dma.IOWrite(0xFF8607, 0x90);
  Dma.ByteCount = 100;
  Dma.IOWrite(0xFF8605, 3);
  EXPECT_EQ(Dma.Counter, 3);
  EXPECT_EQ(Dma.ByteCount, 0);
  EXPECT_EQ(Dma.IORead(0xFF8607), 0x03);
  EXPECT_EQ(Dma.IORead(0xFF8605), 0xFF);
  Dma.IOWrite(0xFF8605, 0);
  EXPECT_EQ(Dma.IORead(0xFF8607), 0x01);

  // The controller's registers only with bit 7 set and bit 3 clear.
  WD1772.TR = 0x2A;
  Dma.IOWrite(0xFF8607, 0x82);
  EXPECT_EQ(Dma.IORead(0xFF8605), 0x2A);
  Dma.IOWrite(0xFF8607, 0x02);
  EXPECT_EQ(Dma.IORead(0xFF8605), 0xFF);
  Dma.IOWrite(0xFF8607, 0x8A);
  EXPECT_EQ(Dma.IORead(0xFF8605), 0xFF);
  Dma.IOWrite(0xFF8605, 0x11);
  EXPECT_EQ(WD1772.TR, 0x2A);
}

TEST_F(DmaTest, ByteAccessToTheWordRegistersIsABusError) {
  io_word_access = false;
  for (uint32_t a : {0xFF8604u, 0xFF8605u, 0xFF8606u, 0xFF8607u}) {
    EXPECT_EQ(raises([a] { Dma.IORead(a); }), 1) << std::hex << a;
    EXPECT_EQ(ExceptionObject.action, EA_READ);
    EXPECT_EQ(raises([a] { Dma.IOWrite(a, 0); }), 1);
    EXPECT_EQ(ExceptionObject.action, EA_WRITE);
  }
  EXPECT_EQ(raises([] { Dma.IORead(0xFF8609); }), 0);
  EXPECT_EQ(raises([] { Dma.IORead(0xFF8610); }), 1);
  EXPECT_EQ(raises([] { Dma.IORead(0xFF8602); }), 1);

  // A word read of 0xFF8606: 0 above the status.
  io_word_access = true;
  EXPECT_EQ(io_read_w(0xFF8606), 0x0001);
}

TEST_F(DmaTest, TurningTheDirectionRoundResetsOnlyOnce) {
  Dma.Counter = 5;
  Dma.SR = 0x02;
  Dma.IOWrite(0xFF8606, 1);
  EXPECT_EQ(Dma.Counter, 0);
  EXPECT_EQ(Dma.SR, DMA_SR_NO_ERROR);
  Dma.Counter = 5;
  Dma.IOWrite(0xFF8606, 1);
  EXPECT_EQ(Dma.Counter, 5) << "already RAM to disk: no reset";
  Dma.IOWrite(0xFF8606, 0);
  EXPECT_EQ(Dma.Counter, 0);
}

TEST_F(DmaTest, FifoMovesSixteenByteBlocksToRamInOrder) {
  dma_setup(0x10000, 2, false);
  for (int i = 0; i < 15; i++) Dma.AddToFifo(uint8_t(i + 1));
  EXPECT_EQ(ram(0x10000), 0) << "nothing moves before the block is full";
  Dma.AddToFifo(16);
  for (int i = 0; i < 16; i++) EXPECT_EQ(ram(0x10000 + uint32_t(i)), i + 1);
  EXPECT_EQ(Dma.BaseAddress, 0x10010u);
  EXPECT_EQ(Dma.ByteCount, 16);
  EXPECT_EQ(Dma.FifoIndex(), 0);

  // After 512 bytes the count drops and the status follows; after the last sector it reads 0.
  for (int i = 16; i < 512; i++) Dma.AddToFifo(0xEE);
  EXPECT_EQ(Dma.Counter, 1);
  EXPECT_EQ(Dma.IORead(0xFF8607) & 2, 2);
  for (int i = 0; i < 512; i++) Dma.AddToFifo(0xDD);
  EXPECT_EQ(Dma.Counter, 0);
  EXPECT_EQ(Dma.IORead(0xFF8607) & 2, 0);
  // With a count of 0 the address stops and reads no longer reach the FIFO through DRQ.
  uint32_t end = Dma.BaseAddress;
  for (int i = 0; i < 32; i++) {
    WD1772.DR = 0x77;
    Dma.Drq();
  }
  EXPECT_EQ(Dma.BaseAddress, end);
  EXPECT_NE(ram(end), 0x77);
}

TEST_F(DmaTest, FifoGivesRamBytesInAddressOrderForWriting) {
  for (int i = 0; i < 32; i++) set_ram(0x20000 + uint32_t(i), uint8_t(0x40 + i));
  dma_setup(0x20000, 1, true);
  for (int i = 0; i < 32; i++) EXPECT_EQ(Dma.GetFifoByte(), 0x40 + i);
  EXPECT_EQ(Dma.BaseAddress, 0x20020u);
  WD1772.DR = 0;
  Dma.Drq();
  EXPECT_EQ(WD1772.DR, ram(0x20020));

  // A write to the disk while the chip is set for reading gets nothing, and nothing breaks.
  dma_setup(0x20000, 1, false);
  EXPECT_EQ(Dma.GetFifoByte(), 0);
  EXPECT_EQ(Dma.FifoIndex(), 0);
}

TEST_F(DmaTest, DirectTransfersStayInsideRam) {
  dma_setup(0x30000, 1, false);
  Dma.write_to_dma(0x5A, 3);
  EXPECT_EQ(ram(0x30002), 0x5A);
  EXPECT_EQ(Dma.BaseAddress, 0x30003u);
  Dma.write_to_dma(0x66, 0);
  EXPECT_EQ(ram(0x30003), 0x66);
  EXPECT_EQ(Dma.BaseAddress, 0x30003u) << "a count of 0 writes once where it is";
  EXPECT_EQ(Dma.read_from_dma(), 0x66);
  Dma.BaseAddress = himem;
  EXPECT_EQ(Dma.read_from_dma(), 0xFF);
  // The reset vector and anything past the top of RAM are never written.
  dma_setup(0x0, 1, false);
  Dma.write_to_dma(0x99, 16);
  for (uint32_t a = 0; a < 8; a++) EXPECT_NE(ram(a), 0x99);
  EXPECT_EQ(ram(8), 0x99);
}

TEST_F(DmaTest, DensityLineShowsHighDensityTracks) {
  select(0);
  EXPECT_EQ(Dma.IORead(0xFF860E), 0) << "empty drive";
  insert("dd.st", raw_image(1440, 9, 2));
  EXPECT_EQ(Dma.IORead(0xFF860E), 0);
  A.RemoveDisk(true);
  insert("hd.st", raw_image(2880, 18, 2));
  EXPECT_EQ(Dma.IORead(0xFF860E), 1);
}

}  // namespace
