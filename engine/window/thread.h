#pragma once
// ENUVThread: the engine's thread object. A subclass gives the body in Run;
// the default body is a plain message loop over the thread's own queue.
#include <cstdint>

#include "engine/core/thread_message_queue.h"
#include "engine/core/yam_object.h"
#include "platform/sync.h"

class ENUVThread : public YAMObject {
  YAM_RUNTIME_CLASS(ENUVThread, YAMObject)

 public:
  static constexpr uint32_t kQuitMessage = EThreadMessageQueue::kQuitMessage;

  ENUVThread() = default;
  ~ENUVThread() override;  // waits for the thread to end
  ENUVThread(const ENUVThread&) = delete;
  ENUVThread& operator=(const ENUVThread&) = delete;

  // 0 on success; 1 if the thread exists already or cannot be made.
  virtual int Create(uint32_t stackSize, uint32_t creationFlags);
  virtual uint32_t Run();
  virtual void DispatchThreadMessage(const EThreadMessage& message) {}

  // Milliseconds since the thread began, wrapping at 32 bits.
  uint32_t GetElapsedTime();
  uint32_t GetStartTime() const { return startTime_; }
  // Queues a message for the default loop; false when not running.
  bool PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

  platform::Thread& GetThread() { return thread_; }
  uint32_t GetExitCode() const { return thread_.ExitCode(); }
  uint64_t GetThreadId() const { return thread_.Id(); }

 protected:
  // The body's exit code; also used by tests to run the body inline.
  uint32_t RunTask();

 private:
  static uint32_t StartRoutine(void* self);
  bool GetThreadMessage(EThreadMessage* message);

  platform::Thread thread_;
  uint32_t startTime_ = 0;
  EThreadMessageQueue messages_;
};
