// The run loop: 68000 instructions between the events of the frame's event plan,
// the MFP timers and the floppy hardware, and the per-line and per-frame work.
#ifndef VEMRA_MACHINE_RUN_H
#define VEMRA_MACHINE_RUN_H

#include <cstdint>

#include "machine/event_plan.h"

enum { RUNSTATE_RUNNING = 0, RUNSTATE_STOPPING = 1, RUNSTATE_STOPPED = 2 };
extern volatile int runstate;

// The clock when the machine is powered on: 0, except in tests that start it close to
// the point where the clock wraps.
extern int32_t power_on_time;
extern int time_of_next_event;
extern EVENTPROC screen_event_vector;
extern screen_event_entry *screen_event_pointer;
extern int cpu_time_of_start_of_event_plan;
extern int cpu_time_of_last_vbl;
extern int cpu_timer_at_start_of_hbl;
extern bool hbl_pending, vbl_pending;
extern int time_of_last_hbl_interrupt, time_of_last_vbl_interrupt;
extern int time_of_next_timer_b;
extern int shifter_cycle_base;
extern int shifter_freq_idx;
extern int shifter_freq_at_start_of_vbl;
extern int screen_res_at_start_of_vbl;
extern int scanline_time_in_cpu_cycles[4];
extern int scanline_time_in_cpu_cycles_at_start_of_vbl;
extern int cpu_cycles_from_hbl_to_timer_b;
extern unsigned n_cpu_cycles_per_second;
extern unsigned new_n_cpu_cycles_per_second;
extern unsigned n_millions_cycles_per_sec;

// Frame pacing.
extern uint32_t timer;
extern int run_speed_ticks_per_second;
extern uint32_t speed_limit_wait_till, frame_delay_timeout, auto_frameskip_target_time;
extern int frameskip, frameskip_count;
extern int slow_motion_speed, cut_slow_motion_speed;
extern int fast_forward_max_speed;
extern bool disable_speed_limiting;
extern uint32_t avg_frame_time, avg_frame_time_timer;
extern int avg_frame_time_counter;
extern int shortcut_vbl_count;
extern bool psg_always_capture_on_start;

// Frame pacing: the whole milliseconds of the next n frames at the speed setting and the
// video frequency, the fraction left over carried into the next call, so that a frame lasts
// run_speed_ticks_per_second / shifter_freq ms on average (the first one after a restart, or
// a change of frequency, the rounded length).
uint32_t frames_pace_ms(int n);
void frame_pace_restart();

void run();
void prepare_next_event();
void prepare_event_again();
void prepare_cpu_boosted_event_plans();
void init_timings();

void event_scanline();
// Called at every scan line after the agenda's jobs when set (by a driver that watches the
// run line by line, as the headless one counting its frames); none in the program.
extern void (*scanline_observer)();
void event_start_vbl();
void event_vbl_interrupt();
void event_timer_a_timeout();
void event_timer_b_timeout();
void event_timer_c_timeout();
void event_timer_d_timeout();
void event_wd1772();
void event_driveA_ip();
void event_driveB_ip();
extern const EVENTPROC event_mfp_timer_timeout[4];

// The E-clock phase: cycles to wait for the next 10-cycle boundary.
int eclock_phase_wait();

#endif
