// EmuTOS booted headless with a host folder as drive C: and our ST test programs
// in its AUTO folder; the programs leave their results in low RAM.
#ifndef VEMRA_TESTS_STORAGE_GEMDOS_EMUTOS_H
#define VEMRA_TESTS_STORAGE_GEMDOS_EMUTOS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "headless.h"
#include "machine/option.h"
#include "tests/support/tempdir.h"

class GemdosOnEmuTos : public ::testing::Test {
protected:
  static constexpr uint32_t RESULTS = 0x200, RESULTS_MAGIC = 0x47444F53;  // "GDOS"

  TempDir top;          // holds the drive's folder and what lies outside it
  std::string drive_c;  // the folder mounted as C:

  static std::string tos_path() { return VEMRA_EMUTOS; }
  static std::string program_path(const std::string &name) {
    return VEMRA_BINARY_DIR "/tests/storage/" + name + ".prg";
  }

  void SetUp() override {
    struct stat st;
    if (stat(tos_path().c_str(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
    drive_c = top / "C";
    std::filesystem::create_directories(drive_c);
  }

  std::string c(const std::string &relative) const { return drive_c + "/" + relative; }
  std::string write(const std::string &relative, const std::string &content) const {
    return top.Write("C/" + relative, content);
  }
  // Copies one of our programs to the drive, by default into C:\AUTO.
  void install(const std::string &program, const std::string &as = "AUTO/TEST.PRG") const {
    std::filesystem::create_directories(std::filesystem::path(c(as)).parent_path());
    std::filesystem::copy_file(program_path(program), c(as), std::filesystem::copy_options::overwrite_existing);
  }

  // Boots and runs until the results appear or the frames run out; true when they appeared.
  bool boot_and_wait(int max_frames = 3000, bool hacks = true) {
    HeadlessOptions o;
    o.tos = tos_path();
    o.drives.push_back({2, drive_c});
    std::string error;
    EXPECT_TRUE(headless_start(o, error)) << error;
    KVLOption.SpecificHacks = hacks;
    for (int done = 0; done < max_frames; done += 50) {
      headless_run_frames(50);
      if (headless_lpeek(RESULTS) == RESULTS_MAGIC) return true;
    }
    return false;
  }

  // Result n as the program recorded it.
  static int32_t result(int n) { return int32_t(headless_lpeek(RESULTS + 4 + 4 * uint32_t(n))); }
  static uint32_t text4(const char *s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint8_t(s[3]);
  }
};

#endif
