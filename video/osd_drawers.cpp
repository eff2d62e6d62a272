/*
 * Draws glyphs, black outlines and bars tinted blue straight into the memory of the host image.
 * The shapes are templates over the bytes per pixel, reached through function pointers:
 * osd_routines_init fills the tables, osd_draw_begin picks the set for the current pixel size and
 * records the image in bound, and osd_draw_end brings back the empty set and clears bound. Glyph,
 * box and bar code follow one path: osd_image_rect gives the image in the caller's coordinates,
 * osd_cover_rows keeps the rows about to change, and only then are the visible pixels written.
 */
#include "video/osd_drawers.h"

#include <cstring>

#include "rc/pictures.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd.h"
#include "video/osd_cover.h"
#include "video/palette.h"

// Null until osd_routines_init has run; osd_draw_begin copies from these tables, so that call has
// to come first.
OSDDRAWCHARPROC jump_osd_draw_char[4];
OSDDRAWCHARCLIPPEDPROC jump_osd_draw_char_clipped[4];
OSDBLACKBOXPROC jump_osd_black_box[4];

// The pointers start on the empty versions, so a drawing call made before the first frame needs no
// null check and draws nothing.
OSDDRAWCHARPROC osd_draw_char = osd_draw_char_dont;
OSDDRAWCHARCLIPPEDPROC osd_draw_char_clipped = osd_draw_char_clipped_dont;
OSDBLACKBOXPROC osd_black_box = osd_black_box_dont;
OSDBLUEIZEPROC osd_blueize_line = osd_blueize_line_dont;

uint32_t col_yellow[2], col_red, col_blue, col_green, col_white;
uint32_t col_fd_green[2], col_fd_red[2];

namespace {

// The image of the frame being drawn. A null image means that no frame is open, and osd_image_rect
// then refuses any base.
struct Bound {
  uint8_t *image = nullptr;
  int line_length = 0, width = 0, height = 0;
};
Bound bound;

}  // namespace

bool osd_image_rect(const uint8_t *base, int line_length, int bpp, int &left, int &top,
                    int &right, int &bottom) {
  if (bound.image == nullptr || base == nullptr || line_length != bound.line_length ||
      line_length <= 0) {
    return false;
  }
  // Compared as integers, since base may point into another buffer and ordering pointers into
  // different arrays gives no dependable result.
  uintptr_t b = uintptr_t(base), i = uintptr_t(bound.image);
  if (b < i) return false;
  uintptr_t off = b - i;
  long row = long(off / uintptr_t(line_length)), col = long(off % uintptr_t(line_length));
  // A base between two pixels has no column; one in the spare bytes after a row's last pixel is
  // refused by the width test below.
  if (row >= bound.height || col % bpp != 0) return false;
  col /= bpp;
  if (col >= bound.width) return false;
  // Example with 4-byte pixels, 2560 bytes a row and a 640 by 400 image: a base 5160 bytes in lies
  // at row 2, column 10, so left is -10, top -2, right 630 and bottom 398.
  left = int(-col);
  top = int(-row);
  right = int(bound.width - col);
  bottom = int(bound.height - row);
  return true;
}

namespace {

inline int max_of(int a, int b) { return a > b ? a : b; }
inline int min_of(int a, int b) { return a < b ? a : b; }

inline uint8_t *at(uint8_t *base, int x, int y, int line_length, int bpp) {
  return base + (long(y) * line_length + long(x) * bpp);
}

template <int B> inline void put(uint8_t *p, uint32_t v) {
  // memcpy is used because a pixel address need not be aligned for a wider store. The 3-byte case
  // leaves the fourth byte alone, as it belongs to the next pixel or lies past the row.
  if (B == 1) {
    *p = uint8_t(v);
  } else if (B == 2) {
    uint16_t w = uint16_t(v);
    memcpy(p, &w, 2);
  } else if (B == 3) {
    uint16_t w = uint16_t(v);
    memcpy(p, &w, 2);
    p[2] = uint8_t(v >> 16);
  } else {
    memcpy(p, &v, 4);
  }
}

inline uint32_t word_at(const uint8_t *p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

// A glyph's rows within the clip rectangle and the image.
template <int B>
void glyph(const uint8_t *rows, uint8_t *base, int x, int y, int line_length, uint32_t colour,
           int n_rows, int left, int top, int right, int bottom) {
  int il, it, ir, ib;
  if (rows == nullptr || !osd_image_rect(base, line_length, B, il, it, ir, ib)) return;
  left = max_of(left, il);
  top = max_of(top, it);
  right = min_of(right, ir);
  bottom = min_of(bottom, ib);
  // Columns and rows of the glyph that stay visible.
  long c0 = max_of(0, left - x), r0 = max_of(0, top - y);
  long c1 = long(right) - x, r1 = long(bottom) - y;
  // A mask word has only 32 columns. With the test that c0 is below c1, this also keeps the shift
  // by c0 at 31 or less, as a shift by 32 would be undefined. With x at -5 and the left edge at 0,
  // c0 is 5 and bit 26 is the first one tested.
  if (c1 > 32) c1 = 32;
  if (r1 > n_rows) r1 = n_rows;
  if (c0 >= c1 || r0 >= r1) return;
  // Has to come before the first write: it copies the rows as they stand, and a later call would
  // keep the glyph along with the picture.
  osd_cover_rows(base, int(y + r0), int(y + r1));
  for (long r = r0; r < r1; r++) {
    // Shifted so that the first visible column is bit 31.
    uint32_t dark = word_at(rows + 8 * r) << c0, col = word_at(rows + 8 * r + 4) << c0;
    uint8_t *p = at(base, int(x + c0), int(y + r), line_length, B);
    for (long c = c0; c < c1; c++, p += B, dark <<= 1, col <<= 1) {
      if (dark & 0x80000000u) put<B>(p, 0);
      if (col & 0x80000000u) put<B>(p, colour);
    }
  }
}

template <int B>
void draw_char(const uint8_t *rows, uint8_t *base, int x, int y, int line_length, uint32_t colour,
               int n_rows) {
  glyph<B>(rows, base, x, y, line_length, colour, n_rows, x, y, x + 32, y + n_rows);
}

// One black pixel, where it lies in the image.
template <int B> struct BoxPainter {
  uint8_t *base;
  int line_length, il, it, ir, ib;
  // Tested for each pixel, so a box partly off the image keeps its shape and just loses the pixels
  // outside.
  void dot(int x, int y) const {
    if (x >= il && x < ir && y >= it && y < ib) put<B>(at(base, x, y, line_length, B), 0);
  }
  void row(int x, int y, int n) const {
    for (int i = 0; i < n; i++) dot(x + i, y);
  }
};

template <int B> void black_box(uint8_t *base, int x, int y, int w, int h, int line_length) {
  // Cut to signed 16 bits before any test, so a width of 65537 counts as 1 and draws nothing.
  x = int16_t(x);
  y = int16_t(y);
  w = int16_t(w);
  h = int16_t(h);
  if (w <= 1 || h <= 0) return;
  BoxPainter<B> p{base, line_length, 0, 0, 0, 0};
  if (!osd_image_rect(base, line_length, B, p.il, p.it, p.ir, p.ib)) return;
  osd_cover_rows(base, y, y + h);
  // The outline is w - 1 columns wide but h rows high. With x 20, y 5, w 10 and h 4, rows 5 and 8
  // are black from column 20 to 28, and rows 6 and 7 only at columns 20 and 28.
  p.row(x, y, w - 1);
  for (int j = y + 1; j <= y + h - 2; j++) {
    p.dot(x, j);
    p.dot(x + w - 2, j);
  }
  if (h >= 2) p.row(x, y + h - 1, w - 1);
}

// Calls change(pixel address, index from x) for the pixels of a bar row that lie in the image.
template <int B, class F> void bar(int x, int y, int count, F change) {
  int il, it, ir, ib;
  if (count <= 0 || !osd_image_rect(draw_mem, draw_line_length, B, il, it, ir, ib)) return;
  if (y < it || y >= ib) return;
  osd_cover_rows(draw_mem, y, y + 1);
  long end = long(x) + count;
  if (end > ir) end = ir;
  // The index still counts from x when the left part is cut off, so the pattern of
  // osd_blueize_line_8 does not shift: with x at -3 and the image starting at 0, the first index
  // is 3.
  for (int px = max_of(x, il); px < end; px++) change(at(draw_mem, px, y, draw_line_length, B), px - x);
}

inline uint16_t get16(const uint8_t *p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}

}  // namespace

void osd_set_bound(uint8_t *image, int line_length, int width, int height) {
  bound.image = image;
  bound.line_length = line_length;
  bound.width = image ? width : 0;
  bound.height = image ? height : 0;
}

// Neither clips nor calls osd_cover_rows, so the caller has to see to both. Sizes other than 1 to
// 3 write four bytes.
void osd_put_pixel(uint8_t *p, uint32_t v, int bpp) {
  switch (bpp) {
    case 1: put<1>(p, v); break;
    case 2: put<2>(p, v); break;
    case 3: put<3>(p, v); break;
    default: put<4>(p, v); break;
  }
}

void osd_draw_char_8(const uint8_t *r, uint8_t *b, int x, int y, int l, uint32_t c, int n) {
  draw_char<1>(r, b, x, y, l, c, n);
}
void osd_draw_char_16(const uint8_t *r, uint8_t *b, int x, int y, int l, uint32_t c, int n) {
  draw_char<2>(r, b, x, y, l, c, n);
}
void osd_draw_char_24(const uint8_t *r, uint8_t *b, int x, int y, int l, uint32_t c, int n) {
  draw_char<3>(r, b, x, y, l, c, n);
}
void osd_draw_char_32(const uint8_t *r, uint8_t *b, int x, int y, int l, uint32_t c, int n) {
  draw_char<4>(r, b, x, y, l, c, n);
}
void osd_draw_char_dont(const uint8_t *, uint8_t *, int, int, int, uint32_t, int) {}

void osd_draw_char_clipped_8(const uint8_t *r, uint8_t *b, int x, int y, int l, uint32_t c, int n,
                             int cl, int ct, int cr, int cb) {
  glyph<1>(r, b, x, y, l, c, n, cl, ct, cr, cb);
}
void osd_draw_char_clipped_16(const uint8_t *r, uint8_t *b, int x, int y, int l, uint32_t c,
                              int n, int cl, int ct, int cr, int cb) {
  glyph<2>(r, b, x, y, l, c, n, cl, ct, cr, cb);
}
void osd_draw_char_clipped_24(const uint8_t *r, uint8_t *b, int x, int y, int l, uint32_t c,
                              int n, int cl, int ct, int cr, int cb) {
  glyph<3>(r, b, x, y, l, c, n, cl, ct, cr, cb);
}
void osd_draw_char_clipped_32(const uint8_t *r, uint8_t *b, int x, int y, int l, uint32_t c,
                              int n, int cl, int ct, int cr, int cb) {
  glyph<4>(r, b, x, y, l, c, n, cl, ct, cr, cb);
}
void osd_draw_char_clipped_dont(const uint8_t *, uint8_t *, int, int, int, uint32_t, int, int, int,
                                int, int) {}

void osd_black_box_8(uint8_t *b, int x, int y, int w, int h, int l) { black_box<1>(b, x, y, w, h, l); }
void osd_black_box_16(uint8_t *b, int x, int y, int w, int h, int l) { black_box<2>(b, x, y, w, h, l); }
void osd_black_box_24(uint8_t *b, int x, int y, int w, int h, int l) { black_box<3>(b, x, y, w, h, l); }
void osd_black_box_32(uint8_t *b, int x, int y, int w, int h, int l) { black_box<4>(b, x, y, w, h, l); }
void osd_black_box_dont(uint8_t *, int, int, int, int, int) {}

// Every other pixel, from x on even rows and from x + 1 on odd rows, in blue.
void osd_blueize_line_8(int x, int y, int count) {
  const uint8_t blue = uint8_t(col_blue);
  bar<1>(x, y, count, [&](uint8_t *p, int i) {
    if ((i & 1) == (y & 1)) *p = blue;
  });
}

// Red and green halved, blue 24 of 31.
void osd_blueize_line_16_555(int x, int y, int count) {
  // The mask drops blue and the lowest bit of red and of green, which the shift would otherwise
  // push into the channel below. White, 0x7FFF, becomes 0x3DF8: red 15, green 15, blue 24.
  bar<2>(x, y, count, [](uint8_t *p, int) { put<2>(p, ((get16(p) & 0x7BC0u) >> 1) | 0x18u); });
}

void osd_blueize_line_16_565(int x, int y, int count) {
  // As for 5-5-5, but with six bits of green: white, 0xFFFF, becomes 0x7BF8, which is red 15 of
  // 31, green 31 of 63 and blue 24.
  bar<2>(x, y, count, [](uint8_t *p, int) { put<2>(p, ((get16(p) & 0xF7C0u) >> 1) | 0x18u); });
}

void osd_blueize_line_24(int x, int y, int count) {
  bar<3>(x, y, count, [](uint8_t *p, int) {
    p[0] = 0xD3;
    p[1] = uint8_t((p[1] & 0xFE) >> 1);
    p[2] = uint8_t((p[2] & 0xFE) >> 1);
  });
}

// Bits 8-23 halved, the low byte 211 and the top byte 0, whatever the channel order.
void osd_blueize_line_32(int x, int y, int count) {
  bar<4>(x, y, count, [](uint8_t *p, int) {
    // Clearing bits 8 and 16 before the shift keeps them out of the byte below: 0x00FFFFFF becomes
    // 0x007F7FD3.
    uint32_t v;
    memcpy(&v, p, 4);
    put<4>(p, ((v & 0xFEFE00u) >> 1) | 0xD3u);
  });
}

void osd_blueize_line_dont(int, int, int) {}

void osd_routines_init() {
  static const OSDDRAWCHARPROC chars[4] = {osd_draw_char_8, osd_draw_char_16, osd_draw_char_24,
                                           osd_draw_char_32};
  static const OSDDRAWCHARCLIPPEDPROC clipped[4] = {osd_draw_char_clipped_8, osd_draw_char_clipped_16,
                                                    osd_draw_char_clipped_24,
                                                    osd_draw_char_clipped_32};
  static const OSDBLACKBOXPROC boxes[4] = {osd_black_box_8, osd_black_box_16, osd_black_box_24,
                                           osd_black_box_32};
  memcpy(jump_osd_draw_char, chars, sizeof chars);
  memcpy(jump_osd_draw_char_clipped, clipped, sizeof clipped);
  memcpy(jump_osd_black_box, boxes, sizeof boxes);
  osd_draw_end();
  osd_font = Get_charset_blk();
  osd_start_time = 0;
}

void osd_draw_begin() {
  int b = BytesPerPixel < 1 ? 0 : BytesPerPixel > 4 ? 3 : BytesPerPixel - 1;
  // The cover gets the same image address and row length as bound, because the drawers clip with
  // one and osd_cover_rows works out its row numbers from the other.
  osd_set_bound(Disp.ImageData(), Disp.ImageLineLength(), Disp.SurfaceWidth, Disp.SurfaceHeight);
  // The stop mark goes onto the image as it is, over the last frame's display.
  osd_cover_begin(Disp.ImageData(), Disp.ImageLineLength(), Disp.SurfaceHeight, !osd_no_draw);
  osd_draw_char = jump_osd_draw_char[b];
  osd_draw_char_clipped = jump_osd_draw_char_clipped[b];
  osd_black_box = jump_osd_black_box[b];
  switch (b) {
    case 0: osd_blueize_line = osd_blueize_line_8; break;
    // The two 16-bit layouts share one pixel size, so the size alone cannot pick the bar version.
    case 1: osd_blueize_line = rgb555 ? osd_blueize_line_16_555 : osd_blueize_line_16_565; break;
    case 2: osd_blueize_line = osd_blueize_line_24; break;
    default: osd_blueize_line = osd_blueize_line_32; break;
  }
  // Worked out anew for each frame, as colour_convert depends on the pixel format in force at the
  // time.
  col_yellow[0] = colour_convert(255, 215, 0);
  col_yellow[1] = colour_convert(200, 170, 0);
  col_red = colour_convert(255, 0, 0);
  col_blue = colour_convert(0, 0, 255);
  col_green = colour_convert(0, 255, 0);
  col_white = colour_convert(255, 255, 255);
  col_fd_green[0] = colour_convert(0, 255, 0);
  col_fd_green[1] = colour_convert(0, 200, 0);
  col_fd_red[0] = colour_convert(255, 0, 0);
  col_fd_red[1] = colour_convert(200, 0, 0);
}

void osd_draw_end() {
  osd_draw_char = osd_draw_char_dont;
  osd_draw_char_clipped = osd_draw_char_clipped_dont;
  osd_black_box = osd_black_box_dont;
  osd_blueize_line = osd_blueize_line_dont;
  // With bound empty, a sized version called directly draws nothing either. The rows already kept
  // outlive osd_cover_end, so osd_covered_row still finds them between frames.
  osd_set_bound(nullptr, 0, 0, 0);
  osd_cover_end();
}
