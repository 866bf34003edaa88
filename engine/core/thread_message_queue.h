#pragma once
// The message queue of an engine thread: messages posted from any thread
// and taken in order by the thread that owns the queue, with an optional
// periodic timer that gives a timer message whenever it is due and nothing
// else is waiting, the way a desktop thread's timer does.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct EThreadMessage {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

class EThreadMessageQueue {
 public:
  static constexpr uint32_t kQuitMessage = 0x0012;
  static constexpr uint32_t kTimerMessage = 0x0113;

  void Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Waits for the next message. False for the quit message.
  bool Get(EThreadMessage* message);
  // A timer message every intervalMs milliseconds of real time from now on;
  // 0 stops the timer. Late timer messages do not pile up.
  void SetTimer(uint32_t intervalMs);

 private:
  using SteadyClock = std::chrono::steady_clock;

  std::mutex mutex_;
  std::condition_variable signal_;
  std::deque<EThreadMessage> queue_;
  uint32_t timerMs_ = 0;
  SteadyClock::time_point timerDue_;
};
