// An ST program of our own opens the borders, changes the palette mid-line and reads the
// video counter; the rendered frames are checked by their pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "headless.h"
#include "machine/option.h"
#include "video/display.h"
#include "video/draw.h"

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

}  // namespace
