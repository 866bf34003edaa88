#pragma once
// What a heap without parent keeps beside its regions, in pages of its
// own: the regions it released (oldest first), its region summary and, for
// a heap made with kYamHeapQuickLists, its held small blocks.
#include <cstddef>
#include <cstdint>

#include "engine/core/heap_layout.h"
#include "engine/core/heap_quick_lists.h"
#include "engine/core/heap_region_summary.h"

namespace yam_heap {

struct RegionCache {
  struct Entry {
    YAMHeap* region;
    uint32_t regionSize;
    bool indexed;
  };
  uint32_t count;
  uint32_t bytes;
  Entry entries[kCachedRegionsMost];
  QuickLists quick;
  RegionSummary summary;

  // Gives the cached region at this place back to the system.
  void Drop(uint32_t at);
};

// Keeps count of side memory taken from (positive) or given back to the
// system, for yamHeapSystemBytes.
void CountSystemBytes(ptrdiff_t delta);
// The heap's cache, made on first need; null when the system refuses it.
RegionCache* CacheOf(YAMHeap* heap);
// Makes the heap's cache now, so that it has quick lists; false when the
// heap has a parent or the system refuses the memory.
bool AddQuickLists(YAMHeap* heap);

YAM_HEAP_UNCHECKED inline QuickLists* QuickListsOf(YAMHeap* heap) {
  return (heap->flags & kRegionQuickLists) != 0 ? &heap->cache->quick : nullptr;
}

YAM_HEAP_UNCHECKED inline RegionSummary* SummaryOf(YAMHeap* heap) {
  return (heap->flags & kRegionSummarised) != 0 ? &heap->cache->summary : nullptr;
}

// Sets a region's largest-free hint, in its header and in the summary.
YAM_HEAP_UNCHECKED inline void SetLargestFree(YAMHeap* region, uint32_t value) {
  region->largestFree = value;
  if ((region->flags & kRegionForOneBlock) != 0) return;
  YAMHeap* heap = HeapOf(region);
  if (RegionSummary* summary = SummaryOf(heap)) summary->hints[SummaryIndexOf(heap, region)] = value;
}

}  // namespace yam_heap
