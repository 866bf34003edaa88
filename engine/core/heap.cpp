#include "engine/core/heap.h"

#include <cstdlib>
#include <cstring>

// Until the engine's own heaps exist, blocks carry their size in front so
// that reallocation can zero-fill the part it adds.
namespace {
struct alignas(16) BlockHeader {
  size_t size;
};
}  // namespace

YAMHeap* yamGetGlobalHeap() { return nullptr; }

void* yamHeapAllocate(YAMHeap*, size_t size, uint32_t flags) {
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->size = size;
  if (flags & kYamHeapZeroFill) std::memset(header + 1, 0, size);
  return header + 1;
}

void yamHeapFree(YAMHeap*, void* data, uint32_t) {
  if (data) std::free(static_cast<BlockHeader*>(data) - 1);
}

void* yamHeapReallocate(YAMHeap* heap, void* data, size_t newSize, uint32_t flags) {
  if (!data) return yamHeapAllocate(heap, newSize, flags);
  BlockHeader* old = static_cast<BlockHeader*>(data) - 1;
  size_t oldSize = old->size;
  auto* header = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + newSize));
  if (!header) return nullptr;
  header->size = newSize;
  if ((flags & kYamHeapZeroFill) && newSize > oldSize)
    std::memset(reinterpret_cast<char*>(header + 1) + oldSize, 0, newSize - oldSize);
  return header + 1;
}
