// The settings chain as the program runs it, in a folder of the test's own that stands for
// the program folder: files written, loaded and saved again. Every test ends with the
// settings it found at its start loaded back.
#ifndef VEMRA_TESTS_SETTINGS_FIXTURE_H
#define VEMRA_TESTS_SETTINGS_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "../support/tempdir.h"
#include "machine/mmu.h"
#include "machine/option.h"
#include "machine/shell_services.h"
#include "settings/settings_chain.h"

class SettingsTest : public ::testing::Test {
protected:
  TempDir dir;
  std::string baseline;

  void SetUp() override {
    RunDir = WriteDir = dir.path.c_str();
    make_Mem(MEMCONF_512, MEMCONF_512);
    baseline = dir / "baseline.ini";
    SaveAllDialogData(false, baseline.c_str(), nullptr);
  }
  void TearDown() override { LoadAllDialogData(true, baseline.c_str(), nullptr, nullptr); }

  // Loads settings of this text at start-up (first_load) or as a profile.
  void load(const std::string &text, bool first_load = true) {
    std::string path = dir.Write("load.ini", text);
    LoadAllDialogData(first_load, path.c_str(), nullptr, nullptr);
  }
  // Everything saved into a fresh file, as its text.
  std::string saved(const std::string &name = "saved.ini") {
    std::string path = dir / name;
    unlink(path.c_str());
    SaveAllDialogData(false, path.c_str(), nullptr);
    return TempDir::Read(path);
  }
};

#endif
