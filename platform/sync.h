#pragma once
// Threads' meeting points: recursive critical sections, manual- and
// auto-reset events, thread-local slots and threads with an exit code.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A lock the same thread may enter several times.
class CriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~CriticalSectionLock() { cs_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& cs_;
};

// A manual-reset event stays signalled until Reset; an auto-reset event
// releases one waiter and clears itself.
class Event {
 public:
  Event(bool manualReset, bool initiallySignalled)
      : manual_(manualReset), signalled_(initiallySignalled) {}
  void Set();
  void Reset();
  // True when the event was signalled, false after the time-out.
  bool Wait(uint32_t timeoutMs = kInfinite);
  // Looks without waiting; does not consume an auto-reset signal.
  bool IsSignalled();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool manual_;
  bool signalled_;
};

// Thread-local storage slots: a process-wide index, one value per thread.
// A flag that is non-zero while the process has never had a second thread
// (it turns zero before the second thread starts). Where the system does not
// tell, it is always zero.
const volatile char* OneThreadFlag();

int TlsAllocate();  // -1 when none is left
void TlsFree(int slot);
void* TlsGet(int slot);
void TlsSet(int slot, void* value);

// An operating-system thread running one routine once.
class Thread {
 public:
  using Routine = uint32_t (*)(void* parameter);

  Thread() = default;
  ~Thread();  // waits for the routine to end
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False when already started or when the system refuses the thread.
  bool Start(Routine routine, void* parameter, size_t stackSize = 0);
  bool IsStarted() const { return started_; }
  // Signalled when the routine has returned.
  Event& Finished() { return finished_; }
  // True when the routine ended within the time-out.
  bool Join(uint32_t timeoutMs = kInfinite);
  uint32_t ExitCode() const { return exitCode_; }
  uint64_t Id() const { return id_; }

  static uint64_t CurrentId();

 private:
  static void* Trampoline(void* self);
  Routine routine_ = nullptr;
  void* parameter_ = nullptr;
  bool started_ = false;
  bool joined_ = false;
  uint64_t id_ = 0;
  uint32_t exitCode_ = 0;
  unsigned long native_ = 0;  // pthread_t
  Event finished_{true, false};
};

}  // namespace platform
