// Border and overscan decisions: what the sync and shift-mode writes logged during a line
// made of it, recorded as trick bits and applied once to the line's byte count, the video
// counter, the border widths and the end-of-line addition.
#include <cstdlib>
#include <cstring>

#include "video/display.h"
#include "video/draw.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/emudetect.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/run.h"
#include "video/palette.h"
#include "video/shifter.h"

namespace {

bool hacks() { return KVLOption.SpecificHacks != 0; }

// Blanks the host colours only; STpal keeps the ST's own.
void zero_host_palette() {
  for (int i = 0; i < 16; i++) PCpal[i] = 0;
}

// The ST address range a .. a + n as a stretch of the RAM block, or null outside RAM.
uint8_t *ram_at(int32_t a, int32_t n) {
  // RAM is stored backwards, so the pointer is to the stretch's last ST byte: for a = 100 and n =
  // 8 it is Mem_End - 108. The sign test comes before the unsigned sum, which a negative address
  // would wrap.
  if (Mem_End == nullptr || a < 0 || uint32_t(a) + uint32_t(n) > mem_len) return nullptr;
  return Mem_End - a - n;
}

}  // namespace

// Can run repeatedly within a line: steps wait for their cycle to pass, and trick bits or a border
// width of 0 keep an effect from being added twice. The order counts, because later steps test the
// bits and borders that earlier ones set.
void TShifter::CheckSideOverscan() {
  if (!FetchingLine() || screen_res > 2 || cpu_time_now() == power_on_time) return;
  const int now = shifter_line_cycle();
  LineRecord &line = current_line;

  if (screen_res == 2) {
    if (!freq_change_this_scanline) return;
    if (!(line.tricks & LT_EMPTY_LINE) && ShiftModeAtCycle(6) != 2) {
      line.tricks |= LT_EMPTY_LINE;
      draw_line_off = 1;
      // The line's 80 bytes are taken off in advance, so its normal fetch leaves the counter where
      // it was.
      shifter_draw_pointer -= 80;
      line.bytes -= 80;
    } else if (!(line.tricks & LT_START_60HZ) && ShiftModeAtCycle(164) != 2) {
      line.tricks |= LT_START_60HZ;
      shifter_draw_pointer += 14;
      line.bytes += 14;
    }
    return;
  }

  const int ws = shifter_wake_up_state();
  // Cycle corrections for the wake-up state, added to the limits below. In state 4, s is -2, so on
  // a non-STE machine L is 4 and R is 30.
  const int s = MMU[MMU_SHIFT_ADJUST][ws], y = MMU[MMU_SYNC_ADJUST][ws];
  const bool ste = KVLOption.STType == STE;
  const bool exact_stf = KVLOption.STType == STF;
  const int L = ste ? 2 + s : 6 + s;
  const int R = ste ? 26 + s : 32 + s;
  const int A = ste ? 36 : 52 + y;
  const int W = ste ? 40 : 54 + y;
  const int P0 = ste ? 458 : 460;
  const bool frame_50 = shifter_freq_at_start_of_vbl == 50;

  // 1. Left border.
  if (left_border) {
    int e = -1, d = -1;
    if (ste && ShiftModeChangeAtCycle(4) == 0 && (ShiftModeAtCycle(2) & 2)) {
      line.tricks |= LT_LEFT_OFF_STE;
    }
    if (!(line.tricks & LT_LEFT_OFF_STE)) {
      // Looks for a pulse of high resolution around the line's start. On a non-STE machine with s
      // = 0 it must begin between cycles -6 and 6 and end between 8 and 32, so 0 and 12 will do.
      e = NextShiftModeChange(L - 14, 2);
      if (e != -1 && L - 12 <= e && e <= L) {
        d = NextShiftModeChange(e);
        // A second write of mode 2 does not end the pulse, so the change after it is taken.
        if (d != -1 && ShiftModeChangeAtCycle(d) == 2) d = NextShiftModeChange(d);
        if (d != -1 && R - 24 <= d && d <= R) {
          // FreqAtCycle(e) is the frequency just before the pulse and FreqAtCycle(d) the one
          // inside it, logged as 72 by SetShiftMode.
          line.tricks |= (FreqAtCycle(e) == 60 && FreqAtCycle(d) == 72) ? LT_LEFT_OFF_60HZ
                                                                        : LT_LEFT_OFF;
        }
      }
    }
    bool applied = false;
    if (line.tricks & LT_LEFT_OFF_STE) {
      line.bytes += 20;
      overscan_add_extra += shifter_skip_raster_for_hscroll ? 10 : 4;
      pixel_shift = -8;
      applied = true;
    } else if (line.tricks & (LT_LEFT_OFF | LT_LEFT_OFF_60HZ)) {
      if (frame_50) shifter_pixel += 4;
      if (line.tricks & LT_LEFT_OFF_60HZ) {
        line.bytes += 24;
      } else {
        line.bytes += 26;
        overscan_add_extra += 2;
      }
      if (shifter_hscroll > 11) ShiftSDP(8);
      shifter_draw_pointer += 8;
      if (hacks()) {
        if (preload && d == 16 && e == 0) ShiftSDP(-2);
        if (previous_line.tricks & LT_COUNTER_WRITTEN_LATE) {
          if (shifter_hscroll && d == 12) {
            shifter_draw_pointer -= 4;
          } else if (d == 16 && !shifter_hscroll && shifter_fetch_extra_words) {
            shifter_draw_pointer += 4;
          } else if (d == 16 && shifter_hscroll && shifter_fetch_extra_words) {
            shifter_draw_pointer -= 2;
          }
        }
        if (!(previous_line.tricks & LT_END_PULSE) && e == -4 && d == 20 &&
            shifter_hscroll_extra_fetch && shifter_hscroll == 0) {
          overscan_add_extra += 2;
        }
      }
      applied = true;
    }
    if (applied) {
      // Zero also keeps this step from running again on the line and lets the two shift steps
      // below run.
      left_border = 0;
      line.start_cycle = L;
      overscan = 25;
    }
  }

  // 2. Empty line.
  if (!(line.tricks & LT_EMPTY_LINE)) {
    // The second case is a line that misses both starts. On a non-STE machine with y = 0 it is at
    // 50 Hz at 52, where a 60 Hz line would begin, and goes to 60 Hz at 56, where a 50 Hz line
    // would.
    int B = FreqAtCycle(30) == 50 ? 32 : 28;
    if ((now > B && (ShiftModeAtCycle(B + 2 + s) & 2)) ||
        (now >= A + 4 && left_border && FreqAtCycle(A) == 50 && FreqChangeAtCycle(A + 4) == 60)) {
      line.tricks |= LT_EMPTY_LINE;
    }
  }
  // Kept apart from detection, so a bit that was set before this call takes effect too. The 160
  // bytes are a normal line's fetch, taken back in advance.
  if ((line.tricks & LT_EMPTY_LINE) && !(tricks_applied & LT_EMPTY_LINE)) {
    tricks_applied |= LT_EMPTY_LINE;
    draw_line_off = 1;
    zero_host_palette();
    shifter_draw_pointer -= 160;
    line.bytes = 0;
  }

  // 3. Black line.
  if (frame_50 && !(line.tricks & LT_BLACK_LINE) && FreqAtCycle(28 + y) == 50 &&
      FreqAtCycle(32 + y) == 60) {
    // The switch to 60 Hz fell in the four cycles from 28 + y: with y = 0 a write at 28 to 31
    // qualifies. Memory is still fetched, so unlike an empty line the counter and byte count stay.
    line.tricks |= LT_BLACK_LINE;
  }
  if ((line.tricks & LT_BLACK_LINE) && !(tricks_applied & LT_BLACK_LINE)) {
    tricks_applied |= LT_BLACK_LINE;
    draw_line_off = 1;
    zero_host_palette();
  }

  // 4. Low-resolution shift.
  if (left_border == 0 && !(tricks_applied & LT_LOWRES_SHIFT)) {
    int B = CycleOfLastChangeToShiftMode(1);
    if (16 < B && B <= 40) {
      int Q = PreviousShiftModeChange(B);
      if (Q != -1 && ShiftModeChangeAtCycle(Q) == 0) {
        line.tricks |= LT_LOWRES_SHIFT;
        tricks_applied |= LT_LOWRES_SHIFT;
        // Low resolution at Q, then medium at B. For Q = 16 and B = 24 the 8 cycles give 4, and
        // the counter goes back 2 bytes.
        ShiftSDP(-(((B - Q) / 2) % 8) / 2);
        shifter_pixel += 4;
      }
    }
  }

  // 5. Medium-resolution shift.
  if (left_border == 0 && screen_res == 1 && !(tricks_applied & LT_MEDRES_SHIFT)) {
    int B = CycleOfLastChangeToShiftMode(1);
    if (11 < B && B <= 40) {
      int D = NextShiftModeChange(B);
      if (D != -1 && B < D && D <= 40 && ShiftModeChangeAtCycle(D) == 0) {
        int Q = PreviousShiftModeChange(B);
        int F = (Q >= 0 && ShiftModeChangeAtCycle(Q) == 0) ? B - Q : 0;
        // D - B is the time spent in medium resolution and F the low-resolution stretch before it,
        // if there was one. For 8 cycles and F = 0 the counter moves 4 bytes and the pixel shift
        // is 5.
        ShiftSDP((8 - (D - B) / 2) + F / 4);
        pixel_shift = 13 - (D - B);
        if (exact_stf || F) line.tricks |= LT_MEDRES_SHIFT;
        // Marked as applied even where the trick bit is not set, or the next call would shift the
        // counter again.
        tricks_applied |= LT_MEDRES_SHIFT;
      }
    }
  }

  // 6. Line started at 60 Hz.
  if (left_border && !(line.tricks & (LT_EMPTY_LINE | LT_START_60HZ)) && now >= W &&
      FreqAtCycle(W) == 60 &&
      ((shifter_freq == 50 && now < 374 + y) || FreqAtCycle(374 + y) == 50)) {
    // Started at 60 Hz but not ending so: the line begins 4 cycles early and fetches 2 bytes more.
    // Before cycle 374 + y the present frequency stands in for the one at the end.
    line.tricks |= LT_START_60HZ;
  }
  if ((line.tricks & LT_START_60HZ) && !(tricks_applied & LT_START_60HZ)) {
    tricks_applied |= LT_START_60HZ;
    left_border -= 4;
    overscan_add_extra += 2;
    line.bytes += 2;
    overscan = 25;
  }

  // 7. High resolution in the middle of the line.
  if (now > 166 + s && !(line.tricks & (LT_EMPTY_LINE | LT_HIRES_STOP)) &&
      (ShiftModeAtCycle(168 + s) & 2)) {
    line.tricks |= LT_HIRES_STOP;
    tricks_applied |= LT_HIRES_STOP;
    // Of 160 bytes 54 are left: fetching stops where high resolution was found.
    overscan_add_extra -= 106;
    line.bytes -= 106;
    draw_line_off = 1;
    zero_host_palette();
  }

  // 8. Preload detection.
  if (exact_stf && KVLOption.WakeUpState && !(line.tricks & LT_PRELOAD) && preload == 0 &&
      left_border && 56 < now && now <= 371 && !(line.tricks & (LT_EMPTY_LINE | LT_HIRES_STOP))) {
    bool to_high = false;
    int c = NextShiftModeChange(56, 1);
    if (c == -1) {
      // Medium resolution is looked for first, and high only if there was none.
      c = NextShiftModeChange(56, 2);
      to_high = true;
    }
    int g = c == -1 ? -1 : NextShiftModeChange(c, 0);
    if (g != -1 && 0 < g - c && g - c <= 24) {
      // Each 4 cycles leave one word, modulo 4. An odd count reached through high resolution is
      // mirrored: 12 cycles give 3, then 8 - 3 = 5, whose low two bits say 1 word.
      int p = ((g - c) / 4) % 4;
      if (to_high && (p & 1)) p = 8 - p;
      preload = uint8_t(p);
      line.tricks |= LT_PRELOAD;
    }
  }

  // 9. Preload application on the lines that follow.
  if (KVLOption.WakeUpState && preload && !(line.tricks & (LT_PRELOAD | LT_START_60HZ)) && now > 56) {
    int words = preload & 3;
    // The words already held put the counter 2 bytes back each. The line that detected the preload
    // carries LT_PRELOAD and is left out.
    ShiftSDP(-2 * words);
    if (KVLOption.WakeUpState == 5) {
      // In this state the effect is made in memory itself: 8 of every 16 bytes are zeroed in 14
      // blocks, after a copy to ram_save. The address is kept because EndHBLPreload must put the
      // same blocks back.
      int32_t a = int32_t(shifter_draw_pointer_at_start_of_line) - 2 * words - (hacks() ? 2 : 0);
      preload_save_address = a;
      for (int b = 0; b < 14; b++) {
        uint8_t *m = ram_at(a + 16 * b, 8);
        if (m) {
          memcpy(reinterpret_cast<uint8_t *>(ram_save) + 8 * b, m, 8);
          memset(m, 0, 8);
        }
      }
      tricks_applied |= LT_PRELOAD;
    }
    if (left_border) {
      // The picture moves left by 4 pixels a word, and the right border takes up what the left one
      // loses, so the total width holds.
      left_border -= 4 * words;
      right_border += 4 * words;
    } else if (hacks()) {
      ShiftSDP(8);
      pixel_shift = 4;
    }
    line.tricks |= LT_PRELOAD;
  }

  // 10. Line ended at 60 Hz.
  if (now > 372 && !(line.tricks & (LT_EMPTY_LINE | LT_HIRES_STOP | LT_END_60HZ)) &&
      FreqAtCycle(A + 2) != 60 && FreqAtCycle(374 + y) == 60) {
    // Not at 60 Hz for the start but so at the end: display stops 4 cycles early, which costs 2
    // bytes.
    line.tricks |= LT_END_60HZ;
    overscan_add_extra -= 2;
    line.bytes -= 2;
  }

  // 11. Right border.
  if (now >= 374 + y &&
      !(line.tricks & (LT_EMPTY_LINE | LT_RIGHT_OFF | LT_END_60HZ | LT_HIRES_STOP)) &&
      (FreqChangeAtCycle(376 + y) == 60 || FreqChangeAtCycle(374 + y) == 60 ||
       (ShiftModeAtCycle(380 + s) & 2))) {
    line.tricks |= LT_RIGHT_OFF;
    right_border = 0;
    overscan_add_extra += 28;
    // Display runs on from 376 to 464: 88 cycles at 2 cycles a byte make 44 bytes.
    line.bytes += 44;
    line.end_cycle = 464;
    overscan = 25;
  }

  // 12. End pulse.
  if (!(line.tricks & LT_END_PULSE)) {
    // A switch out of low resolution after cycle 432 and up to 459, with the return by 463,
    // empties the preload.
    int c = NextShiftModeChange(432);
    if (c != -1 && c <= 459 && ShiftModeChangeAtCycle(c) != 0) {
      int d = NextShiftModeChange(c, 0);
      if (d != -1 && d <= 463) {
        line.tricks |= LT_END_PULSE;
        preload = 0;
      }
    }
  }

  // 13. High resolution at the line's end switches the next line off.
  if (!(next_line.tricks & LT_EMPTY_LINE)) {
    // On a non-STE machine at 50 Hz P is 464, and the second window further down opens at 504.
    int P = P0 + (FreqAtCycle(P0 + 2) == 50 ? 4 : 0);
    if (now > P && (ShiftModeAtCycle(P + 2 + s) & 2)) {
      if (right_border) {
        next_line.tricks |= LT_EMPTY_LINE;
        // The line switched off shows nothing, so the picture area grows by one line to make up
        // for it.
        shifter_last_draw_line++;
      } else if (line.bytes == 204) {
        // 204 is 160 + 44, the right border open with the left one closed. The sum no longer
        // matches afterwards, so this happens once.
        line.bytes += 24;
      }
    } else {
      int P2 = P + (ste ? 38 : 40);
      if (now > P2 && (ShiftModeAtCycle(P2 + 2 + s) & 2)) {
        next_line.tricks |= LT_EMPTY_LINE;
        shifter_last_draw_line++;
      }
    }
  }
}

void TShifter::CheckVerticalOverscanAt(bool top, bool bottom) {
  const bool ste = KVLOption.STType == STE;
  const int ws = shifter_wake_up_state();
  int t = ste ? 502 : 506;
  // State 0 has 0 in the WU row, so it is tested by itself: a non-STE machine then decides at 504
  // instead of 506.
  if (MMU[MMU_WU][ws] == 1 || (!ste && ws == 0)) t -= 2;
  bool opened = false;
  if (emudetect_overscans_fixed) {
    opened = true;
  } else if (shifter_freq_at_start_of_vbl == 50) {
    // The STE also accepts 60 Hz that ends exactly at t - 2, which FreqAtCycle(t) alone would
    // report as 50.
    opened = FreqAtCycle(t) == 60 ||
             (ste && FreqAtCycle(t - 2) == 60 && FreqChangeAtCycle(t - 2) == 50);
  } else if (shifter_freq_at_start_of_vbl == 60 && bottom && FreqAtCycle(498) == 50) {
    current_line.tricks |= LT_BOTTOM_60HZ;
  }
  if (opened && shifter_freq_at_start_of_vbl == 50) {
    current_line.tricks |= top ? LT_TOP_OFF : LT_BOTTOM_OFF;
  }
  if (!(current_line.tricks & (LT_TOP_OFF | LT_BOTTOM_OFF | LT_BOTTOM_60HZ))) return;
  overscan = 25;
  // The next line now has display, so timer B needs a time on it. rand() & 2 is 0 or 2, a jitter
  // of two cycles.
  time_of_next_timer_b = time_add(time_of_next_event, cpu_cycles_from_hbl_to_timer_b + (rand() & 2));
  if (mfp_reg[MFPR_AER] & 0x08)
    time_of_next_timer_b = time_add(time_of_next_timer_b, -Glue.DE_cycles[shifter_freq_idx]);
  if (top) {
    // The top decision falls on line -30, so the line after it is the first one drawn.
    shifter_first_draw_line = -29;
    if (FullScreen && border == 2) {
      int d = -29 - draw_first_possible_line;
      draw_first_possible_line += d;
      draw_last_possible_line += d;
    }
  } else {
    shifter_last_draw_line = 247;
  }
}

// Decides at the line's end whether a preload is left for the next line, and puts back the memory
// that CheckSideOverscan zeroed.
void TShifter::EndHBLPreload() {
  const int ws = shifter_wake_up_state();
  if (MMU[MMU_WU][ws] == 2 && (current_line.tricks & LT_LEFT_OFF) &&
      !(current_line.tricks & (LT_END_PULSE | LT_END_60HZ)) &&
      (!(previous_line.tricks & LT_END_PULSE) || ShiftModeChangeAtCycle(-64) != 2)) {
    // Cycle -64 lies on the line before, at its cycle 448 if that line had 512. A high-resolution
    // write there, together with an end pulse, prevents the preload.
    preload = 1;
  } else if (current_line.cycles == 508 && preload && FetchingLine() && FreqAtCycle(0) == 60 &&
             FreqAtCycle(464) == 60) {
    // A picture line that ran at 60 Hz from start to end clears the preload.
    preload = 0;
  }
  if (ws == 5 && (tricks_applied & LT_PRELOAD)) {
    for (int b = 0; b < 14; b++) {
      // Blocks outside RAM were skipped when saving, and the same test skips them here, so stale
      // bytes are never copied back.
      uint8_t *m = ram_at(preload_save_address + 16 * b, 8);
      if (m) memcpy(m, reinterpret_cast<uint8_t *>(ram_save) + 8 * b, 8);
    }
  }
}
