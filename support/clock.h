// The millisecond clock and the millisecond sleep.
#ifndef VEMRA_SUPPORT_CLOCK_H
#define VEMRA_SUPPORT_CLOCK_H

#include <cstdint>

// Milliseconds from the time of day, unsigned 32-bit; compare readings by difference.
uint32_t timeGetTime();
// The reading for a given time of day, as timeGetTime computes it (it keeps the wrap state).
uint32_t timeGetTimeOf(long tv_sec, long tv_usec);
// Waits ms milliseconds; a signal may end the wait early.
void Sleep(uint32_t ms);

#endif
