// Global operator new and delete, all forms, on the C library's allocator
// (see below why); freeing asks the heaps' page map who owns a pointer, so a
// heap block given to plain delete still goes back to its heap. The
// sanitizer build keeps the system's operators so that AddressSanitizer
// sees every object.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/heap.h"
#include "engine/core/heap_allocator.h"
#include "engine/core/library.h"

// Referenced from heap.cpp: whoever links the heap links these operators.
extern const char kYamGlobalNewLinked;
const char kYamGlobalNewLinked = 1;

namespace {
std::atomic<NuvOutOfMemoryHandler> gOutOfMemoryHandler{nullptr};
}  // namespace

void nuvSetOutOfMemoryHandler(NuvOutOfMemoryHandler handler) {
  gOutOfMemoryHandler.store(handler, std::memory_order_release);
}

void yamEndOutOfMemory() {
  if (NuvOutOfMemoryHandler handler = gOutOfMemoryHandler.load(std::memory_order_acquire)) {
    handler();
  }
  std::fputs("halvo: out of memory\n", stderr);
  std::abort();
}

#if !defined(HALVO_SANITIZE)

namespace {

// Plain new is shared with every library loaded into the process (SDL, the
// graphics driver and what it loads), which expect 16-byte alignment and
// keep static objects until the process ends. It therefore stays on the C
// library's allocator; the engine's own objects reach the global heap
// through YAMObject's operators and the yam* functions.
constexpr size_t kNewAlignment = 16;

void* Allocate(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* AllocateAligned(size_t size, std::align_val_t alignment) {
  const auto align = static_cast<size_t>(alignment);
  if (align <= kNewAlignment) return Allocate(size);
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

// A block handed to plain delete that belongs to a heap goes back there.
void Release(void* data) {
  if (data == nullptr) return;
  if (YAMHeap* heap = yamHeapFindOwner(data)) {
    yamHeapFree(heap, data, 0);
  } else {
    std::free(data);
  }
}

void ReleaseAligned(void* data, std::align_val_t) { Release(data); }

// The throwing forms never return null: without memory (and after the
// player declined to retry) the program ends.
void* OrEnd(void* data) {
  if (data == nullptr) yamEndOutOfMemory();
  return data;
}

}  // namespace

void* operator new(size_t size) { return OrEnd(Allocate(size)); }
void* operator new[](size_t size) { return OrEnd(Allocate(size)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(size_t size, std::align_val_t alignment) {
  return OrEnd(AllocateAligned(size, alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return OrEnd(AllocateAligned(size, alignment));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}

void operator delete(void* data) noexcept { Release(data); }
void operator delete[](void* data) noexcept { Release(data); }
void operator delete(void* data, size_t) noexcept { Release(data); }
void operator delete[](void* data, size_t) noexcept { Release(data); }
void operator delete(void* data, const std::nothrow_t&) noexcept { Release(data); }
void operator delete[](void* data, const std::nothrow_t&) noexcept { Release(data); }
void operator delete(void* data, std::align_val_t alignment) noexcept {
  ReleaseAligned(data, alignment);
}
void operator delete[](void* data, std::align_val_t alignment) noexcept {
  ReleaseAligned(data, alignment);
}
void operator delete(void* data, size_t, std::align_val_t alignment) noexcept {
  ReleaseAligned(data, alignment);
}
void operator delete[](void* data, size_t, std::align_val_t alignment) noexcept {
  ReleaseAligned(data, alignment);
}
void operator delete(void* data, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  ReleaseAligned(data, alignment);
}
void operator delete[](void* data, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  ReleaseAligned(data, alignment);
}

#endif  // !HALVO_SANITIZE
