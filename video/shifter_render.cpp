// Conversion of a scan line into host pixels up to a given cycle, the end of a line and the
// start of the next, and the cycle-exact video counter.
#include <cstring>

#include "video/display.h"
#include "video/draw.h"
#include "video/line_cache.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/emudetect.h"
#include "machine/event_plan.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "video/shifter.h"

namespace {

bool hacks() { return KVLOption.SpecificHacks != 0; }

bool drawable_line() {
  return draw_first_possible_line <= scan_y && scan_y < draw_last_possible_line;
}

bool border_line() {
  return draw_first_scanline_for_border <= scan_y && scan_y < draw_last_scanline_for_border;
}

// The RAM block address of a stretch of video memory of n bytes from ST address a, or null
// when the stretch does not lie inside RAM.
uint8_t *ram_stretch(uint32_t a, uint32_t n) {
  // The address wraps to 24 bits and then folds into RAM by repeated subtraction. The zero test on
  // mem_len must come first, or the folding loop would never end. A stretch that starts in RAM but
  // runs past its end gives null.
  a &= 0xFFFFFF;
  if (mem_len == 0 || Mem_End == nullptr) return nullptr;
  while (a >= mem_len) a -= mem_len;
  if (a + n > mem_len) return nullptr;
  // RAM lies backwards in host memory: ST address a is the byte Mem_End - 1 - a. The stretch a to
  // a + n - 1 therefore begins, in host order, with its last ST byte.
  return Mem_End - a - n;  // the lowest host byte of the stretch
}

// Word k (counted from ST address a) of a stretch returned by ram_stretch for n bytes.
uint16_t stretch_word(const uint8_t *block, uint32_t n, uint32_t k) {
  // With n = 84, word 0 is block[83] and block[82], and word 40 is block[3] and block[2]. The
  // caller must keep 2 * k + 2 <= n.
  const uint8_t *hi = block + n - 1 - 2 * k;
  return uint16_t((hi[0] << 8) | hi[-1]);
}

void stretch_set_word(uint8_t *block, uint32_t n, uint32_t k, uint16_t w) {
  uint8_t *hi = block + n - 1 - 2 * k;
  hi[0] = uint8_t(w >> 8);
  hi[-1] = uint8_t(w);
}

}  // namespace

// Gives the next 16-cycle boundary strictly after x: 83 becomes 84, while 84 and 90 both become
// 100. Flooring by hand is needed because C++ division truncates towards zero, which would be
// wrong for x below o.
int TShifter::RoundCycles(int x) {
  int o = (shifter_hscroll_extra_fetch && shifter_hscroll == 0) ? 68 : 84;
  int d = x - o;
  int q = d >= 0 ? d / 16 : -((15 - d) / 16);  // floor division
  return o + 16 * (q + 1);
}

// Moves the counter by n, which may be negative, and takes the same n off the extra still to come,
// so the sum of the two is unchanged.
void TShifter::ShiftSDP(int n) {
  shifter_draw_pointer += uint32_t(n);
  overscan_add_extra -= n;
}

void TShifter::Render(int cycle, int code) {
  if (screen_res >= 2 || extended_monitor || emudetect_falcon_mode) return;
  // Must precede the conversion, which splits the line by left_border and right_border.
  if (freq_change_this_scanline || preload) CheckSideOverscan();
  switch (code) {
    case RENDER_CPU_WRITE: cycle += 16; break;
    case RENDER_COUNTER_WRITE:
    case RENDER_SHIFT_MODE: cycle = RoundCycles(cycle); break;
    case RENDER_PALETTE:
      if (!(KVLOption.STType == STE && KVLOption.WakeUpState == 1)) cycle += 1;
      break;
    default: break;
  }
  // Cycle 52 is position 0 of the 384 positions of a line, so the line end at cycle 436 gives
  // exactly 384. A call before cycle 52 leaves the line as it is.
  int target = cycle - 52;
  if (target > 384) target = 384;
  if (target < 0) return;
  RenderStretch(cycle, code, target, scanline_drawn_so_far);
}

// The stretch of a colour line from position drawn (scanline_drawn_so_far) to target, for a
// Render call at the (adjusted) cycle with the code. Inline, so that the end of a line with
// nothing drawn of it yet is converted with its constants folded in.
inline __attribute__((always_inline)) void TShifter::RenderStretch(int cycle, int code, int target, int drawn) {
  if (!FetchingLine()) {
    if (border_line()) {
      // A line without fetching is plain border. With bit 0 of border clear, the visible window is
      // positions 32 to 351, otherwise the whole 384.
      int ws = (border & 1) ? 0 : 32, we = (border & 1) ? 384 : 352;
      int count = (target < we ? target : we) - (drawn > ws ? drawn : ws);
      if (count > 0 && drawable_line()) draw_line_piece(count, 0, 0, 0);
    }
    scanline_drawn_so_far = target;
    return;
  }

  // The stretch is split into left border, picture and right border. With both borders 32, drawn =
  // 0 and target = 100 give left 32, picture 68 and right 0. Counts that come out negative, as
  // when target lies behind drawn, become 0.
  int R = 384 - right_border;
  int picture = 0, left = 0, right;
  if (target > left_border) {
    picture = (target < R ? target : R) - (drawn > left_border ? drawn : left_border);
    if (picture < 0) picture = 0;
  }
  if (drawn < left_border) {
    left = (left_border < target ? left_border : target) - drawn;
    if (left < 0) left = 0;
  }
  right = (target - drawn) - left - picture;
  if (right < 0) right = 0;

  // shifter_pixel runs on through the line, so the counter steps when a 16-pixel group is
  // completed, whatever the stretch lengths. In low resolution P = 4 and picture = 68 give 72,
  // four groups, 32 bytes. This uses the picture count before the cuts below, so hidden pixels
  // still move the counter.
  int P = shifter_pixel;
  shifter_pixel = P + picture;
  uint32_t counter;
  if (screen_res == 0) {
    counter = shifter_draw_pointer - 8 * (P / 16) + 8 * (shifter_pixel / 16);
  } else {
    counter = shifter_draw_pointer - 4 * (P / 8) + 4 * (shifter_pixel / 8);
  }

  // The last 16 picture pixels are shown as border, but the counter computed above still includes
  // them.
  if (hacks() && (current_line.tricks & LT_END_60HZ) && picture >= 16) {
    picture -= 16;
    right += 16;
  }

  int fine;
  if (screen_res == 0) {
    fine = P & 15;
    if (current_line.tricks & (LT_MEDRES_SHIFT | LT_LEFT_OFF_STE | LT_PRELOAD)) {
      // A negative result means that the picture starts later, so the missing pixels become left
      // border. With P = 0, pixel_shift = 4 and picture = 100, picture falls to 96, left grows by
      // 4 and fine is 0.
      fine -= pixel_shift;
      if (fine < 0) {
        if (-fine < picture) {
          picture += fine;
          left -= fine;
          fine = 0;
        } else if (picture == 0) {
          fine += pixel_shift;
        }
      }
    }
  } else {
    // Medium resolution has two pixels per position, hence the doubling. DrawScanlineToEnd halves
    // the scroll for shifter_pixel, and the odd pixel lost there returns here: a scroll of 5 gives
    // P = 2, fine 4, then 5. Clearing medres_hscroll keeps later stretches of the line from adding
    // it again.
    fine = (2 * P) & 15;
    if (medres_hscroll & 1) {
      fine++;
      medres_hscroll = 0;
    }
  }

  if (draw_lock && drawable_line()) {
    if (left_border < 0) {
      picture += left_border;
      if (picture < 0) picture = 0;
    }
    if (!(border & 1)) {
      // Only the 320-pixel window from position 32 is shown.
      if (drawn < 32) {
        // Positions before 32 are taken from left, then picture, then right. Dropped picture
        // pixels must also be skipped in memory: with no left border, 32 low resolution pixels are
        // dropped and the pointer advances 16 bytes.
        int drop = 32 - drawn;
        int d1 = left < drop ? left : drop;
        left -= d1;
        drop -= d1;
        int d2 = picture < drop ? picture : drop;
        picture -= d2;
        drop -= d2;
        fine += screen_res == 0 ? d2 : 2 * d2;
        shifter_draw_pointer += uint32_t((fine >> 4) * (screen_res == 0 ? 8 : 4));
        fine &= 15;
        int d3 = right < drop ? right : drop;
        right -= d3;
      }
      // What exceeds 320 positions is cut from the far end, right border first and then picture.
      int excess = left + picture + right - 320;
      if (excess > 0) {
        int d = right < excess ? right : excess;
        right -= d;
        excess -= d;
        picture -= excess < picture ? excess : picture;
      }
    }
    if (screen_res == 0 && fine > 15) {
      shifter_draw_pointer += uint32_t(8 * (fine / 16));
      fine &= 15;
    }
    if (left || picture || right) draw_line_piece(left, picture, right, fine);
  }

  // The pointer was moved above for the sake of drawing; the counter computed from the full
  // picture count replaces it here.
  shifter_draw_pointer = counter;
  // The end-of-line extra is due at the line end, when a stretch passes the right edge R, or on a
  // counter write from 12 cycles after end_cycle. One line can meet this twice, first on passing R
  // and again at RENDER_LINE_END.
  if (code == RENDER_LINE_END || (code != RENDER_COUNTER_WRITE && target >= R && drawn < R) ||
      (code == RENDER_COUNTER_WRITE && cycle >= current_line.end_cycle + 12)) {
    AddExtraToShifterDrawPointerAtEndOfLine(shifter_draw_pointer);
  }
  scanline_drawn_so_far = target;
}

// The extended palette modes: each ST line drawn s times over, s being the mode's size.
static void draw_falcon_line() {
  // Drawn past the line cache, which then knows no more what the rows hold.
  line_cache_forget();
  const int s = emudetect_falcon_mode_size, m = emudetect_falcon_mode;
  const int w = 320 * s, b = (border & 1) ? 32 * s : 0;
  bool fetched = Shifter.FetchingLine();
  if (drawable_line() && (fetched || border_line())) {
    // The counter advances after each row, so the s rows show successive stretches of memory and
    // are not copies of one another.
    for (int i = 0; i < s; i++) {
      if (fetched) {
        draw_scanline(b, w, b, shifter_hscroll);
        shifter_draw_pointer += uint32_t(m * w);
        Shifter.AddExtraToShifterDrawPointerAtEndOfLine(shifter_draw_pointer);
      } else {
        draw_scanline(2 * b + w, 0, 0, 0);
      }
      draw_next_scanline();
    }
  }
  shifter_pixel = shifter_hscroll;
  scanline_drawn_so_far = 384;
}

// The extended monitor: a screen of em_width x em_height pixels, or, until TOS has been told
// about it, a standard picture in its middle.
static void draw_extended_monitor_line() {
  // Drawn past the line cache, which then knows no more what the rows hold.
  line_cache_forget();
  int h = em_height < Disp.SurfaceHeight ? em_height : Disp.SurfaceHeight;
  int w = em_width < Disp.SurfaceWidth ? em_width : Disp.SurfaceWidth;
  // Lines below the visible height leave both the counter and the output row alone.
  if (scan_y >= h) return;
  if (extended_monitor == 1) {
    bool mono = em_planes == 1;
    int top = h / 2 - (mono ? 200 : 100), lines = mono ? 400 : 200;
    // The column is a multiple of 16 because monochrome lengths are counted in 16-pixel words. A
    // width of 800 gives column 80, hence 5 words of border, 40 of picture and 5 of border.
    int column = (w / 2 - (mono ? 320 : 160)) & ~15;
    if (column < 0) column = 0;
    bool inside = scan_y >= top && scan_y < top + lines;
    if (mono) {
      if (inside) {
        draw_scanline(column / 16, 40, w / 16 - column / 16 - 40, 0);
        shifter_draw_pointer += 80;
      } else {
        draw_scanline(w / 16, 0, 0, 0);
      }
    } else if (inside) {
      draw_scanline(column, 320, w - column - 320, 0);
      shifter_draw_pointer += 160;
    } else {
      draw_scanline(w, 0, 0, 0);
    }
  } else {
    int planes = screen_res == 1 ? 2 : em_planes;
    int n = em_planes == 1 ? w / 16 : w;
    if (screen_res == 1) n /= 2;
    draw_scanline(0, n, 0, 0);
    // The step uses the full em_width even when the surface is narrower, so that each line still
    // starts at its own address.
    shifter_draw_pointer += uint32_t(em_width * planes / 8);
  }
  draw_next_scanline();
}

void TShifter::DrawScanlineToEnd() {
  if (emudetect_falcon_mode) {
    draw_falcon_line();
    return;
  }
  if (extended_monitor) {
    draw_extended_monitor_line();
    return;
  }
  if (screen_res < 2) {
    if (scanline_drawn_so_far == 0 && !freq_change_this_scanline && !preload) {
      // Nothing of the line converted yet and no border decision to make: the whole line.
      RenderStretch(436, RENDER_LINE_END, 384, 0);
    } else {
      Render(436, RENDER_LINE_END);
    }
    if (drawable_line()) draw_next_scanline();
    // Prepares the pixel count for the next line. medres_hscroll keeps the unhalved scroll for
    // RenderStretch.
    shifter_pixel = shifter_hscroll;
    medres_hscroll = shifter_hscroll;
    if (screen_res == 1) shifter_pixel = shifter_hscroll / 2;
    return;
  }
  if (FetchingLine()) {
    if (freq_change_this_scanline) CheckSideOverscan();
    uint32_t end = shifter_draw_pointer + 80;
    // The picture takes 80 bytes, and the scroll also reads the word after them, which lies within
    // these 84.
    const uint32_t n = 84;
    uint8_t *block = nullptr;
    int s = shifter_hscroll;
    // Blanking and scrolling are done by altering RAM itself for the time of the drawing. The
    // saved bytes must go back afterwards, or the emulated program would see the change. If the
    // stretch is not inside RAM, the line is drawn as it stands.
    if (draw_line_off || s) {
      block = ram_stretch(shifter_draw_pointer, n);
      if (block) memcpy(ram_save, block, n);
    }
    if (block && draw_line_off) {
      memset(block, 0, n);
    } else if (block && s) {
      // Words must be taken in ascending order, as each needs its successor unshifted. With s = 4,
      // 0x1234 followed by 0xABCD becomes 0x234A.
      for (uint32_t k = 0; k < 40; k++) {
        uint32_t w = stretch_word(block, n, k), next = stretch_word(block, n, k + 1);
        stretch_set_word(block, n, k, uint16_t((w << s) | (next >> (16 - s))));
      }
    }
    if (drawable_line()) {
      if (!mfp_colour_monitor()) {
        if (!(border & 1)) {
          // Lengths here are in 16-pixel words: 40 without borders, and a sum of 48 in both cases
          // with them.
          draw_line_piece(0, 40, 0, 0);
        } else if (current_line.tricks & LT_START_60HZ) {
          draw_line_piece(-12, 72, -12, 0);
        } else {
          draw_line_piece(4, 40, 4, 0);
        }
      }
      draw_next_scanline();
    }
    if (block) memcpy(block, ram_save, n);
    shifter_draw_pointer = end;
    scanline_drawn_so_far = 384;
  } else if (border_line() && drawable_line()) {
    if (!mfp_colour_monitor()) draw_line_piece((border & 1) ? 48 : 40, 0, 0, 0);
    draw_next_scanline();
    scanline_drawn_so_far = 384;
  }
}

void TShifter::EndHBL60Hz() {
  // At two cycles per byte, 52 to 376 fetches 162 bytes, but 52 to 372 is an ordinary 60 Hz line
  // of 160. Once the end is known to be 372, the two bytes credited for the early start are taken
  // back.
  if ((current_line.tricks & LT_START_60HZ) && current_line.end_cycle == 372) {
    current_line.tricks &= ~LT_START_60HZ;
    shifter_draw_pointer -= 2;
    current_line.bytes -= 2;
  }
  // The short line of 56 to 372 holds 158 bytes. If it started at 52 or does not end at 372 it is
  // not short, and the counter regains two bytes.
  if ((current_line.tricks & LT_END_60HZ) &&
      (current_line.start_cycle == 52 || current_line.end_cycle != 372)) {
    current_line.tricks &= ~LT_END_60HZ;
    shifter_draw_pointer += 2;
  }
}

void TShifter::IncScanline() {
  // Tests the line just finished, so it must precede the update of current_line. Such a line is 4
  // cycles shorter than the 512 of 50 Hz, and the planned event moves forward by as much.
  if (current_line.cycles == 508 && shifter_freq_at_start_of_vbl == 50) {
    if (event_plan_50hz_vbl) event_plan_50hz_vbl->time -= 4;
    lines_508++;
  }
  scan_y++;
  pixel_shift = 0;
  // Scrolling starts the picture 16 positions later, unless the extra fetch makes up for it.
  left_border = shifter_hscroll ? 48 : 32;
  if (shifter_hscroll_extra_fetch) left_border -= 16;
  right_border = 32;
  overscan_add_extra = 0;
  extra_added = 0;
  // No byte can equal 999, so it marks that no middle byte has been written on this line.
  counter_mid_byte = 999;
  previous_line = current_line;
  // Of the record prepared for it the line takes the tricks; the rest is set below.
  current_line.tricks = next_line.tricks;
  bool fetched = FetchingLine() || (scan_y == -29 && (previous_line.tricks & LT_TOP_OFF)) ||
                 (scan_y == 0 && previous_line.bytes == 0);
  current_line.bytes = fetched ? (screen_res == 2 ? 80 : 160) : 0;
  if (screen_res == 2 || shifter_freq == 72) {
    current_line.start_cycle = 0;
    current_line.end_cycle = 160;
    current_line.cycles = 224;
    shifter_draw_pointer += 2u * shifter_fetch_extra_words;
    if (shifter_skip_raster_for_hscroll) shifter_draw_pointer += 2;
  } else if (shifter_freq == 60) {
    current_line.start_cycle = 52;
    current_line.end_cycle = 372;
    current_line.cycles = 508;
  } else {
    current_line.start_cycle = 56;
    current_line.end_cycle = 376;
    current_line.cycles = 512;
  }
  tricks_applied = 0;
  next_line.tricks = 0;
  // Set last, so that the high resolution step above still used the value left by the previous
  // line.
  shifter_skip_raster_for_hscroll = shifter_hscroll != 0;
}

uint32_t TShifter::ReadSDP(int cycle) {
  if (bad_drawing) {
    if (scan_y < 0) return xbios2;
    if (scan_y >= shifter_y) return xbios2 + 32000;
    int L = 160 / res_vertical_scale;
    int x = cycle / 2;
    return (xbios2 + uint32_t(scan_y * L + (L < x ? L : x))) & ~1u;
  }
  CheckSideOverscan();
  if (!FetchingLine()) return shifter_draw_pointer;
  int n = current_line.bytes;
  // Scrolling fetches one more group of words: 2, 8 or 4 bytes according to the mode.
  if (shifter_skip_raster_for_hscroll) n += shifter_freq == 72 ? 2 : screen_res == 0 ? 8 : 4;
  int f = (shifter_hscroll_extra_fetch && shifter_skip_raster_for_hscroll) ? 16 : 8;
  int d;
  if (left_border == 0 || screen_res == 2) {
    d = 14 - f;
  } else {
    // With f = 8 the counter starts to move at cycle 64, two cycles per byte and in even steps:
    // cycle 100 reads start + 18.
    d = 40 - f;
    if (hacks() && current_line.cycles == 508 && previous_line.cycles == 512) {
      // Two changes to 60 Hz shortly before the line start.
      int32_t T0 = cpu_timer_at_start_of_hbl;
      int k1 = -1, k2 = -1;
      for (int k = 0; k < 32; k++) {
        // Walks the ring of 32 changes backwards from the newest. k1 becomes the last change
        // before the line start and k2 the one before that.
        int i = (shifter_freq_change_idx - k) & 31;
        if (time_diff(shifter_freq_change_time[i], T0) < 0) {
          if (k1 < 0) {
            k1 = i;
          } else {
            k2 = i;
            break;
          }
        }
      }
      if (k2 >= 0 && shifter_freq_change[k1] == 60 && shifter_freq_change[k2] == 60 &&
          time_diff(shifter_freq_change_time[k1], T0) >= -71 &&
          time_diff(shifter_freq_change_time[k2], T0) >= -151) {
        d = 42 - f;
      }
    }
  }
  int x = cycle / 2 - d;
  uint32_t start = shifter_draw_pointer_at_start_of_line;
  if (x >= n) return start + uint32_t(n) + 2u * shifter_fetch_extra_words;
  if (x >= 0) return start + uint32_t(x & ~1);
  return start;
}

void TShifter::WriteSDP(uint32_t address, uint8_t value) {
  uint32_t off = address & 0xFF;
  // With at most 4 MB the high byte keeps 6 bits, which holds the counter below 0x400000.
  if (off == 0x05 && mem_len <= 0x400000) value &= 0x3F;
  if (off == 0x09) value &= 0xFE;
  int t = shifter_line_cycle();
  bool fetched = FetchingLine();
  bool started = fetched && t >= current_line.start_cycle + 12;
  bool ended = fetched && t > current_line.end_cycle + 12;
  bool during = started && !ended;

  // Pixels up to now are converted with the old counter before it changes. Then r is the offset by
  // the cycle-exact reading and v the offset reached by the conversion.
  Render(t, RENDER_COUNTER_WRITE);
  int r = int(ReadSDP(t) - shifter_draw_pointer_at_start_of_line);
  int v = int(shifter_draw_pointer - shifter_draw_pointer_at_start_of_line);

  // Fetching may have carried into the middle byte since it was written; writing the low byte puts
  // the written value back.
  if (off == 0x09 && counter_mid_byte != 999 &&
      uint32_t(counter_mid_byte) != ((shifter_draw_pointer >> 8) & 0xFF)) {
    shifter_draw_pointer = (shifter_draw_pointer & 0xFF00FF) | (uint32_t(counter_mid_byte) << 8);
  }
  uint32_t counter = shifter_draw_pointer;
  int shift = off == 0x05 ? 16 : off == 0x07 ? 8 : 0;
  counter = (counter & ~(0xFFu << shift)) | (uint32_t(value) << shift);

  if (off == 0x09 && during) {
    if (hacks() && (v == 8 || v == 16)) {
      // The bytes already passed are added to the new counter and taken off the extra, as in
      // ShiftSDP.
      counter += uint32_t(v);
      overscan_add_extra -= v;
    }
    if (hacks() && v == current_line.bytes - 8 && v < r) counter -= 8;
    if ((current_line.tricks & LT_RIGHT_OFF) && !extra_added && t > 416) {
      overscan_add_extra +=
          ((current_line.end_cycle - t + 12) / 2 - 44) - (384 - scanline_drawn_so_far) / 2;
    }
    if (!extra_added && (current_line.tricks & LT_LEFT_OFF) && shifter_hscroll > 11) {
      overscan_add_extra += 8;
    }
    if (hacks() && shifter_hscroll && left_border == 0 && !extra_added) {
      counter += (previous_line.tricks & LT_END_PULSE) ? uint32_t(-2) : 2u;
    }
  } else if (off == 0x09 && ended) {
    current_line.tricks |= LT_COUNTER_WRITTEN_LATE;
  }
  // The line start moves by the same difference, so that ReadSDP, which counts from it, follows
  // the written value for the rest of the line.
  shifter_draw_pointer_at_start_of_line += counter - shifter_draw_pointer;
  shifter_draw_pointer = counter;
  if (hacks() && off == 0x07 && fetched) counter_mid_byte = value;
  current_line.tricks |= LT_COUNTER_WRITTEN;
}
