#include <cstdlib>
#include <string>

#include "machine_fixture.h"
#include "video/display.h"
#include "video/shifter.h"

namespace {

int count_events(const screen_event_entry *plan, EVENTPROC which) {
  int n = 0;
  for (; plan->event; plan++) n += plan->event == which;
  return n;
}

const screen_event_entry *find(const screen_event_entry *plan, EVENTPROC which) {
  for (; plan->event; plan++) {
    if (plan->event == which) return plan;
  }
  return nullptr;
}

class TimingTest : public MachineTest {};

TEST_F(TimingTest, FramePlansPerFrequency) {
  struct Case {
    int idx, lines, first, line, start_vbl, vbl;
  };
  for (const Case &c : {Case{0, 313, 444, 512, 158712, 160256}, Case{1, 263, 444, 508, 132060, 133604},
                        Case{2, 501, 200, 224, 110680, 112224}}) {
    const screen_event_entry *plan = event_plan[c.idx];
    EXPECT_EQ(count_events(plan, event_scanline), c.lines);
    EXPECT_EQ(plan[0].time, c.first);
    EXPECT_EQ(plan[1].time - plan[0].time, c.line);
    EXPECT_EQ(find(plan, event_start_vbl)->time, c.start_vbl);
    const screen_event_entry *vbl = find(plan, event_vbl_interrupt);
    EXPECT_EQ(vbl->time, c.vbl);
    EXPECT_EQ(vbl->time, c.lines * c.line);  // the frame length
    EXPECT_EQ(vbl[1].event, nullptr);
    for (const screen_event_entry *e = plan; e[1].event; e++) EXPECT_LE(e->time, e[1].time);
  }
  // At 50 Hz the start of the VBL follows the 310th line.
  const screen_event_entry *start = find(event_plan_50hz, event_start_vbl);
  EXPECT_EQ(start - event_plan_50hz, 310);
}

// Frames wait whole milliseconds, the fraction carried: 1000 frames last the exact time within
// a millisecond at every frequency and speed (at 60 Hz 16 or 17 ms each, not 17 every time),
// the first one the rounded length, and a span of frames paced together the same.
TEST_F(TimingTest, FramePacingCarriesTheFractionOfAMillisecond) {
  const int saved_freq = shifter_freq, saved_speed = run_speed_ticks_per_second;
  for (int speed : {1000, 800, 1250}) {
    for (int freq : {50, 60, 72}) {
      SCOPED_TRACE(std::to_string(freq) + " Hz at " + std::to_string(speed) + " ms per second");
      shifter_freq = freq;
      run_speed_ticks_per_second = speed;
      const double exact = double(speed) / freq;
      frame_pace_restart();
      uint32_t first = frames_pace_ms(1), total = first;
      EXPECT_EQ(first, uint32_t((speed + freq / 2) / freq));
      for (int k = 1; k < 1000; k++) {
        uint32_t ms = frames_pace_ms(1);
        EXPECT_GE(ms, uint32_t(exact)) << k;
        EXPECT_LE(ms, uint32_t(exact) + 1) << k;
        total += ms;
      }
      EXPECT_NEAR(double(total), 1000 * exact, 1.0);
      for (int k = 0; k < 250; k++) total += frames_pace_ms(4);
      EXPECT_NEAR(double(total), 2000 * exact, 1.0);
    }
  }
  shifter_freq = saved_freq;
  run_speed_ticks_per_second = saved_speed;
}

TEST_F(TimingTest, BoostedPlansScaleWithTheClock) {
  n_cpu_cycles_per_second = 16000000;
  prepare_cpu_boosted_event_plans();
  EXPECT_EQ(find(event_plan_boosted_50hz, event_vbl_interrupt)->time, 320512);
  EXPECT_EQ(scanline_time_in_cpu_cycles[0], 1024);
  EXPECT_EQ(mfp_timer_prescale[1], 8);
  EXPECT_EQ(find(event_plan_50hz, event_vbl_interrupt)->time, 160256);
  n_cpu_cycles_per_second = 8999999;
  prepare_cpu_boosted_event_plans();
  EXPECT_EQ(scanline_time_in_cpu_cycles[0], 512);
}

TEST_F(TimingTest, TimerTiesWinAndBudgetsAreMultiplesOfFour) {
  init_timings();
  EXPECT_EQ(cpu_time_now(), 0);
  // A timer due on the same cycle as the next plan entry is taken first.
  mfp_timer_enabled[MFP_TIMER_C] = true;
  mfp_timer_timeout[MFP_TIMER_C] = screen_event_pointer->time;
  prepare_event_again();
  EXPECT_EQ(screen_event_vector, event_timer_c_timeout);
  mfp_timer_enabled[MFP_TIMER_D] = true;
  mfp_timer_timeout[MFP_TIMER_D] = screen_event_pointer->time;
  prepare_event_again();
  EXPECT_EQ(screen_event_vector, event_timer_d_timeout);
  mfp_timer_timeout[MFP_TIMER_D] = 301;
  mfp_timer_timeout[MFP_TIMER_C] = 302;
  prepare_event_again();
  EXPECT_EQ(screen_event_vector, event_timer_d_timeout);
  EXPECT_EQ(cpu_timer, 304);
  EXPECT_EQ(cpu_time_now(), 0);
  mfp_timer_enabled[MFP_TIMER_C] = mfp_timer_enabled[MFP_TIMER_D] = false;
}

TEST_F(TimingTest, FloppyUpdateHidesTheIndexPulses) {
  init_timings();
  SF314[0].time_of_next_ip = 100;
  SF314[1].time_of_next_ip = 100;
  WD1772.NextUpdate = 200;
  prepare_event_again();
  EXPECT_EQ(screen_event_vector, event_wd1772);
  WD1772.NextUpdate = 100000;
  prepare_event_again();
  EXPECT_EQ(screen_event_vector, event_driveA_ip);
  SF314[0].time_of_next_ip = 100000;
  prepare_event_again();
  EXPECT_EQ(screen_event_vector, event_driveB_ip);
}

// Runs the plan's events in order, as the run loop does between instructions.
void run_events_until(EVENTPROC stop_after) {
  for (;;) {
    EVENTPROC e = screen_event_vector;
    set_now(time_of_next_event);
    e();
    prepare_next_event();
    if (e == stop_after) return;
  }
}

TEST_F(TimingTest, ConsecutiveVblsAreAFrameApart) {
  disable_speed_limiting = true;
  shifter_freq = 50;
  mfp_gpip_no_interrupt = 0xF7;
  init_timings();
  WD1772.NextUpdate = SF314[0].time_of_next_ip = SF314[1].time_of_next_ip = 0x40000000;
  run_events_until(event_vbl_interrupt);
  int first = cpu_time_of_last_vbl;
  int lines = hbl_count.load();
  run_events_until(event_vbl_interrupt);
  EXPECT_EQ(cpu_time_of_last_vbl - first, 160256);
  EXPECT_EQ(hbl_count.load() - lines, 313);

  // A switch to 60 Hz during a frame takes effect with the next frame; meanwhile every further
  // line of the 50 Hz frame runs 508 cycles and brings its VBL 4 cycles earlier.
  shifter_freq = 60;
  shifter_freq_idx = 1;
  run_events_until(event_vbl_interrupt);
  EXPECT_EQ(cpu_time_of_last_vbl - first, 2 * 160256 - 312 * 4);
  run_events_until(event_vbl_interrupt);
  EXPECT_EQ(cpu_time_of_last_vbl - first, 2 * 160256 - 312 * 4 + 133604);
}

TEST_F(TimingTest, EClockOriginIsPulledToNowFromEitherSide) {
  disable_speed_limiting = true;
  init_timings();
  for (int offset : {-900000, 900000}) {
    screen_event_pointer = const_cast<screen_event_entry *>(find(event_plan_50hz, event_vbl_interrupt));
    time_of_next_event = screen_event_pointer->time;
    set_now(time_of_next_event);
    shifter_cycle_base = cpu_time_now() + offset;
    int phase = eclock_phase_wait();
    event_vbl_interrupt();
    EXPECT_LE(abs(cpu_time_now() - shifter_cycle_base), 160000) << offset;
    EXPECT_EQ(eclock_phase_wait(), phase);
  }
}

// Runs one frame event with drawing off and no frame due, so only its bookkeeping shows.
void one_frame_event() {
  disable_speed_limiting = true;
  bad_drawing = 1;
  frameskip_count = 100;
  screen_event_pointer = const_cast<screen_event_entry *>(find(event_plan_50hz, event_vbl_interrupt));
  time_of_next_event = screen_event_pointer->time;
  set_now(time_of_next_event);
  event_vbl_interrupt();
}

TEST_F(TimingTest, AutomaticBordersFollowTheFramesThatUseThem) {
  init_timings();
  struct Case {
    uint8_t border;
    bool full_screen;
    uint8_t fs_mode;
    int overscan;
    uint8_t border_after;
    int overscan_after;
    uint8_t grille_after;
  } cases[] = {
      {2, false, 1, 25, 3, 24, 0},  // a border trick shows the borders in a window
      {3, false, 1, 1, 2, 0, 0},    // and they go when its frames have run out
      {2, true, 1, 25, 2, 24, 0},   // full screen that changes resolution keeps them off
      {2, true, 1, 1, 2, 0, 4},     // and paints the letterbox black when they end
      {2, true, DFSM_KEEP_RESOLUTION, 25, 3, 24, 0},
      {3, true, DFSM_KEEP_RESOLUTION, 1, 2, 0, 4},
      {1, false, 1, 25, 1, 25, 0},  // borders always shown: no counting
      {0, false, 1, 25, 0, 25, 0},  // never shown
  };
  for (const Case &c : cases) {
    border = c.border;
    FullScreen = c.full_screen;
    draw_fs_blit_mode = c.fs_mode;
    overscan = c.overscan;
    draw_grille_black = 0;
    one_frame_event();
    EXPECT_EQ(border, c.border_after) << int(c.border) << " " << c.full_screen << " " << c.overscan;
    EXPECT_EQ(overscan, c.overscan_after) << int(c.border) << " " << c.full_screen << " " << c.overscan;
    EXPECT_EQ(draw_grille_black, c.grille_after) << int(c.border) << " " << c.full_screen << " " << c.overscan;
  }
  border = 2;
  FullScreen = 0;
  draw_fs_blit_mode = 1;
  overscan = 0;
}

TEST_F(TimingTest, ExtendedPaletteModeWithExtraHeightDrawsMoreLines) {
  init_timings();
  emudetect_falcon_mode = 1;
  emudetect_falcon_extra_height = 1;
  one_frame_event();
  EXPECT_EQ(shifter_first_draw_line, -20);
  EXPECT_EQ(shifter_last_draw_line, 320);
  EXPECT_EQ(overscan, 25);
  emudetect_falcon_mode = 0;
  one_frame_event();
  EXPECT_EQ(shifter_first_draw_line, 0);
  EXPECT_EQ(shifter_last_draw_line, shifter_y);
  emudetect_falcon_extra_height = 0;
  overscan = 0;
}

}  // namespace
