// The library's process-wide state: the task slot, the library count, the
// shared heap and the enabled processor types.
#include "engine/core/library.h"

#include <atomic>
#include <mutex>

#include "engine/core/crash_reporter.h"
#include "engine/core/heap.h"
#include "engine/core/processor.h"
#include "platform/crash.h"
#include "platform/sync.h"

namespace {

struct TaskRecord {
  int32_t count;
};

std::atomic<int> gTaskSlot{-1};
std::atomic<int32_t> gLibraryCount{0};
std::atomic<YAMHeap*> gSharedHeap{nullptr};
std::atomic<YAMHeap*> gGraphicsHeap{nullptr};
std::mutex gGraphicsHeapMutex;
constexpr int32_t kGraphicsDumpLimit = 100;
// Written while the library starts (and by the program on purpose), read
// by every kernel without locking.
std::atomic<uint32_t> gProcessorTypes{0};

// Lists the graphics heap's blocks still in use; destroys the heap when
// there are none, so that a later image starts a fresh one.
void FreeGraphicsHeap() {
  std::lock_guard<std::mutex> lock(gGraphicsHeapMutex);
  YAMHeap* heap = gGraphicsHeap.load(std::memory_order_acquire);
  if (heap == nullptr) return;
  yamHeapDump(heap, kGraphicsDumpLimit);
  if (yamHeapCheck(heap).blocksInUse != 0) return;
  gGraphicsHeap.store(nullptr, std::memory_order_release);
  yamHeapDestroy(heap);
}

bool SseEnabled() { return (gProcessorTypes.load(std::memory_order_relaxed) & kProcessorSse) != 0; }

}  // namespace

int32_t nuvInitializeLibrary() {
  int expected = -1;
  if (gTaskSlot.load() == -1) {
    const int slot = platform::TlsAllocate();
    if (!gTaskSlot.compare_exchange_strong(expected, slot) && slot >= 0) platform::TlsFree(slot);
  }
  const int32_t count = gLibraryCount.fetch_add(1) + 1;
  if (count > 1) return count;

  nuvEnableProcessorType(0);
  SetFloatingPointState(SseEnabled());
  // The decoders build their tables when the program starts them (the media
  // layer sits above this library); see the program's entry.
  yamGetGlobalHeap();
  gSharedHeap.store(yamHeapCreate(0, 0, kYamHeapZeroFill, nullptr));
  nuvInitializeTask();
  // The system timer needs no raising here: sleeps are already precise to
  // the millisecond. Its result, success, is the result.
  return 0;
}

int32_t nuvCloseLibrary() {
  int32_t count = gLibraryCount.load();
  do {
    if (count <= 0) return 0;
  } while (!gLibraryCount.compare_exchange_weak(count, count - 1));
  if (count - 1 != 0) return count - 1;

  nuvCloseTask();
  const int slot = gTaskSlot.exchange(-1);
  if (slot >= 0) platform::TlsFree(slot);
  UninstallCrashReporter();
  FreeGraphicsHeap();
  yamFreeGlobalHeap();
  yamHeapDestroy(gSharedHeap.exchange(nullptr));
  return 0;
}

int32_t nuvInitializeTask() {
  const int slot = gTaskSlot.load();
  if (slot < 0) return -1;
  auto* task = static_cast<TaskRecord*>(platform::TlsGet(slot));
  if (task == nullptr) {
    task = static_cast<TaskRecord*>(yamHeapAllocate(nullptr, sizeof(TaskRecord), kYamHeapZeroFill));
    if (task == nullptr) return -1;
    task->count = 0;
    platform::TlsSet(slot, task);
  }
  if (++task->count == 1) {
    SetFloatingPointState(SseEnabled());
    InstallCrashReporter();
  }
  return task->count;
}

int32_t nuvCloseTask() {
  const int slot = gTaskSlot.load();
  if (slot < 0) return -1;
  auto* task = static_cast<TaskRecord*>(platform::TlsGet(slot));
  if (task == nullptr) return -1;
  const int32_t count = --task->count;
  if (count == 0) {
    yamHeapFree(nullptr, task, 0);
    platform::TlsSet(slot, nullptr);
    platform::ReleaseCrashStack();
  }
  return count;
}

void nuvEnableProcessorType(uint32_t types) {
  if (types == 0) {
    gProcessorTypes.store(DetectProcessorTypes());
  } else {
    gProcessorTypes.fetch_or(types);
  }
}

void nuvDisableProcessorType(uint32_t types) { gProcessorTypes.fetch_and(~types); }

uint32_t nuvGetEnabledProcessorType() { return gProcessorTypes.load(std::memory_order_relaxed); }

bool nuvIsLibraryInitialized() { return gLibraryCount.load(std::memory_order_relaxed) > 0; }

YAMHeap* nuvGetSharedHeap() { return gSharedHeap.load(); }

YAMHeap* nuvGetGraphicsHeap() {
  YAMHeap* heap = gGraphicsHeap.load(std::memory_order_acquire);
  if (heap != nullptr) return heap;
  std::lock_guard<std::mutex> lock(gGraphicsHeapMutex);
  heap = gGraphicsHeap.load(std::memory_order_acquire);
  if (heap == nullptr) {
    heap = yamHeapCreate(0, 0, kYamHeapZeroFill, nullptr);
    gGraphicsHeap.store(heap, std::memory_order_release);
  }
  return heap;
}
