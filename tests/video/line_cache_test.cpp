// The picture shows every change on the frame it happens, although lines that have not
// changed since the last frame are not drawn again: a word of screen memory, a colour written
// in the middle of a line, the STE's hardware scroll, the on-screen display drawn over the
// picture and gone again, a new host image, the brightness.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "../support/tempdir.h"
#include "cpu/stmemory.h"
#include "headless.h"
#include "machine/option.h"
#include "storage/blank_disk.h"
#include "storage/gemdos.h"
#include "support/clock.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/line_cache.h"
#include "video/osd.h"
#include "video/palette.h"
#include "video/shifter.h"

// The host's clock stands still in these tests: TOS shows the time it booted at on its boot
// screen, and runs whose pictures are compared must show the same time.
extern "C" time_t time(time_t *t) {
  const time_t fixed = 1700000000;
  if (t) *t = fixed;
  return fixed;
}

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

// Boots to the desktop, makes a change and runs a frame, then undoes it and runs another: the
// pictures before and with the change. The frame after the undoing shows the first again.
struct Pictures {
  std::vector<uint32_t> before, changed;
};
Pictures change_and_undo(const std::function<void()> &change, const std::function<void()> &undo) {
  Pictures p;
  boot_desktop();
  p.before = picture();
  change();
  headless_run_frames(1);
  p.changed = picture();
  undo();
  headless_run_frames(1);
  EXPECT_EQ(p.before, picture()) << "the frame after the change was undone";
  return p;
}

class LineCache : public ::testing::Test {
protected:
  void SetUp() override {
    if (!have_tos()) GTEST_SKIP() << "no TOS image at " << VEMRA_EMUTOS;
  }
};

TEST_F(LineCache, ScreenMemoryWordShowsOnTheNextFrame) {
  uint32_t a = 0;
  uint8_t hi = 0, lo = 0;
  Pictures p = change_and_undo(
      [&] {
        a = xbios2 + 100 * 160 + 10 * 8;  // plane 0 of pixels 160-175 of line 100
        hi = headless_peek(a), lo = headless_peek(a + 1);
        m68k_poke(a, uint8_t(~hi));
        m68k_poke(a + 1, uint8_t(~lo));
      },
      [&] {
        m68k_poke(a, hi);
        m68k_poke(a + 1, lo);
      });
  EXPECT_EQ(std::vector<int>{100}, rows_that_differ(p.before, p.changed));
  for (int x = 0; x < 320; x++) EXPECT_EQ(x >= 160 && x < 176, at(p.before, x, 100) != at(p.changed, x, 100)) << x;
}

// The on-screen display (the hard-drive light at least) is drawn over the picture at the
// frame's end; the frame after it has gone shows those rows as they were.
TEST_F(LineCache, RowsUnderTheOnScreenDisplayAreDrawnAgain) {
  Pictures p = change_and_undo(
      [] {
        osd_disable = 0;
        HDDisplayTimer = timeGetTime() + 60000;
      },
      [] {
        osd_disable = 1;
        HDDisplayTimer = 0;
      });
  EXPECT_FALSE(rows_that_differ(p.before, p.changed).empty());
}

// A new image, here made where the last one was, holds nothing of the last frame.
TEST_F(LineCache, NewImageIsDrawnWhole) {
  Pictures p = change_and_undo([] { Disp.ScreenChange(); }, [] {});
  ASSERT_NE(nullptr, Disp.ImageData());
  EXPECT_EQ(p.before, p.changed);
}

// A large window draws every line on two rows; back in the normal window every row is a line
// of its own again, the second rows of the large picture included.
TEST_F(LineCache, RowsOfALargerPictureAreDrawnAgain) {
  change_and_undo(
      [] {
        CanUse_400 = 1;
      },
      [] {
        EXPECT_EQ(640, draw_blit_source_rect.right);
        CanUse_400 = 0;
      });
}

TEST_F(LineCache, BrightnessShowsOnTheNextFrame) {
  Pictures p = change_and_undo(
      [] {
        make_palette_table(40, 0);
        palette_convert_all();
      },
      [] {
        make_palette_table(0, 0);
        palette_convert_all();
      });
  EXPECT_EQ(0x28FF28u, at(p.changed, 100, 100));  // the green desktop, 40 brighter
  EXPECT_EQ(200u, rows_that_differ(p.before, p.changed).size());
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

// Two monochrome pieces of one line (that drawer does not move on) drawn one over the other:
// the next frame that draws only the first draws it, its pixels being the second's.
TEST(LineCachePieces, APieceDrawnOverAnEarlierOneIsDrawnAgain) {
  HeadlessOptions o = {};
  o.tos = TRICKS_ROM;
  o.draw = true;
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  headless_run_frames(1);
  const uint32_t ink = 0x1000, paper = 0x1002;
  for (uint32_t a : {ink, ink + 1}) m68k_poke(a, 0xFF);
  for (uint32_t a : {paper, paper + 1}) m68k_poke(a, 0x00);
  STpal[0] = 0;
  auto frame = [](std::initializer_list<uint32_t> pieces) {
    ASSERT_EQ(0, draw_begin());
    draw_scanline = draw_scanline_32_hires;
    draw_set_dest(Disp.ImageData() + 10 * Disp.ImageLineLength());
    for (uint32_t at : pieces) {
      shifter_draw_pointer = at;
      draw_line_piece(0, 1, 0, 0);
    }
    draw_end();
  };
  auto first_pixel = [] {
    uint32_t v;
    memcpy(&v, Disp.ImageData() + 10 * Disp.ImageLineLength(), 4);
    return v;
  };
  frame({ink, paper});
  ASSERT_EQ(0u, first_pixel());
  frame({ink});
  EXPECT_EQ(0xFFFFFFFFu, first_pixel());
}

// The same runs twice, once as they go and once with every frame drawn whole (the records
// forgotten before each): every frame's picture is the same, byte for byte. The runs change
// their pictures in every way the tests above do one at a time, and then some: TOS drawing
// while the lines are fetched, a window opened and dragged, every drawer size, the borders,
// the border tricks of both models, monochrome.
struct Run {
  HeadlessOptions options;
  std::function<void(const std::function<void(int)> &)> play;  // given a "run n frames"
};

uint64_t picture_hash() {
  uint64_t h = 1469598103934665603ull;
  const int w = draw_blit_source_rect.right, rows = draw_blit_source_rect.bottom;
  for (int y = 0; y < rows; y++) {
    const uint8_t *p = Disp.ImageData() + y * Disp.ImageLineLength();
    for (int i = 0; i < w; i += 2) {
      uint64_t v;
      memcpy(&v, p + 4 * i, 8);
      h = (h ^ v) * 1099511628211ull;
    }
  }
  return h;
}

std::vector<uint64_t> frame_hashes(const Run &run, bool whole) {
  std::vector<uint64_t> hashes;
  std::string error;
  EXPECT_TRUE(headless_start(run.options, error)) << error;
  run.play([&](int frames) {
    for (int i = 0; i < frames; i++) {
      if (whole) line_cache_forget();
      headless_run_frames(1);
      hashes.push_back(picture_hash());
    }
  });
  return hashes;
}

void expect_same_frames(const Run &run) {
  std::vector<uint64_t> cached = frame_hashes(run, false), whole = frame_hashes(run, true);
  ASSERT_EQ(whole.size(), cached.size());
  for (size_t i = 0; i < whole.size(); i++) ASSERT_EQ(whole[i], cached[i]) << "frame " << i;
}

HeadlessOptions drawn(const char *tos, int model, bool borders = false, bool mono = false) {
  HeadlessOptions o;
  o.tos = tos;
  o.model = model;
  o.draw = true;
  o.borders = borders;
  o.mono = mono;
  return o;
}

// Boots to the desktop, then opens the window of drive A and drags it, in each size mode.
void desktop_and_window(const std::function<void(int)> &frames) {
  frames(25 * 60);
  auto move = [&](int dx, int dy) {
    headless_mouse_move(dx, dy);
    frames(3);
  };
  auto button = [&](bool down, int n) {
    headless_mouse_button(0, down);
    frames(n);
  };
  for (int mode = 0; mode < 3; mode++) {
    CanUse_400 = mode > 0;
    draw_fs_fx = mode == 2;
    for (int i = 0; i < 8; i++) move(-50, 50);
    move(36, 0);
    for (int i = 0; i < 4; i++) move(0, -42);
    button(true, 2), button(false, 2), button(true, 2), button(false, 60);
    move(64, 19);
    button(true, 10);
    for (int i = 0; i < 8; i++) move(5 + 3 * mode, 4);
    button(false, 30);
  }
  CanUse_400 = 0;
  draw_fs_fx = 0;
  move(-20, -20);
}

TEST_F(LineCache, DesktopFramesAreThoseDrawnWhole) {
  TempDir dir;
  HeadlessOptions o = drawn(VEMRA_EMUTOS, STE);
  o.disk[0] = dir / "a.st";
  ASSERT_EQ(1, floppy_create_blank_image(o.disk[0].c_str(), 1440, 9, 2));
  expect_same_frames({o, desktop_and_window});
}

TEST_F(LineCache, DesktopWithBordersFramesAreThoseDrawnWhole) {
  expect_same_frames({drawn(VEMRA_EMUTOS, STF, true), [](const std::function<void(int)> &f) { f(25 * 60 + 100); }});
}

TEST_F(LineCache, MonochromeDesktopFramesAreThoseDrawnWhole) {
  expect_same_frames({drawn(VEMRA_EMUTOS, MEGA_ST4, false, true), [](const std::function<void(int)> &f) { f(25 * 72 + 100); }});
}

TEST(LineCacheRuns, TricksAndScrollFramesAreThoseDrawnWhole) {
  for (int model : {STE, STF}) {
    for (int state : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "model " << model << " wake-up state " << state);
      expect_same_frames({drawn(TRICKS_ROM, model, true), [state](const std::function<void(int)> &f) {
                            KVLOption.WakeUpState = uint8_t(state);
                            f(60);
                          }});
    }
  }
  KVLOption.WakeUpState = 0;
  expect_same_frames({drawn(HSCROLL_ROM, STE), [](const std::function<void(int)> &f) { f(80); }});
  expect_same_frames({drawn(HSCROLL_ROM, STE, true), [](const std::function<void(int)> &f) { f(80); }});
}

}  // namespace
