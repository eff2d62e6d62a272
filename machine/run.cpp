#include "machine/run.h"

int32_t cpu_timer_at_start_of_hbl;
int32_t shifter_cycle_base;
