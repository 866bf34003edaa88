// Events on a condition variable, thread-local slots on pthread keys and
// threads on pthreads.
#include "platform/sync.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>
#if defined(__has_include)
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define HALVO_HAS_SINGLE_THREADED_FLAG 1
#endif
#endif

#include <array>
#include <atomic>
#include <chrono>
#include <type_traits>

namespace platform {

// ---------------------------------------------------------------------------
// Event

void Event::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
  }
  // An auto-reset event lets exactly one waiter through; waking them all
  // would only make the rest wait again.
  if (manual_) {
    cv_.notify_all();
  } else {
    cv_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

bool Event::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto isSignalled = [this] { return signalled_; };
  if (timeoutMs == kInfinite) {
    cv_.wait(lock, isSignalled);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSignalled)) {
    return false;
  }
  if (!manual_) signalled_ = false;
  return true;
}

bool Event::IsSignalled() {
  std::lock_guard<std::mutex> lock(mutex_);
  return signalled_;
}

// ---------------------------------------------------------------------------
// Thread-local slots

namespace {

constexpr int kTlsSlotCount = 64;

struct TlsTable {
  std::mutex mutex;  // guards allocation and release
  std::array<std::atomic<bool>, kTlsSlotCount> used{};
  std::array<pthread_key_t, kTlsSlotCount> keys{};
};

TlsTable& Tls() {
  static TlsTable table;
  return table;
}

bool IsLiveSlot(int slot) {
  return slot >= 0 && slot < kTlsSlotCount &&
         Tls().used[static_cast<size_t>(slot)].load(std::memory_order_acquire);
}

}  // namespace

int TlsAllocate() {
  TlsTable& table = Tls();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (int slot = 0; slot < kTlsSlotCount; ++slot) {
    const auto index = static_cast<size_t>(slot);
    if (table.used[index].load(std::memory_order_relaxed)) continue;
    // A fresh key reads as null in every thread, as a new slot must.
    if (pthread_key_create(&table.keys[index], nullptr) != 0) return -1;
    table.used[index].store(true, std::memory_order_release);
    return slot;
  }
  return -1;
}

void TlsFree(int slot) {
  TlsTable& table = Tls();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (!IsLiveSlot(slot)) return;
  const auto index = static_cast<size_t>(slot);
  table.used[index].store(false, std::memory_order_release);
  pthread_key_delete(table.keys[index]);
}

void* TlsGet(int slot) {
  if (!IsLiveSlot(slot)) return nullptr;
  return pthread_getspecific(Tls().keys[static_cast<size_t>(slot)]);
}

void TlsSet(int slot, void* value) {
  if (!IsLiveSlot(slot)) return;
  pthread_setspecific(Tls().keys[static_cast<size_t>(slot)], value);
}

// ---------------------------------------------------------------------------
// Thread

static_assert(std::is_integral_v<pthread_t> && sizeof(pthread_t) <= sizeof(unsigned long),
              "Thread keeps its pthread_t in an unsigned long");

Thread::~Thread() {
  if (!started_ || joined_) return;
  // A thread that destroys its own Thread object cannot wait for itself.
  if (pthread_equal(pthread_self(), static_cast<pthread_t>(native_))) {
    pthread_detach(static_cast<pthread_t>(native_));
    return;
  }
  Join(kInfinite);
}

bool Thread::Start(Routine routine, void* parameter, size_t stackSize) {
  if (started_ || routine == nullptr) return false;
  routine_ = routine;
  parameter_ = parameter;
  exitCode_ = 0;
  finished_.Reset();

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  if (stackSize != 0) {
    // The system wants at least its minimum, in whole pages.
    const long page = sysconf(_SC_PAGESIZE);
    const size_t pageSize = page > 0 ? static_cast<size_t>(page) : 4096;
    size_t size = stackSize < static_cast<size_t>(PTHREAD_STACK_MIN)
                      ? static_cast<size_t>(PTHREAD_STACK_MIN)
                      : stackSize;
    size = (size + pageSize - 1) / pageSize * pageSize;
    pthread_attr_setstacksize(&attributes, size);
  }
  pthread_t native;
  const int result = pthread_create(&native, &attributes, &Thread::Trampoline, this);
  pthread_attr_destroy(&attributes);
  if (result != 0) return false;
  native_ = static_cast<unsigned long>(native);
  id_ = static_cast<uint64_t>(native);
  started_ = true;
  joined_ = false;
  return true;
}

void* Thread::Trampoline(void* self) {
  auto* thread = static_cast<Thread*>(self);
  thread->exitCode_ = thread->routine_(thread->parameter_);
  // Setting the event publishes the exit code to whoever waited for it.
  thread->finished_.Set();
  return nullptr;
}

bool Thread::Join(uint32_t timeoutMs) {
  if (!started_ || joined_) return true;
  if (!finished_.Wait(timeoutMs)) return false;
  // The routine has returned; the thread itself ends a moment later.
  pthread_join(static_cast<pthread_t>(native_), nullptr);
  joined_ = true;
  return true;
}

uint64_t Thread::CurrentId() { return static_cast<uint64_t>(pthread_self()); }

const volatile char* OneThreadFlag() {
#if defined(HALVO_HAS_SINGLE_THREADED_FLAG)
  return reinterpret_cast<const volatile char*>(&__libc_single_threaded);
#else
  static const char never = 0;
  return &never;
#endif
}

}  // namespace platform
