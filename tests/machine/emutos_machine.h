// EmuTOS booted headless for the snapshot tests, and files read whole.
#ifndef VEMRA_TESTS_MACHINE_EMUTOS_MACHINE_H
#define VEMRA_TESTS_MACHINE_EMUTOS_MACHINE_H

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "headless.h"
#include "tests/support/tempdir.h"

inline std::string emutos_path() { return VEMRA_EMUTOS; }

inline bool have_emutos() {
  struct stat st;
  return stat(emutos_path().c_str(), &st) == 0;
}

// Powers EmuTOS on (1 MB STE) and runs it for some frames.
inline void boot_emutos(int frames) {
  HeadlessOptions o;
  o.tos = emutos_path();
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  headless_run_frames(frames);
}

inline std::vector<uint8_t> read_bytes(const std::string &path) {
  std::string s = TempDir::Read(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

#endif
