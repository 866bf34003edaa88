/*
 * Records, for the tests, each message the headless window system delivers to one window. Create
 * hands the system a static procedure and the object itself as the creation parameter; on the
 * non-client-create message the procedure files the handle under that object in a process-wide
 * table, and later messages for that handle find the object there. Handle logs the message with
 * its thread under the object's mutex, then returns a preset answer or the default procedure's
 * result. The destructor destroys the window before dropping the object's table entries.
 */
#pragma once
// A window whose procedure writes down every message it receives (with the
// thread it ran on) and answers from a small table, falling back on the
// window system's default procedure.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/headless/headless_window_system.h"

namespace halvo_test {

struct ReceivedMessage {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  std::thread::id thread;
};

class RecordingWindow {
 public:
  explicit RecordingWindow(platform::HeadlessWindowSystem& system) : system_(system) {}
  // Destroying first keeps the table entry while the destroy messages are dispatched, so they are
  // still recorded.
  ~RecordingWindow() {
    system_.DestroyWindow(handle_);
    std::lock_guard<std::mutex> lock(TableMutex());
    std::erase_if(Table(), [this](const auto& entry) { return entry.second == this; });
  }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  // The default outer rectangle is 640 by 480 with its corner at (100, 50).
  platform::WindowHandle Create(uint32_t style = platform::style::kCaption,
                                platform::Rect outer = {100, 50, 740, 530},
                                const std::string& captionAnsi = "test") {
    platform::WindowCreateParams params;
    params.captionAnsi = captionAnsi;
    params.style = style;
    params.x = outer.left;
    params.y = outer.top;
    params.width = outer.Width();
    params.height = outer.Height();
    params.procedure = &RecordingWindow::Procedure;
    // This pointer comes back as the lParam of kNcCreate, where Procedure files this window in the
    // table.
    params.createParameter = this;
    handle_ = system_.CreateWindow(params);
    return handle_;
  }

  platform::WindowHandle handle() const { return handle_; }

  // Answer to give for a message instead of the default handling.
  void Answer(uint32_t message, intptr_t result) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[message] = result;
  }

  std::vector<ReceivedMessage> Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  std::vector<uint32_t> ReceivedNumbers() const {
    std::vector<uint32_t> numbers;
    for (const ReceivedMessage& m : Received()) numbers.push_back(m.message);
    return numbers;
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
  }

 private:
  // Procedures are plain functions, so windows are found through a table.
  static std::mutex& TableMutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::map<platform::WindowHandle, RecordingWindow*>& Table() {
    static std::map<platform::WindowHandle, RecordingWindow*> table;
    return table;
  }

  static intptr_t Procedure(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
    RecordingWindow* self = nullptr;
    {
      // The table lock is released before Handle runs, so a message the default procedure
      // dispatches back into Procedure on this thread cannot block on it.
      std::lock_guard<std::mutex> lock(TableMutex());
      if (message == platform::msg::kNcCreate) {
        self = reinterpret_cast<RecordingWindow*>(lParam);
        Table()[window] = self;
      } else if (auto it = Table().find(window); it != Table().end()) {
        self = it->second;
      }
    }
    // Messages before kNcCreate, or for a window not in the table, answer 0 and are not recorded.
    return self ? self->Handle(window, message, wParam, lParam) : 0;
  }

  intptr_t Handle(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                  intptr_t lParam) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      received_.push_back(ReceivedMessage{message, wParam, lParam, std::this_thread::get_id()});
      // mutex_ is not held across the default procedure, for the same reason as the table lock.
      if (auto it = answers_.find(message); it != answers_.end()) return it->second;
    }
    return system_.DefaultWindowProcedure(window, message, wParam, lParam);
  }

  platform::HeadlessWindowSystem& system_;
  platform::WindowHandle handle_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<ReceivedMessage> received_;
  std::map<uint32_t, intptr_t> answers_;
};

}  // namespace halvo_test
