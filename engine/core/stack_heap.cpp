// A stack heap is a chain of regions from the operating system, each with a
// 32-byte header; the first region's header is the stack heap and also
// remembers the region allocations come from now. In the sanitizer build
// the bytes not handed out are unaddressable (the rounding after each
// allocation among them); the headers stay plain.
#include "engine/core/stack_heap.h"

#include <algorithm>

#include "engine/core/heap_layout.h"
#include "platform/virtual_memory.h"

struct YAMStackHeap {
  YAMStackHeap* next;
  YAMStackHeap* current;  // first region only
  uint32_t growSize;
  uint32_t dataStart;  // offset of the first byte handed out
  uint32_t capacity;   // bytes from dataStart to the region's end
  uint32_t used;
};

namespace {

static_assert(sizeof(void*) != 8 || sizeof(YAMStackHeap) == 32, "the header is 32 bytes");

constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kDefaultSize = 65536;
constexpr uint64_t kUnit = 4096;
constexpr uint32_t kLargestRequest = 0x3FFFFFFC;

uint32_t RoundUp(uint64_t value, uint64_t unit) {
  return static_cast<uint32_t>((value + unit - 1) / unit * unit);
}

uint32_t RegionSize(const YAMStackHeap* region) { return region->dataStart + region->capacity; }

// When the system refuses, the player is asked as for the heaps.
YAMStackHeap* NewRegion(uint32_t size, uint32_t growSize) {
  for (;;) {
    if (void* memory = platform::AllocateVirtualMemory(size)) {
      auto* region = static_cast<YAMStackHeap*>(memory);
      region->growSize = growSize;
      region->dataStart = kHeaderSize;
      region->capacity = size - kHeaderSize;
      yam_heap::Poison(reinterpret_cast<uint8_t*>(region) + kHeaderSize, region->capacity);
      return region;
    }
    if (!yam_heap::AskToRetryAllocation()) return nullptr;
  }
}

void ReleaseRegion(YAMStackHeap* region) {
  yam_heap::Unpoison(region, RegionSize(region));
  platform::FreeVirtualMemory(region, RegionSize(region));
}

}  // namespace

YAMStackHeap* yamStackHeapCreate(size_t size, size_t growSize, uint32_t) {
  if (size > kLargestRequest || growSize > kLargestRequest) return nullptr;
  YAMStackHeap* heap = NewRegion(size == 0 ? kDefaultSize : RoundUp(size, kUnit),
                                 growSize == 0 ? kDefaultSize : static_cast<uint32_t>(growSize));
  if (heap != nullptr) heap->current = heap;
  return heap;
}

void* yamStackHeapAllocate(YAMStackHeap* heap, size_t size) {
  if (heap == nullptr || size > kLargestRequest) return nullptr;
  const uint32_t n = RoundUp(size, 16);
  YAMStackHeap* region = heap->current;
  if (uint64_t{region->used} + n > region->capacity) {
    const uint32_t regionSize =
        RoundUp(std::max<uint64_t>(heap->growSize, uint64_t{n} + kHeaderSize), kUnit);
    YAMStackHeap* added = NewRegion(regionSize, heap->growSize);
    if (added == nullptr) return nullptr;
    region->next = added;
    heap->current = added;
    region = added;
  }
  uint8_t* data = reinterpret_cast<uint8_t*>(region) + region->dataStart + region->used;
  region->used += n;
  yam_heap::Unpoison(data, size);
  return data;
}

void yamStackHeapFree(YAMStackHeap* heap) {
  if (heap == nullptr) return;
  for (YAMStackHeap* region = heap->next; region != nullptr;) {
    YAMStackHeap* next = region->next;
    ReleaseRegion(region);
    region = next;
  }
  heap->next = nullptr;
  heap->current = heap;
  heap->used = 0;
  yam_heap::Poison(reinterpret_cast<uint8_t*>(heap) + heap->dataStart, heap->capacity);
}

void yamStackHeapDestroy(YAMStackHeap* heap) {
  if (heap == nullptr) return;
  yamStackHeapFree(heap);
  ReleaseRegion(heap);
}

size_t yamStackHeapRegionSizes(YAMStackHeap* heap, uint32_t* sizes, size_t capacity) {
  size_t count = 0;
  for (YAMStackHeap* region = heap; region != nullptr; region = region->next, ++count) {
    if (count < capacity) sizes[count] = RegionSize(region);
  }
  return count;
}
