// The small random jitter of the chips' timing (0 or 2 cycles): a xorshift
// generator inline, where the C library's rand() takes a lock on every call.
#ifndef VEMRA_MACHINE_JITTER_H
#define VEMRA_MACHINE_JITTER_H

#include <cstdint>

inline uint32_t jitter_state = 2463534242u;

inline int jitter_0_or_2() {
  uint32_t x = jitter_state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  jitter_state = x;
  return int(x >> 16 & 2);
}

#endif
