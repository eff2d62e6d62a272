// EmuTOS boots to its desktop headless; the screenshot of the last frame is the golden picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../support/tempdir.h"
#include "headless.h"
#include "cpu/stmemory.h"
#include "machine/blitter.h"
#include "machine/emudetect.h"
#include "machine/option.h"
#include "storage/blank_disk.h"
#include "video/shifter.h"

namespace {

const char *tos_path() { return VEMRA_EMUTOS; }

struct Picture {
  std::vector<uint8_t> file;
  uint32_t width = 0, height = 0;
  unsigned blits = 0;  // blits started while TOS booted and drew its desktop
  uint32_t crc() const { return uint32_t(crc32(0, file.data(), uInt(file.size()))); }
  // Red, green, blue of a pixel, 0xRRGGBB.
  uint32_t at(uint32_t x, uint32_t y) const {
    size_t row = (width * 3 + 3) & ~3u;
    const uint8_t *p = &file[54 + (height - 1 - y) * row + 3 * x];
    return uint32_t(p[2] << 16 | p[1] << 8 | p[0]);
  }
};

HeadlessOptions desktop_options(bool mono, bool borders, int model = STE) {
  HeadlessOptions o;
  o.tos = tos_path();
  o.mono = mono;
  o.borders = borders;
  o.draw = true;
  o.model = model;
  return o;
}

Picture boot_and_shoot(const HeadlessOptions &o, int frames) {
  Picture pic;
  TempDir dir;
  std::string error;
  EXPECT_TRUE(headless_start(o, error)) << error;
  blitter_start_count = 0;
  headless_run_frames(frames);
  pic.blits = blitter_start_count;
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

// Without disks TOS waits out its floppy and hard-disk time-outs before the desktop.
Picture boot_and_shoot(bool mono, bool borders, int model = STE) {
  return boot_and_shoot(desktop_options(mono, borders, model), mono ? 25 * 72 : 25 * 60);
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
  EXPECT_GE(p.blits, 8u);  // drawn through the Blitter, to the same picture as without it
}

TEST_F(Desktop, FourteenMegabytesShowTheSameDesktop) {
  HeadlessOptions o = desktop_options(false, false);
  o.mem_kb = 14336;
  Picture p = boot_and_shoot(o, 25 * 60);
  EXPECT_EQ(headless_lpeek(0x42E), 0xE00000u);
  EXPECT_EQ(0x34E63716u, p.crc()) << "the screen at the top of 14 MB";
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
  EXPECT_GE(p.blits, 2u);
}

TEST_F(Desktop, MegaSt4DrawsThroughItsBlitter) {
  for (bool mono : {false, true}) {
    Picture p = boot_and_shoot(mono, false, MEGA_ST4);
    // In colour its palette has the STF's three bits a gun, as the STF's picture below.
    EXPECT_EQ(mono ? 0xE69FBFFCu : 0xB671050Du, p.crc()) << (mono ? "monochrome" : "colour");
    EXPECT_GE(p.blits, mono ? 2u : 8u);
  }
  // The STF has no Blitter: the CPU draws what the Mega ST4's Blitter drew.
  Picture p = boot_and_shoot(false, false, STF);
  EXPECT_EQ(0u, p.blits);
  EXPECT_EQ(0xB671050Du, p.crc());
}

// A monochrome extended monitor of 1024 x 768: TOS is told its size while it boots and
// draws its desktop over the whole screen, in a screen buffer of its own.
TEST_F(Desktop, ExtendedMonitorDesktop) {
  HeadlessOptions o = desktop_options(true, false);
  o.exmon[0] = 1024, o.exmon[1] = 768, o.exmon[2] = 1;
  Picture p = boot_and_shoot(o, 36 * 50);
  ASSERT_EQ(1024u, p.width);
  ASSERT_EQ(768u, p.height);
  const uint32_t la = line_a_base;
  ASSERT_NE(0u, la);
  auto var = [la](int offset) { return int16_t(headless_peek(la + offset) << 8 | headless_peek(la + offset + 1)); };
  EXPECT_EQ(1024, var(-12));  // horizontal resolution
  EXPECT_EQ(768, var(-4));    // vertical resolution
  EXPECT_EQ(128, var(-2));    // bytes per line
  EXPECT_EQ(127, var(-44));   // highest text column
  EXPECT_EQ(47, var(-42));    // highest text row
  EXPECT_EQ(1u, headless_lpeek(0x44E) == xbios2);
  EXPECT_EQ(0u, xbios2 & 0xFF);
  EXPECT_LE(xbios2 + 98304, mem_len - 98304);  // GEMDOS's block, not the one below the top of RAM
  EXPECT_EQ(0xFFFFFFu, p.at(1020, 5));         // the menu bar runs to the right edge
  EXPECT_NE(p.at(600, 760), p.at(601, 760));   // the desktop pattern to the bottom
  EXPECT_EQ(0xE27D6E0Du, p.crc());  // the picture looked at: menu bar, disks, trash and printer in the corners
  // A screen that does not fit beside TOS into RAM is refused with a message.
  o.exmon[2] = 4, o.mem_kb = 512;
  std::string error;
  EXPECT_FALSE(headless_start(o, error));
  EXPECT_NE(std::string::npos, error.find("needs more RAM")) << error;
}

// Opens the window of drive A by a double click on its icon and drags it by its title bar.
Picture window_opened_and_moved(int model, const std::string &disk) {
  HeadlessOptions o = desktop_options(false, false, model);
  o.disk[0] = disk;
  std::string error;
  EXPECT_TRUE(headless_start(o, error)) << error;
  blitter_start_count = 0;
  headless_run_frames(25 * 60);
  auto move = [](int dx, int dy) {
    headless_mouse_move(dx, dy);
    headless_run_frames(3);
  };
  auto button = [](bool down, int frames) {
    headless_mouse_button(0, down);
    headless_run_frames(frames);
  };
  for (int i = 0; i < 8; i++) move(-50, 50);  // into the bottom left corner, away from the menus
  move(36, 0);
  for (int i = 0; i < 4; i++) move(0, -42);    // up onto the icon of drive A
  button(true, 2), button(false, 2), button(true, 2), button(false, 120);
  move(64, 19);                                // onto the window's title bar
  button(true, 30);
  for (int i = 0; i < 8; i++) move(5, 4);
  button(false, 120);
  TempDir dir;
  Picture pic;
  EXPECT_TRUE(headless_save_screenshot(dir / "moved.bmp", error)) << error;
  std::ifstream f(dir / "moved.bmp", std::ios::binary);
  pic.file.assign(std::istreambuf_iterator<char>(f), {});
  pic.blits = blitter_start_count;
  return pic;
}

// The Mega ST4 redraws with its Blitter what the STF, alike but for the Blitter, redraws with
// the CPU: the window where it was dropped (the picture looked at), the desktop behind it.
TEST_F(Desktop, WindowOpenedAndMovedRedrawsAsWithoutTheBlitter) {
  TempDir dir;
  std::string disk = dir / "a.st";
  ASSERT_EQ(1, floppy_create_blank_image(disk.c_str(), 1440, 9, 2));
  Picture with = window_opened_and_moved(MEGA_ST4, disk);
  Picture without = window_opened_and_moved(STF, disk);
  EXPECT_GT(with.blits, 1000u);
  EXPECT_EQ(0u, without.blits);
  ASSERT_GT(with.file.size(), 54u);
  EXPECT_EQ(without.crc(), with.crc());
  EXPECT_EQ(0x824C5191u, with.crc());
}

}  // namespace
