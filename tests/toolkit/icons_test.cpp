/*
 * Loads bitmap strips into icon groups and checks them through their sizes, return codes and
 * pixels read back from the X server. The strips are either the built-in pictures or small files
 * that make_bmp builds in memory, where a test needs a known colour or a header that must be
 * refused. The tests on GuiTest draw with the shared qvk::gc and free their groups before the
 * fixture closes the display. The colour table of IconGroup is shared by all groups, so a test
 * that sets it must take it away again. The last test only reads the glyph block and needs no
 * display.
 */
#include <cstring>
#include <vector>

#include "gui_fixture.h"
#include "rc/pictures.h"
#include "toolkit/icongroup.h"

namespace {

// Built byte by byte, so the address need not be aligned. The top byte is made unsigned first,
// because shifting 128 or more by 24 would overflow an int.
unsigned le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | unsigned(p[3]) << 24; }

// A small BMP file image: width x height, the given depth, every pixel the
// colour index or RGB given; 8-bit pictures get a table with entry 1 = rgb.
std::vector<unsigned char> make_bmp(int w, int h, int bits, unsigned rgb, unsigned compression = 0) {
  // 14 bytes of file header and 40 of picture header. Fields not set below stay zero.
  std::vector<unsigned char> v(54, 0);
  auto put = [&](size_t at, unsigned x) {
    for (int i = 0; i < 4; i++) v[at + size_t(i)] = (unsigned char)(x >> (8 * i));
  };
  v[0] = 'B';
  v[1] = 'M';
  put(14, 40);
  put(18, unsigned(w));
  put(22, unsigned(h));
  v[26] = 1;
  v[28] = (unsigned char)bits;
  put(30, compression);
  if (bits == 8) {
    // Only entry 1, which every pixel uses, has the colour asked for, so a wrong index would give
    // a different colour. Entries are stored blue first.
    for (int i = 0; i < 256; i++) {
      unsigned c = i == 1 ? rgb : 0x102030;
      v.push_back((unsigned char)c);
      v.push_back((unsigned char)(c >> 8));
      v.push_back((unsigned char)(c >> 16));
      v.push_back(0);
    }
  }
  // The start of the pixels is known only once the table is in: 54 + 256 * 4 = 1078 with 8 bits,
  // 54 without a table.
  put(10, unsigned(v.size()));
  // Rows get no padding, though BMP rows must fill whole groups of four bytes, so the width has to
  // be a multiple of 4. A width of 8 gives rows of 8 or 24 bytes.
  for (int i = 0; i < w * h; i++) {
    if (bits == 8) {
      v.push_back(1);
    } else if (bits == 24) {
      v.push_back((unsigned char)rgb);
      v.push_back((unsigned char)(rgb >> 8));
      v.push_back((unsigned char)(rgb >> 16));
    }
  }
  if (bits == 4) v.resize(v.size() + size_t(w * h / 2));
  return v;
}

}  // namespace

TEST_F(GuiTest, BuiltInStripsHaveTheirSizes) {
  struct Case {
    const unsigned char* bmp;
    int bmp_w, bmp_h, bits, icon_w, icons, icon_h;
  };
  // The number of icons is the strip's width divided by the icon's: 1056 / 16 = 66.
  Case cases[] = {{Get_icon16_bmp(), 1056, 16, 8, 16, 66, 16},
                  {Get_icon32_bmp(), 352, 32, 8, 32, 11, 32},
                  {Get_icon64_bmp(), 192, 64, 8, 64, 3, 64},
                  {Get_tos_flags_bmp(), 160, 12, 8, 16, 10, 12},
                  {Get_st_charset_bmp(), 640, 98, 1, 16, 40, 98}};
  for (const Case& c : cases) {
    EXPECT_EQ(int(le32(c.bmp + 18)), c.bmp_w);
    EXPECT_EQ(int(le32(c.bmp + 22)), c.bmp_h);
    EXPECT_EQ(c.bmp[28], c.bits);
    // The headers take 54 bytes, then come 256 table entries of four bytes (1078) or two (62).
    EXPECT_EQ(le32(c.bmp + 10), c.bits == 8 ? 1078u : 62u);
    IconGroup g;
    ASSERT_EQ(g.LoadIconsFromMemory(d, c.bmp, c.icon_w, c.bits == 1 ? 0xFFFFFF : RC_TRANSPARENT), 0);
    EXPECT_EQ(g.NumIcons, c.icons);
    EXPECT_EQ(g.IconHeight, c.icon_h);
    g.FreeIcons();
  }
}

TEST_F(GuiTest, IconPositionsInTheStrip) {
  IconGroup ico;
  ASSERT_EQ(ico.LoadIconsFromMemory(d, Get_icon16_bmp(), 16, RC_TRANSPARENT), 0);
  int depth = DefaultDepth(d, DefaultScreen(d));
  Pixmap pm = XCreatePixmap(d, DefaultRootWindow(d), 16, 16, unsigned(depth));
  // With 66 icons the last index is 65; 66 and -1 must be refused.
  EXPECT_TRUE(ico.DrawIcon(65, pm, qvk::gc, 0, 0));
  EXPECT_FALSE(ico.DrawIcon(66, pm, qvk::gc, 0, 0));
  EXPECT_FALSE(ico.DrawIcon(-1, pm, qvk::gc, 0, 0));
  EXPECT_EQ(ico.DrawIconMask(66, pm, qvk::gc, 0, 0), 0);
  XFreePixmap(d, pm);
  IconGroup empty;
  EXPECT_FALSE(empty.DrawIcon(0, DefaultRootWindow(d), qvk::gc, 0, 0));

  // The character set cut into rows of 16: cell 40 starts the second row.
  IconGroup cs;
  ASSERT_EQ(cs.LoadIconsFromMemory(d, Get_st_charset_bmp(), 16, 0xFFFFFF), 0);
  // Loading took the full height of 98 as one icon. With cells 16 high, a strip 640 wide holds 40
  // to a row, so cell 40 starts at x 0, y 16.
  cs.IconHeight = 16;
  cs.NumIcons = 224;
  Pixmap a = cs.CreateIconPixmap(40, qvk::gc);
  ASSERT_NE(a, 0u);
  XImage* got = XGetImage(d, a, 0, 0, 16, 16, AllPlanes, ZPixmap);
  bool same = true;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) same = same && XGetPixel(got, x, y) == XGetPixel(cs.Image, x, 16 + y);
  EXPECT_TRUE(same);
  XDestroyImage(got);
  XFreePixmap(d, a);
  cs.FreeIcons();

  IconGroup flags;
  ASSERT_EQ(flags.LoadIconsFromMemory(d, Get_tos_flags_bmp(), 16, RC_TRANSPARENT), 0);
  Pixmap f = flags.CreateIconPixmap(3, qvk::gc);
  Window root;
  int x, y;
  unsigned w, h, bw, dp;
  XGetGeometry(d, f, &root, &x, &y, &w, &h, &bw, &dp);
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 12u);
  XFreePixmap(d, f);
  flags.FreeIcons();
  ico.FreeIcons();
}

TEST_F(GuiTest, RejectedPicturesKeepTheOldIcons) {
  IconGroup g;
  ASSERT_EQ(g.LoadIconsFromMemory(d, Get_icon32_bmp(), 32, RC_TRANSPARENT), 0);
  // The same pointer after each failed load shows that the old picture was neither freed nor
  // replaced.
  XImage* old = g.Image;
  EXPECT_EQ(g.LoadIconsFromMemory(d, make_bmp(8, 8, 4, 0).data(), 8, RC_TRANSPARENT), 1);
  EXPECT_EQ(g.LoadIconsFromMemory(d, make_bmp(8, 8, 8, 0, 1).data(), 8, RC_TRANSPARENT), 2);
  EXPECT_EQ(g.Image, old);
  EXPECT_EQ(g.NumIcons, 11);
  EXPECT_EQ(g.LoadIcons(d, "/nonexistent/none.bmp", 8, RC_TRANSPARENT), 4);
  EXPECT_EQ(g.Image, old);
  g.FreeIcons();
}

TEST_F(GuiTest, TransparentColourShowsTheBackground) {
  int depth = DefaultDepth(d, DefaultScreen(d));
  // Exactly the transparent colour (red 255, green 192, blue 128), and one bit off.
  struct Case {
    unsigned rgb;
    bool transparent;
  };
  for (int bits : {8, 24}) {
    for (Case c : {Case{0xFFC080, true}, Case{0xFFC081, false}}) {
      std::vector<unsigned char> bmp = make_bmp(8, 8, bits, c.rgb);
      IconGroup g;
      ASSERT_EQ(g.LoadIconsFromMemory(d, bmp.data(), 8, RC_TRANSPARENT), 0);
      Pixmap pm = XCreatePixmap(d, DefaultRootWindow(d), 8, 8, unsigned(depth));
      // The pixmap is filled with a known colour first, so a transparent pixel can be told by that
      // colour still being there.
      XSetForeground(d, qvk::gc, qvk::col_sel_back);
      XFillRectangle(d, pm, qvk::gc, 0, 0, 8, 8);
      g.DrawIcon(0, pm, qvk::gc, 0, 0);
      XImage* img = XGetImage(d, pm, 0, 0, 8, 8, AllPlanes, ZPixmap);
      unsigned long px = XGetPixel(img, 3, 3);
      XDestroyImage(img);
      if (c.transparent) {
        EXPECT_EQ(px, qvk::col_sel_back) << bits << " bits";
      } else {
        // The expected value comes from the group's own image, because the pixel value for an RGB
        // colour depends on the display's depth.
        EXPECT_EQ(px, XGetPixel(g.Image, 3, 3)) << bits << " bits";
        EXPECT_NE(px, qvk::col_sel_back);
      }
      Pixmap mask = g.CreateMaskBitmap(0);
      XImage* m = XGetImage(d, mask, 0, 0, 8, 8, 1, XYPixmap);
      EXPECT_EQ(XGetPixel(m, 3, 3), c.transparent ? 0u : 1u);
      XDestroyImage(m);
      XFreePixmap(d, mask);
      XFreePixmap(d, pm);
      g.FreeIcons();
    }
  }
}

TEST_F(GuiTest, FixedColourTableMapsUnknownColoursToZero) {
  ICONCOLOURPAIR table[] = {{5, 0x112233}, {7, 0x445566}};
  // From here on loads go through this table: 0x445566 becomes 7, and 0x010203, which is not in
  // it, becomes 0. It is removed before the checks, or later loads would be mapped too.
  IconGroup::ColList = table;
  IconGroup::ColListLen = 2;
  IconGroup known, unknown;
  ASSERT_EQ(known.LoadIconsFromMemory(d, make_bmp(8, 8, 24, 0x445566).data(), 8, RC_TRANSPARENT), 0);
  ASSERT_EQ(unknown.LoadIconsFromMemory(d, make_bmp(8, 8, 24, 0x010203).data(), 8, RC_TRANSPARENT), 0);
  IconGroup::ColList = nullptr;
  IconGroup::ColListLen = 0;
  EXPECT_EQ(XGetPixel(known.Image, 0, 0), 7u);
  EXPECT_EQ(XGetPixel(unknown.Image, 0, 0), 0u);
  known.FreeIcons();
  unknown.FreeIcons();
}

TEST(Pictures, GlyphBlockHoldsTheCharacters) {
  const unsigned char* blk = Get_charset_blk();
  ASSERT_NE(blk, nullptr);
  // Glyph n starts at n * 256; each row is a dark word then a colour word.
  auto colour_bits = [&](int glyph) {
    int n = 0;
    for (int row = 0; row < 32; row++) {
      unsigned colour;
      // The 4 skips the dark word of the row. 32 rows of 8 bytes make up the 256 of a glyph.
      memcpy(&colour, blk + glyph * 256 + row * 8 + 4, 4);
      n += __builtin_popcount(colour);
    }
    return n;
  };
  // Character codes are shifted by 27 to reach their glyph: 33 is glyph 60 and 92 is glyph 119.
  for (int ch = 33; ch <= 92; ch++) EXPECT_GT(colour_bits(ch + 27), 0) << "character " << ch;
  for (int g : {33, 34, 35, 36}) EXPECT_GT(colour_bits(g), 0) << "glyph " << g;
  EXPECT_EQ(colour_bits(50), 0);  // unused
}
