/*
 * Turns elapsed milliseconds into a count of 16 ms ticks since the last pass, sleeping 1 ms at a
 * time to reach a tick boundary.
 */
#include "game/app/frame_pacing.h"

#include "platform/clock.h"

uint32_t CountFrameSteps(platform::Clock& clock, uint32_t startTime, uint32_t* lastFrameTime) {
  auto elapsed = [&] { return clock.NowMs() - startTime; };
  const uint32_t lastTick = *lastFrameTime / kFrameTickMs;
  uint32_t t = elapsed();
  uint32_t n;
  if (t % kFrameTickMs > kLateInTickMs) {
    const uint32_t tick = t / kFrameTickMs;
    clock.SleepMs(1);
    t = elapsed();
    // For example, with a last time of 32 and a time of 45 now (13 ms into the tick), the pass
    // sleeps to 46, which is still tick 2, so t rounds up to 48 and one step is returned.
    if (t / kFrameTickMs == tick) t = t + kFrameTickMs - t % kFrameTickMs;
    n = t / kFrameTickMs - lastTick;
  } else {
    t = elapsed();
    n = t / kFrameTickMs - lastTick;
    while (n == 0) {
      clock.SleepMs(1);
      t = elapsed();
      n = t / kFrameTickMs - lastTick;
    }
  }
  *lastFrameTime = t;
  if (static_cast<int32_t>(n) <= 0) return 1;
  return n < kMaxFramesPerPass ? n : kMaxFramesPerPass;
}
