// An ST program of our own faults with its supervisor stack out of range: the machine is
// reset and the crash message scrolls along the bottom of the real frames that follow.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "headless.h"
#include "machine/run.h"
#include "rc/pictures.h"
#include "support/clock.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd.h"

namespace {

const char MESSAGE[] = "CRASH AND BURN - ST RESET";

// Stops the run from beside it once the message has been scrolling for 900 ms of host time,
// its first characters then standing wholly on the picture: the watchdog reads the message's
// start time and stops the run as any part of the system may, through the run state.
void watch_for_the_message() {
  const uint32_t give_up = timeGetTime() + 30000;
  for (;;) {
    uint32_t now = timeGetTime(), start = __atomic_load_n(&osd_scroller_start_time, __ATOMIC_RELAXED);
    if ((start != 0 && int32_t(now - start) >= 900) || int32_t(now - give_up) >= 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  runstate = RUNSTATE_STOPPING;
}

uint32_t pixel(int x, int y) {
  uint32_t v;
  memcpy(&v, Disp.ImageData() + y * Disp.ImageLineLength() + 4 * x, 4);
  return v;
}

// Whether the colour pixels of a character's glyph (its own 14 columns) are white at (x, y).
bool character_at(char c, int x, int y) {
  const uint8_t *rows = Get_charset_blk() + (c + 27) * 256;
  int set = 0;
  for (int r = 0; r < 32; r++) {
    uint32_t col;
    memcpy(&col, rows + 8 * r + 4, 4);
    for (int i = 2; i < 16; i++) {
      if (!(col & (0x80000000u >> i))) continue;
      if (pixel(x + i, y + r) != 0xFFFFFF) return false;
      set++;
    }
  }
  return set > 0;
}

TEST(OsdCrash, MessageScrollsAfterTheStackCannotHoldTheFrame) {
  HeadlessOptions o;
  o.tos = CRASH_ROM;
  o.osd = true;
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  disable_speed_limiting = false;  // frames at the ST's pace: the message is timed in host time
  osd_scroller = "";
  osd_scroller_start_time = 0;
  std::thread watchdog(watch_for_the_message);
  headless_run_frames(50 * 60);
  watchdog.join();
  disable_speed_limiting = true;
  ASSERT_STREQ(MESSAGE, osd_scroller.c_str());
  // The last frame's display was drawn at the run's end with the time it has now.
  const int32_t shown_for = int32_t(timer - osd_scroller_start_time);
  ASSERT_GE(shown_for, 560) << "the run ended before the message came";
  const int w = draw_blit_source_rect.right, h = draw_blit_source_rect.bottom;
  ASSERT_EQ(320, w);
  // The first character somewhere on the bottom band, the next ones 16 pixels apart.
  int found = -1;
  for (int x = 0; x + 32 <= w && found < 0; x++) {
    if (character_at('C', x, h - 29)) found = x;
  }
  ASSERT_GE(found, 0) << "no message on the frame";
  for (int k = 1; k < 4; k++) {
    if (found + 16 * k + 32 > w) break;
    EXPECT_TRUE(character_at(MESSAGE[k], found + 16 * k, h - 29)) << k;
  }
}

// The reset after the crash empties the agenda, but the clock runs on through it: the
// driver's run ends after the frames asked for, none of them cut short by a reset. The first
// frame is at the 60 Hz of a colour monitor's power-on, the program sets 50 Hz for the rest;
// the count stops at the scan line after the last VBL.
TEST(OsdCrash, ARunThroughTheResetsEndsAfterItsFrames) {
  HeadlessOptions o;
  o.tos = CRASH_ROM;
  std::string error;
  ASSERT_TRUE(headless_start(o, error)) << error;
  const uint64_t before = headless_emulated_cycles();
  headless_run_frames(400);  // two crashes: after 150 and after 300 frames
  const uint64_t cycles = headless_emulated_cycles() - before;
  EXPECT_GE(cycles, 133604 + 399 * 160256ull);
  EXPECT_LE(cycles, 133604 + 399 * 160256ull + 512);
  EXPECT_STREQ(MESSAGE, osd_scroller.c_str());
}

}  // namespace
