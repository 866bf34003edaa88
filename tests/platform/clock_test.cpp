/*
 * VirtualClock starts at a given millisecond count and moves only through SleepMs or Advance,
 * wrapping at 32 bits. RealClock is checked against a real sleep, with the elapsed time taken as
 * an unsigned difference.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(VirtualClockTest, MovesOnlyWhenSleptOrAdvanced) {
  VirtualClock clock(1000);
  EXPECT_EQ(clock.NowMs(), 1000u);
  EXPECT_EQ(clock.NowMs(), 1000u);
  clock.SleepMs(16);
  EXPECT_EQ(clock.NowMs(), 1016u);
  clock.Advance(4);
  EXPECT_EQ(clock.NowMs(), 1020u);
}

TEST(VirtualClockTest, WrapsAt32Bits) {
  // 0xFFFFFFF0 + 0x20 = 0x100000010, which keeps only its low 32 bits: 0x10.
  VirtualClock clock(0xFFFFFFF0u);
  clock.SleepMs(0x20);
  EXPECT_EQ(clock.NowMs(), 0x10u);
}

TEST(RealClockTest, CountsMillisecondsWhileSleeping) {
  RealClock clock;
  const uint32_t before = clock.NowMs();
  clock.SleepMs(20);
  const uint32_t slept = clock.NowMs() - before;  // wrap-safe
  EXPECT_GE(slept, 20u);
  EXPECT_LT(slept, 60000u);  // milliseconds, not microseconds
}

}  // namespace
}  // namespace platform
