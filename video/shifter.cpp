/*
 * Decodes the video registers, keeps the palette and turns writes of the sync and shift mode into
 * timing for the current line. Each such write goes into one of two rings of 32 entries, stamped
 * with absolute time, and the query methods turn a line cycle into absolute time through
 * cpu_timer_at_start_of_hbl and search the ring from its newest entry back. A write that alters
 * the picture in mid-line first has the line rendered up to the present cycle, so that what lies
 * to the left keeps the old state. The border code depends on these logs, so entries must be added
 * in order of time.
 */
#include "video/shifter.h"

#include <cstring>

#include "video/display.h"
#include "video/draw.h"
#include "machine/shell_services.h"
#include "cpu/exception.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "machine/emudetect.h"
#include "machine/option.h"
#include "machine/run.h"
#include "video/palette.h"

TShifter Shifter;

// Indexed by an MMU_ row and the column from shifter_wake_up_state(). Signed, since state 4 has a
// shift adjustment of -2.
int8_t MMU[4][6] = {
    {0, 2, 2, 1, 1, 2},   // WU
    {0, 2, 4, 3, 1, 2},   // WS
    {0, 2, 0, 0, -2, 2},  // shift_adjust
    {0, 2, 2, 0, 0, 2},   // sync_adjust
};

int shifter_wake_up_state() { return KVLOption.WakeUpState < 6 ? KVLOption.WakeUpState : 0; }

// Slot i of a value array belongs with slot i of its time array. The 33rd entry overwrites the
// oldest.
uint8_t shifter_freq_change[32];
int32_t shifter_freq_change_time[32];
uint8_t shifter_freq_change_idx = 0;
uint8_t shifter_shift_mode_change[32];
int32_t shifter_shift_mode_change_time[32];
uint8_t shifter_shift_mode_change_idx = 0;

int screen_res = 0;
int shifter_freq = 50;
int scan_y = -63;
const int scanlines_above_screen[4] = {63, 34, 61, 16};
uint32_t xbios2 = 0;
uint32_t shifter_draw_pointer = 0;
uint32_t shifter_draw_pointer_at_start_of_line = 0;
int shifter_pixel = 0;
uint8_t shifter_hscroll = 0;
uint8_t shifter_hscroll_extra_fetch = 0;
uint8_t shifter_skip_raster_for_hscroll = 0;
uint8_t shifter_fetch_extra_words = 0;
uint16_t STpal[16];
int shifter_first_draw_line = 0, shifter_last_draw_line = 200;
int shifter_x = 320, shifter_y = 200;
int left_border = 32, right_border = 32;
int overscan_add_extra = 0;
int overscan = 0;
int scanline_drawn_so_far = 0;
uint8_t freq_change_this_scanline = 0;
uint8_t draw_line_off = 0;
int mixed_output = 0;
int cpu_timer_at_res_change = 0;
uint8_t bad_drawing = 0;
uint8_t border = 2;
uint8_t border_last_chosen = 2;

int shifter_line_cycle() { return time_diff(cpu_time_now(), cpu_timer_at_start_of_hbl); }

// Clears the padding too, so a raw snapshot of the object has defined bytes throughout. This works
// only while the class holds plain data. The length 500 is none of those SetSyncMode sets, so it
// cannot count as a 508-cycle line in Line508Confusion.
TShifter::TShifter() {
  memset(static_cast<void *>(this), 0, sizeof *this);
  current_line.cycles = 500;
}

static bool is_ste() { return KVLOption.STType == STE; }

// The value of a register that does not answer: the data bus as it floats.
static uint8_t default_read(uint32_t address) {
  if (!is_ste()) return 0xFF;
  return ((address & 1) == 0 && address <= 0xFF8240) ? 0xFE : 0x00;
}

// Looks at the low byte alone: offsets 10-3F and 80-FF fault, while 00-0F, the palette at 40-5F
// and 60-7F do not.
static bool bus_error_area(uint32_t address) {
  uint32_t off = address & 0xFF;
  return (off >= 0x10 && off < 0x40) || off >= 0x80;
}

uint8_t TShifter::IORead(uint32_t address) {
  if (bus_error_area(address)) {
    exception(2, EA_READ, address);
    return 0;
  }
  uint32_t off = address & 0xFF;
  uint8_t def = default_read(address);
  if (off >= 0x40 && off < 0x60) {
    uint16_t c = STpal[(off - 0x40) / 2];
    return (off & 1) ? uint8_t(c) : uint8_t(c >> 8);
  }
  switch (off) {
    case 0x01: return uint8_t(xbios2 >> 16);
    case 0x03: return uint8_t(xbios2 >> 8);
    // The counter moves while it is being read: each byte is worked out for the cycle of its own
    // access, so the three bytes can come from different counter values.
    case 0x05: return uint8_t(ReadSDP(shifter_line_cycle()) >> 16);
    case 0x07: return uint8_t(ReadSDP(shifter_line_cycle()) >> 8);
    case 0x09: return uint8_t(ReadSDP(shifter_line_cycle()));
    // The two register bits sit on top of the floating bus: FC | mode here on both machines. At
    // offset 60 the STE's bus value is 0, so there the mode reads back bare.
    case 0x0A: return uint8_t((def & 0xFC) | sync_mode);
    case 0x0D: return is_ste() ? uint8_t(xbios2) : def;
    case 0x0F: return is_ste() ? shifter_fetch_extra_words : def;
    case 0x60: return uint8_t((def & 0xFC) | shift_mode);
    case 0x65:
      shifter_hscroll_extra_fetch = shifter_hscroll != 0;
      return is_ste() ? shifter_hscroll : def;
    default: return def;
  }
}

// A fine-scroll write early in a line still changes the line's left border.
static void hscroll_left_border_update(uint8_t value) {
  if (shifter_line_cycle() <= 52 && left_border > 0) {
    // With the extra fetch on, a scroll of 5 gives 48 - 16 = 32; with it off the border is 48. A
    // border already removed is 0 and never gets here, so it stays removed.
    shifter_skip_raster_for_hscroll = (value & 15) != 0;
    left_border = shifter_skip_raster_for_hscroll ? 48 : 32;
    if (shifter_hscroll_extra_fetch) left_border -= 16;
  }
}

void TShifter::IOWrite(uint32_t address, uint8_t value) {
  if (bus_error_area(address)) {
    exception(2, EA_WRITE, address);
    return;
  }
  uint32_t off = address & 0xFF;
  if (off >= 0x40 && off < 0x60) {
    // A byte written to either half of a colour lands in both halves: 07 gives 0707, which SetPal
    // then masks.
    SetPal(int(off - 0x40) / 2, uint16_t(((value & 0xF) << 8) | value));
    return;
  }
  bool ste = is_ste();
  switch (off) {
    case 0x01: {
      uint32_t v = value;
      // Up to 4 MB of memory the base keeps 22 bits, so its top byte is at most 3F.
      if (mem_len <= 0x400000) v &= 0x3F;
      xbios2 = (xbios2 & 0x00FFFF) | (v << 16);
      // On the STE a write to the high or middle byte clears the low one, so a program has to
      // write the low byte last.
      if (ste) xbios2 &= 0xFFFF00;
      break;
    }
    case 0x03:
      xbios2 = (xbios2 & 0xFF00FF) | (uint32_t(value) << 8);
      if (ste) xbios2 &= 0xFFFF00;
      break;
    case 0x05: case 0x07: case 0x09:
      if (ste) WriteSDP(address, value);
      break;
    case 0x0A: SetSyncMode(value); break;
    case 0x0D:
      if (ste) xbios2 = (xbios2 & 0xFFFF00) | (value & 0xFE);
      break;
    case 0x0F:
      if (ste) {
        // The part of the line already passed must be converted with the old offset, so this comes
        // before the store.
        Render(shifter_line_cycle(), RENDER_LINE_OFFSET);
        shifter_fetch_extra_words = value;
      }
      break;
    case 0x60: SetShiftMode(value); break;
    case 0x64:
      if (ste) {
        shifter_hscroll = value & 15;
        hscroll_left_border_update(value);
      }
      break;
    case 0x65:
      if (ste) {
        shifter_hscroll = value & 15;
        // Set before the border update, which reads this flag. A write to offset 64 leaves the
        // flag as it was.
        shifter_hscroll_extra_fetch = (value & 15) != 0;
        hscroll_left_border_update(value);
      }
      break;
    default: break;
  }
}

// Sets the frequency and moves the line's start, end and length, but only where the beam has not
// yet passed the deciding cycle. In high resolution the sync bit has no say: the line is 224
// cycles at 72 Hz.
void TShifter::SetSyncMode(uint8_t value) {
  int t = shifter_line_cycle();
  if (Line508Confusion()) t -= 4;
  sync_mode = value & 3;
  int freq, idx;
  if (screen_res >= 2) {
    freq = 72;
    idx = 2;
    current_line.cycles = 224;
  } else if (value & 2) {
    freq = 50;
    idx = 0;
    bool stf_wu2 = !is_ste() && MMU[MMU_WU][shifter_wake_up_state()] == 2;
    // At cycle 57 or 58 a 50 Hz write still makes a 512-cycle line on a non-STE machine in wake-up
    // states 1, 2 and 5, but not elsewhere.
    if (t <= (stf_wu2 ? 58 : 56)) current_line.cycles = 512;
    if (FetchingLine()) {
      if (t < 53 && left_border) current_line.start_cycle = 56;
      if (t < 373) current_line.end_cycle = 376;
      // Back at 50 Hz in time, the line gains the two bytes that CheckSideOverscan left out for
      // the 60 Hz variant: 24 become 26.
      if ((current_line.tricks & LT_LEFT_OFF_60HZ) && t < 372) {
        current_line.tricks = (current_line.tricks & ~LT_LEFT_OFF_60HZ) | LT_LEFT_OFF;
        current_line.bytes += 2;
        overscan_add_extra += 2;
      }
    }
  } else {
    freq = 60;
    idx = 1;
    if (t < 53) current_line.cycles = 508;
    if (FetchingLine()) {
      if (t < 53 && left_border) current_line.start_cycle = 52;
      if (t < 373) {
        current_line.end_cycle = 372;
        // The event has to be moved before timer B's own time is, or the two would no longer
        // compare equal. The line now ends at 372 instead of 376, hence the 4 cycles.
        if (time_of_next_event == time_of_next_timer_b) time_of_next_event = time_add(time_of_next_event, -4);
        time_of_next_timer_b = time_add(time_of_next_timer_b, -4);
      }
    }
  }
  // Must precede the store to shifter_freq. The log below takes an entry even when the frequency
  // stays the same.
  if (freq != shifter_freq) freq_change_this_scanline = 1;
  shifter_freq = freq;
  shifter_freq_idx = idx;
  AddFreqChange(freq);
  if (FullScreen && border == 2) {
    // Slides the drawn window to start at the first picture line; both ends move by d, so its
    // height stays.
    int d = shifter_first_draw_line - draw_first_possible_line;
    draw_first_possible_line += d;
    draw_last_possible_line += d;
  }
}

void TShifter::SetShiftMode(uint8_t value) {
  int t = shifter_line_cycle();
  if (Line508Confusion()) t -= 4;
  shift_mode = value & 3;
  if (emudetect_falcon_mode) return;
  if (extended_monitor) {
    screen_res = value & 1;
    return;
  }
  int m = value & 3;
  // Mode 3 acts as mode 2, so this method logs only 0, 1 or 2.
  if (m == 3) m = 2;
  AddShiftModeChange(m);
  // Comes before screen_res and the line drawer change, so the pixels already passed are drawn in
  // the old resolution.
  Render(t, RENDER_SHIFT_MODE);
  // High resolution shows up in the frequency log as 72, and leaving it logs the sync frequency
  // again. The left border test relies on finding 72 inside a pulse.
  AddFreqChange(m == 2 ? 72 : shifter_freq);
  if (screen_res >= 2) {
    freq_change_this_scanline = 1;
    return;
  }
  // Mode 2 gives 0 here, so a high-resolution pulse on a colour screen does not alter screen_res
  // as a change to medium does.
  int res = m & 1;
  if (res != screen_res) {
    shifter_x = res ? 640 : 320;
    if (draw_lock) draw_scanline = res ? draw_scanline_medres : draw_scanline_lowres;
    int now = cpu_time_now();
    // A change undone within 30 cycles cancels the mixed output it started; one that lasts longer
    // leaves it at 3.
    if (mixed_output == 3 && time_diff(now, cpu_timer_at_res_change) < 30) {
      mixed_output = 0;
    } else if (scan_y >= -30) {
      if (mixed_output == 0) {
        mixed_output = 3;
      } else if (mixed_output == 1) {
        mixed_output = 2;
      }
    }
    cpu_timer_at_res_change = now;
  }
  freq_change_this_scanline = 1;
  screen_res = res;
}

void TShifter::SetPal(int index, uint16_t value) {
  // Three bits per gun on the ST, four on the STE: 0F0F becomes 707 or F0F. The comparison below
  // needs the masked value.
  value &= is_ste() ? 0xFFF : 0x777;
  if (value == STpal[index]) return;
  if (draw_lock) {
    int t = shifter_line_cycle();
    if (t > 28) Render(t, RENDER_PALETTE);
  }
  STpal[index] = value;
  // This copy runs backwards, low byte first: colour 0 is at 78 and 79, colour 15 at 48 and 49.
  palette_exec_mem[78 - 2 * index] = uint8_t(value);
  palette_exec_mem[79 - 2 * index] = uint8_t(value >> 8);
  // On a line switched off the host palette has been zeroed, and converting a colour now would
  // make it visible again.
  if (!flashlight_flag && !draw_line_off) palette_convert(index);
}

// Absolute time of a log entry made now.
static int32_t log_time() {
  int32_t t = cpu_time_now();
  if (Shifter.Line508Confusion()) t = time_add(t, -4);
  return t;
}

void TShifter::AddFreqChange(int value) {
  // The index moves first, so it points at the newest entry once the call is done.
  shifter_freq_change_idx = uint8_t((shifter_freq_change_idx + 1) & 31);
  shifter_freq_change_time[shifter_freq_change_idx] = log_time();
  shifter_freq_change[shifter_freq_change_idx] = uint8_t(value);
}

void TShifter::AddShiftModeChange(int value) {
  shifter_shift_mode_change_idx = uint8_t((shifter_shift_mode_change_idx + 1) & 31);
  shifter_shift_mode_change_time[shifter_shift_mode_change_idx] = log_time();
  shifter_shift_mode_change[shifter_shift_mode_change_idx] = uint8_t(value);
}

namespace {

// One of the two change logs, walked from its newest entry backwards.
struct ChangeLog {
  const uint8_t *value;
  const int32_t *time;
  uint8_t newest;

  // k counts back from the newest entry and wraps: with newest 2, k = 5 gives slot 29.
  int at(int k) const { return (newest - k) & 31; }

  // Newest entry whose time is before T (strictly, or at most T); -1 when none.
  int newest_before(int32_t T, bool or_equal) const {
    for (int k = 0; k < 32; k++) {
      int32_t d = time_diff(time[at(k)], T);
      if (d < 0 || (or_equal && d == 0)) return at(k);
    }
    return -1;
  }
};

ChangeLog freq_log() {
  return {shifter_freq_change, shifter_freq_change_time, shifter_freq_change_idx};
}
ChangeLog shift_mode_log() {
  return {shifter_shift_mode_change, shifter_shift_mode_change_time, shifter_shift_mode_change_idx};
}

// Returns the value logged at precisely cycle x, or -1. Mode 0 is a real answer, so callers must
// not test for zero. Of two entries with the same time the newer wins.
int change_exactly_at(const ChangeLog &log, int x) {
  int32_t T = time_add(cpu_timer_at_start_of_hbl, x);
  int i = log.newest_before(T, true);
  if (i >= 0 && log.time[i] == T) return log.value[i];
  return -1;
}

// Gives a line cycle, which is negative when the change fell on an earlier line.
int previous_change(const ChangeLog &log, int x) {
  int i = log.newest_before(time_add(cpu_timer_at_start_of_hbl, x), false);
  return i < 0 ? -1 : time_diff(log.time[i], cpu_timer_at_start_of_hbl);
}

}  // namespace

// A change at cycle 30 is seen from cycle 31 on. A cycle still to come gives 0, which equals no
// frequency, so tests against 50 or 60 fail until the line gets there.
int TShifter::FreqAtCycle(int x) {
  if (x > shifter_line_cycle()) return 0;
  ChangeLog log = freq_log();
  int i = log.newest_before(time_add(cpu_timer_at_start_of_hbl, x), false);
  return i < 0 ? shifter_freq_at_start_of_vbl : log.value[i];
}

// Unlike FreqAtCycle, a cycle still to come gives the present register, since 0 would mean low
// resolution. Callers that need the real past compare the line cycle first.
int TShifter::ShiftModeAtCycle(int x) {
  if (x > shifter_line_cycle()) return shift_mode;
  ChangeLog log = shift_mode_log();
  int i = log.newest_before(time_add(cpu_timer_at_start_of_hbl, x), false);
  return i < 0 ? shift_mode : log.value[i];
}

int TShifter::FreqChangeAtCycle(int x) { return change_exactly_at(freq_log(), x); }

int TShifter::ShiftModeChangeAtCycle(int x) { return change_exactly_at(shift_mode_log(), x); }

int TShifter::NextShiftModeChange(int x, int value) {
  ChangeLog log = shift_mode_log();
  int32_t T = time_add(cpu_timer_at_start_of_hbl, x);
  int found = -1;
  // Goes on past the first match, so found ends as the earliest match after x. With changes at 4
  // and 16, x = 0 gives 4 and x = 4 gives 16.
  for (int k = 0; k < 32; k++) {
    int i = log.at(k);
    if (time_diff(log.time[i], T) <= 0) break;
    if (value == -1 || log.value[i] == value) found = i;
  }
  if (found < 0) return -1;
  return int16_t(time_diff(log.time[found], cpu_timer_at_start_of_hbl));
}

int TShifter::PreviousFreqChange(int x) { return previous_change(freq_log(), x); }

int TShifter::PreviousShiftModeChange(int x) { return previous_change(shift_mode_log(), x); }

// The change may lie on an earlier line and then comes out negative, so callers check the range.
int TShifter::CycleOfLastChangeToShiftMode(int value) {
  ChangeLog log = shift_mode_log();
  for (int k = 0; k < 32; k++) {
    int i = log.at(k);
    if (log.value[i] == value) return time_diff(log.time[i], cpu_timer_at_start_of_hbl);
  }
  return -1;
}

// After two 508-cycle lines running in a 50 Hz frame, writes are judged and logged 4 cycles
// earlier.
bool TShifter::Line508Confusion() {
  return previous_line.cycles == 508 && current_line.cycles == 508 &&
         shifter_freq_at_start_of_vbl == 50;
}

void TShifter::Reset(bool) {
  sync_mode = 0;
  shift_mode = uint8_t(screen_res);
  memset(shifter_freq_change, 0, sizeof shifter_freq_change);
  // The shift-mode log as the program starts with it: the newest entry stands for the mode
  // until the first write after the reset, so one left from the machine before (high
  // resolution from a monochrome one) must not be taken for it.
  memset(shifter_shift_mode_change, 0, sizeof shifter_shift_mode_change);
  for (int32_t &t : shifter_shift_mode_change_time) t = -1;
  shifter_shift_mode_change_idx = 0;
  preload = 0;
}

void TShifter::Vbl() {
  pixel_shift = 0;
  lines_508 = 0;
}
