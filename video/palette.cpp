/*
 * Turns ST colours into host pixel values through a table of all 4096 colours, which
 * draw_init_resdependent rebuilds from brightness and contrast before it converts the palettes
 * again. On 8-bit displays a colour becomes a colormap entry instead: palette_add_entry fills one
 * half of the map during a frame, and palette_flip stores the new colours and starts the next
 * fill. The extended palette is converted separately, and its line drawer writes pixels without
 * using PCpal.
 */
#include "video/palette.h"

#include "video/display.h"
#include "video/draw.h"
#include "video/drawers.h"
#include "machine/shell_services.h"
#include "cpu/stmemory.h"
#include "machine/emudetect.h"
#include "machine/run.h"
#include "video/osd.h"
#include "video/shifter.h"

uint32_t palette_table[4096];
uint32_t *PCpal = pal;
int brightness = 0, contrast = 0;
uint8_t rgb555 = 0;
int rgb32_bluestart_bit = 0;
int32_t logpal[257];
TPalColour new_pal[257];
int palhalf = 0, palnum = 0;
uint8_t palette_changed = 0;
unsigned long colormap = 0;
uint32_t emudetect_falcon_stpal[256];
uint32_t emudetect_falcon_pcpal[256];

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
      // The pixel is repeated so that a 32-bit word holds two of them: 0xFC00 becomes 0xFC00FC00.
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
    // With both settings at 0, nibble 1 gives 32, nibble 8 gives 16 and nibble 15 gives 240.
    // Contrast 128 scales 240 to 360, which is then cut to 255.
    int f = bright + (v * (contr + 256)) / 256;
    level[c] = f < 0 ? 0 : f > 255 ? 255 : f;
  }
  for (int j = 0; j < 4096; j++) {
    palette_table[j] = host_pixel(level[(j >> 8) & 15], level[(j >> 4) & 15], level[j & 15]);
  }
}

void palette_convert(int i) {
  // On 8-bit displays each conversion can use up a colormap entry of the current half, so it is
  // done only while draw_lock is set.
  if (BytesPerPixel > 1) {
    PCpal[i] = palette_table[STpal[i] & 0xFFF];
  } else if (draw_lock) {
    PCpal[i] = palette_add_entry(palette_table[STpal[i] & 0xFFF]);
  }
}

void palette_convert_all() {
  for (int i = 0; i < 16; i++) palette_convert(i);
  for (int i = 0; i < 256; i++) emudetect_falcon_palette_convert(i);
}

void palette_copy() {
  int n;
  if (screen_res == 0) {
    n = 16;
  } else if (screen_res == 1) {
    n = 4;
  } else if (screen_res == 3 && em_planes > 1) {
    n = em_planes < 4 ? 1 << em_planes : 16;
  } else {
    return;
  }
  for (int j = 0; j < n; j++) PCpal[j] = palette_add_entry(palette_table[STpal[j] & 0xFFF]);
}

uint16_t palette_add_entry(uint32_t rgb) {
  if (colormap == 0) return 0;
  while (palnum <= 127 && logpal[palhalf + palnum] == -1) palnum++;
  if (palnum <= 127) {
    int i = palhalf + palnum;
    new_pal[i].red = uint16_t((rgb & 0xFF0000) / 256);
    new_pal[i].green = uint16_t(rgb & 0xFF00);
    new_pal[i].blue = uint16_t((rgb & 0xFF) * 256);
    logpal[i] = int32_t(rgb);
    palnum++;
    palette_changed = 1;
    // The index fills both bytes: entry 5 gives 0x0505, and the highest, 255, gives 0xFFFF and
    // still fits.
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
    if (colormap != 0 && palnum > 0) {
      palette_store_colours(palhalf, palnum);
    }
    palette_changed = 0;
  }
  // The next fill goes to the other 128 entries, so those just stored keep their colours; while
  // runstate is not 0 the same half is filled again.
  if (runstate == 0) palhalf ^= 128;
  palnum = 0;
}

void palette_prepare(bool) {}
void palette_remove() {}

uint32_t colour_convert(int r, int g, int b) {
  if (BytesPerPixel == 1) return 0;
  uint32_t v = host_pixel(r, g, b);
  return BytesPerPixel == 3 ? v & 0xFFFFFF : v;
}

void draw_init_resdependent() {
  if (draw_grille_black < 4) draw_grille_black = 4;
  // The table has to be rebuilt first, since the conversions below read it.
  make_palette_table(brightness, contrast);
  palette_convert_all();
  if (BytesPerPixel == 1) palette_copy();
  osd_free_logo();
}

void emudetect_falcon_palette_convert(int i) {
  if (BytesPerPixel == 1 || !emudetect_called) return;
  // Byte 2 is skipped: 0x33002211 gives red 0x11, green 0x22 and blue 0x33.
  uint32_t e = emudetect_falcon_stpal[i];
  emudetect_falcon_pcpal[i] = colour_convert(int(e & 0xFF), int((e >> 8) & 0xFF), int(e >> 24));
}

namespace {

// Host value of a 5-6-5 word of the extended palette's 16-bit mode.
uint32_t falcon_word_colour(uint16_t w) {
  uint32_t red = w >> 11, green = (w >> 5) & 0x3F, blue = w & 0x1F;
  switch (BytesPerPixel) {
    case 2: return rgb555 ? (red * 1024 | (green / 2) * 32 | blue) : w;
    default: return (red * 8 * 65536 | green * 4 * 256 | blue * 8) << rgb32_bluestart_bit;
  }
}

void falcon_put(uint8_t *&p, const uint8_t *end, uint32_t v) {
  // A pixel that does not fit whole is dropped and p stays put, so a line too long for the row is
  // cut off at its end.
  if (p + BytesPerPixel > end) return;
  for (int k = 0; k < BytesPerPixel; k++) p[k] = uint8_t(v >> (8 * k));
  p += BytesPerPixel;
}

}  // namespace

void emudetect_falcon_draw_scanline(int left, int picture, int right, int scroll) {
  if (!emudetect_called || !draw_lock || Mem_End == nullptr || BytesPerPixel < 2) return;
  const int m = emudetect_falcon_mode, s = emudetect_falcon_mode_size;
  if (m < 1 || m > 2) return;
  uint32_t src = shifter_draw_pointer & 0xFFFFFF;
  if (src + uint32_t(m * s * 320) > mem_len) return;
  // At 2, each pixel is doubled across and the whole line is drawn on two rows.
  int n = (s == 1 && draw_blit_source_rect.right > 384) ? 2 : 1;
  uint32_t border_colour = m == 1 ? emudetect_falcon_pcpal[0] : 0xFFFFFFFF;
  uint8_t *row = draw_dest_ad;
  for (int r = 0; r < n && row != nullptr && row < draw_image_end; r++) {
    // The row ends at the image's row end, found from the row start of the first row.
    uint8_t *end = draw_dest_row_end + (row - draw_dest_ad);
    if (end > draw_image_end) end = draw_image_end;
    uint8_t *p = row;
    for (int i = 0; i < left * n; i++) falcon_put(p, end, border_colour);
    uint32_t a = src + uint32_t(m * scroll);
    for (int x = 0; x < picture && a + uint32_t(m) <= mem_len; x++, a += uint32_t(m)) {
      uint32_t v;
      if (m == 1) {
        v = emudetect_falcon_pcpal[Mem_End[-1 - long(a)]];
      } else {
        // ST memory runs downwards from Mem_End, with address a at Mem_End[-1 - a], so the word's
        // high byte has the higher host address.
        v = falcon_word_colour(uint16_t(Mem_End[-1 - long(a)] << 8 | Mem_End[-2 - long(a)]));
      }
      for (int k = 0; k < n; k++) falcon_put(p, end, v);
    }
    for (int i = 0; i < right * n; i++) falcon_put(p, end, border_colour);
    row += draw_line_length;
  }
  // Moved only after the loop, because the row ends are measured from its old value.
  draw_dest_ad = row;
}
