// Global operator new and delete, all forms. While the engine library is
// initialised every object lives on the global heap; before and after,
// (the runtime's static objects, the platform set up by main) they come
// from the C library. Freeing asks the heaps' page map who owns a pointer,
// so either kind may be deleted at any time. The sanitizer build keeps the
// system's operators so that AddressSanitizer sees every object.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/heap.h"
#include "engine/core/library.h"

// Referenced from heap.cpp: whoever links the heap links these operators.
extern const char kYamGlobalNewLinked;
const char kYamGlobalNewLinked = 1;

#if !defined(HALVO_SANITIZE)

namespace {

// Heap blocks are 8-byte aligned; the build raises the default new
// alignment to 8 so that types that need more use the aligned forms.
constexpr size_t kHeapAlignment = 8;

void* Allocate(size_t size) {
  if (nuvIsLibraryInitialized()) return yamHeapAllocate(nullptr, size, 0);
  return std::malloc(size == 0 ? 1 : size);
}

// An aligned block from the heap keeps the block's own pointer just in
// front of the address handed out.
void* AllocateAligned(size_t size, std::align_val_t alignment) {
  const auto align = static_cast<size_t>(alignment);
  if (align <= kHeapAlignment) return Allocate(size);
  if (!nuvIsLibraryInitialized()) {
    return std::aligned_alloc(align, (size + align - 1) / align * align);
  }
  void* raw = yamHeapAllocate(nullptr, size + align, 0);
  if (raw == nullptr) return nullptr;
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + align - 1) &
                            ~uintptr_t{align - 1};
  reinterpret_cast<void**>(aligned)[-1] = raw;
  return reinterpret_cast<void*>(aligned);
}

void Release(void* data) {
  if (data == nullptr) return;
  if (YAMHeap* heap = yamHeapFindOwner(data)) {
    yamHeapFree(heap, data, 0);
  } else {
    std::free(data);
  }
}

void ReleaseAligned(void* data, std::align_val_t alignment) {
  if (data == nullptr) return;
  if (static_cast<size_t>(alignment) <= kHeapAlignment) return Release(data);
  if (YAMHeap* heap = yamHeapFindOwner(data)) {
    yamHeapFree(heap, static_cast<void**>(data)[-1], 0);
  } else {
    std::free(data);
  }
}

// The throwing forms never return null: without memory (and after the
// player declined to retry) the program ends.
void* OrEnd(void* data) {
  if (data == nullptr) {
    std::fputs("halvo: out of memory\n", stderr);
    std::abort();
  }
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
