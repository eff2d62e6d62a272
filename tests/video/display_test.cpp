// The display back-end without an X server: pixel-format checks, the frame set-up's picture
// rectangles, and the choice of a full-screen mode.
#include <gtest/gtest.h>

#include "machine/shell_services.h"
#include "machine/mfp.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/palette.h"
#include "video/shifter.h"

namespace {

// In the table, -1 for rgb555 or bluestart means that the value is not checked for that format.
TEST(DisplayMode, PixelFormats) {
  struct Case {
    int bpp;
    unsigned long r, g, b;
    bool ok;
    int rgb555, bluestart;
  } cases[] = {
      {2, 0xF800, 0x7E0, 0x1F, true, 0, -1},        {2, 0x7C00, 0x3E0, 0x1F, true, 1, -1},
      {4, 0xFF0000, 0xFF00, 0xFF, true, 0, 0},      {4, 0xFF000000, 0xFF0000, 0xFF00, true, 0, 8},
      {3, 0xFF0000, 0xFF00, 0xFF, true, 0, 0},      {1, 0, 0, 0, true, -1, -1},
      {2, 0x1F, 0x7E0, 0xF800, false, -1, -1},      {3, 0xFF000000, 0xFF0000, 0xFF00, false, -1, -1},
  };
  for (const Case &c : cases) {
    VemraDisplay d;
    BytesPerPixel = c.bpp;
    // 7 appears nowhere in the table, so a check below passes only if CheckDisplayMode has set the
    // variable.
    rgb555 = 7;
    rgb32_bluestart_bit = 7;
    EXPECT_EQ(c.ok, d.CheckDisplayMode(c.r, c.g, c.b)) << c.bpp << " " << std::hex << c.r;
    if (c.rgb555 >= 0) {
      EXPECT_EQ(c.rgb555, rgb555);
    }
    if (c.bluestart >= 0) {
      EXPECT_EQ(c.bluestart, rgb32_bluestart_bit);
    }
    // An unsupported format is reported once.
    EXPECT_EQ(!c.ok, d.AlreadyWarnedOfBadMode != 0);
  }
  // These are globals, so they are set to 32-bit values again for whatever runs next.
  BytesPerPixel = 4;
  rgb32_bluestart_bit = 0;
}

// chosen is an index into the mode lists, or -1. The rows agree with adding up the excess width
// and height: for 800 x 600, 832 x 624 is over by 32 + 24 = 56 and beats 900 x 600 with 100. In
// the tie, 900 x 700 and 1000 x 600 are both over by 200.
TEST(DisplayMode, FullScreenModeChoice) {
  struct Case {
    std::vector<int> w, h;
    int want_w, want_h, chosen;
  } cases[] = {
      {{1024}, {768}, 800, 600, 0},                         // only a larger mode
      {{800, 640}, {600, 480}, 640, 400, 1},                // 640 x 400 asked, 640 x 480 taken
      {{640, 800, 1024}, {480, 600, 768}, 800, 600, 1},     // exact
      {{1024, 832, 900}, {768, 624, 600}, 800, 600, 1},     // the least larger
      {{900, 1000}, {700, 600}, 800, 600, 0},               // a tie: the first
      {{320}, {200}, 640, 480, -1},                         // nothing fits
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.chosen, choose_fullscreen_mode(c.w.data(), c.h.data(), int(c.w.size()), c.want_w,
                                               c.want_h));
  }
}

// The drawing state is global, so every test starts from the same settings here and changes only
// what it needs.
class FrameSetUp : public ::testing::Test {
protected:
  void SetUp() override {
    draw_routines_init();
    Disp.SetMethods(DISP_METHOD_X, 0);
    ASSERT_EQ(DISP_METHOD_X, Disp.Init());
    FullScreen = CanUse_400 = 0;
    mixed_output = overscan = 0;
    mfp_gpip_no_interrupt |= 0x80;
  }
  void TearDown() override {
    // Closes a frame that a test has left open, before the image is released.
    draw_end();
    Disp.Release();
    screen_res = 0;
    border = 0;
  }
  // Sets up one frame without drawing lines in it. The rectangle is copied while the frame is
  // open.
  RECT frame(int res, int borders) {
    screen_res = res;
    border = uint8_t(borders);
    init_screen();
    EXPECT_EQ(0, draw_begin());
    RECT r = draw_blit_source_rect;
    draw_end();
    return r;
  }
};

// Borders add 64 columns and 70 lines to 320 x 200, giving 384 x 270. Resolution 1 doubles the
// width to 768, resolution 2 the height as well, to 540. Mixed output widens resolution 0 in the
// same way.
TEST_F(FrameSetUp, PictureRectangles) {
  struct Case {
    int res, border, mixed, w, h;
  } cases[] = {{0, 0, 0, 320, 200}, {0, 1, 0, 384, 270}, {1, 1, 0, 768, 270},
               {2, 1, 0, 768, 540}, {0, 0, 3, 640, 200}, {0, 1, 3, 768, 270}};
  for (const Case &c : cases) {
    mixed_output = c.mixed;
    RECT r = frame(c.res, c.border);
    EXPECT_EQ(c.w, r.right) << c.res << " " << c.border << " " << c.mixed;
    EXPECT_EQ(c.h, r.bottom) << c.res << " " << c.border << " " << c.mixed;
  }
}

TEST_F(FrameSetUp, FullScreenWithAutomaticBordersInUse) {
  FullScreen = 1;
  overscan = 25;
  frame(0, 2);
  EXPECT_EQ(640, draw_blit_source_rect.right);
  EXPECT_EQ(480, draw_blit_source_rect.bottom);
  EXPECT_EQ(0, draw_first_possible_line);
  EXPECT_EQ(240, draw_last_possible_line);
  FullScreen = 0;
}

TEST_F(FrameSetUp, BetweenFramesOnlyTheEmptyDrawer) {
  frame(0, 1);
  RECT before = draw_blit_source_rect;
  int step = draw_dest_increase_y;
  // With the frame closed, the new resolution must change neither the rectangle nor the line step,
  // and the line drawer must stay the one that draws nothing.
  screen_res = 1;
  draw_set_jumps_and_source();
  EXPECT_EQ(draw_scanline_dont, draw_scanline);
  EXPECT_EQ(before.right, draw_blit_source_rect.right);
  EXPECT_EQ(step, draw_dest_increase_y);
}

TEST_F(FrameSetUp, RedrawDuringAnOpenFrameDoesNothing) {
  screen_res = 0;
  init_screen();
  ASSERT_EQ(0, draw_begin());
  // Arbitrary marks: a redraw that started a frame of its own would overwrite them. The open frame
  // is left for TearDown.
  scan_y = 17;
  scanline_drawn_so_far = 100;
  shifter_draw_pointer = 0x12344;
  draw(false);
  EXPECT_EQ(17, scan_y);
  EXPECT_EQ(100, scanline_drawn_so_far);
  EXPECT_EQ(0x12344u, shifter_draw_pointer);
  EXPECT_EQ(1, draw_lock);
}

TEST_F(FrameSetUp, NoImageNoFrame) {
  Disp.Release();
  // Without an image draw_begin must fail and leave the lock at 0, as no frame is open.
  EXPECT_NE(0, draw_begin());
  EXPECT_EQ(0, draw_lock);
}

}  // namespace
