// EmuTOS boots to its desktop headless; the screenshot of the last frame is the golden picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "../support/tempdir.h"
#include "headless.h"
#include "machine/blitter.h"

namespace {

const char *tos_path() { return VEMRA_DATA_DIR "/tos/etos256us.img"; }

struct Picture {
  std::vector<uint8_t> file;
  uint32_t width = 0, height = 0;
  uint32_t crc() const { return uint32_t(crc32(0, file.data(), uInt(file.size()))); }
  // Red, green, blue of a pixel, 0xRRGGBB.
  uint32_t at(uint32_t x, uint32_t y) const {
    size_t row = (width * 3 + 3) & ~3u;
    const uint8_t *p = &file[54 + (height - 1 - y) * row + 3 * x];
    return uint32_t(p[2] << 16 | p[1] << 8 | p[0]);
  }
};

Picture boot_and_shoot(bool mono, bool borders) {
  Picture pic;
  TempDir dir;
  HeadlessOptions o;
  o.tos = tos_path();
  o.mono = mono;
  o.borders = borders;
  o.draw = true;
  std::string error;
  EXPECT_TRUE(headless_start(o, error)) << error;
  blitter_start_count = 0;
  // Without disks TOS waits out its floppy and hard-disk time-outs before the desktop.
  headless_run_frames(mono ? 25 * 72 : 25 * 60);
  printf("blits %u\n", blitter_start_count);
  std::string path = dir / "desk.bmp";
  EXPECT_TRUE(headless_save_screenshot(path, error)) << error;
  std::ifstream f(path, std::ios::binary);
  pic.file.assign(std::istreambuf_iterator<char>(f), {});
  if (pic.file.size() > 54) {
    pic.width = pic.file[18] | pic.file[19] << 8;
    pic.height = pic.file[22] | pic.file[23] << 8;
  }
  return pic;
}

class Desktop : public ::testing::Test {
protected:
  void SetUp() override {
    struct stat st;
    if (stat(tos_path(), &st) != 0) GTEST_SKIP() << "no TOS image at " << tos_path();
  }
};

TEST_F(Desktop, SteColourDesktop) {
  Picture p = boot_and_shoot(false, false);
  ASSERT_EQ(320u, p.width);
  ASSERT_EQ(200u, p.height);
  EXPECT_EQ(0x00F000u, p.at(100, 100));  // the green desktop
  EXPECT_EQ(0xF0F0F0u, p.at(0, 0));      // the white menu bar
  EXPECT_EQ(0x000000u, p.at(0, 10));     // the line under it
  EXPECT_EQ(0x34E63716u, p.crc());
}

TEST_F(Desktop, SteColourDesktopWithBorders) {
  Picture p = boot_and_shoot(false, true);
  ASSERT_EQ(384u, p.width);
  ASSERT_EQ(270u, p.height);
  EXPECT_EQ(0xF0F0F0u, p.at(5, 5));        // border in colour 0
  EXPECT_EQ(0x00F000u, p.at(132, 130));    // the desktop, 32 right and 30 down
  EXPECT_EQ(0xBC70F3A6u, p.crc());
}

TEST_F(Desktop, MonochromeDesktop) {
  Picture p = boot_and_shoot(true, false);
  ASSERT_EQ(640u, p.width);
  ASSERT_EQ(400u, p.height);
  // The desktop pattern alternates ink and paper.
  EXPECT_NE(p.at(300, 200), p.at(301, 200));
  EXPECT_EQ(0xE69FBFFCu, p.crc());
}

}  // namespace
