// The picture shows every change on the frame it happens, although lines that have not
// changed since the last frame are not drawn again: a word of screen memory, a colour written
// in the middle of a line, the STE's hardware scroll, the on-screen display drawn over the
// picture and gone again, a new host image, the brightness.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "cpu/stmemory.h"
#include "headless.h"
#include "machine/option.h"
#include "storage/gemdos.h"
#include "support/clock.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd.h"
#include "video/palette.h"
#include "video/shifter.h"

namespace {

// The picture's rows of the host image (4 bytes a pixel), as the last frame left them.
std::vector<uint32_t> picture() {
  const int w = draw_blit_source_rect.right, h = draw_blit_source_rect.bottom;
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  for (int y = 0; y < h; y++) memcpy(&out[size_t(y) * size_t(w)], Disp.ImageData() + y * Disp.ImageLineLength(), size_t(w) * 4);
  return out;
}

uint32_t at(const std::vector<uint32_t> &pic, int x, int y) { return pic[size_t(y) * size_t(draw_blit_source_rect.right) + size_t(x)]; }

// The rows in which two pictures differ.
std::vector<int> rows_that_differ(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  std::vector<int> rows;
  const int w = draw_blit_source_rect.right;
  for (int y = 0; y < draw_blit_source_rect.bottom; y++) {
    if (memcmp(&a[size_t(y) * size_t(w)], &b[size_t(y) * size_t(w)], size_t(w) * 4) != 0) rows.push_back(y);
  }
  return rows;
}

bool have_tos() {
  struct stat st;
  return stat(VEMRA_EMUTOS, &st) == 0;
}

// EmuTOS at its desktop on an STE, every frame drawn, borders hidden.
void boot_desktop() {
  HeadlessOptions o;
  o.tos = VEMRA_EMUTOS;
  o.draw = true;
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  headless_run_frames(25 * 60);
  ASSERT_EQ(320, draw_blit_source_rect.right);
  // Still: the desktop draws the same picture frame after frame.
  std::vector<uint32_t> before = picture();
  headless_run_frames(2);
  ASSERT_EQ(before, picture());
}

class LineCache : public ::testing::Test {
protected:
  void SetUp() override {
    if (!have_tos()) GTEST_SKIP() << "no TOS image at " << VEMRA_EMUTOS;
  }
};

TEST_F(LineCache, ScreenMemoryWordShowsOnTheNextFrame) {
  boot_desktop();
  std::vector<uint32_t> before = picture();
  const uint32_t a = xbios2 + 100 * 160 + 10 * 8;  // plane 0 of pixels 160-175 of line 100
  const uint8_t hi = headless_peek(a), lo = headless_peek(a + 1);
  m68k_poke(a, uint8_t(~hi));
  m68k_poke(a + 1, uint8_t(~lo));
  headless_run_frames(1);
  std::vector<uint32_t> after = picture();
  EXPECT_EQ(std::vector<int>{100}, rows_that_differ(before, after));
  for (int x = 0; x < 320; x++) {
    EXPECT_EQ(x >= 160 && x < 176, at(before, x, 100) != at(after, x, 100)) << x;
  }
  m68k_poke(a, hi);
  m68k_poke(a + 1, lo);
  headless_run_frames(1);
  EXPECT_EQ(before, picture());
}

// The on-screen display (the hard-drive light at least) is drawn over the picture at the
// frame's end; the frame after it has gone shows those rows as they were.
TEST_F(LineCache, RowsUnderTheOnScreenDisplayAreDrawnAgain) {
  boot_desktop();
  std::vector<uint32_t> before = picture();
  osd_disable = 0;
  HDDisplayTimer = timeGetTime() + 60000;
  headless_run_frames(1);
  ASSERT_FALSE(rows_that_differ(before, picture()).empty());
  osd_disable = 1;
  HDDisplayTimer = 0;
  headless_run_frames(1);
  EXPECT_EQ(before, picture());
}

// A new image, here made where the last one was, holds nothing of the last frame.
TEST_F(LineCache, NewImageIsDrawnWhole) {
  boot_desktop();
  std::vector<uint32_t> before = picture();
  Disp.ScreenChange();
  ASSERT_NE(nullptr, Disp.ImageData());
  headless_run_frames(1);
  EXPECT_EQ(before, picture());
}

TEST_F(LineCache, BrightnessShowsOnTheNextFrame) {
  boot_desktop();
  std::vector<uint32_t> before = picture();
  make_palette_table(40, 0);
  palette_convert_all();
  headless_run_frames(1);
  std::vector<uint32_t> brighter = picture();
  EXPECT_EQ(0x28FF28u, at(brighter, 100, 100));  // the green desktop, 40 brighter
  EXPECT_EQ(200u, rows_that_differ(before, brighter).size());
  make_palette_table(0, 0);
  palette_convert_all();
  headless_run_frames(1);
  EXPECT_EQ(before, picture());
}

// The border-trick ROM writes a colour kept in RAM in the middle of line 21 of every frame.
TEST_F(LineCache, ColourWrittenMidLineShowsOnTheNextFrame) {
  HeadlessOptions o;
  o.tos = TRICKS_ROM;
  o.model = STE;
  o.borders = 1;
  o.draw = true;
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  headless_run_frames(6);
  auto pixel = [](int line, int x) {
    uint32_t v;
    memcpy(&v, Disp.ImageData() + (line + 30) * Disp.ImageLineLength() + 4 * x, 4);
    return v;
  };
  ASSERT_EQ(0xE00000u, pixel(21, 150));
  m68k_poke(0x402, 0x00);
  m68k_poke(0x403, 0x70);  // green
  headless_run_frames(1);
  EXPECT_EQ(0x00E000u, pixel(21, 150));
  EXPECT_EQ(0xE0E0E0u, pixel(21, 60));   // before the write
  EXPECT_EQ(0xE0E0E0u, pixel(21, 350));  // after the white written back
  EXPECT_EQ(0xE0E0E0u, pixel(20, 150));
  EXPECT_EQ(0xE0E0E0u, pixel(22, 150));
}

// An STE scrolls a picture twice the screen's width one pixel a frame by its hardware scroll:
// every frame shows exactly the video memory and fine scroll it was drawn from.
TEST(LineCacheScroll, EveryFrameShowsItsScrollPosition) {
  HeadlessOptions o;
  o.tos = HSCROLL_ROM;
  o.model = STE;
  o.draw = true;
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  headless_run_frames(10);  // the picture is made
  for (int frame = 0; frame < 40; frame++) {
    // Where the frame about to be drawn starts, its fine scroll and its line length: all set
    // by now (the ROM's frame interrupt has run).
    const uint32_t base = shifter_draw_pointer;
    const int fine = shifter_hscroll;
    const uint32_t line = 160 + 2u * shifter_fetch_extra_words + (fine ? 8 : 0);
    ASSERT_EQ(320u, line);
    headless_run_frames(1);
    std::vector<uint32_t> pic = picture();
    for (int y = 0; y < 200; y++) {
      for (int x = 0; x < 320; x++) {
        int p = fine + x, index = 0;
        const uint32_t group = base + uint32_t(y) * line + uint32_t(p / 16) * 8;
        for (int plane = 0; plane < 4; plane++) {
          int word = headless_peek(group + 2 * plane) << 8 | headless_peek(group + 2 * plane + 1);
          index |= ((word >> (15 - p % 16)) & 1) << plane;
        }
        ASSERT_EQ(palette_table[STpal[index] & 0xFFF], at(pic, x, y))
            << "frame " << frame << " at " << x << ", " << y << " fine " << fine;
      }
    }
  }
}

}  // namespace
