// The speed benchmark's workloads: each starts its machine, runs its start-up (boot, set-up)
// and then the frames measured, natively. The benchmark runs them under callgrind and the
// wall-clock script runs them bare.
#ifndef VEMRA_BENCH_SPEED_WORKLOADS_H
#define VEMRA_BENCH_SPEED_WORKLOADS_H

#include <cstdint>
#include <string>

struct SpeedWorkload {
  const char *name;   // on the command line
  const char *title;  // in the table
  const char *image;  // the TOS image or the ROM run in its place
  int model;          // 0 STE, 1 STF
  bool mix;           // the CPU-bound mix: figures per 68000 instruction are given
  bool cpu_alone;     // the 68000 alone, on a memory map with the ROM, no chip beside it
  bool draw;          // every frame drawn into the host image, as in the program window
  bool sound;         // the sound mixed into the output ring, played a frame at a time
  int start_frames;   // the start-up run before the frames measured
};

extern const SpeedWorkload speed_workloads[];
extern const int speed_workload_count;

// The workload of that name, or null.
const SpeedWorkload *speed_workload(const std::string &name);

// What a run measured, its start-up left out: the emulated cycles of the frames measured,
// the cycles of the model's emulated second and the host nanoseconds they took.
struct SpeedRun {
  uint64_t cycles = 0;
  unsigned hz = 0;
  uint64_t host_ns = 0;
};

// Starts the workload, runs its start-up and then the given frames; false with a message
// when the machine could not be started.
bool speed_workload_run(const SpeedWorkload &w, int frames, SpeedRun &run, std::string &error);

// The 68000 instructions the mix executes on the CPU alone over the given cycles after its
// first frames (the same instructions as on the machine: nothing interrupts it).
long speed_mix_instructions(int frames_before, uint64_t cycles);

#endif
