// Every line drawer against one plain reference conversion of the same ST data.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "cpu/stmemory.h"
#include "video_support.h"
#include "machine/emudetect.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/palette.h"
#include "video/drawers.h"
#include "video/shifter.h"

namespace {

enum Kind { LOW, LOW_DW, LOW_400, MED, MED_400, HI };
const char *kind_name[] = {"low", "low_dw", "low_400", "med", "med_400", "hi"};

LPPIXELWISEPROC drawer(int bpp, Kind k) {
  static const LPPIXELWISEPROC t[4][6] = {
      {draw_scanline_8_lowres_pixelwise, draw_scanline_8_lowres_pixelwise_dw,
       draw_scanline_8_lowres_pixelwise_400, draw_scanline_8_medres_pixelwise,
       draw_scanline_8_medres_pixelwise_400, draw_scanline_8_hires},
      {draw_scanline_16_lowres_pixelwise, draw_scanline_16_lowres_pixelwise_dw,
       draw_scanline_16_lowres_pixelwise_400, draw_scanline_16_medres_pixelwise,
       draw_scanline_16_medres_pixelwise_400, draw_scanline_16_hires},
      {draw_scanline_24_lowres_pixelwise, draw_scanline_24_lowres_pixelwise_dw,
       draw_scanline_24_lowres_pixelwise_400, draw_scanline_24_medres_pixelwise,
       draw_scanline_24_medres_pixelwise_400, draw_scanline_24_hires},
      {draw_scanline_32_lowres_pixelwise, draw_scanline_32_lowres_pixelwise_dw,
       draw_scanline_32_lowres_pixelwise_400, draw_scanline_32_medres_pixelwise,
       draw_scanline_32_medres_pixelwise_400, draw_scanline_32_hires}};
  return t[bpp - 1][k];
}

uint32_t st_word(uint32_t a) {
  return uint32_t(vtest::ram_peek(a) << 8) | vtest::ram_peek(a + 1);
}

// The reference: the host pixel values a call draws, in order, before any cut.
std::vector<uint32_t> reference(Kind k, int left, int picture, int right, int fine) {
  std::vector<uint32_t> out;
  uint32_t a = shifter_draw_pointer & 0xFFFFFF;
  while (a >= mem_len) a -= mem_len;
  if (k == HI) {
    uint32_t ink = 0xFFFFFFFF, paper = 0;
    if (STpal[0] & 1) std::swap(ink, paper);
    for (int i = 0; i < 16 * left; i++) out.push_back(paper);
    for (int w = 0; w < picture; w++) {
      uint32_t v = st_word(a + 2 * w);
      for (int b = 15; b >= 0; b--) out.push_back((v >> b) & 1 ? ink : paper);
    }
    for (int i = 0; i < 16 * right; i++) out.push_back(paper);
    return out;
  }
  bool med = k == MED || k == MED_400;
  int planes = med ? 2 : 4, scale = med ? 2 : 1, wide = (k == LOW_DW || k == LOW_400) ? 2 : 1;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < wide; i++) out.push_back(v);
  };
  for (int i = 0; i < left * scale; i++) put(pal[0]);
  for (int p = 0; p < picture * scale; p++) {
    int n = fine + p, group = n / 16, bit = 15 - n % 16, idx = 0;
    // A negative offset: the picture starts before the fetched data, on the background.
    for (int pl = planes - 1; pl >= 0 && n >= 0; pl--) {
      idx = (idx << 1) | int((st_word(a + uint32_t(group * planes * 2 + pl * 2)) >> bit) & 1);
    }
    put(pal[idx]);
  }
  for (int i = 0; i < right * scale; i++) put(pal[0]);
  return out;
}

uint32_t stored(const uint8_t *p, int bpp) {
  uint32_t v = 0;
  memcpy(&v, p, size_t(bpp));
  return v;
}

uint32_t mask(int bpp) { return bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1; }

struct Image {
  int bpp, width, rows;
  std::vector<uint8_t> buf;
  Image(int b, int w, int r) : bpp(b), width(w), rows(r), buf(size_t(w) * size_t(b) * size_t(r) + 64, 0xA5) {}
  uint8_t *row(int y) { return buf.data() + size_t(y) * size_t(width) * size_t(bpp); }
  // Points the drawers at pixel x of row y of this image.
  void aim(int y, int x) {
    draw_line_length = width * bpp;
    draw_image_end = row(rows);
    draw_dest_ad = row(y) + x * bpp;
    draw_dest_row_end = row(y + 1);
  }
};

class Drawers : public ::testing::Test {
protected:
  void SetUp() override {
    vtest::make_ram(0x10000);
    std::mt19937 rng(5);
    for (uint32_t a = 0; a < mem_len; a++) vtest::ram_poke(a, uint8_t(rng()));
    for (int i = 0; i < 16; i++) pal[i] = 0x01020304u * uint32_t(i + 1) ^ 0x5A000000u;
    STpal[0] = 0;
    shifter_draw_pointer = 0x1230;
  }

  // Draws one call into row 1 of a 3-row image from column x and checks every byte of the
  // image against the reference, cut at the end of the row.
  void check(int bpp, Kind k, int left, int picture, int right, int fine, int x, int width) {
    SCOPED_TRACE(testing::Message() << kind_name[k] << " bpp " << bpp << " (" << left << ", "
                                    << picture << ", " << right << ", " << fine << ") at " << x
                                    << " of " << width);
    Image img(bpp, width, 3);
    img.aim(1, x);
    uint8_t *start = draw_dest_ad;
    std::vector<uint8_t> before = img.buf;
    drawer(bpp, k)(left, picture, right, fine);
    std::vector<uint32_t> want = reference(k, left, picture, right, fine);
    size_t room = size_t(width - x);
    size_t n = want.size() < room ? want.size() : room;
    bool tall = k == LOW_400 || k == MED_400;
    std::vector<uint8_t> expect = before;
    for (size_t i = 0; i < n; i++) {
      uint32_t v = want[i] & mask(bpp);
      memcpy(&expect[size_t(start - img.buf.data()) + i * size_t(bpp)], &v, size_t(bpp));
      if (tall) {
        memcpy(&expect[size_t(start - img.buf.data()) + size_t(img.width * bpp) + i * size_t(bpp)],
               &v, size_t(bpp));
      }
    }
    for (size_t i = 0; i < img.buf.size(); i++) {
      ASSERT_EQ(expect[i], img.buf[i]) << "byte " << i << " (pixel " << i / size_t(bpp) << ")";
    }
    uint8_t *end = k == HI ? start : start + n * size_t(bpp);
    EXPECT_EQ(end, draw_dest_ad);
  }
};

TEST_F(Drawers, EveryDrawerMatchesTheReference) {
  struct Case {
    int left, picture, right, fine;
  } colour[] = {{32, 320, 32, 0}, {0, 5, 0, 12}, {0, 0, 7, 0}, {5, 37, 3, 7},
                {0, 33, 0, 15}, {17, 16, 1, 0}, {0, 20, 0, 16}, {3, 10, 0, -4}};
  Case mono[] = {{4, 40, 4, 0}, {0, 40, 0, 0}, {0, 1, 0, 0}, {2, 3, 1, 9}};
  for (int bpp = 1; bpp <= 4; bpp++) {
    for (Kind k : {LOW, LOW_DW, LOW_400, MED, MED_400}) {
      for (const Case &c : colour) check(bpp, k, c.left, c.picture, c.right, c.fine, 0, 1600);
    }
    for (const Case &c : mono) check(bpp, HI, c.left, c.picture, c.right, c.fine, 0, 800);
  }
}

// Random pieces, wherever they land in a row and whatever the palette: each drawer writes
// exactly the reference's pixels. Every palette is used for several calls in a row, as the
// lines of a frame use it, and palettes come back, as the parts of a split picture do.
TEST_F(Drawers, RandomPiecesMatchTheReference) {
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
  uint32_t palettes[3][16];
  for (auto &p : palettes)
    for (uint32_t &v : p) v = rng();
  const int palette_order[8] = {0, 0, 1, 1, 0, 2, 2, 0};
  for (int block = 0; block < 250; block++) {
    int bpp = pick(1, 4);
    Kind k = Kind(pick(0, 5));
    for (int call = 0; call < 8; call++) {
      memcpy(pal, palettes[palette_order[call]], sizeof pal);
      STpal[0] = uint16_t(rng() & 1);
      shifter_draw_pointer = rng() % 6 == 0 ? mem_len - uint32_t(pick(0, 400)) : rng() & 0x1FFFFE;
      int width = pick(16, 900), x = pick(0, width);
      if (k == HI) {
        check(bpp, k, pick(-12, 5), pick(0, 72), pick(-12, 5), 0, x, width);
      } else {
        check(bpp, k, pick(-4, 40), pick(0, 420), pick(-4, 40), pick(-15, 16), x, width);
      }
      if (HasFatalFailure()) return;
    }
  }
}

// What the line cache compares: the bytes a drawer reads lie within drawer_source_bytes of
// the line's address, whatever the piece; the bytes after them change nothing.
TEST_F(Drawers, ReadsNoByteBeyondItsSourceBytes) {
  std::mt19937 rng(17);
  auto pick = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
  for (int round = 0; round < 600; round++) {
    const int bpp = pick(1, 4);
    const Kind k = Kind(pick(0, 5));
    const DrawerLayout lay = drawer_layout(drawer(bpp, k));
    ASSERT_EQ(k == HI ? 1 : k == MED || k == MED_400 ? 2 : 4, lay.planes);
    ASSERT_EQ(k == LOW_400 || k == MED_400, lay.tall);
    int left = pick(-4, 40), picture = pick(0, 420), right = pick(-4, 40), fine = pick(-15, 16);
    if (k == HI) left = pick(-12, 5), picture = pick(0, 72), right = pick(-12, 5), fine = 0;
    shifter_draw_pointer = uint32_t(pick(0, 0x8000)) & ~1u;
    const uint32_t end = shifter_draw_pointer + uint32_t(drawer_source_bytes(lay.planes, picture, fine));
    const int width = pick(16, 900), x = pick(0, width);
    Image a(bpp, width, 3), b(bpp, width, 3);
    a.aim(1, x);
    drawer(bpp, k)(left, picture, right, fine);
    for (uint32_t i = end; i < end + 64; i++) vtest::ram_poke(i, uint8_t(~vtest::ram_peek(i)));
    b.aim(1, x);
    drawer(bpp, k)(left, picture, right, fine);
    ASSERT_EQ(a.buf, b.buf) << kind_name[k] << " bpp " << bpp << " (" << left << ", " << picture << ", "
                            << right << ", " << fine << ")";
  }
}

// A piece that runs past the end of its host row is cut there, in every pixel size.
TEST_F(Drawers, PiecesPastTheRowEndAreCutAtIt) {
  for (int bpp = 1; bpp <= 4; bpp++) {
    for (Kind k : {LOW, LOW_DW, LOW_400, MED, MED_400}) {
      check(bpp, k, 32, 352, 32, 3, 0, 320);     // wider than the row
      check(bpp, k, 32, 320, 32, 0, 300, 384);   // starting near the row's end
      check(bpp, k, 10, 10, 10, 0, 384, 384);    // starting at the row's end: nothing
    }
    check(bpp, HI, -12, 72, -12, 0, 0, 768);     // 1152 pixels asked, 768 in the row
    check(bpp, HI, 48, 0, 0, 0, 0, 640);
  }
}

TEST_F(Drawers, DoubleHeightOnTheLastRowWritesOnlyThatRow) {
  Image img(4, 64, 2);
  img.aim(1, 0);
  std::vector<uint8_t> before = img.buf;
  draw_scanline_32_lowres_pixelwise_400(0, 16, 0, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 64 * 4, img.buf.begin()));
  EXPECT_TRUE(std::equal(before.begin() + 2 * 64 * 4, before.end(), img.buf.begin() + 2 * 64 * 4));
  EXPECT_NE(0, memcmp(before.data() + 64 * 4, img.buf.data() + 64 * 4, 32 * 4));
}

TEST_F(Drawers, SourceWrapsAtTheTopOfRam) {
  vtest::make_ram(0x100000);
  vtest::ram_dpoke(0x10000, 0x8000);  // plane 0, first pixel
  shifter_draw_pointer = 0x110000;
  Image img(4, 16, 1);
  img.aim(0, 0);
  draw_scanline_32_lowres_pixelwise(0, 2, 0, 0);
  EXPECT_EQ(pal[1], stored(img.row(0), 4));
  EXPECT_EQ(pal[0], stored(img.row(0) + 4, 4));
}

// A line starting just below the top of RAM reads the 0xFF bytes above it, never past the block.
TEST_F(Drawers, LineJustBelowTheTopReadsAboveIt) {
  shifter_draw_pointer = mem_len - 8;
  Image img(4, 400, 1);
  img.aim(0, 0);
  draw_scanline_32_lowres_pixelwise(0, 320, 0, 0);
  EXPECT_EQ(pal[15], stored(img.row(0) + 16 * 4, 4));   // second group: the 0xFF bytes
  EXPECT_EQ(pal[15], stored(img.row(0) + 319 * 4, 4));  // and beyond them
}

TEST_F(Drawers, MonochromeInkFollowsPaletteEntryZero) {
  vtest::ram_dpoke(0x1230, 0x8000);
  for (uint16_t p0 : {uint16_t(0x000), uint16_t(0x001)}) {
    STpal[0] = p0;
    Image img(4, 16, 1);
    img.aim(0, 0);
    draw_scanline_32_hires(0, 1, 0, 0);
    uint32_t set = p0 ? 0 : 0xFFFFFFFF, clear = ~set;
    EXPECT_EQ(set, stored(img.row(0), 4));
    for (int i = 1; i < 16; i++) EXPECT_EQ(clear, stored(img.row(0) + 4 * i, 4));
  }
}

TEST_F(Drawers, ThreeBytePixelsWriteNoByteBeyondTheLast) {
  Image img(3, 100, 1);
  img.aim(0, 0);
  std::vector<uint8_t> before = img.buf;
  draw_scanline_24_lowres_pixelwise(3, 5, 2, 1);
  EXPECT_EQ(img.row(0) + 10 * 3, draw_dest_ad);
  EXPECT_TRUE(std::equal(before.begin() + 30, before.end(), img.buf.begin() + 30));
}

}  // namespace

namespace {

// The extended palette modes' drawer: one byte a pixel through the extended palette, or one
// 5-6-5 word a pixel.
TEST_F(Drawers, ExtendedPaletteModes) {
  emudetect_called = true;
  draw_lock = 1;
  BytesPerPixel = 4;
  rgb32_bluestart_bit = 0;
  draw_blit_source_rect = {0, 0, 384, 270};
  emudetect_falcon_mode_size = 1;
  shifter_draw_pointer = 0x2000;
  vtest::ram_poke(0x2000, 5);
  vtest::ram_dpoke(0x2002, 0xFFFF);
  emudetect_falcon_stpal[5] = 0x56003412;  // red 0x12, green 0x34, blue 0x56
  emudetect_falcon_palette_convert(5);
  EXPECT_EQ(0x123456u, emudetect_falcon_pcpal[5]);

  emudetect_falcon_mode = 1;
  Image img(4, 400, 1);
  img.aim(0, 0);
  emudetect_falcon_draw_scanline(2, 1, 0, 0);
  EXPECT_EQ(emudetect_falcon_pcpal[0], stored(img.row(0), 4));  // border
  EXPECT_EQ(0x123456u, stored(img.row(0) + 8, 4));

  emudetect_falcon_mode = 2;
  for (int bluestart : {0, 8}) {
    rgb32_bluestart_bit = bluestart;
    img.aim(0, 0);
    emudetect_falcon_draw_scanline(1, 2, 0, 0);
    EXPECT_EQ(0xFFFFFFFFu, stored(img.row(0), 4));  // white border
    EXPECT_EQ(0xF8FCF8u << bluestart, stored(img.row(0) + 8, 4));
  }
  // A line that would run past the end of RAM is not drawn.
  shifter_draw_pointer = mem_len - 100;
  img.aim(0, 0);
  std::vector<uint8_t> before = img.buf;
  emudetect_falcon_draw_scanline(0, 320, 0, 0);
  EXPECT_EQ(before, img.buf);
  emudetect_falcon_mode = 0;
  emudetect_called = false;
  draw_lock = 0;
  rgb32_bluestart_bit = 0;
}

}  // namespace
