#pragma once
// The memory layout of the engine's heaps, shared by the heap's own source
// files. A heap is a list of regions; the first region's header is the
// heap itself. A region is an 88-byte header followed by blocks; a block is
// an 8-byte header followed by its data.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/heap.h"

namespace yam_heap {

// A lock the owning thread may enter again, small enough for the region
// header: a state word (0 free, 1 held), the owner and the depth.
class RegionLock {
 public:
  void Enter();
  void Leave();

 private:
  void WaitForState();

  std::atomic<uintptr_t> owner_{0};
  std::atomic<uint32_t> state_{0};
  uint32_t depth_ = 0;
};

struct Block;
struct RegionCache;

}  // namespace yam_heap

struct YAMHeap {
  YAMHeap* next;
  YAMHeap* previous;
  yam_heap::Block* freeList;  // first free block of this region
  uint32_t freeBytes;         // data bytes in the free blocks of this region
  uint32_t largestFree;       // upper bound on the largest free block
  uint32_t growSize;
  uint32_t flags;  // kYamHeapZeroFill, kYamHeapNoLock and the region bits below
  union {
    YAMHeap* lastLargeRegion;  // in the heap: the last region made for one block
    YAMHeap* owner;            // in every other region: its heap
  };
  uint32_t regionSize;
  uint32_t referenceCount;  // in the heap only
  YAMHeap* parent;          // the heap this region's memory came from
  union {
    void* raw;  // in a region from a parent: the (unaligned) block holding it
    yam_heap::RegionCache* cache;  // in a heap without parent: released regions kept mapped
  };
  union {
    yam_heap::RegionLock lock;  // in the heap only, unless kYamHeapNoLock
    uint32_t summaryIndex;      // in every other region: its place in the heap's region summary
  };
};

namespace yam_heap {

static_assert(sizeof(void*) != 8 || sizeof(YAMHeap) == 88, "the region header is 88 bytes");

constexpr uint32_t kRegionHeaderSize = 88;
constexpr uint32_t kBlockHeaderSize = 8;
constexpr uint32_t kFirstDataOffset = kRegionHeaderSize + kBlockHeaderSize;
constexpr uint32_t kDefaultRegionSize = 65536;
constexpr uint32_t kRegionUnit = 4096;

// Region flag bits kept next to the heap's own flags.
constexpr uint32_t kPublicFlags = kYamHeapZeroFill | kYamHeapNoLock;
constexpr uint32_t kRegionIsHeap = 0x100;
constexpr uint32_t kRegionForOneBlock = 0x200;
constexpr uint32_t kRegionIndexed = 0x400;  // a free table follows the region (heap_free_index.h)
constexpr uint32_t kRegionQuickLists = 0x800;  // the heap keeps freed small blocks (heap_quick_lists.h)
constexpr uint32_t kRegionSummarised = 0x1000;  // the heap has a region summary (heap_region_summary.h)

// Block header word 1.
constexpr uint32_t kSizeMask = 0x0FFFFFFF;  // data size in 4-byte units
constexpr uint32_t kInUse = 1u << 28;
constexpr uint32_t kFirst = 1u << 29;  // first block of its region
constexpr uint32_t kLast = 1u << 30;   // last block of its region
constexpr uint32_t kFree = 1u << 31;
constexpr uint32_t kLargestBlock = kSizeMask * 4;

// Word 2 is the distance back to the previous block's header, or to the
// region header for the first block. A free block keeps the offsets (from
// its region) of the next and previous free blocks in its first data words.
struct Block {
  uint32_t word;
  uint32_t back;

  uint32_t Size() const { return (word & kSizeMask) * 4; }
  void SetSize(uint32_t bytes) { word = (word & ~kSizeMask) | (bytes / 4); }
  bool Is(uint32_t bit) const { return (word & bit) != 0; }
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + kBlockHeaderSize; }
  Block* Next() { return reinterpret_cast<Block*>(Data() + Size()); }
  Block* Previous() { return reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(this) - back); }
  static Block* OfData(const void* data) {
    return reinterpret_cast<Block*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(data)) -
                                    kBlockHeaderSize);
  }
};
static_assert(sizeof(Block) == 8, "block headers are 8 bytes");

inline Block* FirstBlock(YAMHeap* region) {
  return reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(region) + kRegionHeaderSize);
}
inline bool HoldsData(YAMHeap* region, const void* data) {
  const auto* p = static_cast<const uint8_t*>(data);
  const auto* base = reinterpret_cast<const uint8_t*>(region);
  return p >= base + kFirstDataOffset && p < base + region->regionSize;
}
// The heap a region belongs to.
inline YAMHeap* HeapOf(YAMHeap* region) {
  return (region->flags & kRegionIsHeap) != 0 ? region : region->owner;
}

// Which region of memory from the operating system holds an address. Only
// regions of heaps without a parent are entered; child heaps live inside
// their parent's blocks.
bool MapRegion(YAMHeap* region);
void UnmapRegion(YAMHeap* region);
YAMHeap* RegionAt(const void* address);

// Region memory from the system (heap_region_cache.cpp). A mapping holds
// the region and, for an indexed region, its free table after it. A heap
// without parent keeps the regions it releases mapped, up to the bounds below,
// and takes them back for its next regions of the same size and kind, sparing
// the system calls and the fresh pages; they stay in the page map, with no
// owner, so no pointer into them is taken for a block.

// What the cache of one heap holds at most.
constexpr uint32_t kCachedBytesMost = 32u << 20;
constexpr uint32_t kCachedRegionsMost = 1024;

// A new mapping for a region of regionSize bytes, entered in the page map,
// with its regionSize and flags (kRegionIndexed or 0) set; null when the
// system refuses.
YAMHeap* MapSystemRegion(uint32_t regionSize, bool indexed);
// Leaves the page map and gives the mapping back to the system.
void UnmapSystemRegion(YAMHeap* region);
// A region of this size and kind from the heap's cache, or null. Its
// memory holds what it held before. A region without free table may be up
// to a quarter larger than asked for: its regionSize tells.
YAMHeap* TakeCachedRegion(YAMHeap* heap, uint32_t regionSize, bool indexed);
// Keeps a region released by the heap mapped for reuse; the oldest ones go
// back to the system when the cache would grow past its bounds.
void CacheRegion(YAMHeap* heap, YAMHeap* region);
// Gives every cached region, and the cache itself, back to the system.
void DropRegionCache(YAMHeap* heap);
void CountCachedRegions(YAMHeap* heap, size_t* regions, size_t* bytes);
// Bytes of all mappings the heaps hold, cached ones included.
size_t SystemBytesHeld();

// Asks the player whether to try again after the system refused memory
// ("メモリ確保に失敗しました。…"; Yes/No). False for No.
bool AskToRetryAllocation();

// Walks every block of every region of the heap (under its lock), calling
// visit for each; stops when visit returns false.
template <typename Visit>
void ForEachBlock(YAMHeap* heap, Visit visit) {
  for (YAMHeap* region = heap; region != nullptr; region = region->next) {
    for (Block* block = FirstBlock(region);; block = block->Next()) {
      if (!visit(region, block)) return;
      if (block->Is(kLast)) break;
    }
  }
}

// The bytes a caller may use in a block in use (the lone block of a region
// made for one block reports 8 less).
inline uint32_t UsableLength(Block* block) {
  const uint32_t size = block->Size();
  return block->Is(kFirst) && block->Is(kLast) ? size - 8 : size;
}

}  // namespace yam_heap
