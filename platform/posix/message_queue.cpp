/*
 * Carries work and messages between threads and the window thread. Post and PostOnce append to a
 * deque and wake the window thread both through the condition variable and through a backend's
 * wake-up call. RunOnWindowThread queues a shared PendingWork and blocks on that record's own
 * mutex until RunPendingWork runs it on the window thread, or until Shutdown finishes it with 0.
 * MessageNames hands out consecutive numbers per name under its own lock.
 */
#include "platform/posix/message_queue.h"

#include <algorithm>
#include <chrono>

#include "platform/sync.h"

namespace platform {

uint32_t MessageNames::Register(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = numbers_.find(name);
  if (it != numbers_.end()) return it->second;
  // Names are never removed, so the map's size gives the next free number: the third new name gets
  // kFirstRegistered + 2.
  const uint32_t number = msg::kFirstRegistered + static_cast<uint32_t>(numbers_.size());
  numbers_.emplace(name, number);
  return number;
}

// One piece of handed-over work. The sender keeps its own reference and
// waits on this record only, so it never touches the queue after waking.
struct MessageQueue::PendingWork {
  Work work;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  intptr_t result = 0;

  // The result is stored under the record's lock before notifying, so a waiter that wakes always
  // sees done and the result together.
  void Finish(intptr_t value) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      result = value;
      done = true;
    }
    finished.notify_all();
  }
};

MessageQueue::MessageQueue() : windowThread_(std::this_thread::get_id()) {}

MessageQueue::~MessageQueue() { Shutdown(); }

bool MessageQueue::IsWindowThread() const { return std::this_thread::get_id() == windowThread_; }

void MessageQueue::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard<std::mutex> lock(mutex_);
  wakeUp_ = std::move(wakeUp);
}

void MessageQueue::WakeUp() {
  // Wakes WaitForArrival; the desktop's own wait also needs waking, but only from other threads,
  // since a window thread that posts is not asleep.
  arrived_.notify_all();
  if (IsWindowThread()) return;
  std::function<void()> wakeUp;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeUp = wakeUp_;
  }
  if (wakeUp) wakeUp();
}

void MessageQueue::Post(const WindowMessage& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(message);
  }
  WakeUp();
}

void MessageQueue::PostOnce(const WindowMessage& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const WindowMessage& queued : posted_) {
      if (queued.window == message.window && queued.message == message.message) return;
    }
    posted_.push_back(message);
  }
  WakeUp();
}

bool MessageQueue::TakePosted(WindowMessage* message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (posted_.empty()) return false;
  *message = posted_.front();
  posted_.pop_front();
  return true;
}

bool MessageQueue::HasPosted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !posted_.empty();
}

void MessageQueue::DropMessagesFor(WindowHandle window) {
  std::lock_guard<std::mutex> lock(mutex_);
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                               [window](const WindowMessage& m) { return m.window == window; }),
                posted_.end());
}

intptr_t MessageQueue::RunOnWindowThread(Work work) {
  // Running inline here keeps the window thread from blocking on work that only it could run.
  if (IsWindowThread()) return work();
  auto pending = std::make_shared<PendingWork>();
  pending->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // After Shutdown nothing would ever run the work, so the caller gets 0 at once instead of
    // waiting forever.
    if (shutDown_) return 0;
    work_.push_back(pending);
  }
  WakeUp();
  std::unique_lock<std::mutex> lock(pending->mutex);
  pending->finished.wait(lock, [&] { return pending->done; });
  return pending->result;
}

bool MessageQueue::RunPendingWork() {
  bool ran = false;
  for (;;) {
    std::shared_ptr<PendingWork> next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (work_.empty()) break;
      next = std::move(work_.front());
      work_.pop_front();
    }
    // The work may pump messages itself (the game's catch-up message
    // does), so the queue's lock is not held while it runs.
    next->Finish(next->work());
    ran = true;
  }
  return ran;
}

bool MessageQueue::HasPendingWork() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !work_.empty();
}

bool MessageQueue::WaitForArrival(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate also catches an arrival that came before the wait began and any spurious wakeup.
  auto ready = [this] { return !posted_.empty() || !work_.empty(); };
  if (timeoutMs == kInfinite) {
    arrived_.wait(lock, ready);
    return true;
  }
  // wait_for with a predicate gives its final value, so a timeout with nothing queued answers
  // false.
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

void MessageQueue::Shutdown() {
  std::deque<std::shared_ptr<PendingWork>> abandoned;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shutDown_ = true;
    // Taken out under the lock but finished after it, since Finish locks each record and wakes its
    // sender.
    abandoned.swap(work_);
  }
  for (auto& pending : abandoned) pending->Finish(0);
}

intptr_t DefaultMessageHandling(WindowSystem& windows, WindowHandle window, uint32_t message,
                                uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case msg::kClose:
      windows.DestroyWindow(window);
      return 0;
    case msg::kSysCommand:
      // The low four bits of a system command are the desktop's own.
      switch (wParam & 0xFFF0u) {
        case syscmd::kClose:
          windows.PostMessage(window, msg::kClose, 0, 0);
          break;
        case syscmd::kMinimize:
          windows.Show(window, ShowCommand::kMinimized);
          break;
        case syscmd::kRestore:
          windows.Show(window, ShowCommand::kRestore);
          break;
        default:
          break;
      }
      return 0;
    case msg::kSetCursor:
      windows.ShowCursor(true);
      return 0;
    default:
      return 0;
  }
}

}  // namespace platform
