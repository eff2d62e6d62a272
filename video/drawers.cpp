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
    if (!CHECKED) {
      fill(v, n * WIDE);
      return;
    }
    for (long i = 0; i < n; i++) pixel(v);
  }
  // n host pixels of one value, the row below too when there is one (unchecked only).
  inline void fill(uint32_t v, long n) {
    if (TALL && below) {
      for (long i = 0; i < n; i++, p += BPP) {
        put_pixel<BPP>(p, v);
        put_pixel<BPP>(p + below, v);
      }
    } else {
      for (long i = 0; i < n; i++, p += BPP) put_pixel<BPP>(p, v);
    }
    room -= n;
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
  // The PLANES plane words of the next 16-pixel group as one big-endian value, the word at
  // the lowest address in the top bits. The block holds RAM byte-reversed, so the group's
  // bytes read as one little-endian value are that big-endian value.
  template <int PLANES>
  __attribute__((always_inline)) inline uint64_t load() {
    uint64_t v = PLANES == 4 ? ~uint64_t(0) : (uint64_t(1) << (16 * PLANES)) - 1;
    if (Mem_End != nullptr && a + 2 * PLANES <= limit) {
      const uint8_t *b = Mem_End - a - 2 * PLANES;
      if (PLANES == 4) {
        memcpy(&v, b, 8);
      } else if (PLANES == 2) {
        uint32_t w;
        memcpy(&w, b, 4);
        v = w;
      } else {
        uint16_t w;
        memcpy(&w, b, 2);
        v = w;
      }
    }
    a += 2 * PLANES;
    return v;
  }
};

// ---------------------------------------------------------------- whole groups by table
//
// A group's plane words, loaded as one value, are rearranged by bit-matrix transposition so
// that each byte holds every plane bit of a few neighbouring pixels: in low resolution a byte
// holds two pixels (the first's plane bits 0-3 at bits 7, 5, 3, 1, the second's at 6, 4, 2,
// 0), in medium resolution four (pixel i's plane 0 at bit 7 - i, plane 1 at 3 - i). A table
// built for the palette in force then turns a byte into the host pixels of those pixels.

// Low resolution: the four plane words as 4 x 4 matrices of 2-pixel cells (pixels 0-7 and
// 8-15), transposed.
__attribute__((always_inline)) inline uint64_t chunky_low(uint64_t v) {
  uint64_t t = ((v >> 28) ^ v) & 0x00000000F0F0F0F0ull;
  v ^= t ^ (t << 28);
  t = ((v >> 14) ^ v) & 0x0000CCCC0000CCCCull;
  return v ^ t ^ (t << 14);
}
// The shifts of the bytes for pixels 0-1, 2-3, ... 14-15.
constexpr int low_byte_shift[8] = {56, 40, 24, 8, 48, 32, 16, 0};

// Medium resolution: the two plane words as 2 x 2 matrices of 4-pixel cells, transposed.
__attribute__((always_inline)) inline uint64_t chunky_medium(uint64_t v) {
  uint64_t t = ((v >> 12) ^ v) & 0xF0F0u;
  return v ^ t ^ (t << 12);
}
constexpr int medium_byte_shift[4] = {24, 8, 16, 0};

// The colour index of pixel i of a rearranged byte.
inline int byte_pixel_index(int planes, int b, int i) {
  if (planes == 4) {
    int s = 7 - i;  // plane 0's bit of the pixel; the next planes follow every second bit
    return ((b >> s) & 1) | ((b >> (s - 2)) & 1) << 1 | ((b >> (s - 4)) & 1) << 2 |
           ((b >> (s - 6)) & 1) << 3;
  }
  return ((b >> (7 - i)) & 1) | ((b >> (3 - i)) & 1) << 1;
}

// The colour indices of each byte's pixels, for drawing without a table.
struct ByteIndices {
  uint8_t low[256][2], medium[256][4];
  ByteIndices() {
    for (int b = 0; b < 256; b++) {
      for (int i = 0; i < 2; i++) low[b][i] = uint8_t(byte_pixel_index(4, b, i));
      for (int i = 0; i < 4; i++) medium[b][i] = uint8_t(byte_pixel_index(2, b, i));
    }
  }
};
const ByteIndices byte_indices;

// The host bytes a rearranged byte becomes: PX ST pixels of WIDE host pixels each.
template <int BPP, int PLANES, int WIDE>
struct Unit {
  static constexpr int PX = PLANES == 4 ? 2 : 4;
  static constexpr int BYTES = PX * WIDE * BPP;
  static constexpr int PER_GROUP = 16 / PX;
  static constexpr int GROUP_BYTES = 16 * WIDE * BPP;
  struct Entry {
    uint8_t b[BYTES];
  };
};

// Tables of the palettes in use, a few kept at once (a picture split into parts of different
// palettes keeps one each). A palette gets a table when two calls in a row find it has none:
// a palette that changes on every line is drawn pixel by pixel instead of paying for a table
// each time.
struct PaletteTable {
  int kind = 0;  // the drawer layout it was built for, 0 for none
  uint32_t pal[16];
  alignas(16) uint8_t e[256 * 16];
};
const int PALETTE_TABLES = 4;
PaletteTable tables[PALETTE_TABLES];
int next_table = 0, last_table = 0;
struct {
  int kind = 0;
  uint32_t pal[16];
} wanted_table;

template <int BPP, int PLANES, int WIDE>
const typename Unit<BPP, PLANES, WIDE>::Entry *palette_table_for_drawer() {
  typedef Unit<BPP, PLANES, WIDE> U;
  typedef typename U::Entry Entry;
  const int kind = BPP * 100 + PLANES * 10 + WIDE;
  if (tables[last_table].kind == kind && memcmp(tables[last_table].pal, pal, sizeof pal) == 0)
    return reinterpret_cast<const Entry *>(tables[last_table].e);
  for (int i = 0; i < PALETTE_TABLES; i++) {
    if (tables[i].kind == kind && memcmp(tables[i].pal, pal, sizeof pal) == 0) {
      last_table = i;
      return reinterpret_cast<const Entry *>(tables[i].e);
    }
  }
  if (wanted_table.kind != kind || memcmp(wanted_table.pal, pal, sizeof pal) != 0) {
    wanted_table.kind = kind;
    memcpy(wanted_table.pal, pal, sizeof pal);
    return nullptr;
  }
  PaletteTable &t = tables[next_table];
  last_table = next_table;
  next_table = (next_table + 1) % PALETTE_TABLES;
  t.kind = kind;
  memcpy(t.pal, pal, sizeof pal);
  for (int b = 0; b < 256; b++) {
    uint8_t *e = t.e + U::BYTES * b;
    for (int i = 0; i < U::PX; i++) {
      uint32_t v = pal[byte_pixel_index(PLANES, b, i)];
      for (int k = 0; k < WIDE; k++, e += BPP) put_pixel<BPP>(e, v);
    }
  }
  return reinterpret_cast<const Entry *>(t.e);
}

__attribute__((always_inline)) inline uint64_t chunky(int planes, uint64_t v) { return planes == 4 ? chunky_low(v) : chunky_medium(v); }

// The unit of each byte of a rearranged group value, from its lowest byte up.
constexpr int low_byte_unit[8] = {7, 3, 6, 2, 5, 1, 4, 0};
constexpr int medium_byte_unit[4] = {3, 1, 2, 0};

// Byte u of a rearranged group value.
template <int PLANES>
inline unsigned group_byte(uint64_t v, int u) {
  return unsigned(v >> (PLANES == 4 ? low_byte_shift[u] : medium_byte_shift[u])) & 0xFF;
}

// One group's host pixels from its rearranged value at p, and at p + below with BELOW. The
// bytes are taken from the lowest up, which costs the fewest instructions.
template <int BPP, int PLANES, int WIDE, bool BELOW, bool TABLE>
inline void put_group(uint8_t *p, long below, const typename Unit<BPP, PLANES, WIDE>::Entry *table,
                      uint64_t v) {
  typedef Unit<BPP, PLANES, WIDE> U;
#pragma GCC unroll 8
  for (int k = 0; k < U::PER_GROUP; k++, v >>= 8) {
    unsigned b = unsigned(v) & 0xFF;
    uint8_t *q = p + U::BYTES * (PLANES == 4 ? low_byte_unit[k] : medium_byte_unit[k]);
    if (TABLE) {
      memcpy(q, &table[b], U::BYTES);
      if (BELOW) memcpy(q + below, &table[b], U::BYTES);
    } else {
      const uint8_t *idx = PLANES == 4 ? byte_indices.low[b] : byte_indices.medium[b];
      for (int i = 0; i < U::PX; i++) {
        uint32_t c = pal[idx[i]];
        for (int w = 0; w < WIDE; w++, q += BPP) {
          put_pixel<BPP>(q, c);
          if (BELOW) put_pixel<BPP>(q + below, c);
        }
      }
    }
  }
}

// The picture of a piece that fits its row (fine 0 to 16, picture above 0), from the source
// at p: its first group from pixel fine on, its whole groups, and the start of the group
// after them. The whole groups that lie in the RAM block are read straight from it (memory
// that the stores cannot reach, so the compiler reads nothing twice); any beyond it through
// the source.
template <int BPP, int PLANES, int WIDE, bool BELOW, bool TABLE>
uint8_t *picture_that_fits(uint8_t *p, long below, Source &src,
                           const typename Unit<BPP, PLANES, WIDE>::Entry *table, int fine, int picture) {
  typedef Unit<BPP, PLANES, WIDE> U;
  const int px_bytes = WIDE * BPP;
  uint8_t part[U::GROUP_BYTES];
  // The first n pixels from pixel `from` of the next group.
  auto part_of_group = [&](int from, int n) {
    put_group<BPP, PLANES, WIDE, false, TABLE>(part, 0, table, chunky(PLANES, src.load<PLANES>()));
    memcpy(p, part + from * px_bytes, size_t(n * px_bytes));
    if (BELOW) memcpy(p + below, part + from * px_bytes, size_t(n * px_bytes));
    p += n * px_bytes;
  };
  int n = 16 - fine;
  if (picture < n) n = picture;
  if (n != 16) {
    part_of_group(fine, n);
    picture -= n;
  }
  const long step = 2 * PLANES;
  long groups = picture / 16;
  long direct = Mem_End != nullptr && src.limit > src.a ? (src.limit - src.a) / step : 0;
  if (direct > groups) direct = groups;
  const uint8_t *b = direct > 0 ? Mem_End - src.a - step : nullptr;
  src.a += direct * step;
  groups -= direct;
  for (; direct > 0; direct--, b -= step, p += U::GROUP_BYTES) {
    uint64_t v;
    if (PLANES == 4) {
      memcpy(&v, b, 8);
    } else {
      uint32_t w;
      memcpy(&w, b, 4);
      v = w;
    }
    put_group<BPP, PLANES, WIDE, BELOW, TABLE>(p, below, table, chunky(PLANES, v));
  }
  for (; groups > 0; groups--, p += U::GROUP_BYTES)
    put_group<BPP, PLANES, WIDE, BELOW, TABLE>(p, below, table, chunky(PLANES, src.load<PLANES>()));
  if (picture % 16) part_of_group(0, picture % 16);
  return p;
}

// Pixels from..from+n-1 of the next group, one at a time.
template <int PLANES, int BPP, int WIDE, bool TALL, bool CHECKED>
inline void part_of_group(Dest<BPP, WIDE, TALL, CHECKED> &d, Source &src, int from, int n) {
  uint64_t v = chunky(PLANES, src.load<PLANES>());
  for (int i = from; i < from + n; i++) {
    unsigned b = group_byte<PLANES>(v, PLANES == 4 ? i >> 1 : i >> 2);
    d.pixel(pal[PLANES == 4 ? byte_indices.low[b][i & 1] : byte_indices.medium[b][i & 3]]);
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
    if (!CHECKED && picture > 0) {
      // The whole piece fits its row: whole groups at once.
      if (fine > 16) fine = 16;
      const auto *table = palette_table_for_drawer<BPP, PLANES, WIDE>();
      if (TALL && d.below) {
        d.p = table ? picture_that_fits<BPP, PLANES, WIDE, true, true>(d.p, d.below, src, table, fine, picture)
                    : picture_that_fits<BPP, PLANES, WIDE, true, false>(d.p, d.below, src, table, fine, picture);
      } else {
        d.p = table ? picture_that_fits<BPP, PLANES, WIDE, false, true>(d.p, d.below, src, table, fine, picture)
                    : picture_that_fits<BPP, PLANES, WIDE, false, false>(d.p, d.below, src, table, fine, picture);
      }
    } else if (picture > 0) {
      int n = 16 - fine;
      if (n < 0) n = 0;
      if (picture < n) n = picture;
      if (n != 16) {
        part_of_group<PLANES>(d, src, fine < 16 ? fine : 16, n);
        picture -= n;
      }
      for (int groups = picture / 16; groups > 0 && d.room > 0; groups--) part_of_group<PLANES>(d, src, 0, 16);
      int rest = picture % 16;
      if (rest && d.room > 0) part_of_group<PLANES>(d, src, 0, rest);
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

// Four monochrome pixels of each nibble, the most significant bit first, for both ink
// colours: [0] sets its set bits all ones, [1] all zeros.
template <int BPP>
struct MonoNibbles {
  uint8_t e[2][16][4 * BPP];
  MonoNibbles() {
    const uint32_t all = BPP == 4 ? 0xFFFFFFFFu : (1u << (8 * BPP)) - 1;
    for (int r = 0; r < 2; r++) {
      for (int n = 0; n < 16; n++) {
        for (int i = 0; i < 4; i++) {
          bool ink = (n >> (3 - i)) & 1;
          put_pixel<BPP>(e[r][n] + i * BPP, (ink != (r == 1)) ? all : 0);
        }
      }
    }
  }
};

// The monochrome drawer: borders in units of 16 paper pixels, the picture in words.
template <int BPP>
void draw_mono(int left, int picture, int right, int) {
  static const MonoNibbles<BPP> nibbles;
  const uint32_t all = BPP == 4 ? 0xFFFFFFFFu : (1u << (8 * BPP)) - 1;
  const int reversed = STpal[0] & 1;
  uint32_t ink = reversed ? 0 : all, paper = reversed ? all : 0;
  long room, below;
  dest_room(BPP, &room, &below);
  long wanted = 16 * (long(left > 0 ? left : 0) + (picture > 0 ? picture : 0) + (right > 0 ? right : 0));
  if (wanted <= room) {
    Dest<BPP, 1, false, false> d(draw_dest_ad, room, below);
    if (left > 0) d.fill(paper, 16L * left);
    if (picture > 0) {
      Source src;
      const uint8_t(*e)[4 * BPP] = nibbles.e[reversed];
      for (int i = 0; i < picture; i++, d.p += 16 * BPP) {
        unsigned w = unsigned(src.load<1>());
        memcpy(d.p, e[w >> 12], 4 * BPP);
        memcpy(d.p + 4 * BPP, e[(w >> 8) & 15], 4 * BPP);
        memcpy(d.p + 8 * BPP, e[(w >> 4) & 15], 4 * BPP);
        memcpy(d.p + 12 * BPP, e[w & 15], 4 * BPP);
      }
    }
    if (right > 0) d.fill(paper, 16L * right);
    return;
  }
  Dest<BPP, 1, false, true> d(draw_dest_ad, room, below);
  if (left > 0) d.run(paper, 16L * left);
  if (picture > 0) {
    Source src;
    for (int i = 0; i < picture && d.room > 0; i++) {
      uint32_t w = uint32_t(src.load<1>());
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

DrawerLayout drawer_layout(LPPIXELWISEPROC d) {
  static const struct {
    LPPIXELWISEPROC drawer;
    DrawerLayout layout;
  } known[] = {
#define VEMRA_LAYOUTS_FOR(N)                                                                    \
  {draw_scanline_##N##_lowres_pixelwise, {4, false}}, {draw_scanline_##N##_lowres_pixelwise_dw, {4, false}}, \
      {draw_scanline_##N##_lowres_pixelwise_400, {4, true}}, {draw_scanline_##N##_medres_pixelwise, {2, false}}, \
      {draw_scanline_##N##_medres_pixelwise_400, {2, true}}, {draw_scanline_##N##_hires, {1, false}},
      VEMRA_LAYOUTS_FOR(8) VEMRA_LAYOUTS_FOR(16) VEMRA_LAYOUTS_FOR(24) VEMRA_LAYOUTS_FOR(32)
#undef VEMRA_LAYOUTS_FOR
  };
  for (const auto &k : known)
    if (k.drawer == d) return k.layout;
  return {0, false};
}
