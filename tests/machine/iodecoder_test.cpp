#include "machine/iodecoder.h"
#include "machine/sound_regs.h"
#include "machine_fixture.h"

namespace {

class IoTest : public MachineTest {
protected:
  template <class F>
  int bus_errors(F access) {
    return raises(access);
  }
};

TEST_F(IoTest, MemoryControllerPage) {
  EXPECT_EQ(io_read_b(0xFF8001), mmu_memory_configuration);
  EXPECT_EQ(io_read_b(0xFF8003), 0x00);
  EXPECT_EQ(io_read_b(0xFF8002), 0xFF);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFF8010); }), 1);
  EXPECT_EQ(ExceptionObject.action, EA_READ);
  EXPECT_EQ(bus_errors([] { io_write_b(0xFF8011, 0); }), 1);
  EXPECT_EQ(ExceptionObject.action, EA_WRITE);
}

TEST_F(IoTest, MfpPageWaitsAndEmptyBytes) {
  mfp_reg[MFPR_GPIP] = 0xA5;
  int before = cpu_cycles;
  EXPECT_EQ(io_read_w(0xFFFA00), 0xFFA5);
  EXPECT_EQ(before - cpu_cycles, 4);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFFFA00); }), 1);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFFFA41); }), 1);
  EXPECT_EQ(io_read_b(0xFFFA31), 0xFF);
  // A long read takes the first word 4 cycles earlier than the second.
  mfp_reg[MFPR_IERA] = 0x12;
  mfp_reg[MFPR_IERB] = 0x34;
  EXPECT_EQ(io_read_l(0xFFFA06), 0xFF12FF34u);
}

TEST_F(IoTest, SoundChipWaitsOncePerInstructionEachWay) {
  ioaccess = 0;
  int before = cpu_cycles;
  io_write_b(0xFF8800, 14);
  io_write_b(0xFF8802, 0xF8);
  io_read_b(0xFF8800);
  EXPECT_EQ(io_read_b(0xFF8800), 0xF8);
  EXPECT_EQ(before - cpu_cycles, 8);
}

TEST_F(IoTest, PagesByModel) {
  SwitchSTType(STF);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFF8901); }), 1);
  EXPECT_EQ(bus_errors([] { io_write_b(0xFF8901, 1); }), 1);
  EXPECT_EQ(bus_errors([] { io_write_b(0xFF9202, 1); }), 0);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFF9202); }), 1);
  SwitchSTType(STE);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFF8901); }), 0);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFF893F); }), 0);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFF8941); }), 1);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFF9202); }), 0);
  // Before an ST program has detected the emulator its pages are empty.
  EXPECT_EQ(bus_errors([] { io_read_b(0xFFC100); }), 1);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFF9800); }), 1);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFFFD00); }), 0);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFF9001); }), 0);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFF9002); }), 1);
  EXPECT_EQ(bus_errors([] { io_read_b(0xFFE000); }), 1);
}

TEST_F(IoTest, PaletteWordsGoStraightToTheShifter) {
  io_write_w(0xFF8242, 0x0123);
  int before = cpu_cycles;
  EXPECT_EQ(io_read_w(0xFF8242), 0x0123);
  EXPECT_EQ(before, cpu_cycles);
}

}  // namespace
