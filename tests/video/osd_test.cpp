// The on-screen display's drawers and elements, drawn into a canvas with a guard area around
// the image and padding after every row, at 1 to 4 bytes a pixel.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "../support/tempdir.h"
#include "video_support.h"
#include "machine/shell_services.h"
#include "machine/agenda.h"
#include "machine/option.h"
#include "machine/run.h"
#include "machine/tos.h"
#include "sound/psg.h"
#include "sound/sound_record.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd.h"
#include "video/osd_drawers.h"
#include "video/palette.h"
#include "video/shifter.h"

namespace {

const uint8_t OUTSIDE = 0xEE;           // guard and row padding
const uint8_t BACK[4] = {0x96, 0x69, 0xC3, 0x3C};  // the bytes of every background pixel

// A host image of w x h pixels of bpp bytes, rows of w * bpp + 12 bytes, inside a guard.
struct Canvas {
  static const size_t GUARD = 4096;
  int w, h, bpp, ll;
  std::vector<uint8_t> mem;
  Canvas(int w_, int h_, int bpp_) : w(w_), h(h_), bpp(bpp_), ll(w_ * bpp_ + 12) {
    mem.assign(GUARD * 2 + size_t(ll) * size_t(h), OUTSIDE);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) memcpy(at(x, y), BACK, size_t(bpp));
  }
  uint8_t *image() { return mem.data() + GUARD; }
  uint8_t *at(int x, int y) { return image() + size_t(y) * size_t(ll) + size_t(x) * size_t(bpp); }
  uint32_t px(int x, int y) {
    uint32_t v = 0;
    memcpy(&v, at(x, y), size_t(bpp));
    return v;
  }
  uint32_t back() const {
    uint32_t v = 0;
    memcpy(&v, BACK, size_t(bpp));
    return v;
  }
  // Nothing written in the guard or the row padding.
  bool outside_untouched() {
    for (size_t i = 0; i < GUARD; i++)
      if (mem[i] != OUTSIDE || mem[mem.size() - 1 - i] != OUTSIDE) return false;
    for (int y = 0; y < h; y++)
      for (int b = w * bpp; b < ll; b++)
        if (image()[size_t(y) * size_t(ll) + size_t(b)] != OUTSIDE) return false;
    return true;
  }
  // A frame on this canvas, as the frame bracket opens one on the host image.
  void begin() {
    BytesPerPixel = bpp;
    draw_mem = image();
    draw_line_length = ll;
    draw_lock = 1;
    draw_blit_source_rect = {0, 0, w, h};
    osd_draw_begin();
    osd_set_bound(image(), ll, w, h);
  }
  void end() {
    osd_draw_end();
    draw_lock = 0;
  }
};

uint32_t mask(uint32_t v, int bpp) { return bpp == 4 ? v : v & ((1u << (8 * bpp)) - 1); }

// A colour as the frame's host value at bpp bytes (0 at one byte a pixel).
uint32_t host(int bpp, int r, int g, int b) {
  BytesPerPixel = bpp;
  return mask(colour_convert(r, g, b), bpp);
}

const uint8_t *glyph_rows(int g, int first_row = 0) {
  return osd_font + g * OSD_GLYPH_BYTES + first_row * OSD_GLYPH_ROW_BYTES;
}

struct Clip {
  int left = INT_MIN, top = INT_MIN, right = INT_MAX, bottom = INT_MAX;
};

// What of a glyph to check: its columns first ... end - 1 (a character's neighbours cover the
// others), a clip rectangle, and only the colour bits (where another glyph lies beneath).
struct Look {
  int first = 0, end = 32;
  Clip clip;
  bool colour_only = false;
};
const Look WHOLE;
const Look OWN_COLUMNS = {2, 16, Clip(), false};

// Checks rows of a glyph at (x, y): a colour bit gives the colour, a dark bit alone black,
// neither the background; outside the clip the background stays.
void expect_glyph(Canvas &c, const uint8_t *rows, int x, int y, int n, uint32_t colour,
                  const Look &look = WHOLE) {
  for (int r = 0; r < n; r++) {
    uint32_t dark, col;
    memcpy(&dark, rows + 8 * r, 4);
    memcpy(&col, rows + 8 * r + 4, 4);
    for (int i = look.first; i < look.end; i++) {
      int px = x + i, py = y + r;
      if (px < 0 || py < 0 || px >= c.w || py >= c.h) continue;
      const Clip &k = look.clip;
      bool in = px >= k.left && px < k.right && py >= k.top && py < k.bottom;
      uint32_t bit = 0x80000000u >> i;
      if (look.colour_only && !(in && (col & bit))) continue;
      uint32_t want = !in ? c.back() : (col & bit) ? mask(colour, c.bpp) : (dark & bit) ? 0 : c.back();
      ASSERT_EQ(want, c.px(px, py)) << "glyph pixel " << i << "," << r << " at " << px << "," << py;
    }
  }
}

// A glyph of our own: row 0 colour in the leftmost 4 pixels, dark in the next 4, both in the
// next 4; row 1 colour in the rightmost pixel; row 2 nothing.
struct TestGlyph {
  uint8_t rows[3 * 8];
  TestGlyph() {
    uint32_t w[6] = {0x0FF00000u, 0xF0F00000u, 0, 1, 0, 0};
    memcpy(rows, w, sizeof rows);
  }
};

class OsdTest : public ::testing::Test {
protected:
  void SetUp() override {
    osd_routines_init();
    rgb555 = 0;
    rgb32_bluestart_bit = 0;
    osd_disable = osd_no_draw = 0;
    osd_old_pos = 0;
    osd_show_plasma = 4;
    osd_show_speed = osd_show_icons = osd_show_cpu = 6;
    osd_show_disk_light = osd_show_scrollers = 1;
    KVLOption.OsdDriveInfo = 0;
    runstate = RUNSTATE_RUNNING;
    fast_forward = 0;
    sound_record = false;
    avg_frame_time = 240;
    shifter_freq = 50;
    n_cpu_cycles_per_second = CpuNormalHz;
    WD1772.STR = 0;
    WD1772.CR = 0;
    psg_reg[PSGR_PORT_A] = 0x07;
    FloppyDrive[0].IsSTW = false;
    FDCCantWriteDisplayTimer = HDDisplayTimer = 0;
    hbl_count = 0;
    OsdControl.State = 0;
    osd_scroller_finish_time = 0;
    osd_shown_scroller = 1;
    osd_scroller_array.DeleteAll();
    timer = 100000;
    osd_start_time = 0;
  }
  void TearDown() override {
    osd_free_logo();
    FloppyDrive[0].IsSTW = false;
    runstate = RUNSTATE_STOPPED;
    draw_lock = 0;
    osd_draw_end();
  }
  // One frame of the display at the given time after the start time.
  void frame(Canvas &c, uint32_t ms_after_start) {
    osd_start_time = 50000;
    timer = osd_start_time + ms_after_start;
    c.begin();
    osd_draw();
    c.end();
  }
  // A frame with every timed element hidden, as after osd_hide.
  void hidden_frame(Canvas &c) {
    osd_hide();
    c.begin();
    osd_draw();
    c.end();
  }
};

// ---------------------------------------------------------------- drawers

class OsdDrawers : public OsdTest, public ::testing::WithParamInterface<int> {};

TEST_P(OsdDrawers, GlyphPixelsDarkColourAndBoth) {
  const int bpp = GetParam();
  Canvas c(64, 8, bpp);
  TestGlyph g;
  c.begin();
  osd_draw_char(g.rows, draw_mem, 10, 2, draw_line_length, 0x00A1B2C3, 3);
  c.end();
  const uint32_t colour = mask(0x00A1B2C3, bpp);
  for (int i = 0; i < 4; i++) EXPECT_EQ(colour, c.px(10 + i, 2));
  for (int i = 4; i < 8; i++) EXPECT_EQ(0u, c.px(10 + i, 2));
  for (int i = 8; i < 12; i++) EXPECT_EQ(colour, c.px(10 + i, 2)) << "the colour wins";
  EXPECT_EQ(c.back(), c.px(22, 2));
  EXPECT_EQ(colour, c.px(41, 3));
  EXPECT_EQ(c.back(), c.px(40, 3));
  EXPECT_EQ(c.back(), c.px(10, 4));
  if (bpp == 3) {  // low 16 bits, then bits 16-23 in the third byte
    EXPECT_EQ(0xC3, c.at(10, 2)[0]);
    EXPECT_EQ(0xB2, c.at(10, 2)[1]);
    EXPECT_EQ(0xA1, c.at(10, 2)[2]);
  }
  EXPECT_TRUE(c.outside_untouched());
}

TEST_P(OsdDrawers, ClippedGlyphShowsOnlyTheInsideColumnsAndRows) {
  const int bpp = GetParam();
  Canvas c(100, 60, bpp);
  const uint32_t colour = mask(0x00FFFFFF, bpp);
  c.begin();
  // At w - 8 only the 8 leftmost columns; cut at the left and the top; one beyond the edge.
  osd_draw_char_clipped(glyph_rows(60 + 'W' - 33), draw_mem, 92, 0, draw_line_length, colour, 32,
                        0, 0, 100, 60);
  osd_draw_char_clipped(glyph_rows(60 + 'M' - 33), draw_mem, -13, 20, draw_line_length, colour,
                        32, 0, 25, 100, 60);
  osd_draw_char_clipped(glyph_rows(60 + 'A' - 33), draw_mem, 60, 0, draw_line_length, colour, 32,
                        0, 0, 60, 60);
  c.end();
  expect_glyph(c, glyph_rows(60 + 'W' - 33), 92, 0, 32, colour, {0, 32, {0, 0, 100, 60}});
  expect_glyph(c, glyph_rows(60 + 'M' - 33), -13, 20, 32, colour, {0, 32, {0, 25, 100, 60}});
  // Wholly right of its clip: nothing.
  expect_glyph(c, glyph_rows(60 + 'A' - 33), 60, 0, 32, colour, {0, 32, {0, 0, 60, 60}});
  EXPECT_TRUE(c.outside_untouched());
}

TEST_P(OsdDrawers, BoxOutline) {
  const int bpp = GetParam();
  Canvas c(200, 40, bpp);
  c.begin();
  osd_black_box(draw_mem, 20 - 1, 4, 162, 28, draw_line_length);
  osd_black_box(draw_mem, 2, 35, 5, 1, draw_line_length);      // the top row only
  osd_black_box(draw_mem, 10, 36, 5, 2, draw_line_length);     // top and bottom
  osd_black_box(draw_mem, 30, 35, 1, 3, draw_line_length);     // too narrow: nothing
  osd_black_box(draw_mem, 40, 35, 5, 0, draw_line_length);     // no height: nothing
  osd_black_box(draw_mem, 0x10000 + 50, 35, 3, 2, draw_line_length);  // 16-bit x: 50
  c.end();
  // 161 x 28: columns 19 ... 179, rows 4 ... 31.
  for (int x = 19; x <= 179; x++) {
    EXPECT_EQ(0u, c.px(x, 4));
    EXPECT_EQ(0u, c.px(x, 31));
  }
  EXPECT_EQ(c.back(), c.px(180, 4));
  for (int y = 5; y <= 30; y++) {
    EXPECT_EQ(0u, c.px(19, y));
    EXPECT_EQ(0u, c.px(179, y)) << "the right column is x + 159";
    EXPECT_EQ(c.back(), c.px(20, y));
    EXPECT_EQ(c.back(), c.px(180, y));
  }
  EXPECT_EQ(c.back(), c.px(19, 32));
  for (int x = 2; x < 6; x++) EXPECT_EQ(0u, c.px(x, 35));
  EXPECT_EQ(c.back(), c.px(6, 35));
  for (int x = 10; x < 14; x++) {
    EXPECT_EQ(0u, c.px(x, 36));
    EXPECT_EQ(0u, c.px(x, 37));
  }
  EXPECT_EQ(c.back(), c.px(30, 35));
  EXPECT_EQ(c.back(), c.px(40, 35));
  EXPECT_EQ(0u, c.px(50, 35));
  EXPECT_EQ(0u, c.px(51, 36));
  EXPECT_TRUE(c.outside_untouched());
}

INSTANTIATE_TEST_SUITE_P(BytesPerPixel, OsdDrawers, ::testing::Values(1, 2, 3, 4));

// The bars: what each pixel format's routine makes of one background pixel value, and how many
// pixels it changes.
TEST_F(OsdTest, BarsDarkenExactlyTheirPixels) {
  struct Case {
    const char *name;
    int bpp, r555, blue_bit, count;
    uint32_t before, after;
  } cases[] = {
      {"16-bit 5-6-5, even", 2, 0, 0, 160, 0xFFFF, ((0xFFFF & 0xF7C0) >> 1) | 0x18},
      {"16-bit 5-6-5, odd", 2, 0, 0, 161, 0x1234, ((0x1234 & 0xF7C0) >> 1) | 0x18},
      {"16-bit 5-5-5", 2, 1, 0, 7, 0x7FFF, ((0x7FFF & 0x7BC0) >> 1) | 0x18},
      {"24-bit", 3, 0, 0, 5, 0x80FF41, 0x407FD3},
      {"32-bit", 4, 0, 0, 9, 0x00FF8040, 0x007F40D3},
      // Blue in bits 8-15: blue and green halved, red cleared, the unused low byte set.
      {"32-bit, blue at bit 8", 4, 0, 8, 3, 0xFF804000, 0x004020D3},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Canvas c(200, 3, k.bpp);
    for (int x = 0; x < 200; x++) memcpy(c.at(x, 1), &k.before, size_t(k.bpp));
    rgb555 = uint8_t(k.r555);
    rgb32_bluestart_bit = k.blue_bit;
    c.begin();
    osd_blueize_line(10, 1, k.count);
    osd_blueize_line(10, 0, 0);
    osd_blueize_line(10, 2, -5);
    c.end();
    EXPECT_EQ(mask(k.before, k.bpp), c.px(9, 1));
    for (int x = 10; x < 10 + k.count; x++) ASSERT_EQ(mask(k.after, k.bpp), c.px(x, 1)) << x;
    EXPECT_EQ(mask(k.before, k.bpp), c.px(10 + k.count, 1));
    EXPECT_EQ(c.back(), c.px(10, 0)) << "a count of 0 changes nothing";
    EXPECT_EQ(c.back(), c.px(10, 2));
    EXPECT_TRUE(c.outside_untouched());
  }
}

TEST_F(OsdTest, EightBitBarIsACheckerboardOfBlue) {
  Canvas c(40, 4, 1);
  c.begin();
  osd_blueize_line(3, 2, 6);
  osd_blueize_line(3, 3, 6);
  c.end();
  const uint8_t blue = 0;  // every colour is pixel value 0 on an 8-bit display
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(i % 2 == 0 ? blue : BACK[0], c.px(3 + i, 2)) << "even row from x";
    EXPECT_EQ(i % 2 == 1 ? blue : BACK[0], c.px(3 + i, 3)) << "odd row from x + 1";
  }
  EXPECT_EQ(BACK[0], c.px(9, 2));
}

TEST_F(OsdTest, NothingIsDrawnBetweenFrames) {
  Canvas c(64, 40, 4);
  c.begin();
  c.end();
  draw_mem = c.image();
  draw_line_length = c.ll;
  TestGlyph g;
  osd_draw_char(g.rows, c.image(), 0, 0, c.ll, 0xFFFFFF, 3);
  osd_draw_char_clipped(g.rows, c.image(), 0, 0, c.ll, 0xFFFFFF, 3, 0, 0, 64, 40);
  osd_black_box(c.image(), 0, 0, 10, 10, c.ll);
  osd_blueize_line(0, 5, 20);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 64; x++) ASSERT_EQ(c.back(), c.px(x, y));
}

// Every drawer all around the edges of a small and a large image: nothing lands outside.
TEST_F(OsdTest, DrawersKeepToTheImageAtItsEdges) {
  const int sizes[][2] = {{24, 10}, {50, 40}, {800, 600}};
  for (int bpp = 1; bpp <= 4; bpp++) {
    for (const auto &s : sizes) {
      SCOPED_TRACE(testing::Message() << bpp << " bytes, " << s[0] << " x " << s[1]);
      Canvas c(s[0], s[1], bpp);
      rgb555 = bpp == 2 && s[0] == 50;
      c.begin();
      const int xs[] = {-40, -32, -31, -1, 0, 1, c.w - 33, c.w - 32, c.w - 8, c.w - 1, c.w, c.w + 5};
      const int ys[] = {-40, -32, -1, 0, c.h - 31, c.h - 1, c.h, c.h + 3};
      for (int x : xs) {
        for (int y : ys) {
          osd_draw_char(glyph_rows(60 + '#' - 33), draw_mem, x, y, draw_line_length, 0xFFFFFFFF, 32);
          osd_draw_char_clipped(glyph_rows(60 + '#' - 33), draw_mem, x, y, draw_line_length,
                                0xFFFFFFFF, 32, -100, -100, c.w + 100, c.h + 100);
          osd_black_box(draw_mem, x, y, 200, 50, draw_line_length);
          osd_blueize_line(x, y, 1000);
        }
      }
      c.end();
      EXPECT_TRUE(c.outside_untouched());
    }
  }
}

// ---------------------------------------------------------------- elements

// One element: how to bring it about, and its pixels.
struct Element {
  const char *name;
  std::function<void(int w, int h)> setup;
  uint32_t ms;  // time after the start time
  std::function<void(Canvas &c, int bpp)> check;
  int w = 320, h = 200;  // the picture
};

class OsdElements : public OsdTest, public ::testing::WithParamInterface<int> {};

// Drive A's motor running with a disk in it, the drive and side selected through port A.
void disk_turning(uint8_t port_a) {
  WD1772.STR = FDC_STR_MOTOR_ON;
  psg_reg[PSGR_PORT_A] = port_a;
  FloppyDrive[0].IsSTW = true;
}

// The drive-track display during a command, the head on track 5.
void drive_track(uint8_t command, uint8_t sector, uint8_t port_a) {
  KVLOption.OsdDriveInfo = 1;
  WD1772.CR = command;
  WD1772.SR = sector;
  floppy_head_track[0] = 5;
  disk_turning(port_a);
}

TEST_P(OsdElements, EachElementAtItsPlaceInItsColour) {
  const int bpp = GetParam();
  constexpr int W = 320, H = 200;
  const Element elements[] = {
      {"stop icon (not running)", [](int, int) { runstate = RUNSTATE_STOPPED; }, 1000,
       [](Canvas &c, int b) {
         expect_glyph(c, glyph_rows(OSD_GLYPH_STOP), W - 29, H - 29, 24, host(b, 0, 0, 255));
       }},
      {"play icon, whole", nullptr, 1000,
       [](Canvas &c, int b) {
         expect_glyph(c, glyph_rows(OSD_GLYPH_PLAY), W - 29, H - 29, 23, host(b, 255, 255, 0));
       }},
      {"fast forward icon", [](int, int) { fast_forward = 1; }, 1000,
       [](Canvas &c, int b) {
         expect_glyph(c, glyph_rows(OSD_GLYPH_FAST_FORWARD), W - 29, H - 29, 24, host(b, 0, 255, 0));
       }},
      {"recording icon", [](int, int) { sound_record = true; }, 1000,
       [](Canvas &c, int b) {
         expect_glyph(c, glyph_rows(OSD_GLYPH_RECORD), W - 29, H - 29, 24, host(b, 255, 0, 0));
       }},
      {"CPU indicator at twice the clock", [](int, int) {
         n_cpu_cycles_per_second = 2 * CpuNormalHz;
         osd_show_icons = 0;
       }, 1008,  // timer AND 15 = 0: x = 120 + 5 + 10 - 2
       [](Canvas &c, int b) {
         expect_glyph(c, glyph_rows(OSD_GLYPH_CPU), 133, H - 26, 20, host(b, 255, 0, 0));
       }},
      {"floppy light", [](int, int) { disk_turning(0x05); }, 1000,
       [](Canvas &c, int b) {
         expect_glyph(c, glyph_rows(OSD_GLYPH_LIGHT_SMALL), W - 24, 4, 8, host(b, 0, 255, 0));
       }},
      {"floppy light while writing, darker shade", [](int, int) {
         disk_turning(0x05);
         WD1772.CR = 0xA0;
         hbl_count = 512;
       }, 1000,
       [](Canvas &c, int b) {
         expect_glyph(c, glyph_rows(OSD_GLYPH_LIGHT_SMALL), W - 24, 4, 8, host(b, 200, 0, 0));
       }},
      {"can't-write warning, flashing", [](int, int) {
         disk_turning(0x05);
         FDCCantWriteDisplayTimer = 50000 + 1000 + 3000;  // 3000 ms left: the cross shows
       }, 1000,
       [](Canvas &c, int b) {
         uint32_t red = host(b, 255, 0, 0);
         expect_glyph(c, glyph_rows(OSD_GLYPH_LIGHT_SMALL), W - 24, 4, 8, red,
                      {0, 32, Clip(), true});
         // Glyph 39 over 38: check a pixel of each that the light leaves alone.
         uint32_t col38, col39;
         memcpy(&col38, glyph_rows(OSD_GLYPH_CANT_WRITE, 14) + 4, 4);
         memcpy(&col39, glyph_rows(OSD_GLYPH_CANT_WRITE_FLASH, 15) + 4, 4);
         ASSERT_TRUE(col38 & (0x80000000u >> 3));
         EXPECT_EQ(mask(red, b), c.px(W - 44 + 3, 1 + 14));
         for (int i = 0; i < 32; i++)
           if (col39 & (0x80000000u >> i)) {
             EXPECT_EQ(mask(red, b), c.px(W - 44 + i, 1 + 15));
           }
       }},
      {"hard-drive light", [](int, int) { HDDisplayTimer = 50000 + 1000 + 100; }, 1000,
       [](Canvas &c, int b) {
         expect_glyph(c, glyph_rows(OSD_GLYPH_LIGHT_SMALL), W - 24, 4, 8, host(b, 255, 215, 0));
       }},
      {"hard-drive light, second shade, large picture", [](int, int) {
         HDDisplayTimer = 50000 + 1000 + 100;
         hbl_count = 512 * 3;
       }, 1000,
       [](Canvas &c, int b) {
         expect_glyph(c, glyph_rows(OSD_GLYPH_LIGHT_LARGE), 768 - 36, 4, 8, host(b, 200, 170, 0));
       }, 768, 540},
      // Read sector: the sector register counts; drive A, side 1.
      {"drive-track text", [](int, int) { drive_track(0x80, 3, 0x04); }, 1000,
       [](Canvas &c, int b) {
         const char text[] = "A:1-05-03";
         for (int i = 0; i < 9; i++) {
           const int x = W - 160 + 16 * i;
           expect_glyph(c, glyph_rows(text[i] + 27), x, 16, 32, host(b, 0, 255, 0),
                        {2, i < 8 ? 16 : 32, {W / 2, 0, W, H}});
         }
       }},
      // Read address; drive A, side 0.
      {"drive-track text of ten characters, cut at the middle",
       [](int, int) { drive_track(0xC0, 200, 0x05); }, 1000,
       [](Canvas &c, int b) {
         const char text[] = "A:0-05-200";
         for (int i = 0; i < 10; i++) {
           const int x = W - 176 + 16 * i;
           expect_glyph(c, glyph_rows(text[i] + 27), x, 16, 32, host(b, 0, 255, 0),
                        {i ? 2 : 0, i < 9 ? 16 : 32, {W / 2, 0, W, H}, false});
         }
       }},
      {"speed bar at full speed", [](int, int) { osd_show_icons = 0; }, 1000,
       [](Canvas &c, int) {
         // m = 12: the box around rows 177 ... 188, the bar 119 pixels from x = 6.
         // The outline spans columns 5 ... 125.
         EXPECT_EQ(0u, c.px(5, 176));
         EXPECT_EQ(0u, c.px(125, 176));
         EXPECT_EQ(0u, c.px(5, 189));
         EXPECT_EQ(0u, c.px(125, 183));
         EXPECT_EQ(c.back(), c.px(126, 183));
         EXPECT_NE(c.back(), c.px(7, 177));
         EXPECT_NE(c.back(), c.px(124, 188));
         EXPECT_EQ(c.back(), c.px(6, 190));
       }},
  };
  for (const Element &e : elements) {
    SCOPED_TRACE(e.name);
    SetUp();
    osd_show_plasma = 0;
    if (e.setup) e.setup(W, H);
    Canvas c(e.w, e.h, bpp);
    frame(c, e.ms);
    e.check(c, bpp);
    EXPECT_TRUE(c.outside_untouched());
  }
}

TEST_P(OsdElements, LogoWithTheNameAtFullLevel) {
  const int bpp = GetParam();
  Canvas c(320, 200, bpp);
  osd_show_icons = osd_show_speed = 0;
  frame(c, 1000);
  const uint32_t white = host(bpp, 255, 255, 255);
  const char name[] = "VEMRA KVL";
  for (int i = 0; i < 9; i++) {
    if (name[i] == ' ') continue;
    // The name's glyphs in white wherever they set a colour bit.
    for (int r = 0; r < 32; r++) {
      uint32_t col;
      memcpy(&col, glyph_rows(name[i] + 27, r) + 4, 4);
      for (int k = 0; k < 32; k++)
        if (col & (0x80000000u >> k)) {
          ASSERT_EQ(white, c.px(160 - 73 + 16 * i + k, 5 + r));
        }
    }
  }
  if (bpp == 1) {
    EXPECT_EQ(0u, c.px(79, 4));   // the frame
    EXPECT_EQ(0u, c.px(239, 31));
    EXPECT_EQ(0u, c.px(80, 6));   // the bar's checkerboard on an even row
  } else {
    // The plasma keeps to its band: rows 5 ... 30, columns 80 ... 239, coloured only where
    // the checkerboard leaves a pixel (n AND 1 differs from the row's parity).
    int coloured = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 320; x++) {
        uint32_t v = c.px(x, y);
        if (v == c.back() || v == 0 || v == white) continue;
        bool band = y >= 5 && y <= 30 && x >= 80 && x <= 239;
        ASSERT_TRUE(band) << x << "," << y;
        ASSERT_NE((x - 80) & 1, (y - 5) & 1) << x << "," << y;
        coloured++;
      }
    EXPECT_GT(coloured, 500);
    EXPECT_NE(osd_plasma, nullptr);
  }
  EXPECT_TRUE(c.outside_untouched());
}

INSTANTIATE_TEST_SUITE_P(BytesPerPixel, OsdElements, ::testing::Values(1, 2, 3, 4));

// Every element at once on pictures from tiny to large, older positions too, and a scroller
// passing: nothing lands outside the image.
TEST_F(OsdTest, ElementsKeepToSmallAndLargeImages) {
  const int sizes[][2] = {{30, 20}, {161, 40}, {320, 200}, {768, 540}};
  osd_scroller_array.Add("Hello there");
  for (int bpp = 1; bpp <= 4; bpp++) {
    for (const auto &s : sizes) {
      for (int old = 0; old < 2; old++) {
        SCOPED_TRACE(testing::Message() << bpp << " bytes, " << s[0] << " x " << s[1] << ", old " << old);
        osd_old_pos = uint8_t(old);
        n_cpu_cycles_per_second = 4 * CpuNormalHz;
        HDDisplayTimer = FDCCantWriteDisplayTimer = 0xFFFFFFFF;
        disk_turning(0x05);
        avg_frame_time = 1;  // far faster than real time: the bar at its longest
        Canvas c(s[0], s[1], bpp);
        for (uint32_t ms : {150u, 300u, 1000u, 3700u, 5900u}) frame(c, ms);
        KVLOption.OsdDriveInfo = 1;
        OsdControl.State = 0;
        OsdControl.StartScroller("A message to scroll by");
        for (uint32_t ms = 0; ms < 3000; ms += 20) {
          timer = 50000 + 5900 + ms;
          c.begin();
          osd_draw();
          c.end();
        }
        KVLOption.OsdDriveInfo = 0;
        EXPECT_TRUE(c.outside_untouched());
      }
    }
  }
}

// ---------------------------------------------------------------- timing

// Which timed elements a frame at a time after the start shows, by their pixels.
struct Shown {
  bool logo, bar, play;
};

Shown shown_at(uint32_t ms, std::function<void()> before = nullptr) {
  Canvas c(320, 200, 4);
  osd_start_time = 50000;
  timer = osd_start_time + ms;
  if (before) before();
  c.begin();
  osd_draw();
  c.end();
  auto changed = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
        if (c.px(x, y) != c.back()) return true;
    return false;
  };
  return {changed(79, 4, 240, 31), changed(0, 150, 130, 199), changed(291, 171, 319, 194)};
}

TEST_F(OsdTest, DefaultDurations) {
  struct Case {
    uint32_t ms;
    Shown want;
  } cases[] = {
      {50, {false, false, false}},   // fading in: nothing yet
      {1000, {true, true, true}},
      {3400, {true, true, true}},
      {3700, {true, true, true}},    // the logo fading out
      {3830, {false, true, true}},   // faded out
      {4000, {false, true, true}},
      {5600, {false, true, true}},   // bar and icon fading out
      {5950, {false, false, true}},
      {6000, {false, false, false}},
      {29000, {false, false, false}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.ms);
    Shown s = shown_at(k.ms);
    EXPECT_EQ(k.want.logo, s.logo);
    EXPECT_EQ(k.want.bar, s.bar);
    EXPECT_EQ(k.want.play, s.play);
  }
  shown_at(1000);
  EXPECT_NE(osd_plasma, nullptr);
  shown_at(4000);
  EXPECT_EQ(osd_plasma, nullptr) << "the plasma buffers go when the logo has gone";
}

TEST_F(OsdTest, AlwaysKeepsAnElementAndIsOnIgnoresIt) {
  osd_show_speed = osd_show_icons = osd_show_cpu = 0;
  osd_show_plasma = OSD_ALWAYS;
  EXPECT_TRUE(shown_at(200000).logo);
  osd_start_time = 50000;
  timer = 51000;
  EXPECT_FALSE(osd_is_on(true)) << "only an element set to always is showing";
  EXPECT_TRUE(osd_is_on(false));
  osd_show_icons = 6;
  EXPECT_TRUE(osd_is_on(true));
  timer = 56000;
  EXPECT_FALSE(osd_is_on(true));
  osd_show_plasma = osd_show_icons = 0;
  osd_show_disk_light = osd_show_scrollers = 0;
  EXPECT_FALSE(osd_is_on(false));
}

TEST_F(OsdTest, HiddenDisplayStillShowsFastForwardDriveLightsAndMessages) {
  fast_forward = 1;
  Canvas c(320, 200, 4);
  c.begin();  // the colours of a 4-byte frame
  c.end();
  OsdControl.StartScroller("HI");
  timer = 200000;
  hidden_frame(c);  // takes the request: the message starts
  timer += 100 + 400 + 20;
  HDDisplayTimer = timer + 100;
  hidden_frame(c);
  EXPECT_EQ(osd_plasma, nullptr);
  EXPECT_EQ(c.back(), c.px(5, 176)) << "no speed bar";
  expect_glyph(c, glyph_rows(OSD_GLYPH_FAST_FORWARD), 291, 171, 24, host(4, 0, 255, 0), {0, 25, Clip(), false});
  expect_glyph(c, glyph_rows(OSD_GLYPH_LIGHT_SMALL), 296, 4, 8, host(4, 255, 215, 0));
  // The message's first character has come in 4 pixels, in the request's colour.
  expect_glyph(c, glyph_rows('H' + 27), 316, 171, 32, host(4, 255, 215, 0));
}

// The message moves 4 pixels every 20 ms, character k coming in 400 + 80 k ms after its
// start, and a requested message ends as soon as its last character has left.
TEST_F(OsdTest, ScrollerSpeedAndEndOfARequestedMessage) {
  const int W = 320, H = 200;
  Canvas c0(W, H, 4);
  c0.begin();
  c0.end();
  OsdControl.StartScroller("abc");
  timer = 300000;
  hidden_frame(c0);
  ASSERT_EQ(2, OsdControl.State);
  EXPECT_STREQ("ABC", osd_scroller.c_str());
  const uint32_t start = timer + 100, yellow = host(4, 255, 215, 0);
  struct Case {
    uint32_t ms;   // after the start
    int x_of_a;    // where the first character stands
  } cases[] = {{400, W}, {420, W - 4}, {400 + 80, W - 16}, {1000, W - 120}, {1600 + 20, W - 244}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.ms);
    Canvas c(W, H, 4);
    timer = start + k.ms;
    hidden_frame(c);
    expect_glyph(c, glyph_rows('A' + 27), k.x_of_a, H - 29, 32, yellow, OWN_COLUMNS);
    expect_glyph(c, glyph_rows('B' + 27), k.x_of_a + 16, H - 29, 32, yellow, OWN_COLUMNS);
  }
  // 'C' stands at W - 4 (t - 20) + 32 and is over once that is below -16.
  timer = start + 20 * (20 + (W + 32 + 16) / 4);
  Canvas c1(W, H, 4);
  hidden_frame(c1);
  EXPECT_EQ(2, OsdControl.State) << "the last character is still on the picture";
  timer += 20;
  hidden_frame(c1);
  EXPECT_EQ(0, OsdControl.State);
  EXPECT_EQ(0u, osd_scroller_finish_time);
  EXPECT_LT(timer, start + 80 * 3 + 6800) << "well before the finish time";
  // A frame skipped over the moment still ends it.
  OsdControl.StartScroller("abc");
  timer = 400000;
  hidden_frame(c1);
  timer = 400000 + 100 + 20 * (20 + (W + 32 + 16) / 4) + 200;
  hidden_frame(c1);
  EXPECT_EQ(0, OsdControl.State);
}

// The first frame without a timed speed, CPU or state element decides, one start in eight, and
// a picked scroller of five characters stops 100 + 400 + 6800 ms later on a wide picture with
// its text still on it.
TEST_F(OsdTest, RandomScrollerComesAfterTheIconsAndStopsAtItsFinishTime) {
  osd_scroller_array.Add("first");
  osd_scroller_array.Add("ab\xA7" "zcde");
  // A start time whose roll picks the second text.
  uint32_t t0 = 1000;
  for (;; t0++) {
    srand(t0);
    if ((rand() & 7) == 0 && rand() % 2 == 1) break;
  }
  osd_init_run(true);
  osd_start_time = t0;
  const int W = 1600, H = 200;
  Canvas c(W, H, 4);
  for (uint32_t ms = 0; ms < 6000; ms += 500) {
    timer = t0 + ms;
    c.begin();
    osd_draw();
    c.end();
    ASSERT_EQ(0, osd_shown_scroller) << ms;
  }
  timer = t0 + 6000;
  c.begin();
  osd_draw();
  c.end();
  EXPECT_EQ(1, osd_shown_scroller);
  EXPECT_STREQ("ABCDE", osd_scroller.c_str());
  const uint32_t picked = timer;
  EXPECT_EQ(picked + 100 + 400 + 6800, osd_scroller_finish_time);
  const uint32_t white = host(4, 255, 255, 255);
  timer = picked + 7299;
  Canvas c1(W, H, 4);
  c1.begin();
  osd_draw();
  c1.end();
  int x_of_a = W - 4 * ((7299 - 100) / 20 - 20);
  expect_glyph(c1, glyph_rows('A' + 27), x_of_a, H - 29, 32, white, OWN_COLUMNS);
  timer = picked + 7300;
  Canvas c2(W, H, 4);
  c2.begin();
  osd_draw();
  c2.end();
  for (int x = 0; x < W; x++) ASSERT_EQ(c2.back(), c2.px(x, H - 20)) << "stopped";

  // No list, no scroller; scrollers off, no scroller.
  osd_scroller_array.DeleteAll();
  osd_scroller = "";
  osd_init_run(true);
  osd_start_time = t0;
  timer = t0 + 6000;
  c.begin();
  osd_draw();
  c.end();
  EXPECT_EQ(1, osd_shown_scroller);
  EXPECT_EQ(0u, osd_scroller_finish_time);
}

TEST_F(OsdTest, ScrollerEscapes) {
  strcpy(vemr_version_text, "3.7.0");
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"v\xA7vv", "vVemra Engine v3.7.0v"},
      {"[\xA7" "D]", "[NO DISK]"},
      {"a\xA7qb", "ab"},          // unknown: both go
      {"end\xA7", "end"},         // a lone escape at the end goes
      {"\xA7x\xA7V!", "Vemra Engine v3.7.0!"},  // right after an unknown one
      {"plain", "plain"},
  };
  for (const Case &k : cases) {
    osd_scroller_array.DeleteAll();
    osd_scroller_array.Add(k.text);
    EXPECT_STREQ(k.want, get_osd_scroller_text(0).c_str()) << k.text;
  }
  osd_scroller_array.DeleteAll();
  osd_scroller_array.Add("\xA7" "b");
  EXPECT_STREQ(vemr_version_date_text, get_osd_scroller_text(0).c_str());
}

TEST_F(OsdTest, PlayIconGrowsFromItsMiddle) {
  const uint32_t yellow = host(4, 255, 255, 0);
  // n = (ms - 100) / 20 = 20: rows 0 ... 8 of the glyph end on icon row 10, rows 13 ... 22
  // go on from icon row 11.
  {
    Canvas c(320, 200, 4);
    frame(c, 100 + 20 * 20);
    expect_glyph(c, glyph_rows(OSD_GLYPH_PLAY), 291, 171 + 2, 9, yellow);
    expect_glyph(c, glyph_rows(OSD_GLYPH_PLAY, 13), 291, 171 + 11, 10, yellow);
    for (int y : {171, 172, 171 + 21, 171 + 22, 171 + 23})
      for (int x = 291; x < 320; x++) EXPECT_EQ(c.back(), c.px(x, y));
  }
  {
    Canvas c(320, 200, 4);
    frame(c, 100 + 20 * 1);  // n = 1: nothing above, nothing below
    for (int y = 171; y < 195; y++)
      for (int x = 291; x < 320; x++) ASSERT_EQ(c.back(), c.px(x, y));
  }
}

TEST_F(OsdTest, CrashMessageScrollsInWhite) {
  timer = 500000;
  osd_start_scroller("Crash and burn - ST reset");
  EXPECT_STREQ("CRASH AND BURN - ST RESET", osd_scroller.c_str());
  EXPECT_EQ(0u, osd_start_time);
  EXPECT_EQ(500000u + 100 + 80 * 25 + 6800, osd_scroller_finish_time);
  Canvas c(320, 200, 2);
  timer = 500000 + 100 + 400 + 80 * 2;  // 'C' 32 pixels in
  c.begin();
  osd_draw();
  c.end();
  expect_glyph(c, glyph_rows('C' + 27), 320 - 32, 171, 32, host(2, 255, 255, 255), {0, 16, Clip(), false});
}

TEST_F(OsdTest, DisabledOrStopMarkDrawsNothing) {
  for (int which = 0; which < 2; which++) {
    osd_disable = which == 0;
    osd_no_draw = which == 1;
    fast_forward = 1;
    HDDisplayTimer = 0xFFFFFFFF;
    Canvas c(320, 200, 4);
    frame(c, 1000);
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) ASSERT_EQ(c.back(), c.px(x, y));
  }
}

// A screenshot is taken at the end of a frame before the display is drawn over it: one taken
// while the logo shows equals one taken with the display off.
TEST_F(OsdTest, ScreenshotsLeaveTheDisplayOut) {
  TempDir dir;
  Disp.SetMethods(DISP_METHOD_X, 0);
  ASSERT_EQ(DISP_METHOD_X, Disp.Init());
  draw_routines_init();
  Disp.ScreenShotUseFullName = Disp.ScreenShotAlwaysAddNum = 0;
  Disp.ScreenShotFormat = 0;
  vtest::make_ram(0x80000);
  xbios2 = 0x10000;
  for (uint32_t a = 0; a < 32000; a += 8) vtest::ram_dpoke(xbios2 + a, uint16_t(a * 37));
  screen_res = 0;
  border = 0;
  STpal[0] = 0x000;
  STpal[1] = 0x777;
  init_screen();
  make_palette_table(0, 0);
  palette_convert_all();
  shifter_first_draw_line = 0;
  shifter_last_draw_line = 200;
  runstate = RUNSTATE_STOPPED;
  timer = 100000;
  auto image = [] {
    std::vector<uint8_t> v(Disp.ImageData(), Disp.ImageData() + Disp.ImageLineLength() * 200);
    return v;
  };
  auto shot = [&](const std::string &name, uint8_t disable) {
    osd_disable = disable;
    Disp.ScreenShotNextFile = (dir / name).c_str();
    DoSaveScreenShot = 1;
    draw(true);  // the display's clock restarts: the logo shows
    EXPECT_EQ(0, DoSaveScreenShot);
    std::ifstream f(dir / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  };
  draw(true);
  std::vector<uint8_t> with_display = image();
  EXPECT_NE(osd_plasma, nullptr) << "the logo is on the frame";
  osd_disable = 1;
  draw(true);
  const std::vector<uint8_t> picture = image();
  EXPECT_NE(with_display, picture);
  std::vector<uint8_t> a = shot("logo.bmp", 0), b = shot("off.bmp", 1);
  ASSERT_GT(a.size(), 54u);
  EXPECT_EQ(a, b);
  // Taken at once while the emulation stands, with the display of a redraw and then the stop
  // mark on the picture, a screenshot still holds the picture alone.
  osd_disable = 0;
  draw(true);
  osd_draw_full_stop();
  EXPECT_NE(picture, image()) << "the display is on the picture";
  Disp.ScreenShotNextFile = (dir / "stopped.bmp").c_str();
  ASSERT_EQ(0, Disp.SaveScreenShot());
  std::ifstream f(dir / "stopped.bmp", std::ios::binary);
  EXPECT_EQ(b, std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {}));
  // The next frame starts on the picture alone, whatever rows it goes on to draw.
  ASSERT_EQ(0, draw_begin());
  EXPECT_EQ(picture, image());
  osd_disable = 1;
  draw_end();
  Disp.Release();
}

// ---------------------------------------------------------------- reset information

int six_per_char(const char *t) { return 6 * int(strlen(t)); }

TEST(OsdResetInfo, LongLinesAreShortenedUntilTheyFit) {
  EasyStringList lines(eslNoSort, eslNoSort);
  lines.Add("0123456789abcdef");  // 96 + 18 for the flag
  lines.Add("0123456789abcdefghij");
  lines.Add("short");
  osd_fit_reset_lines(&lines, 100, six_per_char);
  EXPECT_STREQ("0123456789a..", lines[0].String);  // 78 + 18 < 100
  EXPECT_STREQ("0123456789abcd..", lines[1].String);  // 96 < 100
  EXPECT_STREQ("short", lines[2].String);
  for (int i = 0; i < 3; i++) EXPECT_LT(six_per_char(lines[i].String) + (i ? 0 : 18), 100);
  // A font too large for any text leaves the two dots rather than looping.
  EasyStringList big(eslNoSort, eslNoSort);
  big.Add("Machine: STE");
  osd_fit_reset_lines(&big, 200, [](const char *) { return 1000; });
  EXPECT_STREQ("..", big[0].String);
}

TEST(OsdResetInfo, Lines) {
  KVLOption.STType = STE;
  tos_version = 0x162;
  num_connected_floppies = 2;
  floppy_instant_sector_access = true;
  for (auto &m : mount_flag) m = false;
  mount_flag[2] = mount_flag[5] = true;
  n_cpu_cycles_per_second = 16042494;
  EasyStringList lines(eslNoSort, eslNoSort);
  osd_get_reset_info(&lines);
  ASSERT_GE(lines.count, 7);
  EXPECT_STREQ("Machine: STE", lines[0].String);
  EXPECT_STREQ("TOS: v1.62", lines[1].String);
  EXPECT_STREQ("ST CPU speed: 16 Megahertz", lines[4].String);
  EXPECT_STREQ("Active drives: A, B, C, F", lines[5].String);
  EXPECT_STREQ("Drive speed: Fast", lines[6].String);
  tos_version = 0;
  KVLOption.STType = STF;
  osd_get_reset_info(&lines);
  EXPECT_STREQ("Machine: STF", lines[0].String);
  EXPECT_EQ(0, strncmp(lines[1].String, "Memory size: ", 13)) << "no TOS, no version line";
  mount_flag[2] = mount_flag[5] = false;
}

}  // namespace
