// Screenshots: BMP layout, numbered names, names from the disk in drive A, and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../support/tempdir.h"
#include "video_support.h"
#include "storage/floppy_image.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/palette.h"

namespace {

// Reads the whole file in binary mode, so no byte is translated. A file that cannot be opened
// gives an empty vector, which the size checks in the callers catch before any byte is indexed.
std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Joins four bytes, lowest first. The last byte is widened to unsigned before its shift, since a
// value of 0x80 or more would not fit a signed int. There is no bounds check, so callers assert
// the file size first.
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
  return uint32_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24));
}

// The display and its settings are globals that outlive a test, so each test gets a new folder, a
// fresh display and reset naming options.
class Screenshot : public ::testing::Test {
protected:
  TempDir dir;
  void SetUp() override {
    Disp.SetMethods(DISP_METHOD_X, 0);
    ASSERT_EQ(DISP_METHOD_X, Disp.Init());
    ScreenShotFol = dir.path.c_str();
    Disp.ScreenShotUseFullName = Disp.ScreenShotAlwaysAddNum = 0;
    Disp.ScreenShotFormat = 0;
    FloppyDrive[0].DiskName = "";
    draw_blit_source_rect = {0, 0, 384, 270};
  }
  void TearDown() override { Disp.Release(); }
  // Directory iteration has no defined order, so the names are sorted to compare with fixed lists.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (auto &e : std::filesystem::directory_iterator(dir.path)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Screenshot, FileLayoutRowsBottomFirst) {
  // Two rows of a 321-pixel picture: 964-byte rows, one padding byte each.
  draw_blit_source_rect = {0, 0, 321, 2};
  uint8_t *img = Disp.ImageData();
  int line = Disp.ImageLineLength();
  uint32_t top = 0x00112233, bottom = 0x00445566;
  // Rows are stepped by the image's own line length, which need not equal 321 * 4.
  for (int x = 0; x < 321; x++) {
    memcpy(img + 4 * x, &top, 4);
    memcpy(img + line + 4 * x, &bottom, 4);
  }
  Disp.ScreenShotNextFile = (dir / "shot.bmp").c_str();
  ASSERT_EQ(0, Disp.SaveScreenShot());
  std::vector<uint8_t> b = read_file(dir / "shot.bmp");
  // 14 bytes of file header and 40 of info header precede the pixels. A row is 321 * 3 = 963
  // bytes, rounded up to a multiple of 4.
  ASSERT_EQ(54u + 964u * 2u, b.size());
  EXPECT_EQ('B', b[0]);
  EXPECT_EQ('M', b[1]);
  EXPECT_EQ(b.size(), le32(b, 2));
  EXPECT_EQ(54u, le32(b, 10));
  EXPECT_EQ(40u, le32(b, 14));
  EXPECT_EQ(321u, le32(b, 18));
  EXPECT_EQ(2u, le32(b, 22));
  // Two 16-bit fields read as one: planes in the low half, 0x18 = 24 bits in the high half.
  EXPECT_EQ(0x180001u, le32(b, 26));  // 1 plane, 24 bits
  for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(0u, le32(b, at));
  EXPECT_EQ(0x66, b[54]);  // bottom row first, blue green red
  EXPECT_EQ(0x55, b[55]);
  EXPECT_EQ(0x44, b[56]);
  EXPECT_EQ(0, b[54 + 963]);  // padding
  // The second stored row is the top one, 0x112233, so blue 0x33 comes first and red 0x11 two
  // bytes later.
  EXPECT_EQ(0x33, b[54 + 964]);
  EXPECT_EQ(0x11, b[54 + 966]);
  EXPECT_TRUE(Disp.ScreenShotNextFile.Empty());  // the name is used once
}

// Narrow channels move to the top bits of a byte with zeros below: 5-bit 31 gives 0xF8 and 6-bit
// 63 gives 0xFC.
TEST_F(Screenshot, HostFormatsToBlueGreenRed) {
  struct Case {
    int bpp;
    uint8_t rgb555;
    int bluestart;
    uint32_t pixel;
    uint8_t b, g, r;
  } cases[] = {
      {2, 0, 0, 0xF81F, 0xF8, 0x00, 0xF8}, {2, 0, 0, 0x07E0, 0, 0xFC, 0},
      {2, 1, 0, 0x7C00, 0, 0, 0xF8},       {2, 1, 0, 0x03E0, 0, 0xF8, 0},
      {3, 0, 0, 0x123456, 0x56, 0x34, 0x12}, {4, 0, 8, 0x12345600, 0x56, 0x34, 0x12},
  };
  draw_blit_source_rect = {0, 0, 1, 1};
  for (const Case &c : cases) {
    BytesPerPixel = c.bpp;
    rgb555 = c.rgb555;
    rgb32_bluestart_bit = c.bluestart;
    memcpy(Disp.ImageData(), &c.pixel, 4);
    // The case index keeps the names distinct, because saving over an existing file fails.
    std::string name = dir / ("f" + std::to_string(&c - cases) + ".bmp");
    Disp.ScreenShotNextFile = name.c_str();
    ASSERT_EQ(0, Disp.SaveScreenShot());
    std::vector<uint8_t> b = read_file(name);
    // One 3-byte pixel is padded to a 4-byte row after the 54 header bytes.
    ASSERT_EQ(58u, b.size());
    EXPECT_EQ(c.b, b[54]) << c.bpp;
    EXPECT_EQ(c.g, b[55]) << c.bpp;
    EXPECT_EQ(c.r, b[56]) << c.bpp;
  }
  // Puts the shared pixel format back for later tests; the last case already leaves rgb555 at 0.
  BytesPerPixel = 4;
  rgb32_bluestart_bit = 0;
}

TEST_F(Screenshot, NumberedNamesFillTheFirstGap) {
  for (int i = 0; i < 3; i++) ASSERT_EQ(0, Disp.SaveScreenShot());
  EXPECT_EQ((std::vector<std::string>{"Vemra_00001.bmp", "Vemra_00002.bmp", "Vemra_00003.bmp"}),
            files());
  std::filesystem::remove(dir / "Vemra_00002.bmp");
  ASSERT_EQ(0, Disp.SaveScreenShot());
  EXPECT_TRUE(std::filesystem::exists(dir / "Vemra_00002.bmp"));
  // 384 pixels * 3 = 1152 bytes, already a multiple of 4, so these rows have no padding.
  EXPECT_EQ(54u + 1152u * 270u, std::filesystem::file_size(dir / "Vemra_00002.bmp"));
}

// The short name stops at the first space and gets a number. The full name is used bare while
// free, and numbered once it is taken.
TEST_F(Screenshot, NamesFromTheDiskInDriveA) {
  FloppyDrive[0].DiskName = "Demo Disk 1";
  ASSERT_EQ(0, Disp.SaveScreenShot());
  Disp.ScreenShotUseFullName = 1;
  ASSERT_EQ(0, Disp.SaveScreenShot());
  ASSERT_EQ(0, Disp.SaveScreenShot());
  EXPECT_EQ((std::vector<std::string>{"Demo Disk 1.bmp", "Demo Disk 1_00001.bmp", "Demo_00001.bmp"}),
            files());
  // The number is now added even though Other.bmp is free.
  Disp.ScreenShotAlwaysAddNum = 1;
  FloppyDrive[0].DiskName = "Other";
  ASSERT_EQ(0, Disp.SaveScreenShot());
  EXPECT_TRUE(std::filesystem::exists(dir / "Other_00001.bmp"));
  // Separators and ".." in a disk name never lead out of the folder.
  FloppyDrive[0].DiskName = "../../up/a\\b";
  Disp.ScreenShotAlwaysAddNum = 0;
  ASSERT_EQ(0, Disp.SaveScreenShot());
  EXPECT_TRUE(std::filesystem::exists(dir / "upab.bmp"));
  FloppyDrive[0].DiskName = "";
}

TEST_F(Screenshot, FailuresAreReported) {
  auto fails = [](const std::string &why) {
    EXPECT_EQ(1, Disp.SaveScreenShot());
    EXPECT_EQ(why, Disp.ScreenShotFailure.c_str());
  };
  // An existing file is never overwritten.
  std::string taken = dir.Write("taken.bmp", "keep");
  Disp.ScreenShotNextFile = taken.c_str();
  fails("the file exists, and a screenshot never overwrites one");
  EXPECT_EQ(4u, std::filesystem::file_size(taken));
  Disp.ScreenShotNextFile = (dir / "no/such/folder.bmp").c_str();
  fails("No such file or directory");
  // No folder, or a file in its place.
  ScreenShotFol = (dir / "missing").c_str();
  fails("the screenshot folder " + (dir / "missing") + " does not exist");
  ScreenShotFol = taken.c_str();
  fails("the screenshot folder " + taken + " is not a folder");
  ScreenShotFol = dir.path.c_str();
  // This succeeds only if the unusable name set above was dropped by its failed save.
  ASSERT_EQ(0, Disp.SaveScreenShot());
  EXPECT_TRUE(Disp.ScreenShotFailure.Empty());
  // No image.
  Disp.Release();
  fails("there is no picture yet");
  // The clipboard format saves nothing.
  Disp.SetMethods(DISP_METHOD_X, 0);
  ASSERT_EQ(DISP_METHOD_X, Disp.Init());
  Disp.ScreenShotFormat = 65520;
  EXPECT_EQ(0, Disp.SaveScreenShot());
  // The two files are taken.bmp and the one successful save; the clipboard request reports success
  // but adds none.
  EXPECT_EQ(2u, files().size());
}

// A screenshot asked for during a frame is saved at its end, without the on-screen display.
TEST_F(Screenshot, PendingRequestIsServedAtFrameEnd) {
  ASSERT_EQ(0, draw_begin());
  DoSaveScreenShot = 1;
  draw_end();
  // The request is cleared once served, so the next frame does not save again.
  EXPECT_EQ(0, DoSaveScreenShot);
  EXPECT_EQ(1u, files().size());
}

}  // namespace
