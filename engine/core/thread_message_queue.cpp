/*
 * Implements the message queue as a deque guarded by a mutex, with a condition variable for
 * waking. Post appends and wakes the owning thread. SetTimer moves the deadline and wakes it. Get
 * returns queued messages before any timer message.
 */
#include "engine/core/thread_message_queue.h"

void EThreadMessageQueue::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::mutex> hold(mutex_);
  queue_.push_back({message, wParam, lParam});
  signal_.notify_one();
}

bool EThreadMessageQueue::Get(EThreadMessage* message) {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    if (!queue_.empty()) {
      *message = queue_.front();
      queue_.pop_front();
      return message->message != kQuitMessage;
    }
    if (timerMs_ == 0) {
      signal_.wait(hold);
      continue;
    }
    const SteadyClock::time_point now = SteadyClock::now();
    // The next deadline counts from now, not from the missed one, so one late timer message stands
    // in for all the missed ones.
    if (now >= timerDue_) {
      timerDue_ = now + std::chrono::milliseconds(timerMs_);
      *message = {kTimerMessage, 0, 0};
      return true;
    }
    signal_.wait_until(hold, timerDue_);
  }
}

void EThreadMessageQueue::SetTimer(uint32_t intervalMs) {
  std::lock_guard<std::mutex> hold(mutex_);
  timerMs_ = intervalMs;
  timerDue_ = SteadyClock::now() + std::chrono::milliseconds(intervalMs);
  signal_.notify_one();
}
