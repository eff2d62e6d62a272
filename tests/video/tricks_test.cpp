// An ST program of our own opens the borders, changes the palette mid-line and reads the
// video counter; the rendered frames are checked by their pixels.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <vector>

#include "../support/tempdir.h"
#include "headless.h"
#include "machine/option.h"
#include "machine/reset.h"
#include "machine/shell_services.h"
#include "machine/snapshot_front.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/shifter.h"

namespace {

const uint32_t BLUE = 0x0000E0, WHITE = 0xE0E0E0, RED = 0xE00000, BLACK = 0;

// A pixel of the last frame, by ST line (-30 is the top border line) and window position.
uint32_t pixel(int line, int x) {
  const uint8_t *row = Disp.ImageData() + (line + 30) * Disp.ImageLineLength();
  uint32_t v;
  memcpy(&v, row + 4 * x, 4);
  return v;
}

// The first window position from x on that does not show the colour.
int run_end(int line, int x, uint32_t colour) {
  while (x < 384 && pixel(line, x) == colour) x++;
  return x;
}

// Model, wake-up state, and whether the late left-border switch (cycle 8) still opens it.
struct Machine {
  int model, wake_up_state;
  bool late_opens;
};

class Tricks : public ::testing::TestWithParam<Machine> {
protected:
  void start() {
    HeadlessOptions o;
    o.tos = TRICKS_ROM;
    o.model = GetParam().model;
    o.borders = 1;
    o.draw = true;
    std::string error;
    ASSERT_TRUE(headless_start(o, error)) << error;
    KVLOption.WakeUpState = uint8_t(GetParam().wake_up_state);
    headless_run_frames(5);
  }
  // Runs frames until the last one drawn had the given parity of the program's frame count.
  void run_to(int parity) {
    headless_run_frames(1);
    // The count went up at the VBL that ended the frame drawn.
    if (((headless_lpeek(0x400) >> 16) - 1) % 2 != uint32_t(parity)) headless_run_frames(1);
  }
  // The left border of line 42, and with wake-up state 0 every other trick of the frame (the
  // program's other writes are timed for that state's windows).
  void check_common(bool left_open) {
    ASSERT_EQ(384, draw_blit_source_rect.right);
    ASSERT_EQ(270, draw_blit_source_rect.bottom);
    // Left border: open from window position 0 in time, untouched when too late.
    EXPECT_EQ(left_open ? 0 : 32, run_end(42, 0, BLUE));
    EXPECT_EQ(352, run_end(42, left_open ? 0 : 32, WHITE));
    if (GetParam().wake_up_state != 0) return;
    // Top border open: line -30 is border, line -29 the first picture line.
    EXPECT_EQ(BLUE, pixel(-30, 100));
    EXPECT_EQ(32, run_end(-29, 0, BLUE));
    EXPECT_EQ(352, run_end(-29, 32, WHITE));
    // Palette write at cycle 152: the colour changes at window position 101.
    EXPECT_EQ(101, run_end(21, 32, WHITE));
    EXPECT_EQ(349, run_end(21, 101, RED));
    EXPECT_EQ(352, run_end(21, 349, WHITE));
    // Right border open to the end of the window.
    EXPECT_EQ(32, run_end(62, 0, BLUE));
    EXPECT_EQ(384, run_end(62, 32, WHITE));
    // High resolution over cycle 168: the rest of the line black from the conversion at
    // cycle 164 on, its right border too.
    EXPECT_EQ(112, run_end(83, 32, WHITE));
    EXPECT_EQ(384, run_end(83, 112, BLACK));
    EXPECT_EQ(BLUE, pixel(84, 0));
    // Bottom border open: lines 200-239 are picture.
    for (int line : {199, 200, 239}) EXPECT_EQ(352, run_end(line, 32, WHITE)) << line;
    // The video counter read before, during and after the fetch of line 104.
    uint32_t start = 0x70000 + 133 * 160 + (left_open ? 26 : 0) + 44 - 106;
    EXPECT_EQ(start, headless_lpeek(0x500) & 0xFFFFFF);
    EXPECT_EQ(start + 50, headless_lpeek(0x504) & 0xFFFFFF);
    EXPECT_EQ(start + 160, headless_lpeek(0x508) & 0xFFFFFF);
  }
};

TEST_P(Tricks, WritesInTime) {
  start();
  run_to(0);
  check_common(true);
}

// The switch at cycle 8 is one step too late for the window of the model and wake-up state,
// except on an STF in wake-up state 1, whose window reaches cycle 8.
class TricksLate : public Tricks {};

TEST_P(TricksLate, LeftBorderSwitchLate) {
  start();
  run_to(1);
  check_common(GetParam().late_opens);
}

std::string machine_name(const testing::TestParamInfo<Machine> &i) {
  return std::string(i.param.model == STE ? "STE" : "STF") + "_state" +
         std::to_string(i.param.wake_up_state);
}

INSTANTIATE_TEST_SUITE_P(Models, Tricks,
                         ::testing::Values(Machine{STE, 0, false}, Machine{STF, 0, false},
                                           Machine{STE, 1, false}, Machine{STF, 1, true},
                                           Machine{STF, 4, false}),
                         machine_name);
INSTANTIATE_TEST_SUITE_P(Models, TricksLate,
                         ::testing::Values(Machine{STE, 0, false}, Machine{STF, 0, false},
                                           Machine{STF, 1, true}, Machine{STF, 4, false}),
                         machine_name);

// The next frames, each as its lines -30 to 239 (borders shown).
using Frame = std::vector<std::vector<uint32_t>>;
std::vector<Frame> next_frames(int n) {
  std::vector<Frame> frames;
  for (int i = 0; i < n; i++) {
    headless_run_frames(1);
    Frame f;
    for (int line = -30; line < 240; line++) {
      f.emplace_back();
      for (int x = 0; x < 384; x++) f.back().push_back(pixel(line, x));
    }
    frames.push_back(f);
  }
  return frames;
}

// The first line in which two frames differ, or 240 when none does.
int first_line_that_differs(const Frame &a, const Frame &b) {
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i] != b[i]) return int(i) - 30;
  }
  return 240;
}

// A colour machine that follows a monochrome one in the same process shows the frames of one
// that follows a colour machine (this ROM's own, whose last shift mode is low resolution),
// whether it comes by the options (a monitor and TOS change kept pending, then the cold
// reset) or by a colour snapshot loaded over the monochrome machine. The monochrome TOS wrote
// high resolution into the shift mode; the ROM's first sync write comes before its first
// shift-mode write, and on it the Shifter must see the colour machine's own low resolution,
// not the machine before's high resolution (which blanked line 187 of the second frame).
TEST(TricksAfterMonochrome, FramesAreThoseAfterAColourMachine) {
  struct stat st;
  if (stat(VEMRA_EMUTOS, &st) != 0) GTEST_SKIP() << "no TOS image at " << VEMRA_EMUTOS;
  KVLOption.WakeUpState = 0;
  HeadlessOptions colour;
  colour.tos = TRICKS_ROM;
  colour.model = STE;
  colour.borders = 1;
  colour.draw = true;
  HeadlessOptions mono = colour;
  mono.tos = VEMRA_EMUTOS;
  mono.mono = true;
  std::string error;
  ASSERT_TRUE(headless_start(colour, error)) << error;
  headless_run_frames(3);
  ASSERT_TRUE(headless_start(colour, error)) << error;
  TempDir dir;
  const std::string snapshot = dir / "colour.sts";
  ASSERT_TRUE(headless_save_snapshot(snapshot, error)) << error;
  const std::vector<Frame> expected = next_frames(4);

  const struct {
    const char *way;
    std::function<void()> to_colour;
  } ways[] = {
      {"options",
       [] {
         GUIOptionChanges().NewMonitorSel = 0;
         GUIOptionChanges().NewROMFile = TRICKS_ROM;
         reset_st(RESET_NOBACKUP);
       }},
      {"snapshot", [&] { ASSERT_TRUE(LoadSnapShot(snapshot.c_str(), false, true, true)); }},
  };
  for (const auto &w : ways) {
    SCOPED_TRACE(w.way);
    ASSERT_TRUE(headless_start(mono, error)) << error;
    headless_run_frames(10);
    ASSERT_EQ(2, screen_res);
    w.to_colour();
    std::vector<Frame> frames = next_frames(4);
    for (size_t i = 0; i < frames.size(); i++) {
      EXPECT_EQ(240, first_line_that_differs(expected[i], frames[i])) << "frame " << i;
    }
  }
}

}  // namespace
