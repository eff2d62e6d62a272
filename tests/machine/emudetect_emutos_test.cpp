// An ST program of our own detects the emulator under EmuTOS and uses its registers.
#include "../storage/gemdos_emutos.h"
#include "machine/run.h"

namespace {

class EmudetectOnEmuTos : public GemdosOnEmuTos {};

TEST_F(EmudetectOnEmuTos, ProgramDetectsTheEmulatorAndUsesItsRegisters) {
  std::filesystem::create_directories(c("AUTO"));
  std::filesystem::copy_file(VEMRA_BINARY_DIR "/tests/machine/emudetect.prg", c("AUTO/DETECT.PRG"));
  ASSERT_TRUE(boot_and_wait());
  EXPECT_EQ(uint32_t(result(0)), text4("VEMr"));
  EXPECT_EQ(uint32_t(result(1)), text4("aEng"));
  EXPECT_EQ(uint32_t(result(2)), 0xFFC100u);
  EXPECT_EQ(result(3), 3);     // version 3.7.0
  EXPECT_EQ(result(4), 0x70);
  EXPECT_EQ(result(5), 8);     // MHz
  EXPECT_GT(result(6), 0);     // the cycle counter moved
  EXPECT_GT(result(7), 100000) << "cycles of a frame";
  EXPECT_EQ(result(8), 2 * result(7));  // at 16 MHz a frame has twice the cycles
  EXPECT_EQ(result(9), 16);
  EXPECT_EQ(result(10), 128);
  EXPECT_EQ(uint32_t(result(11)), 0x12345678u);
  EXPECT_EQ(result(12), 0xFE);
  EXPECT_EQ(result(13), 3);    // after the switch-off every access is a bus error
  EXPECT_EQ(n_cpu_cycles_per_second, CpuNormalHz);
}

}  // namespace
