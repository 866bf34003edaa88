#include "engine/window/thread.h"

#include "platform/backend.h"

ENUVThread::~ENUVThread() {
  if (thread_.IsStarted()) thread_.Join();
}

int ENUVThread::Create(uint32_t stackSize, uint32_t creationFlags) {
  if (thread_.IsStarted()) return 1;
  return thread_.Start(&StartRoutine, this, stackSize) ? 0 : 1;
}

uint32_t ENUVThread::StartRoutine(void* self) {
  return static_cast<ENUVThread*>(self)->RunTask();
}

uint32_t ENUVThread::RunTask() {
  // Engine tasks bracket their life here once the library's task records
  // exist.
  startTime_ = platform::Backend::Get().GetClock().NowMs();
  return Run();
}

uint32_t ENUVThread::GetElapsedTime() {
  return platform::Backend::Get().GetClock().NowMs() - startTime_;
}

uint32_t ENUVThread::Run() {
  EThreadMessage message;
  while (GetThreadMessage(&message)) DispatchThreadMessage(message);
  return 0;
}

bool ENUVThread::PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::mutex> hold(queueMutex_);
  queue_.push_back({message, wParam, lParam});
  queueSignal_.notify_one();
  return true;
}

bool ENUVThread::GetThreadMessage(EThreadMessage* message) {
  std::unique_lock<std::mutex> hold(queueMutex_);
  queueSignal_.wait(hold, [this] { return !queue_.empty(); });
  *message = queue_.front();
  queue_.pop_front();
  return message->message != kQuitMessage;
}
