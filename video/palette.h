// Colour tables: every 12-bit ST colour as a host pixel value, the 16 host values of the
// current ST palette that the line drawers read, and the private colormap of 8-bit displays.
#ifndef VEMRA_VIDEO_PALETTE_H
#define VEMRA_VIDEO_PALETTE_H

#include <cstdint>

extern uint32_t palette_table[4096];  // host pixel value of each 12-bit ST colour
extern uint32_t *PCpal;               // host value of each ST palette entry (drawers.h: pal)
extern int brightness, contrast;      // -128 ... 128
extern uint8_t rgb555;                // 2-byte pixels: 1 for 5-5-5, 0 for 5-6-5
extern int rgb32_bluestart_bit;       // 0, or 8 when 4-byte pixels hold blue in bits 8-15

// 8-bit displays: colour held by each colormap entry (0xRRGGBB, -1 reserved for the
// user interface), the colours to store in the entries (16 bits a channel), and the half
// that the frame being drawn fills; the private colormap itself (made by the shell, 0 when
// there is none), whose entries the display back-end stores.
struct TPalColour {
  uint16_t red, green, blue;
};
extern int32_t logpal[257];
extern TPalColour new_pal[257];
extern int palhalf, palnum;
extern uint8_t palette_changed;
extern unsigned long colormap;

// The detection interface's extended palette: entries as the ST wrote them (byte k of an
// entry, k = 0 red, 1 green, 2 unused, 3 blue in the order of their ST addresses, at bits
// 8k) and as host pixel values.
extern uint32_t emudetect_falcon_stpal[256];
extern uint32_t emudetect_falcon_pcpal[256];

void make_palette_table(int brightness, int contrast);
void palette_convert(int index);
void palette_convert_all();
void palette_copy();
uint16_t palette_add_entry(uint32_t rgb);
void palette_flip();
void palette_prepare(bool);
void palette_remove();
// An 8-bit-a-channel colour as a host pixel value of the current format (the colour table's
// form, the 3-byte value without its repeated top byte); 0 on 8-bit displays.
uint32_t colour_convert(int r, int g, int b);
void draw_init_resdependent();
void emudetect_falcon_palette_convert(int index);
// The line drawer of the extended palette modes: one byte a pixel through the extended
// palette (mode 1) or one big-endian 5-6-5 word a pixel (mode 2).
void emudetect_falcon_draw_scanline(int left, int picture, int right, int scroll);

#endif
