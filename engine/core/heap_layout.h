#pragma once
// The memory layout of the engine's heaps, shared by the heap's own source
// files. A heap is a list of regions; the first region's header is the
// heap itself. A region is an 88-byte header followed by blocks; a block is
// an 8-byte header followed by its data.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/heap.h"

// In a build with AddressSanitizer the heaps mark everything that is not a
// live block (region and block headers, free and held blocks, the bytes
// after each block's requested size) as unaddressable, so that an overrun
// of an engine block is reported like one of a malloc block. The heap's
// own code reads and writes those bytes: it is compiled without the
// checks, and so is every inline helper of its headers, since another
// file's checked copy of one could be the one the linker keeps.
// The build defines YAM_HEAP_POISONING for every file when it checks
// addresses, the heap's own unchecked files included.
#if !defined(YAM_HEAP_POISONING)
#if defined(__SANITIZE_ADDRESS__)
#define YAM_HEAP_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YAM_HEAP_POISONING 1
#endif
#endif
#endif
#if defined(YAM_HEAP_POISONING)
#define YAM_HEAP_UNCHECKED __attribute__((no_sanitize_address))
#else
#define YAM_HEAP_UNCHECKED
#endif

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
constexpr uint32_t kRegionPoisoned = 0x2000;  // (heap only) what is not a live block is unaddressable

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

  YAM_HEAP_UNCHECKED uint32_t Size() const { return (word & kSizeMask) * 4; }
  YAM_HEAP_UNCHECKED void SetSize(uint32_t bytes) { word = (word & ~kSizeMask) | (bytes / 4); }
  YAM_HEAP_UNCHECKED bool Is(uint32_t bit) const { return (word & bit) != 0; }
  YAM_HEAP_UNCHECKED uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + kBlockHeaderSize; }
  YAM_HEAP_UNCHECKED Block* Next() { return reinterpret_cast<Block*>(Data() + Size()); }
  YAM_HEAP_UNCHECKED Block* Previous() { return reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(this) - back); }
  YAM_HEAP_UNCHECKED static Block* OfData(const void* data) {
    return reinterpret_cast<Block*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(data)) -
                                    kBlockHeaderSize);
  }
};
static_assert(sizeof(Block) == 8, "block headers are 8 bytes");

YAM_HEAP_UNCHECKED inline Block* FirstBlock(YAMHeap* region) {
  return reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(region) + kRegionHeaderSize);
}
YAM_HEAP_UNCHECKED inline bool HoldsData(YAMHeap* region, const void* data) {
  const auto* p = static_cast<const uint8_t*>(data);
  const auto* base = reinterpret_cast<const uint8_t*>(region);
  return p >= base + kFirstDataOffset && p < base + region->regionSize;
}
// The heap a region belongs to.
YAM_HEAP_UNCHECKED inline YAMHeap* HeapOf(YAMHeap* region) {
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
YAM_HEAP_UNCHECKED void ForEachBlock(YAMHeap* heap, Visit visit) {
  for (YAMHeap* region = heap; region != nullptr; region = region->next) {
    for (Block* block = FirstBlock(region);; block = block->Next()) {
      if (!visit(region, block)) return;
      if (block->Is(kLast)) break;
    }
  }
}

// The bytes a caller may use in a block in use (the lone block of a region
// made for one block reports 8 less).
YAM_HEAP_UNCHECKED inline uint32_t UsableLength(Block* block) {
  const uint32_t size = block->Size();
  return block->Is(kFirst) && block->Is(kLast) ? size - 8 : size;
}

// Words the heap keeps inside block data (free-list links, held-block
// links), read and written in place: a library copy would be checked.
typedef uint32_t __attribute__((may_alias)) RawWord;
typedef Block* __attribute__((may_alias)) RawBlockPointer;
YAM_HEAP_UNCHECKED inline uint32_t LoadWord(const uint8_t* at) {
  return *reinterpret_cast<const RawWord*>(at);
}
YAM_HEAP_UNCHECKED inline void StoreWord(uint8_t* at, uint32_t value) {
  *reinterpret_cast<RawWord*>(at) = value;
}
YAM_HEAP_UNCHECKED inline Block* LoadBlockPointer(const uint8_t* at) {
  return *reinterpret_cast<const RawBlockPointer*>(at);
}
YAM_HEAP_UNCHECKED inline void StoreBlockPointer(uint8_t* at, Block* value) {
  *reinterpret_cast<RawBlockPointer*>(at) = value;
}

// Smaller and larger of two sizes, taken by value: std::min and std::max
// take references, and a checked copy of them could read a header.
YAM_HEAP_UNCHECKED inline uint32_t Smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }
YAM_HEAP_UNCHECKED inline uint32_t Larger(uint32_t a, uint32_t b) { return a > b ? a : b; }

// --- poisoning (a no-op without AddressSanitizer) --------------------------

// Whether heaps created from now on poison; on by default in a build with
// AddressSanitizer. Tests that read a heap's headers turn it off for the
// heaps they inspect.
void SetPoisonNewHeaps(bool on);
bool PoisonNewHeaps();

YAM_HEAP_UNCHECKED inline bool Poisons(YAMHeap* region) {
  return (HeapOf(region)->flags & kRegionPoisoned) != 0;
}
// A poisoning heap's regions end in this many bytes that no block covers,
// so that the last block of a region has a red zone after it too.
constexpr uint32_t kRegionRedZone = 16;
YAM_HEAP_UNCHECKED inline uint8_t* BlocksEnd(YAMHeap* region) {
  return reinterpret_cast<uint8_t*>(region) + region->regionSize -
         (Poisons(region) ? kRegionRedZone : 0);
}
// Marks bytes unaddressable or addressable again.
void Poison(const void* at, size_t bytes);
void Unpoison(const void* at, size_t bytes);
// A new or reinitialised region of a poisoning heap: all of it but the
// lock's bytes (the lock's atomics may run as checked code).
void PoisonRegion(YAMHeap* region);
// A block handed out for `requested` bytes: its data becomes addressable
// (all of it first, when zeroFill, to clear it), the rest stays a red zone.
void ExposeBlock(YAMHeap* heap, Block* block, size_t requested, bool zeroFill);

}  // namespace yam_heap
