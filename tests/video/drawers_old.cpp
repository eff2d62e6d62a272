// The drawers as they were, to compare the new ones with.
#include "video/drawers.h"

#include <cstring>

#include "video/draw.h"
#include "cpu/stmemory.h"
#include "video/shifter.h"


namespace old_drawers {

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
// image). Each ST pixel becomes WIDE host pixels. Unchecked, a call that fits its row
// writes without testing the room pixel by pixel.
template <int BPP, int WIDE, bool TALL, bool CHECKED>
struct Dest {
  uint8_t *p;
  long room;
  long below;

  Dest(uint8_t *at, long r, long b) : p(at), room(r), below(b) {}
  inline void pixel(uint32_t v) {
    for (int k = 0; k < WIDE; k++) {
      if (CHECKED && room <= 0) return;
      put_pixel<BPP>(p, v);
      if (TALL && below) put_pixel<BPP>(p + below, v);
      p += BPP;
      room--;
    }
  }
  inline void run(uint32_t v, long n) {
    if (CHECKED && n * WIDE > room) n = (room + WIDE - 1) / WIDE;
    for (long i = 0; i < n; i++) pixel(v);
  }
};

// Host pixels that the row still holds at draw_dest_ad, and the offset of the row below.
void dest_room(int bpp, long *room, long *below) {
  uint8_t *p = draw_dest_ad;
  uint8_t *end = draw_dest_row_end < draw_image_end ? draw_dest_row_end : draw_image_end;
  *room = (p != nullptr && end > p) ? (end - p) / bpp : 0;
  *below = (draw_dest_row_end != nullptr && draw_dest_row_end + draw_line_length <= draw_image_end)
               ? draw_line_length
               : 0;
}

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
  // The plane words of the next 16-pixel group, the first at the lowest address.
  template <int PLANES>
  inline void group(uint32_t *w) {
    if (Mem_End != nullptr && a + 2 * PLANES <= limit) {
      const uint8_t *b = Mem_End - 1 - a;  // ST address a + k is at b[-k]
      for (int i = 0; i < PLANES; i++) w[i] = uint32_t((b[-2 * i] << 8) | b[-2 * i - 1]);
    } else {
      for (int i = 0; i < PLANES; i++) w[i] = 0xFFFF;
    }
    a += 2 * PLANES;
  }
  inline uint16_t word() {
    uint32_t w;
    group<1>(&w);
    return uint16_t(w);
  }
};

// For each byte, its eight bits spread into the eight nibbles of a word, the most
// significant bit in the top nibble: the plane bytes of eight pixels combine into their
// eight colour indices at once.
struct SpreadTable {
  uint32_t v[256];
  SpreadTable() {
    for (int b = 0; b < 256; b++) {
      uint32_t s = 0;
      for (int k = 0; k < 8; k++) s |= uint32_t((b >> (7 - k)) & 1) << (28 - 4 * k);
      v[b] = s;
    }
  }
};
const SpreadTable spread;

// The 16 colour indices of one group of PLANES plane words.
template <int PLANES>
inline void group_indices(const uint32_t *w, uint8_t *idx) {
  for (int half = 0; half < 2; half++) {
    int shift = half ? 0 : 8;
    uint32_t v = 0;
    for (int i = 0; i < PLANES; i++) v |= spread.v[(w[i] >> shift) & 0xFF] << i;
    for (int k = 0; k < 8; k++) idx[8 * half + k] = uint8_t((v >> (28 - 4 * k)) & 15);
  }
}

template <int BPP, int PLANES, int WIDE, bool TALL, bool CHECKED>
void draw_pieces(Dest<BPP, WIDE, TALL, CHECKED> &d, int left, int picture, int right, int fine) {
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
    uint32_t w[PLANES];
    uint8_t idx[16];
    int n = 16 - fine;
    if (n < 0) n = 0;
    if (picture < n) n = picture;
    if (n != 16 && picture > 0) {
      src.group<PLANES>(w);
      group_indices<PLANES>(w, idx);
      int skip = fine < 16 ? fine : 16;
      for (int i = 0; i < n; i++) d.pixel(pal[idx[skip + i]]);
      picture -= n;
    }
    for (int groups = picture / 16; groups > 0 && (!CHECKED || d.room > 0); groups--) {
      src.group<PLANES>(w);
      uint32_t hi = 0, lo = 0;
#pragma GCC unroll 4
      for (int i = 0; i < PLANES; i++) {
        hi |= spread.v[(w[i] >> 8) & 0xFF] << i;
        lo |= spread.v[w[i] & 0xFF] << i;
      }
#pragma GCC unroll 8
      for (int k = 0; k < 8; k++) d.pixel(pal[(hi >> (28 - 4 * k)) & 15]);
#pragma GCC unroll 8
      for (int k = 0; k < 8; k++) d.pixel(pal[(lo >> (28 - 4 * k)) & 15]);
    }
    int rest = picture % 16;
    if (rest && (!CHECKED || d.room > 0)) {
      src.group<PLANES>(w);
      group_indices<PLANES>(w, idx);
      for (int i = 0; i < rest; i++) d.pixel(pal[idx[i]]);
    }
  }
  if (right > 0) d.run(border, right);
  draw_dest_ad = d.p;
}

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
  long room, below;
  dest_room(BPP, &room, &below);
  long wanted = (long(left > 0 ? left : 0) + (picture > 0 ? picture : 0) + (right > 0 ? right : 0)) * WIDE;
  if (wanted <= room) {
    Dest<BPP, WIDE, TALL, false> d(draw_dest_ad, room, below);
    draw_pieces<BPP, PLANES, WIDE, TALL, false>(d, left, picture, right, fine);
  } else {
    Dest<BPP, WIDE, TALL, true> d(draw_dest_ad, room, below);
    draw_pieces<BPP, PLANES, WIDE, TALL, true>(d, left, picture, right, fine);
  }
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
  long room, below;
  dest_room(BPP, &room, &below);
  Dest<BPP, 1, false, true> d(draw_dest_ad, room, below);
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

}  // namespace old_drawers
using namespace old_drawers;

#define VEMRA_DRAWERS_FOR(N, BPP)                                                    \
  void old_draw_scanline_##N##_lowres_pixelwise(int l, int p, int r, int f) {           \
    draw_colour<BPP, 4, 1, false>(l, p, r, f);                                      \
  }                                                                                 \
  void old_draw_scanline_##N##_lowres_pixelwise_dw(int l, int p, int r, int f) {        \
    draw_colour<BPP, 4, 2, false>(l, p, r, f);                                      \
  }                                                                                 \
  void old_draw_scanline_##N##_lowres_pixelwise_400(int l, int p, int r, int f) {       \
    draw_colour<BPP, 4, 2, true>(l, p, r, f);                                       \
  }                                                                                 \
  void old_draw_scanline_##N##_medres_pixelwise(int l, int p, int r, int f) {           \
    draw_colour<BPP, 2, 1, false>(l, p, r, f);                                      \
  }                                                                                 \
  void old_draw_scanline_##N##_medres_pixelwise_400(int l, int p, int r, int f) {       \
    draw_colour<BPP, 2, 1, true>(l, p, r, f);                                       \
  }                                                                                 \
  void old_draw_scanline_##N##_hires(int l, int p, int r, int f) { draw_mono<BPP>(l, p, r, f); }
VEMRA_DRAWERS_FOR(8, 1)
VEMRA_DRAWERS_FOR(16, 2)
VEMRA_DRAWERS_FOR(24, 3)
VEMRA_DRAWERS_FOR(32, 4)
#undef VEMRA_DRAWERS_FOR
