/*
 * ENUVThread runs a subclass's Run body on a platform thread that enters at StartRoutine with the
 * object itself as argument. RunTask wraps the body in the engine's task set-up and close-down and
 * records the start time. The destructor joins a started thread, so the object outlives its body.
 */
#include "engine/window/thread.h"

#include "engine/core/library.h"
#include "platform/backend.h"

ENUVThread::~ENUVThread() {
  if (thread_.IsStarted()) thread_.Join();
}

int ENUVThread::Create(uint32_t stackSize, uint32_t creationFlags) {
  // A thread already started counts as failure, so one object never starts a second body.
  if (thread_.IsStarted()) return 1;
  return thread_.Start(&StartRoutine, this, stackSize) ? 0 : 1;
}

uint32_t ENUVThread::StartRoutine(void* self) {
  return static_cast<ENUVThread*>(self)->RunTask();
}

uint32_t ENUVThread::RunTask() {
  nuvInitializeTask();
  startTime_ = platform::Backend::Get().GetClock().NowMs();
  const uint32_t exitCode = Run();
  nuvCloseTask();
  return exitCode;
}

uint32_t ENUVThread::GetElapsedTime() {
  // The difference is kept to 32 bits, so a clock that wraps still gives the elapsed time: start
  // 0xFFFFFF00 and a reading of 0x100 give 0x200.
  return platform::Backend::Get().GetClock().NowMs() - startTime_;
}

uint32_t ENUVThread::Run() {
  EThreadMessage message;
  while (GetThreadMessage(&message)) DispatchThreadMessage(message);
  return 0;
}

bool ENUVThread::PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  messages_.Post(message, wParam, lParam);
  return true;
}

bool ENUVThread::GetThreadMessage(EThreadMessage* message) { return messages_.Get(message); }
