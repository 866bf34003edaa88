#pragma once
// The millisecond clock the game paces itself by. The real clock follows the
// monotonic system time; a virtual clock only moves when someone sleeps, so a
// loop that sleeps to the next 16 ms boundary advances exactly one tick.
#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, wrapping at 32 bits.
  virtual uint32_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

class RealClock final : public Clock {
 public:
  uint32_t NowMs() override;
  void SleepMs(uint32_t ms) override;
};

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint32_t start = 0) : now_(start) {}
  uint32_t NowMs() override { return now_.load(); }
  void SleepMs(uint32_t ms) override { now_.fetch_add(ms); }
  void Advance(uint32_t ms) { now_.fetch_add(ms); }

 private:
  std::atomic<uint32_t> now_;
};

// The virtual clock's time, but each sleep also waits for real: a desktop
// run then advances exactly one logical frame per drawn picture while its
// window stays live (pictures that must match a headless run).
class SteppedClock final : public Clock {
 public:
  uint32_t NowMs() override { return now_.load(); }
  void SleepMs(uint32_t ms) override;

 private:
  std::atomic<uint32_t> now_{0};
  RealClock real_;
};

}  // namespace platform
