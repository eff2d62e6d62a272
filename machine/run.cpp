/*
 * Drives the emulation by events: run lets the CPU execute until cpu_cycles is used up, calls the
 * handler in screen_event_vector, and has prepare_event_again choose the next one. Candidates are
 * the current entry of the frame's event plan, the MFP timers, the floppy controller and the
 * drives' index pulses. The scanline and VBL handlers draw, raise interrupts and move
 * screen_event_pointer on, which must happen before the next choice. The VBL handler also ties
 * emulated time to host time, by waiting, skipping frames and polling host events. Emulated times
 * are compared through time_diff, host times in milliseconds.
 */
#include "machine/run.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/shell_services.h"
#include "cpu/exception.h"
#include "cpu/m68000.h"
#include "cpu/registers.h"
#include "cpu/stmemory.h"
#include "input/hd6301.h"
#include "input/ikbd.h"
#include "input/input_frame.h"
#include "input/joydevice.h"
#include "input/paste.h"
#include "input/rs232.h"
#include "input/stports.h"
#include "machine/agenda.h"
#include "machine/blitter.h"
#include "machine/emudetect.h"
#include "machine/jitter.h"
#include "machine/mfp.h"
#include "machine/option.h"
#include "machine/sound_regs.h"
#include "sound/dma_sound.h"
#include "sound/psg_capture.h"
#include "sound/sound.h"
#include "storage/drive.h"
#include "storage/fdc.h"
#include "storage/floppy_image.h"
#include "storage/gemdos.h"
#include "support/clock.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/osd.h"
#include "video/palette.h"
#include "video/shifter.h"

// Volatile because the loops in run test it while code called from them, such as reset_st, changes
// it.
volatile int runstate = RUNSTATE_STOPPED;

int32_t power_on_time = 0;
int time_of_next_event = 0;
EVENTPROC screen_event_vector = nullptr;
screen_event_entry *screen_event_pointer = event_plan_50hz;
int cpu_time_of_start_of_event_plan = 0;
int cpu_time_of_last_vbl = 0;
int32_t cpu_timer_at_start_of_hbl = 0;
bool hbl_pending = false, vbl_pending = false;
int time_of_last_hbl_interrupt = 0, time_of_last_vbl_interrupt = 0;
int time_of_next_timer_b = 0;
int32_t shifter_cycle_base = 0;
int shifter_freq_idx = 0;
int shifter_freq_at_start_of_vbl = 50;
int screen_res_at_start_of_vbl = 0;
// Indexed by shifter_freq_idx: 50, 60, then 72 Hz. The first three entries are recomputed from
// base_line_cycles when the CPU clock changes.
int scanline_time_in_cpu_cycles[4] = {512, 508, 224, 128};
int scanline_time_in_cpu_cycles_at_start_of_vbl = 512;
int cpu_cycles_from_hbl_to_timer_b = 404;
unsigned n_cpu_cycles_per_second = 8000000;
unsigned new_n_cpu_cycles_per_second = 0;
unsigned n_millions_cycles_per_sec = 8;

uint32_t timer = 0;
int run_speed_ticks_per_second = 1000;
uint32_t speed_limit_wait_till = 0, frame_delay_timeout = 0, auto_frameskip_target_time = 0;
// A frameskip of 8 means automatic. frameskip_count is the number of frames left until the next
// one is drawn.
int frameskip = 8, frameskip_count = 1;
int slow_motion_speed = 100, cut_slow_motion_speed = 0;
int fast_forward_max_speed = 0;  // unlimited
bool disable_speed_limiting = false;
uint32_t avg_frame_time = 0, avg_frame_time_timer = 0;
int avg_frame_time_counter = 0;
int shortcut_vbl_count = 0;
bool psg_always_capture_on_start = false;
void (*scanline_observer)() = nullptr;

// The order must be that of the MFP timer numbers, since prepare_event_again uses one index for
// the timeout times and for this table.
const EVENTPROC event_mfp_timer_timeout[4] = {event_timer_a_timeout, event_timer_b_timeout,
                                              event_timer_c_timeout, event_timer_d_timeout};

static const int base_line_cycles[3] = {512, 508, 224};

// Cycles until the next multiple of 10 from shifter_cycle_base. The large multiple of 10 keeps the
// remainder positive: 13 cycles after the base, (-13 + 8000000) % 10 gives 7, and 13 + 7 is 20.
int eclock_phase_wait() { return (time_diff(shifter_cycle_base, cpu_time_now()) + 8000000) % 10; }

static int frame_ms() { return (run_speed_ticks_per_second + shifter_freq / 2) / shifter_freq; }

// The fraction of a millisecond the whole-millisecond frame lengths have left over, in
// 1/pace_freq ms, and the frequency it was counted for.
static int pace_carry = 0, pace_freq = 0;

// Zero matches no real frequency, so the next frames_pace_ms call starts its carry afresh.
void frame_pace_restart() { pace_freq = 0; }

// Returns the length of n frames in whole milliseconds and carries the remainder, so rounding
// errors do not add up. At 60 Hz with 1000 ticks the carry starts at 30, and single frames come
// out as 17, 16 and 17 ms, 50 ms for three. Each call uses up its frames, so ask once for each
// stretch of time.
uint32_t frames_pace_ms(int n) {
  if (pace_freq != shifter_freq) {
    // Half a millisecond to start with: the first frame has the rounded length.
    pace_freq = shifter_freq;
    pace_carry = shifter_freq / 2;
  }
  int total = n * run_speed_ticks_per_second + pace_carry;
  if (total < 0) total = 0;
  pace_carry = total % shifter_freq;
  return uint32_t(total / shifter_freq);
}

static int freq_index(int freq) { return freq == 50 ? 0 : freq == 60 ? 1 : 2; }

static screen_event_entry *first_plan_entry() {
  bool boosted = n_cpu_cycles_per_second > CpuNormalHz;
  return (boosted ? event_plan_boosted : event_plan)[shifter_freq_idx];
}

// ---------------------------------------------------------------- choosing events

void prepare_event_again() {
  // The plan's screen event is the first candidate. A later candidate due at the same time or
  // earlier replaces it, so the order of the tests below settles ties.
  int t = time_add(cpu_time_of_start_of_event_plan, screen_event_pointer->time);
  EVENTPROC routine = screen_event_pointer->event;
  // The timers that run or wait for their new period, one bit in each timer's byte, visited
  // from timer A on: a later timer's timeout at the same time wins.
  static_assert(sizeof(bool) == 1, "the timers' flags are read four at a time");
  uint32_t enabled, changing;
  memcpy(&enabled, mfp_timer_enabled, 4);
  memcpy(&changing, mfp_timer_period_change, 4);
  for (uint32_t active = enabled | changing; active; active &= active - 1) {
    // The lowest set bit gives the timer: with A and C active the word is 0x00010001, so the bit
    // numbers 0 and 16 become 0 and 2. The loop step then clears that bit.
    int i = __builtin_ctz(active) >> 3;
    if (time_diff(t, mfp_timer_timeout[i]) >= 0) {
      t = mfp_timer_timeout[i];
      routine = event_mfp_timer_timeout[i];
    }
  }
  // Control value 8 is event-count mode, where timer B counts display lines instead of running
  // from the clock.
  if (mfp_reg[MFPR_TBCR] == 8 && time_diff(t, time_of_next_timer_b) >= 0) {
    t = time_of_next_timer_b;
    routine = event_timer_b;
  }
  if (time_diff(t, int32_t(WD1772.NextUpdate)) >= 0) {
    t = int32_t(WD1772.NextUpdate);
    routine = event_wd1772;
  } else if (time_diff(t, int32_t(SF314[0].time_of_next_ip)) >= 0) {
    t = int32_t(SF314[0].time_of_next_ip);
    routine = event_driveA_ip;
  } else if (time_diff(t, int32_t(SF314[1].time_of_next_ip)) >= 0) {
    t = int32_t(SF314[1].time_of_next_ip);
    routine = event_driveB_ip;
  }
  time_of_next_event = t;
  screen_event_vector = routine;
  // The distance is rounded up to a multiple of 4, so 10 becomes 12 and an event is not called
  // early. Count and target move by the same amount, which leaves the present time unchanged. An
  // event already overdue leaves cpu_cycles at or below zero, and run then calls it at once.
  int d = (time_diff(t, cpu_timer) + 3) & -4;
  cpu_cycles += d;
  cpu_timer = time_add(cpu_timer, d);
}

void prepare_next_event() { prepare_event_again(); }

// Rescales everything counted in CPU cycles from 8 MHz to the chosen clock: at 16 MHz a 512-cycle
// line becomes 1024. The sources are the unscaled tables, so repeated changes do not build up
// errors.
void prepare_cpu_boosted_event_plans() {
  n_millions_cycles_per_sec = n_cpu_cycles_per_second / 1000000;
  int m = int(n_millions_cycles_per_sec);
  for (int i = 0; i < 3; i++) {
    screen_event_entry *from = event_plan[i], *to = event_plan_boosted[i];
    for (;; from++, to++) {
      to->time = m * from->time / 8;
      to->event = from->event;
      // The test comes after the copy so that the closing null entry reaches the boosted plan too.
      // event_vbl_interrupt relies on it to find the end.
      if (from->event == nullptr) break;
    }
    scanline_time_in_cpu_cycles[i] = m * base_line_cycles[i] / 8;
  }
  for (int k = 0; k < 16; k++) mfp_timer_prescale[k] = m * mfp_timer_8mhz_prescale[k] / 8;
  // The timers must be set up again after the prescale table has changed, and the next event
  // chosen after that.
  mfp_init_timers();
  if (runstate == RUNSTATE_RUNNING) prepare_event_again();
  CheckResetDisplay(false);
}

// The frame's timing latched at the end of every VBL and when the time base is set. The
// resolution is latched apart (at the time base, and when a change was acted on), so that a
// change made during the VBL's event handling, after its resolution check, is seen at the next.
static void latch_frame_timing() {
  shifter_freq_at_start_of_vbl = shifter_freq;
  scanline_time_in_cpu_cycles_at_start_of_vbl = scanline_time_in_cpu_cycles[shifter_freq_idx];
  cpu_cycles_from_hbl_to_timer_b = shifter_freq == 60 ? 400 : shifter_freq == 72 ? 192 : 404;
}

void init_timings() {
  // A reset from inside a run that goes on (the crash path, a reset that keeps running)
  // does not stop the clock: the frame under way runs on, so that frames keep their length
  // and the frame's work (host events, pacing) comes at the frame rate whatever the machine
  // does. Otherwise the time base starts at the power-on time with a new frame.
  const bool frame_runs_on = runstate == RUNSTATE_RUNNING;
  const int32_t t0 = frame_runs_on ? cpu_time_now() : power_on_time;
  WD1772.STR &= 0x7F;
  shifter_first_draw_line = 0;
  shifter_last_draw_line = shifter_y;
  // A monochrome monitor has only the 72 Hz frame, whatever frequency was set before.
  if (!mfp_colour_monitor()) shifter_freq = 72;
  shifter_freq_idx = freq_index(shifter_freq);
  hbl_pending = true;
  if (!frame_runs_on) {
    latch_frame_timing();
    screen_res_at_start_of_vbl = screen_res;
    cpu_time_of_start_of_event_plan = t0;
    screen_event_pointer = first_plan_entry();
    screen_event_vector = screen_event_pointer->event;
    time_of_next_event = time_add(t0, screen_event_pointer->time);
    // With the whole distance in cpu_cycles and the event's time in cpu_timer, the present time
    // works out as t0.
    cpu_cycles = screen_event_pointer->time;
    cpu_timer = time_of_next_event;
    cpu_time_of_last_vbl = t0;
    scan_y = -scanlines_above_screen[freq_index(shifter_freq)];
    shifter_cycle_base = t0;
    cpu_timer_at_start_of_hbl = time_add(time_of_next_event, -scanline_time_in_cpu_cycles_at_start_of_vbl);
  }
  // 160000 cycles is about 312 lines of 512, far enough away to keep the event out of the way
  // until a displayed line sets a real time.
  time_of_next_timer_b = time_add(t0, 160000);
  time_of_last_hbl_interrupt = time_of_last_vbl_interrupt = t0;
  // 0x70 holds the VBL vector. If the CPU already stands at that handler, the interrupt counts as
  // taken and its 60 cycles are charged; otherwise it is left pending.
  if ((ram_lpeek(0x70) & 0xFFFFFF) == pc) {
    M68000.InstructionTimeRound(60);
    vbl_pending = false;
  } else {
    vbl_pending = true;
  }
  for (int c = 0; c < 16; c++) mfp_time_of_start_of_last_interrupt[c] = time_add(t0, -22);
  mfp_init_timers();
  shifter_draw_pointer = shifter_draw_pointer_at_start_of_line = xbios2;
  shifter_pixel = shifter_hscroll;
  left_border = right_border = 32;
  overscan_add_extra = 0;
  scanline_drawn_so_far = 0;
  // The whole history is filled with the present frequency, so a look back finds no change from
  // before the reset.
  for (int i = 0; i < 32; i++) {
    shifter_freq_change[i] = uint8_t(shifter_freq);
    shifter_freq_change_time[i] = t0;
  }
  shifter_freq_change_idx = 0;
  ikbd_joy_poll_line = 0;
  dma_sound_on_this_screen = false;
  dma_sound_samples_countdown = dma_sound_output_countdown = 0;
  hbl_count = 0;
  // The timers were restarted above, so the event chosen earlier in the running frame may no
  // longer be the next.
  if (frame_runs_on) prepare_event_again();
}

// ---------------------------------------------------------------- events

void event_timer_a_timeout() { handle_timeout(MFP_TIMER_A); }
void event_timer_b_timeout() { handle_timeout(MFP_TIMER_B); }
void event_timer_c_timeout() { handle_timeout(MFP_TIMER_C); }
void event_timer_d_timeout() { handle_timeout(MFP_TIMER_D); }
void event_wd1772() { WD1772.OnUpdate(); }
void event_driveA_ip() { SF314[0].IndexPulse(); }
void event_driveB_ip() { SF314[1].IndexPulse(); }

// Bit 3 of the active edge register makes timer B count at the start of the displayed part of a
// line instead of its end, which is earlier by the display length.
static int timer_b_de_adjust() { return (mfp_reg[MFPR_AER] & 8) ? Glue.DE_cycles[shifter_freq_idx] : 0; }

void event_scanline() {
  // Only this thread writes the count; others read it with one atomic load.
  int c = hbl_count.load(std::memory_order_relaxed);
  hbl_count.store(time_add(c, 1), std::memory_order_release);
  ports_take_notices();
  // The test is for equality, which works because the count goes up by exactly one on each line.
  if (c == agenda_next_time && agenda_length) agenda_process();
  if (scanline_observer) scanline_observer();

  if (KVLOption.HD6301Emu && !HD6301.crashed) {
    // The 6301 gets an eighth of the line's CPU cycles, 64 for a line of 512. This must come
    // before IncScanline, while current_line still describes the line that has ended.
    if (hd6301_run_cycles(Shifter.current_line.cycles / 8) == -1) HD6301.crashed = 1;
  }

  int first = shifter_first_draw_line, last = shifter_last_draw_line;
  if (scan_y < first - 1) {
    if (scan_y >= draw_first_scanline_for_border) {
      if (!bad_drawing) Shifter.DrawScanlineToEnd();
      time_of_next_timer_b = time_add(time_of_next_event, 160000);
    }
  } else if (scan_y < last - 1) {
    if (!bad_drawing) Shifter.DrawScanlineToEnd();
    time_of_next_timer_b =
        time_add(time_of_next_event, cpu_cycles_from_hbl_to_timer_b + jitter_0_or_2() - timer_b_de_adjust());
  } else if (scan_y < draw_last_scanline_for_border) {
    if (!bad_drawing) Shifter.DrawScanlineToEnd();
    time_of_next_timer_b = time_add(time_of_next_event, 160000);
  }

  Shifter.EndHBL();
  Shifter.CheckVerticalOverscan();

  // The flag is cleared only when the latest frequency and shift mode changes both lie more than
  // 16 cycles before the line's end. A later change keeps it for the next line.
  if (freq_change_this_scanline) {
    if (time_diff(time_of_next_event, shifter_freq_change_time[shifter_freq_change_idx]) > 16 &&
        time_diff(time_of_next_event, shifter_shift_mode_change_time[shifter_shift_mode_change_idx]) > 16)
      freq_change_this_scanline = false;
    if (draw_line_off) {
      palette_convert_all();
      draw_line_off = false;
    }
  }

  scanline_drawn_so_far = 0;
  // The video counter has the 22 bits of 4 MB, and all 24 where more RAM is fitted.
  shifter_draw_pointer &= mem_len <= 0x400000 ? 0x3FFFFE : 0xFFFFFE;
  // Latched only after the finished line has been drawn and EndHBL has run, since both may still
  // move the pointer.
  shifter_draw_pointer_at_start_of_line = shifter_draw_pointer;
  cpu_timer_at_start_of_hbl = time_of_next_event;
  Shifter.IncScanline();

  int limit = 28;
  if (KVLOption.HD6301Emu) limit += M68000.EClockWait[ECLOCK_HBL];
  // An HBL interrupt taken within the limit of this line's start already counts for it, so no
  // second one is raised. The distance is absolute because that interrupt may lie on either side.
  if (abs(time_diff(cpu_timer_at_start_of_hbl, time_of_last_hbl_interrupt)) > limit) hbl_pending = true;

  if (dma_sound_on_this_screen) dma_sound_fetch();
  screen_event_pointer++;
}

void event_start_vbl() {
  // event_vbl_interrupt loads the counter again, so a screen base written between the two events
  // still takes effect.
  shifter_draw_pointer = shifter_draw_pointer_at_start_of_line = xbios2;
  shifter_pixel = shifter_hscroll;
  overscan_add_extra = 0;
  left_border = right_border = 32;
  screen_event_pointer++;
}

// Automatic borders: shown while the picture uses them (overscan counts the frames down).
// In full screen they change only in the mode that keeps the host resolution; there the
// window is neither grown nor shrunk, so its size stays in step with the borders.
static void vbl_automatic_borders() {
  // Bit 1 of border selects automatic borders and bit 0 says they are shown. Setting overscan to
  // 25 keeps them for 25 frames after the last use; the frame that counts it down to 0 hides them.
  if (!(border & 2) || !overscan) return;
  overscan--;
  bool can_change = !FullScreen || draw_fs_blit_mode == DFSM_KEEP_RESOLUTION;
  if (!(border & 1) && can_change) {
    border |= 1;
    if (!FullScreen) change_window_size_for_border_change(0, 1);
  }
  if (overscan > 0) return;
  overscan = 0;
  if ((border & 1) && can_change) {
    border &= ~1;
    if (!FullScreen) change_window_size_for_border_change(1, 0);
  }
  if (!(border & 1) && FullScreen && draw_grille_black < 4) draw_grille_black = 4;
}

// Steps 9 to 21 of the frame event: host events, pacing and frame skip.
static void vbl_pace_frame(bool vsync, bool shown) {
  // A deadline is chosen first, then host events are handled, the remaining time is waited out,
  // input and sound are served, and last it is decided whether the next frame is drawn.
  int F = frame_ms();
  // With automatic frame skip every frame paces itself: the next frame's length, taken once.
  int next = -1;
  auto next_frame_ms = [&next] {
    if (next < 0) next = int(frames_pace_ms(1));
    return uint32_t(next);
  };
  if (frameskip == 8) {
    if (fast_forward || slow_motion || vsync) {
      if (vsync) {
        frameskip_count = 1;
        auto_frameskip_target_time = timer;
      }
    } else {
      timer = timeGetTime();
      // Ahead of the target, the next frame is drawn and the wait lasts until the target. Behind
      // it, the target moves on by one frame and frameskip_count keeps running down, so even a
      // slow host draws one frame in eight.
      if (timer < auto_frameskip_target_time) {
        frameskip_count = 1;
        speed_limit_wait_till = auto_frameskip_target_time;
      } else {
        auto_frameskip_target_time += next_frame_ms();
      }
    }
  }

  int margin = 1;
  if (slow_motion) {
    int speed = cut_slow_motion_speed ? cut_slow_motion_speed : slow_motion_speed;
    if (speed < 1) speed = 1;
    // Speed is in thousandths of normal: 100 at 50 Hz gives 10000 / 50, or 200 ms a frame instead
    // of 20.
    frame_delay_timeout = timer + uint32_t((1000000 / speed) / shifter_freq);
    auto_frameskip_target_time = timer;
    frameskip_count = 1;
  } else if ((frameskip_count <= 1 || fast_forward) && !disable_speed_limiting) {
    frame_delay_timeout = speed_limit_wait_till;
    // With vsync the wait ends a quarter of a frame early, 5 ms of 20, leaving the rest to the
    // display's own sync.
    if (vsync) margin = F / 4;
  } else {
    frame_delay_timeout = timer;
  }

  bool was_slow = slow_motion != 0;
  for (int j = 0;; j++) {
    timer = timeGetTime();
    if (j >= 3 && int(frame_delay_timeout - timer) <= margin) break;
    // Slow motion has time to spare until its deadline: wait for events without spinning.
    int result = slow_motion && j >= 3 ? PeekEventWait(int(frame_delay_timeout - timer) - margin)
                                       : PeekEvent();
    // Outside slow motion a result of 2 or the 17th poll ends the loop, so a flood of host events
    // cannot hold up the frame. slow_motion is read afresh because an event may switch it off; the
    // rest of the wait is then dropped.
    if (!slow_motion && (result == 2 || j >= 16)) break;
  }
  if (was_slow && !slow_motion) frame_delay_timeout = timer;

  // A new clock speed is held until this point of the frame, since it rewrites the event plans and
  // the timers. Zero means that no change is waiting.
  if (new_n_cpu_cycles_per_second) {
    if (new_n_cpu_cycles_per_second != n_cpu_cycles_per_second) {
      n_cpu_cycles_per_second = new_n_cpu_cycles_per_second;
      prepare_cpu_boosted_event_plans();
    }
    new_n_cpu_cycles_per_second = 0;
  }

  // Sleep covers the wait up to the margin and the loop below spins through the rest, because a
  // sleep may end late.
  int e = int(frame_delay_timeout - timeGetTime()) - margin;
  if (e > 0) Sleep(uint32_t(e));
  if (vsync && shown) {
    Disp.VSync();
    timer = timeGetTime();
    draw_blit();
  } else {
    do timer = timeGetTime();
    while (int(frame_delay_timeout - timer) > 0);
    // Counting from the deadline instead of the actual wake-up keeps small overshoots out of the
    // following deadlines.
    if (e > 0) timer = frame_delay_timeout;
  }

  if (GUIPauseWhenInactive()) {
    timer = timeGetTime();
    avg_frame_time_timer = timer;
    avg_frame_time_counter = 0;
    auto_frameskip_target_time = timer;
  }

  // The flag marks fast forward started by disk access, so only that kind is ended when the
  // counter reaches 0.
  if (floppy_access_ff_counter) {
    floppy_access_ff_counter--;
    if (!fast_forward && floppy_access_ff_counter) {
      fast_forward_change(true, false);
      floppy_access_started_ff = true;
    } else if (fast_forward && floppy_access_ff_counter == 0 && floppy_access_started_ff) {
      fast_forward_change(false, false);
    }
  }

  if (avg_frame_time == 0) {
    // The value is the time of twelve frames. Until twelve have been counted, the first stands in
    // for them: 20 ms gives 240.
    avg_frame_time = 12 * (timer - avg_frame_time_timer);
  } else if (++avg_frame_time_counter > 11) {
    avg_frame_time = timer - avg_frame_time_timer;
    avg_frame_time_timer = timer;
    avg_frame_time_counter = 0;
  }

  JoyGetPoses();
  if (slow_motion) {
    // Zero makes the countdown below expire at once, so slow motion draws every frame.
    frameskip_count = 0;
    ShortcutsCheck();
    if (DoSaveScreenShot & 1) {
      Disp.SaveScreenShot();
      DoSaveScreenShot &= ~1;
    }
  }

  IKBD_VBL();
  if (KVLOption.HD6301Emu) HD6301.Vbl();
  RS232_VBL(0);
  Sound_VBL();
  dma_sound_vbl();

  if (--frameskip_count <= 0) {
    if (runstate == RUNSTATE_RUNNING && !bAppMinimized) {
      if (extended_monitor) {
        bad_drawing |= 6;
      } else {
        // Bit 0 rules out drawing line by line. Bit 1 then asks event_vbl_interrupt to draw the
        // whole picture at once, and is cleared there.
        bad_drawing &= 3;
        if (bad_drawing & 1) bad_drawing |= 3;
        else draw_begin();
      }
    }
    if (fast_forward) {
      frameskip_count = 20;
    } else {
      int f = (frameskip == 8 && vsync) ? 1 : frameskip;
      frameskip_count = f;
      if (frameskip == 8) {
        speed_limit_wait_till = timer + next_frame_ms();
        if (f == 8) auto_frameskip_target_time = speed_limit_wait_till;
      } else {
        // The f frames until the next drawn one, together.
        speed_limit_wait_till = timer + frames_pace_ms(f);
      }
    }
  }
  // The default of 0 sets the deadline to now, which means no speed limit.
  if (fast_forward) speed_limit_wait_till = timer + uint32_t(fast_forward_max_speed / shifter_freq);
}

void event_vbl_interrupt() {
  bool vsync = FSDoVsync && FullScreen && !fast_forward && !slow_motion;

  if (!extended_monitor) {
    // Lines down to the bottom border that had no scanline event are finished here, before the
    // picture is shown.
    for (; scan_y < draw_last_scanline_for_border; ) {
      if (!bad_drawing) Shifter.DrawScanlineToEnd();
      scanline_drawn_so_far = 0;
      shifter_draw_pointer_at_start_of_line = shifter_draw_pointer;
      Shifter.IncScanline();
    }
    scanline_drawn_so_far = 0;
    shifter_draw_pointer_at_start_of_line = shifter_draw_pointer;
  }

  bool shown = false;
  // With vsync the blit is left to vbl_pace_frame, which does it right after the display's sync;
  // shown tells it that there is a picture.
  if (draw_lock) {
    draw_end();
    if (!vsync) draw_blit();
    shown = true;
  } else if (bad_drawing & 2) {
    draw(false);
    bad_drawing &= ~2;
  }

  int limit = 28 + (KVLOption.HD6301Emu ? M68000.EClockWait[ECLOCK_VBL] : 0);
  if (time_diff(cpu_time_now(), time_of_last_vbl_interrupt) >= limit) vbl_pending = true;

  scan_y = -scanlines_above_screen[freq_index(shifter_freq)];

  for (int d = 0; d < 2; d++) {
    if (floppy_mediach[d]) floppy_mediach[d]--;
  }

  vbl_automatic_borders();

  // While this counts down, the ordinary resolution check is held off, so a program that keeps
  // switching resolution does not set the display up again on every frame.
  if (mixed_output > 0) {
    mixed_output--;
    if (mixed_output == 2) {
      init_screen();
      res_change();
    } else if (mixed_output == 0) {
      init_screen();
      if (screen_res == 0) res_change();
      screen_res_at_start_of_vbl = screen_res;
    }
  } else if (screen_res != screen_res_at_start_of_vbl) {
    init_screen();
    res_change();
    screen_res_at_start_of_vbl = screen_res;
  }

  // The count runs from 3 to below 0, so shortcuts are checked on every fourth frame.
  if (--shortcut_vbl_count < 0) {
    ShortcutsCheck();
    shortcut_vbl_count = 3;
  }

  vbl_pace_frame(vsync, shown);

  // Keep the E-clock origin within reach of now; steps of 60000 keep its phase.
  while (abs(time_diff(cpu_time_now(), shifter_cycle_base)) > 160000)
    shifter_cycle_base =
        time_add(shifter_cycle_base, time_diff(cpu_time_now(), shifter_cycle_base) > 0 ? 60000 : -60000);

  shifter_pixel = shifter_hscroll;
  overscan_add_extra = 0;
  left_border = right_border = 32;
  if (shifter_hscroll_extra_fetch && shifter_hscroll == 0) overscan = 25;
  scanline_drawn_so_far = 0;
  shifter_first_draw_line = 0;
  shifter_last_draw_line = shifter_y;
  if (emudetect_falcon_mode && emudetect_falcon_extra_height) {
    shifter_first_draw_line = -20;
    shifter_last_draw_line = 320;
    overscan = 25;
  }
  shifter_draw_pointer = shifter_draw_pointer_at_start_of_line = xbios2;

  // On a colour monitor, high resolution is accepted only once it has been held for more than 512
  // cycles, so brief switches within a line do not change the display. Leaving it takes effect at
  // once, at 50 Hz.
  if (mfp_colour_monitor()) {
    if (screen_res <= 1 && (Shifter.shift_mode & 2) &&
        time_diff(cpu_time_now(), shifter_shift_mode_change_time[shifter_shift_mode_change_idx]) > 512) {
      screen_res = 2;
      shifter_freq = 72;
      shifter_freq_idx = 2;
      init_screen();
    } else if (screen_res == 2 && !(Shifter.shift_mode & 2)) {
      screen_res = 0;
      shifter_freq = 50;
      shifter_freq_idx = 0;
      init_screen();
    }
  }

  // This must follow the changes above, because the next frame is timed by what is latched here.
  latch_frame_timing();
  // The planned time is used, not the present one, so an event called late does not lengthen the
  // frames that follow.
  cpu_time_of_last_vbl = time_of_next_event;

  screen_event_pointer++;
  // The null entry ends the plan. The new one starts from this VBL and is picked by the current
  // frequency and clock, so a change of either takes hold here.
  if (screen_event_pointer->event == nullptr) {
    cpu_time_of_start_of_event_plan = cpu_time_of_last_vbl;
    screen_event_pointer = first_plan_entry();
  }

  PasteVBL();
  Shifter.Vbl();
  if (shifter_freq_at_start_of_vbl == 50 && event_plan_50hz_vbl) event_plan_50hz_vbl->time = FRAME_CYCLES_50HZ;
}

// ---------------------------------------------------------------- the run

void run() {
  Disp.RunStart(false);
  if (psg_always_capture_on_start) psg_capture(true, "test.stym");
  GUIRunStart();
  // power_on leaves the program counter at rom_addr, so this tells a fresh start from a continued
  // run.
  if (pc == rom_addr) vemrdos_set_drive_reset();
  ikbd_run_start(pc == rom_addr);

  runstate = RUNSTATE_RUNNING;
  timer = timeGetTime();
  Sound_Start();
  Shifter.AddFreqChange(shifter_freq);
  init_screen();
  if (!bad_drawing) draw_begin();
  PortsRunStart();

  printf(">>> Start Emulation <<<\n");

  timer = timeGetTime();
  osd_init_run(true);
  frameskip_count = 1;
  frame_pace_restart();
  speed_limit_wait_till = timer + frames_pace_ms(1);
  avg_frame_time_counter = 0;
  avg_frame_time_timer = timer;
  ioaccess = 0;

  jmp_buf recovery;
  // Volatile keeps the value dependable after a longjmp. It is the outer handler, put back when
  // the run ends.
  jmp_buf *volatile saved = pJmpBuf;
  for (;;) {
    // The crash path puts the outer handler back, so each pass must set its own again before
    // setjmp.
    pJmpBuf = &recovery;
    if (setjmp(recovery)) {
      // An exception abandoned an instruction: build its frame and carry on.
      m68k_exception record = ExceptionObject;
      record.crash();
      pJmpBuf = saved;
      continue;
    }
    // A blit under way when the last run stopped, or when the CPU's exception in shared
    // mode left the Blitter's loop, goes on first.
    if (Blit.busy) Blitter_Draw();
    while (runstate == RUNSTATE_RUNNING) {
      M68000.ProcessWhileRunning();
      // Overdue events run one after another until the next lies ahead. Interrupts are taken only
      // then, and since taking one can change the timing, the next event is chosen again.
      while (cpu_cycles <= 0) {
        screen_event_vector();
        prepare_next_event();
        if (cpu_cycles > 0 && take_pending_interrupts()) prepare_event_again();
      }
    }
    break;
  }
  pJmpBuf = saved;

  PortsRunEnd();
  Sound_Stop(Quitting);
  Disp.RunEnd(false);
  runstate = RUNSTATE_STOPPED;
  GUIRunEnd();
  draw_end();
  CheckResetDisplay(false);
  osd_draw_full_stop();
  printf(">>> Stop Emulation <<<\n");
  // Tested last, so a requested restart is posted only after the state is STOPPED and the display
  // and sound have been shut down.
  if (RunWhenStop) {
    PostRunMessage();
    RunWhenStop = 0;
  }
  psg_capture(false, "");
}
