// EmuTOS left on its desktop for 20000 frames, over 330 emulated seconds: the cycle clock
// passes 2^31 on the way and TOS's 200 Hz timer keeps counting to the end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "headless.h"
#include "machine/option.h"

namespace {

const char *tos_path() { return VEMRA_EMUTOS; }

TEST(LongRun, EmuTosRuns20000FramesPastTwoToThe31Cycles) {
  struct stat st;
  if (stat(tos_path(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
  HeadlessOptions o;
  o.tos = tos_path();
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  alarm(120);  // a clock that stops would hold the run for ever
  headless_run_frames(1000);
  for (int stretch = 0; stretch < 19; stretch++) {
    uint32_t hz_200 = headless_lpeek(0x4BA);
    uint64_t cycles = headless_emulated_cycles();
    headless_run_frames(1000);
    double seconds = double(headless_emulated_cycles() - cycles) / CpuNormalHz;
    EXPECT_NEAR(double(headless_lpeek(0x4BA) - hz_200), 200 * seconds, 1.0)
        << "frames to " << (stretch + 2) * 1000;
  }
  EXPECT_GT(headless_emulated_cycles(), uint64_t(1) << 31);
  EXPECT_GT(double(headless_emulated_cycles()) / CpuNormalHz, 330.0);
}

}  // namespace
