// The 68000 run alone, with no chip beside it, the way the run loop runs it between events:
// in budgets of one scan line, with the run loop's recovery point for exceptions.
#ifndef VEMRA_BENCH_CPU_ALONE_H
#define VEMRA_BENCH_CPU_ALONE_H

#include <cstdint>

// Runs the CPU from where it stands for the given cycles (cpu_cycles and cpu_timer go up by
// each budget). With count given, the instructions are stepped one by one and counted there;
// without, they run in the run loop's own loop.
void cpu_alone_run(int64_t cycles, long *count = nullptr);

#endif
