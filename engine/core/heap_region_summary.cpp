// The region summary of a heap: kept in step with every change of the
// region list (a region of blocks joins right after the heap, leaves, or
// changes places with the one before it) and with every change of a hint.
#include <cstring>

#include "engine/core/heap_region_cache.h"
#include "platform/virtual_memory.h"

namespace yam_heap {

namespace {

// With eight-byte pointers the first mapping takes 256 × 12 = 3072 bytes, and capacity only
// doubles from here.
constexpr uint32_t kFirstCapacity = 256;

// Each entry costs one region pointer plus one four-byte hint, both kept in the same mapping.
size_t BytesFor(uint32_t capacity) {
  return size_t{capacity} * (sizeof(YAMHeap*) + sizeof(uint32_t));
}

// Both arrays live in one mapping: the pointers, then the hints.
bool Resize(RegionSummary* summary, uint32_t capacity) {
  // The new mapping is taken before the old one is freed, so a failed resize leaves the old arrays
  // and count untouched; only the first count entries are copied across.
  auto* memory = static_cast<uint8_t*>(platform::AllocateVirtualMemory(BytesFor(capacity)));
  if (memory == nullptr) return false;
  CountSystemBytes(static_cast<ptrdiff_t>(BytesFor(capacity)));
  auto* regions = reinterpret_cast<YAMHeap**>(memory);
  // The hints begin right after capacity pointers, so both arrays need to be recomputed whenever
  // the capacity changes.
  auto* hints = reinterpret_cast<uint32_t*>(memory + size_t{capacity} * sizeof(YAMHeap*));
  if (summary->regions != nullptr) {
    std::memcpy(regions, summary->regions, summary->count * sizeof(YAMHeap*));
    std::memcpy(hints, summary->hints, summary->count * sizeof(uint32_t));
    platform::FreeVirtualMemory(summary->regions, BytesFor(summary->capacity));
    CountSystemBytes(-static_cast<ptrdiff_t>(BytesFor(summary->capacity)));
  }
  summary->regions = regions;
  summary->hints = hints;
  summary->capacity = capacity;
  return true;
}

// Index 0 is always the heap, whose summaryIndex bytes hold its lock, so only other regions get
// their place written back.
void Place(RegionSummary* summary, uint32_t at, YAMHeap* region) {
  summary->regions[at] = region;
  summary->hints[at] = region->largestFree;
  if (at != 0) region->summaryIndex = at;
}

}  // namespace

// When the cache or the arrays cannot be had, kRegionSummarised stays clear, SummaryOf returns
// null and every other summary call does nothing.
void StartSummary(YAMHeap* heap) {
  RegionCache* cache = CacheOf(heap);
  if (cache == nullptr) return;
  RegionSummary* summary = &cache->summary;
  if (!Resize(summary, kFirstCapacity)) return;
  summary->count = 1;
  Place(summary, 0, heap);
  heap->flags |= kRegionSummarised;
}

void EndSummary(YAMHeap* heap) {
  if ((heap->flags & kRegionSummarised) == 0) return;
  RegionSummary* summary = &heap->cache->summary;
  platform::FreeVirtualMemory(summary->regions, BytesFor(summary->capacity));
  CountSystemBytes(-static_cast<ptrdiff_t>(BytesFor(summary->capacity)));
  *summary = RegionSummary{};
  heap->flags &= ~kRegionSummarised;
}

void SummaryAddFront(YAMHeap* heap, YAMHeap* region) {
  RegionSummary* summary = SummaryOf(heap);
  if (summary == nullptr) return;
  // Growth goes 256, 512, 1024 entries; if doubling fails the summary is dropped and searches walk
  // the list instead.
  if (summary->count == summary->capacity && !Resize(summary, summary->capacity * 2)) {
    // The list itself stays right; searches walk it from now on.
    EndSummary(heap);
    return;
  }
  // Shifts entries 1 to count-1 up by one and renumbers them. With [heap, A, B], adding C gives
  // [heap, C, A, B] and count 4.
  for (uint32_t at = summary->count; at > 1; --at) Place(summary, at, summary->regions[at - 1]);
  Place(summary, 1, region);
  ++summary->count;
}

void SummaryRemove(YAMHeap* heap, YAMHeap* region) {
  RegionSummary* summary = SummaryOf(heap);
  if (summary == nullptr) return;
  // Relies on the region's stored index, so it must still be listed; every later entry moves down
  // one and is renumbered.
  for (uint32_t at = region->summaryIndex; at + 1 < summary->count; ++at) {
    Place(summary, at, summary->regions[at + 1]);
  }
  --summary->count;
}

void SummarySwap(YAMHeap* heap, YAMHeap* region, YAMHeap* previous) {
  RegionSummary* summary = SummaryOf(heap);
  if (summary == nullptr) return;
  // The region is expected at `at` and its list predecessor at at-1; afterwards each holds the
  // other's place, with both hints and headers rewritten.
  const uint32_t at = region->summaryIndex;
  Place(summary, at - 1, region);
  Place(summary, at, previous);
}

const char* VerifySummary(YAMHeap* heap) {
  RegionSummary* summary = SummaryOf(heap);
  if (summary == nullptr) return nullptr;
  uint32_t at = 0;
  // Regions for one block are skipped, so the n-th other region must sit at entry n with the same
  // hint and stored index; any entries left over are reported afterwards.
  for (YAMHeap* region = heap; region != nullptr; region = region->next) {
    if ((region->flags & kRegionForOneBlock) != 0) continue;
    if (at >= summary->count || summary->regions[at] != region) {
      return "region summary out of list order";
    }
    if (summary->hints[at] != region->largestFree) return "region summary hint differs";
    if (at != 0 && region->summaryIndex != at) return "region summary place not in its region";
    ++at;
  }
  if (at != summary->count) return "region summary lists regions not in the list";
  return nullptr;
}

}  // namespace yam_heap
