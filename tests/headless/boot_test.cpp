#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "cpu/stmemory.h"
#include "cpu/registers.h"
#include "headless.h"
#include "machine/oshooks.h"
#include "machine/run.h"

namespace {

const char *tos_path() { return VEMRA_EMUTOS; }

class EmuTosBoot : public ::testing::TestWithParam<int> {};

TEST_P(EmuTosBoot, BootsWithNoFloppy) {
  struct stat st;
  if (stat(tos_path(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
  HeadlessOptions o;
  o.tos = tos_path();
  o.mem_kb = GetParam();
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  // Without disks TOS waits out its floppy and hard-disk time-outs before GEMDOS starts.
  headless_run_frames(25 * 60);
  EXPECT_EQ(headless_lpeek(0x420), 0x752019F3u);
  EXPECT_EQ(headless_lpeek(0x43A), 0x237698AAu);
  EXPECT_EQ(headless_lpeek(0x42E), uint32_t(GetParam()) * 1024);
  uint32_t sysbase = headless_lpeek(0x4F2);
  EXPECT_GE(sysbase, 0xE00000u);
  EXPECT_LT(sysbase, 0xE40000u);
  EXPECT_NE(os_gemdos_vector, 0u);
  // _hz_200 advances by 200 per emulated second.
  uint32_t before = headless_lpeek(0x4BA);
  uint64_t cycles = headless_emulated_cycles();
  headless_run_frames(60);
  double seconds = double(headless_emulated_cycles() - cycles) / 8021030.0;
  EXPECT_NEAR(double(headless_lpeek(0x4BA) - before), 200.0 * seconds, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Memory, EmuTosBoot, ::testing::Values(1024, 4096));

// A run of frames ends at the first scan line after its last frame's VBL, whichever line of
// the run's start that falls on.
TEST(HeadlessFrames, RunEndsAtTheScanLineAfterTheLastVbl) {
  struct stat st;
  if (stat(tos_path(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
  HeadlessOptions o;
  o.tos = tos_path();
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  headless_run_frames(30);
  for (int frame = 0; frame < 8; frame++) {
    headless_run_frames(1);
    int32_t since_vbl = time_diff(cpu_time_now(), cpu_time_of_last_vbl);
    EXPECT_GE(since_vbl, 0);
    EXPECT_LE(since_vbl, 512) << "frame " << frame;
  }
}

// A screenshot is never saved over a file, and the driver says why it was not saved.
TEST(HeadlessScreenshot, AnExistingFileIsKeptAndTheReasonGiven) {
  struct stat st;
  if (stat(tos_path(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
  HeadlessOptions o;
  o.tos = tos_path();
  o.draw = true;
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  headless_run_frames(2);
  char dir[] = "/tmp/vemra-shot-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/shot.bmp";
  EXPECT_TRUE(headless_save_screenshot(path, error)) << error;
  struct stat first;
  ASSERT_EQ(stat(path.c_str(), &first), 0);
  EXPECT_FALSE(headless_save_screenshot(path, error));
  EXPECT_EQ(error, "could not save the screenshot " + path + ": the file exists, and a screenshot never overwrites one");
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
