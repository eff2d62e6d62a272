// EmuTOS booted headless with a host folder as drive C: and one of our ST test
// programs in its AUTO folder; the program leaves its results in low RAM.
#ifndef VEMRA_TESTS_STORAGE_GEMDOS_EMUTOS_H
#define VEMRA_TESTS_STORAGE_GEMDOS_EMUTOS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "headless.h"
#include "tests/support/tempdir.h"

class GemdosOnEmuTos : public ::testing::Test {
protected:
  static constexpr uint32_t RESULTS = 0x200, RESULTS_MAGIC = 0x47444F53;  // "GDOS"

  TempDir drive_c;

  static std::string tos_path() { return VEMRA_DATA_DIR "/tos/etos256us.img"; }
  static std::string program_path(const std::string &name) { return VEMRA_BINARY_DIR "/tests/storage/" + name + ".prg"; }

  void SetUp() override {
    struct stat st;
    if (stat(tos_path().c_str(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
  }

  // Puts the program into C:\AUTO under the given name.
  void install(const std::string &program, const std::string &as = "TEST.PRG") {
    std::filesystem::create_directories(drive_c / "AUTO");
    std::filesystem::copy_file(program_path(program), drive_c / ("AUTO/" + as),
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Boots and runs until the results appear or the frames run out; true when they appeared.
  bool boot_and_wait(int max_frames = 3000, int mem_kb = 1024) {
    HeadlessOptions o;
    o.tos = tos_path();
    o.mem_kb = mem_kb;
    o.drives.push_back({2, drive_c.path});
    std::string error;
    EXPECT_TRUE(headless_start(o, error)) << error;
    for (int done = 0; done < max_frames; done += 50) {
      headless_run_frames(50);
      if (headless_lpeek(RESULTS) == RESULTS_MAGIC) return true;
    }
    return false;
  }

  // Result n as the program recorded it.
  int32_t result(int n) { return int32_t(headless_lpeek(RESULTS + 4 + 4 * uint32_t(n))); }
  static uint32_t text4(const char *s) { return uint32_t(uint8_t(s[0])) << 24 | uint8_t(s[1]) << 16 | uint8_t(s[2]) << 8 | uint8_t(s[3]); }
};

#endif
