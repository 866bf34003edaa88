#pragma once
// The largest-free hints of a heap's regions, side by side in region-list
// order, so that the search for a region with room reads a few cache lines
// instead of one region header per region. Only regions that are searched
// are listed (the heap itself first, then every further region of blocks);
// regions made for one block never have room and are left out, which keeps
// the order of the others the order of the list.
//
// A listed region other than the heap keeps its place in the summary in
// the header bytes that only the heap uses for its lock. Heaps with a parent
// have no summary and walk their list.
#include <cstdint>

#include "engine/core/heap_layout.h"

namespace yam_heap {

struct RegionSummary {
  YAMHeap** regions;
  uint32_t* hints;
  uint32_t count;
  uint32_t capacity;
};

// Makes the summary of a heap without parent, listing the heap itself;
// without memory for it the heap walks its list.
void StartSummary(YAMHeap* heap);
// Gives the summary's memory back.
void EndSummary(YAMHeap* heap);

// A region of blocks just linked in right after the heap.
void SummaryAddFront(YAMHeap* heap, YAMHeap* region);
// A region of blocks about to be unlinked.
void SummaryRemove(YAMHeap* heap, YAMHeap* region);
// Two regions of blocks, next to each other in the list, changed places.
void SummarySwap(YAMHeap* heap, YAMHeap* region, YAMHeap* previous);

YAM_HEAP_UNCHECKED inline uint32_t SummaryIndexOf(YAMHeap* heap, YAMHeap* region) {
  return region == heap ? 0 : region->summaryIndex;
}

// Checks the summary against the region list; null when it agrees.
const char* VerifySummary(YAMHeap* heap);

}  // namespace yam_heap
