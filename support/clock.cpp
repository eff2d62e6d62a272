#include "support/clock.h"

#include <sys/select.h>
#include <sys/time.h>

namespace {
// Seconds of the last reading masked to 20 bits, and the milliseconds added for every wrap
// of those 20 bits.
uint32_t old_tv_sec = 0;
uint32_t time_base = 0;
}  // namespace

uint32_t timeGetTimeOf(long tv_sec, long tv_usec) {
  uint32_t s = uint32_t(tv_sec) & 0xFFFFF;
  if (s < old_tv_sec) time_base += uint32_t(0x100000) * 1000u;
  old_tv_sec = s;
  return s * 1000u + uint32_t(tv_usec / 1000) + time_base;
}

uint32_t timeGetTime() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return timeGetTimeOf(long(tv.tv_sec), long(tv.tv_usec));
}

void Sleep(uint32_t ms) {
  timeval tv;
  tv.tv_sec = time_t(ms / 1000);
  tv.tv_usec = suseconds_t((ms % 1000) * 1000);
  select(0, nullptr, nullptr, nullptr, &tv);
}
