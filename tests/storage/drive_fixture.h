// Drive A and a scratch folder that serves as the write folder, for the tests of images in a
// drive; the drive is emptied after each test without keeping changes.
#ifndef VEMRA_TESTS_STORAGE_DRIVE_FIXTURE_H
#define VEMRA_TESTS_STORAGE_DRIVE_FIXTURE_H

#include <gtest/gtest.h>

#include "disk_fixtures.h"
#include "storage/floppy_image.h"

class DriveATest : public ::testing::Test {
protected:
  ScratchFolder dir;
  TFloppyImage &A = FloppyDrive[0];
  void TearDown() override {
    A.RemoveDisk(true);
    FloppyArchiveIsReadWrite = false;
  }
  std::string put(const std::string &name, const Bytes &data) {
    write_file(dir / name, data);
    return dir / name;
  }
};

#endif
