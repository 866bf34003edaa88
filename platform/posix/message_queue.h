#pragma once
// The message machinery every backend shares: the queue of posted
// messages, work that other threads hand to the window thread and wait for
// (sent messages and window calls made off the window thread), numbers for
// registered message names, and the default handling of a message.
//
// The window thread is the one that built the queue. It drains sent work
// whenever it pumps or waits; a sender stays blocked until its work has
// run there, exactly like a message sent to a window of another thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/window_system.h"

namespace platform {

// Numbers for registered message names, the same number for the same name,
// handed out upward from msg::kFirstRegistered.
class MessageNames {
 public:
  uint32_t Register(const std::string& name);

 private:
  std::mutex mutex_;
  std::map<std::string, uint32_t> numbers_;
};

class MessageQueue {
 public:
  using Work = std::function<intptr_t()>;

  MessageQueue();
  // Releases every sender still waiting; their calls give 0.
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  bool IsWindowThread() const;
  // Called, outside the queue's lock, whenever another thread posts a
  // message or hands over work, so a window thread asleep in the desktop's
  // own event wait can be woken.
  void SetWakeUp(std::function<void()> wakeUp);

  // --- posted messages ---
  void Post(const WindowMessage& message);
  // Posts unless the same message for the same window is still queued
  // (repaints and similar notices coalesce).
  void PostOnce(const WindowMessage& message);
  bool TakePosted(WindowMessage* message);
  bool HasPosted() const;
  // Forgets the messages still queued for a destroyed window.
  void DropMessagesFor(WindowHandle window);

  // --- work for the window thread ---
  // On the window thread the work runs at once. From another thread it is
  // queued and the caller blocks until the window thread has run it; the
  // result is the work's.
  intptr_t RunOnWindowThread(Work work);
  // Window thread: runs every queued piece of work, also work queued while
  // it runs. True when any ran.
  bool RunPendingWork();
  bool HasPendingWork() const;

  // Window thread: waits until a message is posted or work is handed over,
  // at most timeoutMs (kInfinite: no limit). True when either is pending.
  bool WaitForArrival(uint32_t timeoutMs);

  // From now on queued and later work gives 0 without running.
  void Shutdown();

 private:
  struct PendingWork;
  void WakeUp();

  const std::thread::id windowThread_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<WindowMessage> posted_;
  std::deque<std::shared_ptr<PendingWork>> work_;
  bool shutDown_ = false;
  std::function<void()> wakeUp_;
};

// The handling every window falls back on: close destroys the window; the
// close command posts close, minimise and restore show the window so,
// maximise is ignored; set-cursor shows the cursor; anything else gives 0.
intptr_t DefaultMessageHandling(WindowSystem& windows, WindowHandle window, uint32_t message,
                                uintptr_t wParam, intptr_t lParam);

}  // namespace platform
