// The real clock: CLOCK_MONOTONIC in milliseconds, cut to 32 bits so it
// wraps like the desktop's millisecond timer.
#include "platform/clock.h"

#include <errno.h>
#include <sched.h>
#include <time.h>

namespace platform {

uint32_t RealClock::NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void RealClock::SleepMs(uint32_t ms) {
  if (ms == 0) {
    sched_yield();  // a zero sleep gives up the rest of the time slice
    return;
  }
  timespec remaining{};
  remaining.tv_sec = static_cast<time_t>(ms / 1000u);
  remaining.tv_nsec = static_cast<long>(ms % 1000u) * 1000000L;
  // A signal (Ctrl+C) cuts the sleep short; sleep the rest.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void SteppedClock::SleepMs(uint32_t ms) {
  real_.SleepMs(ms);
  now_.fetch_add(ms);
}

}  // namespace platform
