// Colour tables: ST colours to host pixels in every supported format.
#include <gtest/gtest.h>

#include "machine/shell_services.h"
#include "video_support.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/palette.h"
#include "video/shifter.h"

namespace {

struct Format {
  int bpp;
  uint8_t rgb555;
  int bluestart;
};

void use(const Format &f, int bright = 0, int contr = 0) {
  BytesPerPixel = f.bpp;
  rgb555 = f.rgb555;
  rgb32_bluestart_bit = f.bluestart;
  make_palette_table(bright, contr);
}

TEST(Palette, StColoursInEachHostFormat) {
  struct Case {
    Format f;
    uint16_t st;
    uint32_t host;
  } cases[] = {
      {{2, 0, 0}, 0x000, 0x00000000}, {{2, 0, 0}, 0xF00, 0xF000F000},
      {{2, 1, 0}, 0xF00, 0x78007800}, {{2, 0, 0}, 0x0F0, 0x07800780},
      {{2, 1, 0}, 0x00F, 0x001E001E}, {{3, 0, 0}, 0xFFF, 0xF0F0F0F0},
      {{3, 0, 0}, 0x123, 0x60204060}, {{4, 0, 0}, 0xFFF, 0x00F0F0F0},
      {{4, 0, 8}, 0xF08, 0xF0001000}, {{4, 0, 0}, 0x777, 0x00E0E0E0},
      {{4, 0, 0}, 0x888, 0x00101010}, {{1, 0, 0}, 0x9AB, 0x00305070},
  };
  for (const Case &c : cases) {
    use(c.f);
    EXPECT_EQ(c.host, palette_table[c.st])
        << "bpp " << c.f.bpp << " 555 " << int(c.f.rgb555) << " colour " << std::hex << c.st;
  }
}

TEST(Palette, BrightnessAndContrast) {
  Format rgb = {4, 0, 0};
  use(rgb, 0, -128);  // every level halved
  EXPECT_EQ(0x00787878u, palette_table[0xFFF]);
  EXPECT_EQ(0x00100000u, palette_table[0x100]);
  use(rgb, -128, 0);  // levels below 0x80 become 0
  EXPECT_EQ(0x00000070u, palette_table[0x00F]);
  EXPECT_EQ(0u, palette_table[0x777 & 0x333]);
  use(rgb, 20, 0);  // only a positive setting reaches 0xFF
  EXPECT_EQ(0x00FFFFFFu, palette_table[0xFFF]);
  use(rgb, 0, 128);
  EXPECT_EQ(0x00FFFFFFu, palette_table[0xFFF]);
}

TEST(Palette, ColourConvert) {
  BytesPerPixel = 2;
  rgb555 = 0;
  EXPECT_EQ(0xFFFFFFFFu, colour_convert(255, 255, 255));
  EXPECT_EQ(0xF800F800u, colour_convert(0xFF, 0, 0));
  rgb555 = 1;
  EXPECT_EQ(0x7C007C00u, colour_convert(0xFF, 0, 0));
  EXPECT_EQ(0x03E003E0u, colour_convert(0, 0xFF, 0));
  BytesPerPixel = 4;
  rgb32_bluestart_bit = 8;
  EXPECT_EQ(0x12345600u, colour_convert(0x12, 0x34, 0x56));
  rgb32_bluestart_bit = 0;
  BytesPerPixel = 3;
  EXPECT_EQ(0x00123456u, colour_convert(0x12, 0x34, 0x56));
  BytesPerPixel = 1;
  EXPECT_EQ(0u, colour_convert(0x12, 0x34, 0x56));
}

TEST(Palette, EntriesFollowTheStPalette) {
  use({4, 0, 0});
  STpal[3] = 0x700;
  palette_convert(3);
  EXPECT_EQ(0x00E00000u, PCpal[3]);
  STpal[0] = 0x007;
  palette_convert_all();
  EXPECT_EQ(0x000000E0u, PCpal[0]);
}

// 8-bit displays take colormap entries from the half not on screen, skipping reserved ones.
TEST(Palette, EightBitColormapHalves) {
  BytesPerPixel = 1;
  make_palette_table(0, 0);
  colormap = 1;
  for (int i = 0; i < 257; i++) logpal[i] = 0;
  for (int i = 0; i < 8; i++) logpal[i] = -1;
  palhalf = 0;
  palnum = 0;
  EXPECT_EQ(8 * 257, palette_add_entry(0x102030));
  EXPECT_EQ(0x1000, new_pal[8].red);
  EXPECT_EQ(0x2000, new_pal[8].green);
  EXPECT_EQ(0x3000, new_pal[8].blue);
  EXPECT_EQ(9 * 257, palette_add_entry(0x102030));  // a new entry even for an equal colour
  palnum = 128;  // half full: an equal colour already in it, else 0
  EXPECT_EQ(8 * 257, palette_add_entry(0x102030));
  EXPECT_EQ(0, palette_add_entry(0x405060));

  // Outside a frame a palette write changes no host value.
  draw_lock = 0;
  PCpal[2] = 77;
  STpal[2] = 0x123;
  palette_convert(2);
  EXPECT_EQ(77u, PCpal[2]);
  // In a frame, 16 colours of low resolution use 16 fresh entries of the hidden half.
  palhalf = 128;
  palnum = 0;
  screen_res = 0;
  for (int i = 0; i < 16; i++) STpal[i] = uint16_t(i);
  palette_copy();
  EXPECT_EQ(16, palnum);
  EXPECT_EQ(143u * 257, PCpal[15]);
  colormap = 0;
  EXPECT_EQ(0, palette_add_entry(0x102030));  // no private colormap: index 0
}

}  // namespace
