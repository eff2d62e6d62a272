/*
 * Draws overlays straight into the host image once its picture is finished. osd_draw turns the
 * time since osd_start_time into whole seconds, draws what is still due and then decides on the
 * scroller. The init and hide functions only change the start time and scroller state, so they
 * show their effect at the next osd_draw. A message requested through OsdControl goes from state 1
 * to 2 in osd_draw and back to 0 in draw_scroller. Drawing goes through draw_mem, so the image
 * must be locked first, as osd_draw_full_stop does with draw_begin.
 */
#include "video/osd.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/agenda.h"
#include "machine/shell_services.h"
#include "machine/option.h"
#include "machine/run.h"
#include "sound/psg.h"
#include "sound/sound_record.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "storage/floppy_select.h"
#include "storage/gemdos.h"
#include "support/clock.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd_cover.h"
#include "video/osd_drawers.h"
#include "video/palette.h"
#include "video/shifter.h"

int osd_show_plasma = 4;
int osd_show_speed = 6;
int osd_show_icons = 6;
int osd_show_cpu = 6;
uint8_t osd_show_disk_light = 1;
uint8_t osd_show_scrollers = 1;
uint8_t osd_disable = 0;
uint8_t osd_old_pos = 0;

uint32_t osd_start_time = 0;
uint8_t osd_shown_scroller = 1;
EasyStr osd_scroller;
uint32_t osd_scroller_start_time = 0;
uint32_t osd_scroller_finish_time = 0;
EasyStringList osd_scroller_array(eslNoSort, eslNoSort);
uint8_t osd_no_draw = 0;
uint8_t *osd_plasma = nullptr;
uint32_t *osd_plasma_pal = nullptr;
const uint8_t *osd_font = nullptr;

TOsdControl OsdControl;

namespace {

// PLASMA_COLOURS must stay a power of two, because osd_draw_plasma masks its palette index with
// PLASMA_COLOURS - 1.
const int PLASMA_W = 160, PLASMA_H = 26, PLASMA_COLOURS = 64;
const int LOGO_LEVELS = 14;  // the full logo; 0 ... 13 fade it in and out
const char LOGO_TEXT[] = "Vemra KVL";
const int MAX_SECONDS = 30;  // every timed element is gone by then
const unsigned char SCROLLER_ESCAPE = 0xA7;

inline int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }

// Lifts the value to at least 4 and leaves a larger one alone, so repeated calls within a frame do
// no harm.
void raise_grille() {
  if (draw_grille_black < 4) draw_grille_black = 4;
}

bool fast_forward_on() { return fast_forward > 0; }

// Rows from row first of glyph g at (x, y).
void glyph(int g, int x, int y, uint32_t colour, int rows, int first = 0) {
  if (osd_font == nullptr || rows <= 0) return;
  osd_draw_char(osd_font + g * OSD_GLYPH_BYTES + first * OSD_GLYPH_ROW_BYTES, draw_mem, x, y,
                draw_line_length, colour, rows);
  raise_grille();
}

void glyph_clipped(int g, int x, int y, uint32_t colour, int rows, int left, int top, int right,
                   int bottom) {
  if (osd_font == nullptr) return;
  osd_draw_char_clipped(osd_font + g * OSD_GLYPH_BYTES, draw_mem, x, y, draw_line_length, colour,
                        rows, left, top, right, bottom);
  raise_grille();
}

// The moment an element of duration d starts fading out.
uint32_t fade_end(int d) {
  // For an element set to always, the fade end is 20 ms ahead of now on every call and so is not
  // reached. Otherwise fading starts half a second before the time is up: 6 seconds give 5500 ms
  // after the start.
  if (d == OSD_ALWAYS) return timer + 20;
  return uint32_t(d) * 1000u + osd_start_time - 500u;
}

// An element's fade value: (time since the start - delay) / 20 before its fade end, then
// after - (time since the fade end) / 20.
int64_t fade(int d, int64_t delay, int64_t after) {
  // For the speed bar with 6 seconds, delay 100 and after 12, the value is 0 at 100 ms and 12 at
  // 340 ms, then keeps growing, so callers cap it. From 5500 ms it falls from 12, reaching 0 at
  // 5740 ms and then going negative.
  uint32_t e = fade_end(d);
  if (timer < e) return (int64_t(uint32_t(timer - osd_start_time)) - delay) / 20;
  return after - int64_t(uint32_t(timer - e)) / 20;
}

// Leaves either both arrays allocated or neither. The heights are computed once here; the palette
// is filled by osd_draw_plasma on each call.
bool make_plasma() {
  if (osd_plasma && osd_plasma_pal) return true;
  osd_free_logo();
  osd_plasma = new (std::nothrow) uint8_t[PLASMA_W * PLASMA_H];
  osd_plasma_pal = new (std::nothrow) uint32_t[PLASMA_COLOURS];
  if (osd_plasma == nullptr || osd_plasma_pal == nullptr) {
    osd_free_logo();
    return false;
  }
  for (int j = 0; j < PLASMA_H; j++) {
    for (int k = 0; k < PLASMA_W; k++) {
      // Rings around a point 20 columns left of the block at row 13, with rows stretched four
      // times. Heights stay within 1 to 31, so the sum of two is at most 62 and fits the 64
      // colours. At k = 0, j = 13 the distance is 20 and the height 30.
      osd_plasma[j * PLASMA_W + k] =
          uint8_t(int(sin(hypot(double(k + 20), double((13 - j) * 4)) / 16) * 15 + 16));
    }
  }
  return true;
}

void draw_logo(int w) {
  const int x = w / 2 - 80, y = osd_old_pos ? 25 : 4;
  int64_t level = LOGO_LEVELS;
  // With 8-bit pixels there is no plasma and no fade: level stays at LOGO_LEVELS, so the text
  // shows for the logo's whole time.
  if (BytesPerPixel == 1) {
    osd_black_box(draw_mem, x - 1, y, 162, 28, draw_line_length);
    for (int row = y + 1; row <= y + 26; row++) osd_blueize_line(x, row, 160);
    raise_grille();
  } else {
    if (!make_plasma()) return;
    level = min64(fade(osd_show_plasma, 200, 15), LOGO_LEVELS);
    if (level >= 0) {
      osd_draw_plasma(x, y, int(level));
      raise_grille();
    }
  }
  // The text appears only at the full level, not while the logo fades in or out.
  if (level != LOGO_LEVELS) return;
  for (int i = 0; LOGO_TEXT[i]; i++) {
    int g = osd_char_glyph(LOGO_TEXT[i]);
    if (g >= 0) glyph(g, w / 2 - 62 - 11 + 16 * i, y + 1, col_white, 32);
  }
}

void draw_speed_bar(int w, int h) {
  const int M = osd_old_pos ? 18 : 12;
  int64_t m = fade(osd_show_speed, 100, M);
  if (m > M) m = M;
  // The box is two rows taller than the bar, so it is still drawn at m = 0 and m = -1 and vanishes
  // at -2.
  if (m + 2 <= 0) return;
  const int W = osd_old_pos ? 100 : 120, x0 = osd_old_pos ? 20 : 6;
  const int y = osd_old_pos ? h - 40 : int(h - 17 - m / 2);
  const int freq = shifter_freq > 0 ? shifter_freq : 50;
  // The ratio is 1 when avg_frame_time equals 12000 / freq: at 50 Hz that is 240, and want is 119
  // of the 120 pixels. An avg_frame_time of 120 doubles it to 238.
  const double r = double(12000 / freq) / double(avg_frame_time);
  const double want = double(W - 1) * r;
  // Compared as a double before the conversion, so that a huge ratio cannot overflow int. The last
  // clamp comes after the minimum of 2 because the room to the right edge may be smaller still.
  int length = want >= double(w - x0) ? w - x0 : int(want);
  if (length < 2) length = 2;
  if (length > w - x0) length = w - x0;
  osd_black_box(draw_mem, x0 - 1, y - 1, W + 2, int(m + 2), draw_line_length);
  for (int row = y; row < y + m; row++) osd_blueize_line(x0, row, length);
  raise_grille();
}

void draw_cpu_speed(int h) {
  // k is the whole number of times the CPU runs faster than normal, and the mark shakes further
  // the larger it is. With k = 4 in the newer layout, x runs from 131 to 134 as the low four bits
  // of timer go from 0 to 15.
  const unsigned k = n_cpu_cycles_per_second / (CpuNormalHz ? CpuNormalHz : 1);
  const int W = osd_old_pos ? 100 : 120, x0 = osd_old_pos ? 20 : 5, d = osd_old_pos ? 8 : 16;
  const int x = W + x0 + 10 - int(k) + int(((timer & 15) * k) / unsigned(d));
  glyph(osd_old_pos ? OSD_GLYPH_CPU_OLD : OSD_GLYPH_CPU, x, osd_old_pos ? h - 50 : h - 26, col_red,
        20);
}

// The play icon grows from its middle row as it fades in and shrinks back as it fades out.
void draw_play(int ix, int iy) {
  const uint32_t yellow = colour_convert(255, 255, 0);
  int64_t n = min64(fade(osd_show_icons, 100, 25), 24);
  if (n >= 24) {
    glyph(OSD_GLYPH_PLAY, ix, iy, yellow, 23);
  } else if (n > 0) {
    // At n = 10 both a and b are 5: glyph rows 0 to 3 go to icon rows 7 to 10, and glyph rows 18
    // to 22 to icon rows 11 to 15. At n = 1 both halves are empty and nothing is drawn.
    const int a = int(n + 1) / 2, b = int(n) / 2;
    // Rows 0 ... a - 2, the last on icon row 10; rows 23 - b ... 22 from icon row 11 down.
    glyph(OSD_GLYPH_PLAY, ix, iy + 12 - a, yellow, a - 1);
    if (n > 1) glyph(OSD_GLYPH_PLAY, ix, iy + 11, yellow, b, 23 - b);
  }
}

void draw_drive_lights(int w, int h) {
  const bool large = h > 270;
  const int light = large ? OSD_GLYPH_LIGHT_LARGE : OSD_GLYPH_LIGHT_SMALL;
  const int offset = large ? 32 : 20;
  // Changes every 512 counted lines, which makes the lights alternate between two shades.
  const int shade = (hbl_count.load() >> 9) & 1;
  const int drive = floppy_current_drive();
  // Bits 1 and 2 of port A select the drives and are active low, so both set means that no drive
  // is selected.
  if ((WD1772.STR & FDC_STR_MOTOR_ON) && (psg_reg[PSGR_PORT_A] & 6) != 6 &&
      FloppyDrive[drive].DiskInDrive()) {
    uint32_t colour = WD1772.WritingToDisk() ? col_fd_red[shade] : col_fd_green[shade];
    if (!KVLOption.OsdDriveInfo) {
      if (timer < FDCCantWriteDisplayTimer) {
        colour = col_red;
        glyph(OSD_GLYPH_CANT_WRITE, w - offset - 24, 1, col_red, 16);
        // Shows the second glyph for about half of every 500 ms, so that the warning blinks.
        if ((FDCCantWriteDisplayTimer - timer) % 500 <= 250) {
          glyph(OSD_GLYPH_CANT_WRITE_FLASH, w - offset - 24, 1, col_red, 16);
        }
      }
      glyph(light, w - offset - 4, 4, colour, 8);
    } else {
      // The sector register is shown only for type 2 commands and for 0xC0 commands; for others
      // the last field reads 00.
      const bool sector_command = WD1772.CommandType() == 2 || (WD1772.CR & 0xF0) == 0xC0;
      char text[32];
      snprintf(text, sizeof text, "%c:%d-%02d-%02d", 'A' + drive, floppy_current_side(),
               floppy_head_track[drive], sector_command ? WD1772.SR : 0);
      const int len = int(strlen(text));
      for (int i = 0; i < len; i++) {
        int g = osd_char_glyph(text[i]);
        // Characters stand 16 pixels apart, with 32 kept for the last. The nine of "A:0-05-09"
        // start at w - 160, and the last one at w - 32.
        if (g >= 0) glyph_clipped(g, w - (len + 1) * 16 + 16 * i, 16, colour, 32, w / 2, 0, w, h);
      }
    }
  }
  // Comes last and uses the floppy light's position, so it covers that light when both are on.
  if (timer < HDDisplayTimer) glyph(light, w - offset - 4, 4, col_yellow[shade], 8);
}

void draw_scroller(int w, int h) {
  // The signed difference matters: the start lies 100 ms ahead when a scroller is set up, and t
  // must then be negative rather than huge.
  const int64_t t = int64_t(int32_t(timer - osd_scroller_start_time)) / 20;
  if (t < 20) return;
  const uint32_t colour = OsdControl.State == 2 ? OsdControl.Colour : col_white;
  const int64_t len = osd_scroller.Length();
  // The text moves 4 pixels every 20 ms, and every fourth step a new character enters at the right
  // edge. At t = 23, i is 0 and x is w - 12; at t = 24, i is 1 and x is back at w.
  int64_t i = (t - 20) / 4, x = w - (t & 3) * 4;
  // The newest character is i; every earlier one stands 16 pixels further left.
  const int64_t last_x = x - 16 * (i - (len - 1));
  for (; x >= -31 && i >= 0; x -= 16, i--) {
    // Once the text has run out, i goes past its end; those places stay empty while the earlier
    // characters move on.
    if (i >= len) continue;
    int g = osd_char_glyph(osd_scroller[int(i)]);
    if (g < 0) continue;
    if (x >= 0 && x < w - 32) {
      glyph(g, int(x), h - 29, colour, 32);
    } else if (x < w) {
      glyph_clipped(g, int(x), h - 29, colour, 32, 0, 0, w, h);
    }
  }
  // Over once the last character has left on the left (also when a skipped frame never
  // showed it there).
  if (last_x + 16 < 0) {
    // Clearing both ends a requested scroller, which runs on State, and a picked one, which runs
    // on the finish time.
    OsdControl.State = 0;
    osd_scroller_finish_time = 0;
  }
}

}  // namespace

int osd_char_glyph(char c) {
  // Letters lose their case first, and the cast keeps toupper's argument in range for characters
  // above 127. 'a' becomes 'A', 65, and gives glyph 92; character 92 gives 119, the block's last.
  int u = toupper((unsigned char)c);
  return u >= 33 && u <= 92 ? u + 27 : -1;
}

// Only records the request; the next osd_draw starts it. A request made while a message scrolls
// replaces that message, since State goes back to 1.
void TOsdControl::StartScroller(EasyStr text) {
  if (!osd_show_scrollers) return;
  Colour = col_yellow[0];
  Text = text;
  State = 1;
}

void osd_init_run(bool run_start) {
  osd_start_time = timeGetTime();
  if (run_start) {
    // Zero lets osd_draw consider a random scroller once the timed elements allow it; 1 means the
    // decision is already taken.
    osd_shown_scroller = 0;
  } else {
    osd_shown_scroller = 1;
    osd_scroller_finish_time = 0;
  }
}

void osd_init_draw_static() {
  osd_start_time = timer;
  osd_shown_scroller = 1;
  osd_scroller_finish_time = 0;
}

void osd_hide() {
  osd_start_time = 0;
  osd_shown_scroller = 1;
  osd_scroller_finish_time = 0;
}

bool osd_is_on(bool in_run) {
  const int durations[4] = {osd_show_plasma, osd_show_speed, osd_show_icons, osd_show_cpu};
  if (!in_run) {
    for (int d : durations) {
      if (d) return true;
    }
    return osd_show_disk_light || osd_show_scrollers;
  }
  const uint32_t s = (timer - osd_start_time) / 1000;
  if (s >= uint32_t(MAX_SECONDS)) return false;
  for (int d : durations) {
    if (d != OSD_ALWAYS && s < uint32_t(d)) return true;
  }
  return false;
}

// A scroller of text starting 100 ms from now.
static void scroller_from_now(const EasyStr &text) {
  osd_scroller = text.UpperCase();
  osd_shown_scroller = 1;
  osd_scroller_start_time = timer + 100;
  // Allows for the 400 ms before the first character, 80 ms for each character, and 80 further
  // steps of 16 pixels for the text to cross the image.
  osd_scroller_finish_time = osd_scroller_start_time + 80 * uint32_t(osd_scroller.Length()) + 6800;
}

void osd_start_scroller(const char *text) {
  // Puts the start time far in the past, so timed elements not set to always are gone from the
  // next frame on and leave the picture to the message.
  osd_start_time = 0;
  scroller_from_now(EasyStr(text));
}

void osd_pick_scroller() {
  if (!osd_show_scrollers || osd_scroller_array.count <= 0) return;
  // Seeding with the start time ties the choice to this start; it also reseeds the C library's
  // generator for the whole program. The test below lets about one start in eight have a scroller.
  srand(osd_start_time);
  if (rand() & 7) return;
  scroller_from_now(get_osd_scroller_text(rand() % osd_scroller_array.count));
}

// The first escape character at or after from, -1 when none.
static int find_escape(const EasyStr &text, int from) {
  for (int k = from; k < text.Length(); k++) {
    // The cast is needed where char is signed: 0xA7 would otherwise read as a negative number and
    // never match.
    if ((unsigned char)text[k] == SCROLLER_ESCAPE) return k;
  }
  return -1;
}

EasyStr get_osd_scroller_text(int index) {
  EasyStr text = osd_scroller_array[index].String;
  for (int pos = find_escape(text, 0); pos >= 0;) {
    if (pos + 1 >= text.Length()) {  // a lone escape at the end
      text.Delete(pos, 1);
      break;
    }
    EasyStr with;
    switch (toupper((unsigned char)text[pos + 1])) {
      case 'B': with = vemr_version_date_text; break;
      case 'D': with = FloppyDrive[0].Empty() ? EasyStr("NO DISK") : FloppyDrive[0].GetDisk(); break;
      case 'V': with = EasyStr("Vemra Engine v") + vemr_version_text; break;
      default: break;  // unknown: the escape and its letter go
    }
    // For "In ", an escape, "D!" and an empty drive, pos is 3: the text becomes "In NO DISK!" and
    // the search resumes at 10, on the exclamation mark.
    text.Delete(pos, 2);
    text.Insert(with, pos);
    // Go on after the inserted text, so that it is never read as escapes itself.
    pos = find_escape(text, pos + with.Length());
  }
  return text;
}

void osd_draw() {
  if (osd_no_draw || osd_disable) return;
  const int w = draw_blit_source_rect.right, h = draw_blit_source_rect.bottom;
  uint32_t s = (timer - osd_start_time) / 1000;
  // The cap keeps s below 255 however long the run lasts, so an element set to always never times
  // out.
  if (s > uint32_t(MAX_SECONDS)) s = MAX_SECONDS;
  const int ix = osd_old_pos ? w - 42 : w - 29, iy = osd_old_pos ? h - 42 : h - 29;
  const bool running = runstate == RUNSTATE_RUNNING;
  bool no_timed_element = true;

  if (osd_show_icons) {
    if (fast_forward_on()) {
      glyph(OSD_GLYPH_FAST_FORWARD, ix, iy, col_green, 24);
    } else if (sound_record) {
      glyph(OSD_GLYPH_RECORD, ix, iy, col_red, 24);
    }
  }
  if (s < uint32_t(osd_show_plasma)) {
    // Unlike the elements below, the logo leaves no_timed_element set and does not hold back a
    // random scroller.
    draw_logo(w);
  } else {
    osd_free_logo();
  }
  if (s < uint32_t(osd_show_speed) && avg_frame_time && running) {
    no_timed_element = false;
    draw_speed_bar(w, h);
  }
  if (s < uint32_t(osd_show_cpu) && n_cpu_cycles_per_second > CpuNormalHz) {
    no_timed_element = false;
    draw_cpu_speed(h);
  }
  if (s < uint32_t(osd_show_icons)) {
    no_timed_element = false;
    if (!running && !fast_forward_on()) {
      glyph(OSD_GLYPH_STOP, ix, iy, col_blue, 24);
    } else if (running && !fast_forward_on() && !sound_record) {
      draw_play(ix, iy);
    }
  }
  if (osd_show_disk_light || KVLOption.OsdDriveInfo) draw_drive_lights(w, h);

  if (OsdControl.State == 1) {
    osd_start_scroller(OsdControl.Text);
    // State must become 2 in this same call, or the message would start afresh on every frame.
    OsdControl.State = 2;
  } else if (OsdControl.State != 2 && no_timed_element && osd_shown_scroller == 0) {
    osd_shown_scroller = 1;
    osd_scroller_finish_time = 0;
    osd_pick_scroller();
  }
  // A requested message ignores the finish time and runs until draw_scroller sees its last
  // character leave.
  if ((osd_shown_scroller && timer < osd_scroller_finish_time) || OsdControl.State == 2) {
    draw_scroller(w, h);
  }
}

void osd_draw_plasma(int x, int y, int level) {
  if (!draw_lock || BytesPerPixel < 2 || BytesPerPixel > 4 || osd_font == nullptr) return;
  if (level < 0 || level > LOGO_LEVELS || !make_plasma()) return;
  const uint32_t T = timer;
  for (int g = 0; g < PLASMA_COLOURS; g++) {
    // The 64 entries span one full circle, so the colours join at the ends. Each channel stays
    // within 109 to 235 and drifts at its own rate.
    const double a = g * M_PI / 32;
    int red = int(cos(a + T / 1024.0) * 63 + 172);
    int green = int(sin(a + T / 4096.0) * 63 + 172);
    int blue = int(172 - cos(a + T / 2048.0) * 63);
    osd_plasma_pal[g] = colour_convert(red, green, blue);
  }
  const uint32_t u = T / 32;
  // Glyphs 0 to 14 are the fade masks. Each row holds 32 bits for black pixels and then 32 for
  // coloured ones, repeated five times across the 160 columns.
  const uint8_t *mask = osd_font + level * OSD_GLYPH_BYTES;
  int il, it, ir, ib;
  if (!osd_image_rect(draw_mem, draw_line_length, BytesPerPixel, il, it, ir, ib)) return;
  // The loop writes pixels directly, so the rows it may touch are reported here.
  osd_cover_rows(draw_mem, y + 1, y + 1 + PLASMA_H);
  for (int f = 0; f < PLASMA_H; f++) {
    // Two views of the height table sway at different phases, and their sum picks the colour. Each
    // shifts by 0 to 80 and n / 2 adds at most 79, so both stay within table row f.
    const int o1 = int(f * PLASMA_W + 40 - sin(double(f * 2 + u) / 26) * 40);
    const int o2 = int(f * PLASMA_W + 40 + sin(double(f / 2 + u) / 26) * 40);
    uint32_t dark, colour;
    memcpy(&dark, mask + f * OSD_GLYPH_ROW_BYTES, 4);
    memcpy(&colour, mask + f * OSD_GLYPH_ROW_BYTES + 4, 4);
    for (int n = 0; n < PLASMA_W; n++) {
      bool c_bit = (colour >> (n % 32)) & 1, d_bit = (dark >> (n % 32)) & 1;
      // At the full level the first and last columns turn their coloured pixels black, giving the
      // logo a dark edge.
      if (level == LOGO_LEVELS && (n == 0 || n == PLASMA_W - 1)) {
        d_bit = c_bit;
        c_bit = false;
      }
      // Drops colour in a checkerboard: even columns on even rows, odd ones on odd rows. A pixel
      // with neither bit left keeps the picture beneath it.
      if ((n & 1) == (f & 1)) c_bit = false;
      if (!c_bit && !d_bit) continue;
      const int px = x + n, py = y + 1 + f;
      if (px < il || px >= ir || py < it || py >= ib) continue;
      uint8_t *p = draw_mem + (long(py) * draw_line_length + long(px) * BytesPerPixel);
      uint32_t v = 0;
      if (c_bit) {
        const int pi = o1 + n / 2, qi = o2 + n / 2;
        if (pi < 0 || qi < 0 || pi >= PLASMA_W * PLASMA_H || qi >= PLASMA_W * PLASMA_H) continue;
        v = osd_plasma_pal[(osd_plasma[pi] + osd_plasma[qi]) & (PLASMA_COLOURS - 1)];
      }
      osd_put_pixel(p, v, BytesPerPixel);
    }
  }
}

void osd_free_logo() {
  delete[] osd_plasma;
  delete[] osd_plasma_pal;
  // Null pointers make repeated calls harmless, as osd_draw calls this on every frame without the
  // logo, and tell make_plasma to build the arrays again.
  osd_plasma = nullptr;
  osd_plasma_pal = nullptr;
}

void osd_draw_full_stop() {
  if (osd_no_draw || osd_disable || runstate == RUNSTATE_RUNNING) return;
  // Set before draw_begin and cleared on both paths; if it stayed set, osd_draw would draw nothing
  // from then on.
  osd_no_draw = 1;
  if (draw_begin() == 0) {
    const int w = draw_blit_source_rect.right, h = draw_blit_source_rect.bottom;
    if (!fast_forward_on()) {
      glyph(OSD_GLYPH_STOP, osd_old_pos ? w - 42 : w - 29, osd_old_pos ? h - 42 : h - 29, col_blue,
            24);
    }
    raise_grille();
    draw_end();
    draw_blit();
  }
  osd_no_draw = 0;
}
