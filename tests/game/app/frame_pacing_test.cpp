#include "game/app/frame_pacing.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"

namespace {

// Runs passes that each take passMs of work before counting frame steps,
// and returns the step counts.
std::vector<uint32_t> RunPasses(uint32_t passMs, int passes, uint32_t* elapsed) {
  platform::VirtualClock clock(1000);
  const uint32_t start = clock.NowMs();
  uint32_t last = 0;
  std::vector<uint32_t> steps;
  for (int i = 0; i < passes; ++i) {
    clock.Advance(passMs);
    steps.push_back(CountFrameSteps(clock, start, &last));
  }
  *elapsed = clock.NowMs() - start;
  return steps;
}

uint32_t Sum(const std::vector<uint32_t>& v) {
  uint32_t total = 0;
  for (uint32_t n : v) total += n;
  return total;
}

TEST(FramePacing, ShortPassesAdvanceOneFramePerTick) {
  uint32_t elapsed = 0;
  auto steps = RunPasses(5, 50, &elapsed);
  for (uint32_t n : steps) EXPECT_EQ(n, 1u);
  EXPECT_EQ(elapsed, 50u * 16u);  // every pass waits for the next tick boundary
}

TEST(FramePacing, TwentyMillisecondPassesKeepUpWithOccasionalDoubleSteps) {
  uint32_t elapsed = 0;
  auto steps = RunPasses(20, 120, &elapsed);
  int doubles = 0;
  for (uint32_t n : steps) {
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, 2u);
    doubles += n == 2;
  }
  // Two frames in every third or fourth pass.
  EXPECT_GE(doubles, 120 / 4);
  EXPECT_LE(doubles, 120 / 3 + 1);
  EXPECT_NEAR(Sum(steps) * 16.0, elapsed, 32.0);
}

TEST(FramePacing, FortyMillisecondPassesAlternateTwoAndThree) {
  uint32_t elapsed = 0;
  auto steps = RunPasses(40, 100, &elapsed);
  for (size_t i = 1; i < steps.size(); ++i) {
    EXPECT_GE(steps[i], 2u);
    EXPECT_LE(steps[i], 3u);
  }
  EXPECT_NEAR(Sum(steps) * 16.0, elapsed, 48.0);
}

TEST(FramePacing, SeventyMillisecondPassesAreCappedAtThreeAndFallBehind) {
  uint32_t elapsed = 0;
  auto steps = RunPasses(70, 40, &elapsed);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i], 3u);
  EXPECT_LT(Sum(steps) * 16u, elapsed);  // 48 ms of game time per 70 ms
}

TEST(FramePacing, PassEndingLateInATickSleepsOnceAndCountsTheNextTick) {
  platform::VirtualClock clock(0);
  uint32_t last = 0;
  clock.Advance(16 + 10);  // 10 ms into the second tick
  EXPECT_EQ(CountFrameSteps(clock, 0, &last), 2u);
  EXPECT_EQ(clock.NowMs(), 27u);  // one 1 ms sleep, no wait for the boundary
  EXPECT_EQ(last, 32u);           // counted as the start of the next tick
}

TEST(FramePacing, PassEightMillisecondsIntoATickWaitsForTheBoundary) {
  platform::VirtualClock clock(0);
  uint32_t last = 0;
  clock.Advance(8);
  EXPECT_EQ(CountFrameSteps(clock, 0, &last), 1u);
  EXPECT_EQ(clock.NowMs(), 16u);
}

TEST(FramePacing, WrapsAroundTheThirtyTwoBitClock) {
  platform::VirtualClock clock(0xFFFFFFF0u);
  const uint32_t start = clock.NowMs();
  uint32_t last = 0;
  for (int i = 0; i < 4; ++i) {
    clock.Advance(5);
    EXPECT_EQ(CountFrameSteps(clock, start, &last), 1u);
  }
}

}  // namespace
