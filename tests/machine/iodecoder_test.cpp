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

// An ACIA byte access, or the even half of a word, waits 6 cycles and for the 10-cycle E
// clock. Plain keyboard mode: up to the next E-clock edge (now + wait a multiple of 10), then
// onto the 4-cycle grid. Simulated keyboard processor: the phase seen after the 6 cycles
// costs 8 at 0, 4 at 2 or 4, nothing otherwise, unrounded; a second access in the same
// instruction waits no more.
TEST_F(IoTest, AciaAccessWaitsForTheEClockInBothKeyboardModes) {
  const struct {
    bool simulated;
    int charge[10];  // by the phase of the time the access starts
  } modes[] = {
      {false, {8, 16, 16, 16, 12, 12, 12, 12, 8, 8}},
      {true, {6, 6, 6, 6, 14, 6, 10, 6, 10, 6}},
  };
  shifter_cycle_base = 0;
  Shifter.lines_508 = 0;
  for (const auto &mode : modes) {
    KVLOption.HD6301Emu = mode.simulated;
    for (int phase = 0; phase < 10; phase++) {
      for (bool word : {false, true}) {
        set_now(1000 + phase);
        M68000.EClockSynced = false;
        if (word) io_read_w(0xFFFC00);
        else io_read_b(0xFFFC00);
        EXPECT_EQ(-cpu_cycles, mode.charge[phase])
            << "simulated " << mode.simulated << " phase " << phase << " word " << word;
      }
      if (mode.simulated) {
        EXPECT_EQ(M68000.EClockWait[ECLOCK_ACIA], mode.charge[phase] - 6);
        int before = cpu_cycles;
        io_read_b(0xFFFC00);  // again within the instruction
        EXPECT_EQ(before - cpu_cycles, 6) << "phase " << phase;
      }
    }
  }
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
