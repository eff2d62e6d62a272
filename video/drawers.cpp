#include "video/drawers.h"

#include <cstring>

#include "video/draw.h"
#include "cpu/stmemory.h"
#include "video/shifter.h"

uint32_t pal[16];

uint32_t *Get_PCpal() { return pal; }

namespace {

template <int BPP>
inline void put_pixel(uint8_t *p, uint32_t v) {
  if (BPP == 1) {
    *p = uint8_t(v);
  } else if (BPP == 2) {
    uint16_t w = uint16_t(v);
    memcpy(p, &w, 2);
  } else if (BPP == 3) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
  } else {
    memcpy(p, &v, 4);
  }
}

// The host side of one drawer call: the write position, the pixels left in its row, and the
// offset of the row below for the double-height drawers (0 when that row is outside the
// image). Each ST pixel becomes WIDE host pixels.
template <int BPP, int WIDE, bool TALL>
struct Dest {
  uint8_t *p;
  long room;
  long below;

  Dest() : p(draw_dest_ad), room(0), below(0) {
    uint8_t *end = draw_dest_row_end < draw_image_end ? draw_dest_row_end : draw_image_end;
    if (p != nullptr && end > p) room = (end - p) / BPP;
    if (TALL && draw_dest_row_end != nullptr &&
        draw_dest_row_end + draw_line_length <= draw_image_end) {
      below = draw_line_length;
    }
  }
  inline void pixel(uint32_t v) {
    for (int k = 0; k < WIDE; k++) {
      if (room <= 0) return;
      put_pixel<BPP>(p, v);
      if (TALL && below) put_pixel<BPP>(p + below, v);
      p += BPP;
      room--;
    }
  }
  inline void run(uint32_t v, long n) {
    if (n * WIDE > room) n = (room + WIDE - 1) / WIDE;
    for (long i = 0; i < n; i++) pixel(v);
  }
};

// The ST side: video memory from the line's start address. A start at or above the top of
// RAM wraps to the bottom; a line that starts just below the top reads on into the 320 bytes
// of 0xFF that the RAM block holds above it, and anything beyond those reads as 0xFF.
struct Source {
  long a;
  long limit;

  Source() : a(long(shifter_draw_pointer & 0xFFFFFF)), limit(long(mem_len) + 320) {
    if (mem_len > 0) {
      while (a >= long(mem_len)) a -= long(mem_len);
    }
  }
  inline uint16_t word() {
    uint16_t w = 0xFFFF;
    if (Mem_End != nullptr && a + 2 <= limit) w = uint16_t((Mem_End[-1 - a] << 8) | Mem_End[-2 - a]);
    a += 2;
    return w;
  }
};

// One 16-pixel group of a colour line: PLANES plane words, the first at the lowest address.
template <int PLANES>
struct Group {
  uint32_t w[PLANES];
  explicit Group(Source &s) {
    for (int i = 0; i < PLANES; i++) w[i] = s.word();
  }
  inline int next() {
    int idx = 0;
    for (int i = PLANES - 1; i >= 0; i--) {
      idx = (idx << 1) | int((w[i] >> 15) & 1);
      w[i] <<= 1;
    }
    return idx;
  }
  inline void skip(int n) {
    for (int i = 0; i < PLANES; i++) w[i] <<= n;
  }
};

// A colour drawer. PLANES 4 is low resolution, 2 medium resolution, whose counts are in
// low-resolution positions of two medium pixels each and whose fine offset is in medium
// pixels.
template <int BPP, int PLANES, int WIDE, bool TALL>
void draw_colour(int left, int picture, int right, int fine) {
  if (PLANES == 2) {
    left *= 2;
    picture *= 2;
    right *= 2;
  }
  Dest<BPP, WIDE, TALL> d;
  uint32_t border = pal[0];
  if (left > 0) d.run(border, left);
  if (picture > 0) {
    if (fine < 0) {
      // The picture starts before the fetched data: those pixels show the background.
      int n = -fine < picture ? -fine : picture;
      d.run(border, n);
      picture -= n;
      fine = 0;
    }
    Source src;
    int n = 16 - fine;
    if (n < 0) n = 0;
    if (picture < n) n = picture;
    if (n != 16 && picture > 0) {
      Group<PLANES> g(src);
      g.skip(fine < 16 ? fine : 16);
      for (int i = 0; i < n; i++) d.pixel(pal[g.next()]);
      picture -= n;
    }
    for (int groups = picture / 16; groups > 0 && d.room > 0; groups--) {
      Group<PLANES> g(src);
      for (int i = 0; i < 16; i++) d.pixel(pal[g.next()]);
    }
    int rest = picture % 16;
    if (rest && d.room > 0) {
      Group<PLANES> g(src);
      for (int i = 0; i < rest; i++) d.pixel(pal[g.next()]);
    }
  }
  if (right > 0) d.run(border, right);
  draw_dest_ad = d.p;
}

// The monochrome drawer: borders in units of 16 paper pixels, the picture in words.
template <int BPP>
void draw_mono(int left, int picture, int right, int) {
  const uint32_t all = BPP == 4 ? 0xFFFFFFFFu : (1u << (8 * BPP)) - 1;
  uint32_t ink = all, paper = 0;
  if (STpal[0] & 1) {
    ink = 0;
    paper = all;
  }
  Dest<BPP, 1, false> d;
  if (left > 0) d.run(paper, 16L * left);
  if (picture > 0) {
    Source src;
    for (int i = 0; i < picture && d.room > 0; i++) {
      uint32_t w = src.word();
      for (int b = 0; b < 16; b++) {
        d.pixel((w & 0x8000) ? ink : paper);
        w <<= 1;
      }
    }
  }
  if (right > 0) d.run(paper, 16L * right);
}

}  // namespace

#define VEMRA_DRAWERS_FOR(N, BPP)                                                    \
  void draw_scanline_##N##_lowres_pixelwise(int l, int p, int r, int f) {           \
    draw_colour<BPP, 4, 1, false>(l, p, r, f);                                      \
  }                                                                                 \
  void draw_scanline_##N##_lowres_pixelwise_dw(int l, int p, int r, int f) {        \
    draw_colour<BPP, 4, 2, false>(l, p, r, f);                                      \
  }                                                                                 \
  void draw_scanline_##N##_lowres_pixelwise_400(int l, int p, int r, int f) {       \
    draw_colour<BPP, 4, 2, true>(l, p, r, f);                                       \
  }                                                                                 \
  void draw_scanline_##N##_medres_pixelwise(int l, int p, int r, int f) {           \
    draw_colour<BPP, 2, 1, false>(l, p, r, f);                                      \
  }                                                                                 \
  void draw_scanline_##N##_medres_pixelwise_400(int l, int p, int r, int f) {       \
    draw_colour<BPP, 2, 1, true>(l, p, r, f);                                       \
  }                                                                                 \
  void draw_scanline_##N##_hires(int l, int p, int r, int f) { draw_mono<BPP>(l, p, r, f); }
VEMRA_DRAWERS_FOR(8, 1)
VEMRA_DRAWERS_FOR(16, 2)
VEMRA_DRAWERS_FOR(24, 3)
VEMRA_DRAWERS_FOR(32, 4)
#undef VEMRA_DRAWERS_FOR
