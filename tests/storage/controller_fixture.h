// The floppy hardware on the machine core's test ST: drive A selected, side 0, registers
// reached through the DMA chip as TOS reaches them, and scan lines run one by one.
#ifndef VEMRA_TESTS_STORAGE_CONTROLLER_FIXTURE_H
#define VEMRA_TESTS_STORAGE_CONTROLLER_FIXTURE_H

#include "disk_fixtures.h"
#include "machine/iodecoder.h"
#include "sound/psg.h"
#include "storage/dma.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "tests/machine/machine_fixture.h"

class ControllerTest : public MachineTest {
protected:
  ScratchFolder dir;
  TFloppyImage &A = FloppyDrive[0];

  void SetUp() override {
    MachineTest::SetUp();
    CpuNormalHz = 8021247;
    scanline_time_in_cpu_cycles_at_start_of_vbl = 512;
    psg_reg[PSGR_PORT_A] = 0x05;  // drive A, side 0
    floppy_power_on();
    WD1772.Reset(true);
    Dma = TDma();
    floppy_instant_sector_access = false;
    num_connected_floppies = 2;
    io_word_access = true;
    FDCCantWriteDisplayTimer = 0;
    mfp_gpip_set_bit(MFP_GPIP_FDC_BIT, true);
  }
  void TearDown() override {
    A.RemoveDisk(true);
    FloppyDrive[1].RemoveDisk(true);
    FloppyArchiveIsReadWrite = false;
  }

  std::string insert(const std::string &name, const Bytes &data) {
    write_file(dir / name, data);
    EXPECT_EQ(A.SetDisk((dir / name).c_str()), 0);
    floppy_mediach[0] = 0;
    return dir / name;
  }

  // The controller's registers as TOS reaches them: the mode register selects one, then
  // 0xFF8605 carries the byte.
  void select(int reg, bool write_direction = false) {
    Dma.IOWrite(0xFF8606, write_direction ? 1 : 0);
    Dma.IOWrite(0xFF8607, uint8_t(0x80 | reg << 1));
  }
  void fdc_write(int reg, uint8_t value) {
    select(reg, (Dma.MCR & DMA_MCR_WRITE) != 0);
    Dma.IOWrite(0xFF8605, value);
  }
  uint8_t fdc_read(int reg) {
    select(reg, (Dma.MCR & DMA_MCR_WRITE) != 0);
    return Dma.IORead(0xFF8605);
  }
  void command(uint8_t cm) { fdc_write(FDC_REG_STATUS, cm); }
  // Transfer address and sector count, for reading (false) or writing.
  void dma_setup(uint32_t address, int sectors, bool write_direction) {
    Dma.IOWrite(0xFF8606, write_direction ? 0 : 1);  // turn the direction twice: a reset
    Dma.IOWrite(0xFF8606, write_direction ? 1 : 0);
    Dma.IOWrite(0xFF8609, uint8_t(address >> 16));
    Dma.IOWrite(0xFF860B, uint8_t(address >> 8));
    Dma.IOWrite(0xFF860D, uint8_t(address));
    Dma.IOWrite(0xFF8607, 0x90);
    Dma.IOWrite(0xFF8605, uint8_t(sectors));
  }

  bool irq() const { return !(mfp_reg[MFPR_GPIP] & (1 << MFP_GPIP_FDC_BIT)); }
  void line() {
    hbl_count = hbl_count + 1;
    agenda_process();
  }
  // Scan lines run until the controller's interrupt, -1 when none comes within the limit.
  int lines_to_irq(int limit = 200000) {
    for (int n = 1; n <= limit; n++) {
      line();
      if (irq()) return n;
    }
    return -1;
  }
  void run_lines(int n) {
    for (int i = 0; i < n; i++) line();
  }

  uint8_t ram(uint32_t a) const { return ram_peek(a); }
  void set_ram(uint32_t a, uint8_t v) { *(Mem_End_minus_1 - a) = v; }
};

#endif
