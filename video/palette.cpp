#include "video/palette.h"

#include <X11/Xlib.h>

#include "video/display.h"
#include "video/draw.h"
#include "video/drawers.h"
#include "app/gui.h"
#include "machine/run.h"
#include "video/osd.h"
#include "video/shifter.h"

uint32_t palette_table[4096];
uint32_t *PCpal = pal;
int brightness = 0, contrast = 0;
uint8_t rgb555 = 0;
int rgb32_bluestart_bit = 0;
int32_t logpal[257];
XColor new_pal[257];
int palhalf = 0, palnum = 0;
uint8_t palette_changed = 0;
Colormap colormap = 0;

// An 8-bit channel level as the host pixel format keeps it, in the place the format gives it.
static uint32_t host_pixel(int r, int g, int b) {
  switch (BytesPerPixel) {
    case 2: {
      uint32_t v;
      if (rgb555) {
        v = uint32_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      } else {
        v = uint32_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
      }
      return v | (v << 16);
    }
    case 3: {
      uint32_t v = uint32_t((r << 16) | (g << 8) | b);
      return v | ((v & 0xFF) << 24);
    }
    case 4:
      return uint32_t((r << 16) | (g << 8) | b) << rgb32_bluestart_bit;
    default:
      return uint32_t((r << 16) | (g << 8) | b);
  }
}

void make_palette_table(int bright, int contr) {
  int level[16];
  for (int c = 0; c < 16; c++) {
    // STE order: bit 3 of the nibble is the least significant bit of the level.
    int v = (c * 34) & 0xF0;
    int f = bright + (v * (contr + 256)) / 256;
    level[c] = f < 0 ? 0 : f > 255 ? 255 : f;
  }
  for (int j = 0; j < 4096; j++) {
    palette_table[j] = host_pixel(level[(j >> 8) & 15], level[(j >> 4) & 15], level[j & 15]);
  }
}

void palette_convert(int i) {
  if (BytesPerPixel > 1) {
    PCpal[i] = palette_table[STpal[i] & 0xFFF];
  } else if (draw_lock) {
    PCpal[i] = palette_add_entry(palette_table[STpal[i] & 0xFFF]);
  }
}

void palette_convert_all() {
  for (int i = 0; i < 16; i++) palette_convert(i);
}

void palette_copy() {
  int n;
  if (screen_res == 0) {
    n = 16;
  } else if (screen_res == 1) {
    n = 4;
  } else {
    return;
  }
  for (int j = 0; j < n; j++) PCpal[j] = palette_add_entry(palette_table[STpal[j] & 0xFFF]);
}

uint16_t palette_add_entry(uint32_t rgb) {
  if (XD == nullptr || colormap == 0) return 0;
  while (palnum <= 127 && logpal[palhalf + palnum] == -1) palnum++;
  if (palnum <= 127) {
    int i = palhalf + palnum;
    new_pal[i].red = uint16_t((rgb & 0xFF0000) / 256);
    new_pal[i].green = uint16_t(rgb & 0xFF00);
    new_pal[i].blue = uint16_t((rgb & 0xFF) * 256);
    logpal[i] = int32_t(rgb);
    palnum++;
    palette_changed = 1;
    return uint16_t(i * 257);
  }
  // The half is full: an equal colour already in it, else entry 0.
  for (int k = 0; k < palnum; k++) {
    if (logpal[palhalf + k] == int32_t(rgb)) return uint16_t((palhalf + k) * 257);
  }
  return 0;
}

void palette_flip() {
  if (palette_changed) {
    if (XD != nullptr && colormap != 0 && palnum > 0) {
      XStoreColors(XD, colormap, new_pal + palhalf, palnum);
    }
    palette_changed = 0;
  }
  if (runstate == 0) palhalf ^= 128;
  palnum = 0;
}

void palette_prepare(bool) {}
void palette_remove() {}

uint32_t colour_convert(int r, int g, int b) {
  switch (BytesPerPixel) {
    case 2: {
      uint32_t v;
      if (rgb555) {
        v = uint32_t(((r & 0xF8) * 128) | ((g & 0xF8) * 4) | (b / 8));
      } else {
        v = uint32_t(((r & 0xF8) * 256) | ((g & 0xFC) * 8) | (b / 8));
      }
      return v | (v << 16);
    }
    case 3:
    case 4:
      return uint32_t(r * 65536 | g * 256 | b) << rgb32_bluestart_bit;
    default:
      return 0;
  }
}

void draw_init_resdependent() {
  if (draw_grille_black < 4) draw_grille_black = 4;
  make_palette_table(brightness, contrast);
  palette_convert_all();
  if (BytesPerPixel == 1) palette_copy();
  osd_free_logo();
}
