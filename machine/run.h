// The run loop's time base for the scan lines.
#pragma once

#include <cstdint>

extern int32_t cpu_timer_at_start_of_hbl; // absolute time at which the current scan line began
extern int32_t shifter_cycle_base;        // origin of the 10-cycle E-clock phase
