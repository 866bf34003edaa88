// Region memory from the system, and the regions a heap keeps mapped after
// releasing them. Mapping and unmapping cost a system call each and fresh
// pages fault on first use; a game frees and makes regions for its large
// blocks all the time, mostly of the same few sizes.
#include <atomic>
#include <cstring>

#include "engine/core/heap_free_index.h"
#include "engine/core/heap_layout.h"
#include "engine/core/heap_region_cache.h"
#include "platform/virtual_memory.h"

namespace yam_heap {

namespace {

std::atomic<size_t> gSystemBytes{0};

uint32_t MappingSize(uint32_t regionSize, bool indexed) {
  return regionSize + (indexed ? FreeIndex::BytesFor(regionSize) : 0);
}

uint32_t MappingSize(YAMHeap* region) {
  return MappingSize(region->regionSize, (region->flags & kRegionIndexed) != 0);
}

}  // namespace

void RegionCache::Drop(uint32_t at) {
  bytes -= MappingSize(entries[at].region);
  UnmapSystemRegion(entries[at].region);
  std::memmove(&entries[at], &entries[at + 1], (count - at - 1) * sizeof(Entry));
  --count;
}

void CountSystemBytes(ptrdiff_t delta) {
  gSystemBytes.fetch_add(static_cast<size_t>(delta), std::memory_order_relaxed);
}

RegionCache* CacheOf(YAMHeap* heap) {
  if (heap->cache == nullptr) {
    heap->cache = static_cast<RegionCache*>(platform::AllocateVirtualMemory(sizeof(RegionCache)));
    if (heap->cache != nullptr) {
      gSystemBytes.fetch_add(sizeof(RegionCache), std::memory_order_relaxed);
    }
  }
  return heap->cache;
}

bool AddQuickLists(YAMHeap* heap) {
  if (heap->parent != nullptr || CacheOf(heap) == nullptr) return false;
  heap->flags |= kRegionQuickLists;
  return true;
}

YAMHeap* MapSystemRegion(uint32_t regionSize, bool indexed) {
  const uint32_t size = MappingSize(regionSize, indexed);
  auto* region = static_cast<YAMHeap*>(platform::AllocateVirtualMemory(size));
  if (region == nullptr) return nullptr;
  region->regionSize = regionSize;
  region->flags = indexed ? kRegionIndexed : 0;
  if (!MapRegion(region)) {
    platform::FreeVirtualMemory(region, size);
    return nullptr;
  }
  gSystemBytes.fetch_add(size, std::memory_order_relaxed);
  return region;
}

void UnmapSystemRegion(YAMHeap* region) {
  const uint32_t size = MappingSize(region);
  // The address range may come back from the system to anyone.
  Unpoison(region, region->regionSize);
  UnmapRegion(region);
  platform::FreeVirtualMemory(region, size);
  gSystemBytes.fetch_sub(size, std::memory_order_relaxed);
}

YAMHeap* TakeCachedRegion(YAMHeap* heap, uint32_t regionSize, bool indexed) {
  RegionCache* cache = heap->cache;
  if (cache == nullptr) return nullptr;
  // A region for one block may be up to a quarter larger than asked for
  // (its block is then larger too): such blocks come in many sizes.
  const uint32_t largest = indexed ? regionSize : regionSize + regionSize / 4;
  for (uint32_t at = cache->count; at-- > 0;) {
    const RegionCache::Entry& entry = cache->entries[at];
    if (entry.regionSize < regionSize || entry.regionSize > largest || entry.indexed != indexed) {
      continue;
    }
    YAMHeap* region = entry.region;
    cache->bytes -= MappingSize(region);
    std::memmove(&cache->entries[at], &cache->entries[at + 1],
                 (cache->count - at - 1) * sizeof(RegionCache::Entry));
    --cache->count;
    return region;
  }
  return nullptr;
}

void CacheRegion(YAMHeap* heap, YAMHeap* region) {
  const uint32_t size = MappingSize(region);
  RegionCache* cache = size <= kCachedBytesMost ? CacheOf(heap) : heap->cache;
  if (cache == nullptr || size > kCachedBytesMost) {
    UnmapSystemRegion(region);
    return;
  }
  while (cache->count == kCachedRegionsMost || cache->bytes + size > kCachedBytesMost) {
    cache->Drop(0);
  }
  // No heap owns it now: the page map no longer leads a pointer to it.
  region->owner = nullptr;
  region->next = nullptr;
  region->previous = nullptr;
  cache->entries[cache->count++] = {region, region->regionSize,
                                    (region->flags & kRegionIndexed) != 0};
  cache->bytes += size;
}

void DropRegionCache(YAMHeap* heap) {
  RegionCache* cache = heap->cache;
  if (cache == nullptr) return;
  while (cache->count > 0) cache->Drop(cache->count - 1);
  platform::FreeVirtualMemory(cache, sizeof(RegionCache));
  gSystemBytes.fetch_sub(sizeof(RegionCache), std::memory_order_relaxed);
  heap->cache = nullptr;
}

void CountCachedRegions(YAMHeap* heap, size_t* regions, size_t* bytes) {
  const RegionCache* cache = heap->parent == nullptr ? heap->cache : nullptr;
  *regions = cache != nullptr ? cache->count : 0;
  *bytes = cache != nullptr ? cache->bytes : 0;
}

size_t SystemBytesHeld() { return gSystemBytes.load(std::memory_order_relaxed); }

}  // namespace yam_heap
