#include <gtest/gtest.h>

#include "support/clock.h"

TEST(Clock, GrowsWithoutJumpAcrossTheSecondsWrap) {
  const long wrap = 1L << 20;
  long base = 37 * wrap;  // any day: only the low 20 bits of the seconds are used
  uint32_t before = timeGetTimeOf(base + wrap - 1, 999000);
  uint32_t after = timeGetTimeOf(base + wrap, 0);
  EXPECT_EQ(uint32_t(after - before), 1u);
  uint32_t later = timeGetTimeOf(base + wrap + 5, 250000);
  EXPECT_EQ(uint32_t(later - after), 5250u);
  // A second wrap keeps counting on.
  uint32_t again = timeGetTimeOf(base + 2 * wrap, 1000);
  EXPECT_EQ(uint32_t(again - later), uint32_t((wrap - 5) * 1000 - 250 + 1));
}

TEST(Clock, SleepWaitsAtLeastTheTime) {
  uint32_t start = timeGetTime();
  Sleep(30);
  uint32_t waited = timeGetTime() - start;
  EXPECT_GE(waited, 29u);
  EXPECT_LT(waited, 5000u);
}
