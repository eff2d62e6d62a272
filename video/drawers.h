// Scan-line drawers: each converts one piece of an ST line (a run of border pixels, a run of
// picture pixels read from the bitplanes, another run of border pixels) into host pixels at
// draw_dest_ad. One drawer per ST resolution, host pixel size (1 to 4 bytes) and size mode.
// Writes never leave the host image row that draw_dest_row_end closes: a piece reaching past
// it is cut there.
#ifndef VEMRA_VIDEO_DRAWERS_H
#define VEMRA_VIDEO_DRAWERS_H

#include <cstdint>

// Host pixel value of each entry of the current ST palette (kept by palette.h). In 1-byte
// mode an entry holds the colour index in both of its two low bytes, in 2-byte mode the
// pixel in both halves, in 3-byte mode its lowest byte again in the top byte.
extern uint32_t pal[16];
uint32_t *Get_PCpal();

typedef void (*LPPIXELWISEPROC)(int left, int picture, int right, int fine);

#define VEMRA_DRAWERS_FOR(N)                                        \
  void draw_scanline_##N##_lowres_pixelwise(int, int, int, int);     \
  void draw_scanline_##N##_lowres_pixelwise_dw(int, int, int, int);  \
  void draw_scanline_##N##_lowres_pixelwise_400(int, int, int, int); \
  void draw_scanline_##N##_medres_pixelwise(int, int, int, int);     \
  void draw_scanline_##N##_medres_pixelwise_400(int, int, int, int); \
  void draw_scanline_##N##_hires(int, int, int, int);
VEMRA_DRAWERS_FOR(8)
VEMRA_DRAWERS_FOR(16)
VEMRA_DRAWERS_FOR(24)
VEMRA_DRAWERS_FOR(32)
#undef VEMRA_DRAWERS_FOR

// What a drawer of the table is: the planes it reads a group of (4 low, 2 medium resolution,
// 1 monochrome; 0 for a function that is not one of the drawers above) and whether it writes
// the row below as well.
struct DrawerLayout {
  int planes;
  bool tall;
};
DrawerLayout drawer_layout(LPPIXELWISEPROC drawer);
// The bytes of video memory from shifter_draw_pointer that a drawer of the given planes reads
// for a piece of picture pixels from fine offset fine (at most: a piece cut at its row's end
// reads fewer).
inline int drawer_source_bytes(int planes, int picture, int fine) {
  if (picture <= 0) return 0;
  if (planes == 1) return 2 * picture;
  if (planes == 2) picture *= 2;
  // As draw_pieces reads: the pixels before the fetched data read nothing, and the groups
  // from the one of the fine offset (16 at most) to that of the last pixel are read whole.
  if (fine < 0) {
    picture += fine;
    fine = 0;
  }
  if (picture <= 0) return 0;
  if (fine > 16) fine = 16;
  return (fine + picture + 15) / 16 * 2 * planes;
}

#endif
