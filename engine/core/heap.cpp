// Region heaps: creation, allocation, freeing and reallocation. The search
// is first fit over each region's free list, guided by the largest-free
// hint and, where a region has one, by its free table (which finds the same
// block the walk would); freeing merges with free neighbours, gives back
// regions that became empty and lets regions with more room move towards
// the front.
#include "engine/core/heap.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "engine/core/heap_free_index.h"
#include "engine/core/heap_layout.h"
#include "engine/core/heap_region_cache.h"
#include "platform/codepage.h"
#include "platform/message_box.h"

using namespace yam_heap;

namespace {

constexpr uint32_t kOneBlockRegionExtra = 128;  // header room of a region for one block
constexpr uint32_t kNewRegionExtra = 168;       // header room of a further region
constexpr uint32_t kSplitRest = 32;             // smallest front part left by a split
constexpr uint32_t kReserveFirst = 32;          // room a first block keeps when taken from
constexpr uint32_t kReserve = 8;                // room for the header of the block cut off
constexpr uint32_t kChildAlignment = 16;
constexpr int32_t kGlobalDumpLimit = 100;

std::atomic<YAMHeap*> gGlobalHeap{nullptr};
std::mutex gGlobalHeapMutex;

uint32_t RoundUp(uint64_t value, uint64_t unit) {
  return static_cast<uint32_t>((value + unit - 1) / unit * unit);
}

// Takes the heap's lock for one operation unless locking is off for it.
class HeapGuard {
 public:
  HeapGuard(YAMHeap* heap, uint32_t flags)
      : lock_((flags & kYamHeapNoLock) != 0 ? nullptr : &heap->lock) {
    if (lock_ != nullptr) lock_->Enter();
  }
  ~HeapGuard() {
    if (lock_ != nullptr) lock_->Leave();
  }
  HeapGuard(const HeapGuard&) = delete;
  HeapGuard& operator=(const HeapGuard&) = delete;
  // The out-of-memory question is asked without the lock: the thread
  // that shows message boxes may need this heap meanwhile.
  void Release() {
    if (lock_ != nullptr) lock_->Leave();
  }
  void Retake() {
    if (lock_ != nullptr) lock_->Enter();
  }

 private:
  RegionLock* lock_;
};

// Memory for a region of a heap without parent: one the heap released
// before (*reused, its memory not zero), else from the operating system.
YAMHeap* RegionFromSystem(YAMHeap* heap, uint32_t size, bool indexed, HeapGuard* guard,
                          bool* reused) {
  if (heap != nullptr) {
    if (YAMHeap* region = TakeCachedRegion(heap, size, indexed)) {
      *reused = true;
      return region;
    }
  }
  *reused = false;
  for (;;) {
    if (YAMHeap* region = MapSystemRegion(size, indexed)) return region;
    if (guard != nullptr) guard->Release();
    const bool retry = yam_heap::AskToRetryAllocation();
    if (guard != nullptr) guard->Retake();
    if (!retry) return nullptr;
  }
}

// A child's region starts at the first 16-byte boundary of its block.
YAMHeap* AlignedInParent(void* raw) {
  const auto address = reinterpret_cast<uintptr_t>(raw);
  return reinterpret_cast<YAMHeap*>((address + kChildAlignment - 1) &
                                    ~uintptr_t{kChildAlignment - 1});
}

// Gives a region's memory back for good: to the parent or the system.
void ReturnRegionMemory(YAMHeap* region) {
  // Whoever has the memory next decides on its marks.
  Unpoison(region, region->regionSize);
  if (region->parent != nullptr) {
    yamHeapFree(region->parent, region->raw, 0);
    return;
  }
  UnmapSystemRegion(region);
}

// A region the heap no longer needs; one from the system is kept for reuse.
void ReleaseRegionMemory(YAMHeap* heap, YAMHeap* region) {
  if (region->parent != nullptr) {
    ReturnRegionMemory(region);
    return;
  }
  CacheRegion(heap, region);
}

bool WantsIndex(YAMHeap* parent, uint32_t size) {
  return parent == nullptr && FreeIndex::BytesFor(size) != 0;
}

void PushFree(YAMHeap* region, Block* block);

// A region whose blocks are one free block spanning it (its flags are set),
// but for the red zone that a poisoning heap keeps after its last block.
void InitRegion(YAMHeap* region, uint32_t size, YAMHeap* parent, void* raw, bool poisons) {
  region->next = nullptr;
  region->previous = nullptr;
  region->regionSize = size;
  region->parent = parent;
  region->raw = raw;
  Block* block = FirstBlock(region);
  block->word = kFree | kFirst | kLast;
  block->SetSize(size - kFirstDataOffset - (poisons ? kRegionRedZone : 0));
  block->back = kRegionHeaderSize;
  region->freeList = nullptr;
  if (FreeIndex* index = FreeIndex::Of(region)) index->Reset(size);
  PushFree(region, block);
  region->freeBytes = block->Size();
  region->largestFree = block->Size();
}

// --- free lists ------------------------------------------------------------

uint32_t OffsetIn(YAMHeap* region, Block* block) {
  return block == nullptr
             ? 0
             : static_cast<uint32_t>(reinterpret_cast<uint8_t*>(block) -
                                     reinterpret_cast<uint8_t*>(region));
}
Block* AtOffset(YAMHeap* region, uint32_t offset) {
  return offset == 0 ? nullptr
                     : reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(region) + offset);
}
uint32_t NextLink(Block* block) { return LoadWord(block->Data()); }
uint32_t PreviousLink(Block* block) { return LoadWord(block->Data() + 4); }
void SetLinks(Block* block, uint32_t next, uint32_t previous) {
  StoreWord(block->Data(), next);
  StoreWord(block->Data() + 4, previous);
}
void SetNextLink(Block* block, uint32_t next) { StoreWord(block->Data(), next); }
void SetPreviousLink(Block* block, uint32_t previous) { StoreWord(block->Data() + 4, previous); }

// The free list and the region's free table change together.
void PushFree(YAMHeap* region, Block* block) {
  const uint32_t offset = OffsetIn(region, block);
  SetLinks(block, OffsetIn(region, region->freeList), 0);
  if (region->freeList != nullptr) SetPreviousLink(region->freeList, offset);
  region->freeList = block;
  if (FreeIndex* index = FreeIndex::Of(region)) index->Push(region, block);
}

// A free block's size changed where it stands.
void Resized(YAMHeap* region, Block* block) {
  if (FreeIndex* index = FreeIndex::Of(region)) index->Resize(region, block);
}

void UnlinkFree(YAMHeap* region, Block* block) {
  const uint32_t next = NextLink(block);
  const uint32_t previous = PreviousLink(block);
  if (previous != 0) {
    SetNextLink(AtOffset(region, previous), next);
  } else {
    region->freeList = AtOffset(region, next);
  }
  if (next != 0) SetPreviousLink(AtOffset(region, next), previous);
  if (FreeIndex* index = FreeIndex::Of(region)) index->Remove(region, block);
}

// A free block whose header moved from `from` to `moved` (its neighbour
// grew or shrank) takes over its old place in the list.
void MoveFree(YAMHeap* region, uint32_t next, uint32_t previous, Block* from, Block* moved) {
  if (FreeIndex* index = FreeIndex::Of(region)) index->Move(region, from, moved);
  const uint32_t offset = OffsetIn(region, moved);
  SetLinks(moved, next, previous);
  if (previous != 0) {
    SetNextLink(AtOffset(region, previous), offset);
  } else {
    region->freeList = moved;
  }
  if (next != 0) SetPreviousLink(AtOffset(region, next), offset);
}

void LinkFollower(Block* block) {
  if (!block->Is(kLast)) block->Next()->back = kBlockHeaderSize + block->Size();
}

// --- regions ---------------------------------------------------------------

void InsertAfter(YAMHeap* anchor, YAMHeap* region) {
  region->previous = anchor;
  region->next = anchor->next;
  if (anchor->next != nullptr) anchor->next->previous = region;
  anchor->next = region;
}

void Unlink(YAMHeap* heap, YAMHeap* region) {
  if ((region->flags & kRegionForOneBlock) == 0) SummaryRemove(heap, region);
  region->previous->next = region->next;
  if (region->next != nullptr) region->next->previous = region->previous;
  if (heap->lastLargeRegion == region) {
    YAMHeap* before = region->previous;
    heap->lastLargeRegion = (before->flags & kRegionForOneBlock) != 0 ? before : nullptr;
  }
}

// Regions with more free bytes move in front of their predecessor.
void SwapWithPrevious(YAMHeap* region) {
  YAMHeap* previous = region->previous;
  YAMHeap* before = previous->previous;
  YAMHeap* after = region->next;
  before->next = region;
  region->previous = before;
  region->next = previous;
  previous->previous = region;
  previous->next = after;
  if (after != nullptr) after->previous = previous;
}

// A further region of the heap: from the parent, or from the system (or
// the heap's cache, then *reused).
YAMHeap* NewRegion(YAMHeap* heap, uint32_t size, bool forOneBlock, HeapGuard* guard,
                   bool* reused) {
  YAMHeap* region = nullptr;
  void* raw = nullptr;
  *reused = false;
  uint32_t flags = heap->flags & kPublicFlags;
  if (heap->parent != nullptr) {
    raw = yamHeapAllocate(heap->parent, size + kChildAlignment, kYamHeapZeroFill);
    if (raw == nullptr) return nullptr;
    region = AlignedInParent(raw);
  } else {
    const bool indexed = !forOneBlock && WantsIndex(nullptr, size);
    region = RegionFromSystem(heap, size, indexed, guard, reused);
    if (region == nullptr) return nullptr;
    size = region->regionSize;  // a kept region may be a little larger
    if (indexed) flags |= kRegionIndexed;
  }
  if (forOneBlock) flags |= kYamHeapNoLock | kRegionForOneBlock;
  region->flags = flags;
  InitRegion(region, size, heap->parent, raw, Poisons(heap));
  region->growSize = heap->growSize;
  region->owner = heap;
  PoisonRegion(region);
  return region;
}

// --- allocation --------------------------------------------------------------

// Cuts d bytes from a free block: from its end when the front part left
// over is big enough to stay a block, else the whole block.
Block* Carve(YAMHeap* region, Block* block, uint32_t d) {
  const uint32_t size = block->Size();
  if (size - d >= kSplitRest) {
    const uint32_t front = size - d - kBlockHeaderSize;
    block->SetSize(front);
    Resized(region, block);
    auto* taken = reinterpret_cast<Block*>(block->Data() + front);
    taken->word = kInUse | (block->word & kLast);
    taken->SetSize(d);
    taken->back = kBlockHeaderSize + front;
    block->word &= ~kLast;
    LinkFollower(taken);
    region->freeBytes -= d + kBlockHeaderSize;
    return taken;
  }
  UnlinkFree(region, block);
  block->word = (block->word & ~kFree) | kInUse;
  region->freeBytes -= size;
  return block;
}

Block* TakeFrom(YAMHeap* region, uint32_t d) {
  if (FreeIndex* index = FreeIndex::Of(region)) {
    uint32_t largest = 0;
    if (Block* block = index->FirstFit(region, d + kReserve, d + kReserveFirst, &largest)) {
      return Carve(region, block, d);
    }
    SetLargestFree(region, Smaller(region->largestFree, largest));
    return nullptr;
  }
  uint32_t unvisited = region->freeBytes;
  uint32_t largest = 0;
  // The walk ends early once the blocks not yet seen cannot hold d (no
  // block smaller than d + 8 is ever taken, so that is the bound).
  for (Block* block = region->freeList; block != nullptr && unvisited >= d + kReserve;
       block = AtOffset(region, NextLink(block))) {
    const uint32_t size = block->Size();
    const uint32_t reserve = block->Is(kFirst) ? kReserveFirst : kReserve;
    if (size >= d + reserve) return Carve(region, block, d);
    largest = Larger(largest, size);
    unvisited -= size;
  }
  // Nothing fits: what was seen, plus what was left unvisited, bounds the
  // largest free block.
  SetLargestFree(region, Smaller(region->largestFree, Larger(largest, unvisited)));
  return nullptr;
}

Block* SearchRegions(YAMHeap* heap, uint32_t d) {
  if (RegionSummary* summary = SummaryOf(heap)) {
    // The same regions in the same order, minus those made for one block.
    for (uint32_t at = 0; at < summary->count; ++at) {
      if (summary->hints[at] < d + kReserve) continue;
      if (Block* block = TakeFrom(summary->regions[at], d)) return block;
    }
    return nullptr;
  }
  for (YAMHeap* region = heap; region != nullptr; region = region->next) {
    // A region whose largest block is below d + 8 has nothing to give.
    if (region->largestFree < d + kReserve) continue;
    if (Block* block = TakeFrom(region, d)) return block;
  }
  return nullptr;
}

void FreeBlock(YAMHeap* heap, YAMHeap* region, Block* block);
YAMHeap* FindRegion(YAMHeap* heap, const void* data);

// Frees the held blocks of one list for real, the largest sizes first;
// false when nothing is held.
bool ReleaseHeldBlocks(YAMHeap* heap) {
  QuickLists* quick = QuickListsOf(heap);
  return quick != nullptr && quick->ReleaseLargestList([heap](Block* block) {
    block->word |= kInUse;
    FreeBlock(heap, FindRegion(heap, block->Data()), block);
  });
}

Block* TakeBlock(YAMHeap* heap, uint32_t d, HeapGuard* guard) {
  if (Block* block = SearchRegions(heap, d)) return block;
  // Held blocks go back before the heap grows.
  while (ReleaseHeldBlocks(heap)) {
    if (Block* block = SearchRegions(heap, d)) return block;
  }
  const uint32_t size = RoundUp(std::max<uint64_t>(heap->growSize, uint64_t{d} + kNewRegionExtra),
                                kRegionUnit);
  bool reused = false;
  YAMHeap* region = NewRegion(heap, size, false, guard, &reused);
  if (region == nullptr) return nullptr;
  InsertAfter(heap, region);
  SummaryAddFront(heap, region);
  return TakeFrom(region, d);
}

// A region of its own for one large block, whose whole free space the
// block takes. *reused: the region's memory is not fresh from the system.
Block* TakeOwnRegion(YAMHeap* heap, uint32_t d, HeapGuard* guard, bool* reused) {
  const uint32_t size = RoundUp(uint64_t{d} + kOneBlockRegionExtra, kRegionUnit);
  YAMHeap* region = NewRegion(heap, size, true, guard, reused);
  if (region == nullptr) return nullptr;
  Block* block = FirstBlock(region);
  block->word = (block->word & ~kFree) | kInUse;
  region->freeList = nullptr;
  region->freeBytes = 0;
  region->largestFree = 0;
  InsertAfter(heap->lastLargeRegion != nullptr ? heap->lastLargeRegion : heap, region);
  heap->lastLargeRegion = region;
  return block;
}

// --- freeing -----------------------------------------------------------------

// The region of this heap that holds the data, or null.
YAMHeap* FindRegion(YAMHeap* heap, const void* data) {
  if (data == nullptr || (reinterpret_cast<uintptr_t>(data) & 7) != 0) return nullptr;
  if (heap->parent == nullptr) {
    YAMHeap* region = RegionAt(data);
    if (region == nullptr || HeapOf(region) != heap || !HoldsData(region, data)) return nullptr;
    return region;
  }
  for (YAMHeap* region = heap; region != nullptr; region = region->next) {
    if (HoldsData(region, data)) return region;
  }
  return nullptr;
}

void FreeBlock(YAMHeap* heap, YAMHeap* region, Block* block) {
  const uint32_t size = block->Size();
  if (Poisons(heap)) Poison(block->Data(), size);
  Block* merged = block;
  if (!block->Is(kFirst) && block->Previous()->Is(kFree)) {
    merged = block->Previous();
    merged->SetSize(merged->Size() + kBlockHeaderSize + size);
    merged->word |= block->word & kLast;
    // The absorbed header is cleared, so that freeing the pointer again
    // finds no block in use there.
    block->word = 0;
    region->freeBytes += size + kBlockHeaderSize;
    Resized(region, merged);
  } else {
    block->word = (block->word & ~kInUse) | kFree;
    PushFree(region, block);
    region->freeBytes += size;
  }
  if (!merged->Is(kLast) && merged->Next()->Is(kFree)) {
    Block* next = merged->Next();
    UnlinkFree(region, next);
    merged->SetSize(merged->Size() + kBlockHeaderSize + next->Size());
    merged->word |= next->word & kLast;
    next->word = 0;
    region->freeBytes += kBlockHeaderSize;
    Resized(region, merged);
  }
  // The follower's back link changes only when the block grew.
  if (merged != block || merged->Size() != size) LinkFollower(merged);
  SetLargestFree(region, Larger(region->largestFree, merged->Size()));

  if (region == heap) return;
  if (merged->Is(kFirst) && merged->Is(kLast)) {
    Unlink(heap, region);
    ReleaseRegionMemory(heap, region);
    return;
  }
  YAMHeap* previous = region->previous;
  if (previous != heap && region->freeBytes > previous->freeBytes) {
    SwapWithPrevious(region);
    if ((previous->flags & kRegionForOneBlock) == 0) SummarySwap(heap, region, previous);
  }
}

// --- reallocation ------------------------------------------------------------

// Gives the tail beyond m to a free block that follows; else the block
// keeps its size.
void ShrinkInPlace(YAMHeap* region, Block* block, uint32_t m) {
  if (block->Is(kLast) || !block->Next()->Is(kFree)) return;
  Block* next = block->Next();
  const uint32_t tail = block->Size() - m;
  if (tail == 0) return;
  const uint32_t word = next->word;
  const uint32_t nextSize = next->Size();
  const uint32_t nextLink = NextLink(next);
  const uint32_t previousLink = PreviousLink(next);
  block->SetSize(m);
  Block* moved = block->Next();
  moved->word = word;
  moved->SetSize(nextSize + tail);
  moved->back = kBlockHeaderSize + m;
  MoveFree(region, nextLink, previousLink, next, moved);
  LinkFollower(moved);
  region->freeBytes += tail;
  SetLargestFree(region, Larger(region->largestFree, moved->Size()));
}

// Grows into a free block that follows when the two together are big
// enough; the rest of the free block stays free when it can be a block.
bool GrowInPlace(YAMHeap* region, Block* block, uint32_t m) {
  if (block->Is(kLast) || !block->Next()->Is(kFree)) return false;
  Block* next = block->Next();
  const uint32_t size = block->Size();
  const uint32_t nextSize = next->Size();
  const uint32_t together = size + kBlockHeaderSize + nextSize;
  if (together < m) return false;
  if (together - m >= kSplitRest) {
    const uint32_t word = next->word;
    const uint32_t nextLink = NextLink(next);
    const uint32_t previousLink = PreviousLink(next);
    block->SetSize(m);
    Block* moved = block->Next();
    moved->word = word;
    moved->SetSize(together - m - kBlockHeaderSize);
    moved->back = kBlockHeaderSize + m;
    MoveFree(region, nextLink, previousLink, next, moved);
    LinkFollower(moved);
    region->freeBytes -= m - size;
  } else {
    UnlinkFree(region, next);
    block->SetSize(together);
    block->word |= next->word & kLast;
    LinkFollower(block);
    region->freeBytes -= nextSize;
  }
  return true;
}

YAMHeap* ExistingGlobalHeap() { return gGlobalHeap.load(std::memory_order_acquire); }

uint32_t CallFlags(YAMHeap* heap, uint32_t flags) {
  return (flags | heap->flags) & kPublicFlags;
}

}  // namespace

namespace yam_heap {

bool AskToRetryAllocation() {
  // Showing the box needs memory too; a second failure on the way gives
  // up instead of asking again.
  static thread_local bool asking = false;
  if (asking) return false;
  asking = true;
  const std::string text = platform::Utf8ToAnsi(
      "メモリ確保に失敗しました。\n他のアプリケーションで使用しているメモリを解放してください。\n"
      "メモリ確保を再実行しますか？");
  const std::string caption = platform::Utf8ToAnsi("◆ YAM メモリアロケーション ◆");
  const int answer = platform::ShowMessageBox(text.c_str(), caption.c_str(), platform::kMbYesNo);
  asking = false;
  return answer == platform::kIdYes;
}

}  // namespace yam_heap

// --- interface ---------------------------------------------------------------

YAMHeap* yamHeapCreate(size_t initialSize, size_t growSize, uint32_t flags, YAMHeap* parent) {
  if (initialSize > kLargestBlock || growSize > kLargestBlock) return nullptr;
  const uint32_t size = initialSize == 0 ? kDefaultRegionSize : RoundUp(initialSize, kRegionUnit);
  YAMHeap* heap = nullptr;
  void* raw = nullptr;
  const bool indexed = WantsIndex(parent, size);
  if (parent != nullptr) {
    raw = yamHeapAllocate(parent, size_t{size} + kChildAlignment, kYamHeapZeroFill);
    if (raw == nullptr) return nullptr;
    heap = AlignedInParent(raw);
  } else {
    bool reused = false;
    heap = RegionFromSystem(nullptr, size, indexed, nullptr, &reused);
    if (heap == nullptr) return nullptr;
  }
  heap->flags = (flags & kPublicFlags) | kRegionIsHeap | (indexed ? kRegionIndexed : 0) |
                (PoisonNewHeaps() ? kRegionPoisoned : 0);
  InitRegion(heap, size, parent, raw, Poisons(heap));
  heap->growSize = growSize == 0 ? kDefaultRegionSize : static_cast<uint32_t>(growSize);
  heap->lastLargeRegion = nullptr;
  heap->referenceCount = 1;
  new (&heap->lock) RegionLock();
  PoisonRegion(heap);
  // Without their side memory the heap simply works without these.
  if (parent == nullptr) StartSummary(heap);
  if ((flags & kYamHeapQuickLists) != 0 && parent == nullptr) AddQuickLists(heap);
  if (parent != nullptr) {
    yamHeapLock(parent);
    ++parent->referenceCount;
    yamHeapUnlock(parent);
  }
  return heap;
}

void yamHeapDestroy(YAMHeap* heap) {
  if (heap == nullptr) return;
  {
    HeapGuard guard(heap, heap->flags);
    if (--heap->referenceCount > 0) return;
  }
  YAMHeap* expected = heap;
  gGlobalHeap.compare_exchange_strong(expected, nullptr);
  YAMHeap* parent = heap->parent;
  for (YAMHeap* region = heap->next; region != nullptr;) {
    YAMHeap* next = region->next;
    ReturnRegionMemory(region);
    region = next;
  }
  if (parent == nullptr) {
    EndSummary(heap);
    DropRegionCache(heap);
  }
  heap->lock.~RegionLock();
  ReturnRegionMemory(heap);
  if (parent != nullptr) yamHeapDestroy(parent);
}

void* yamHeapAllocate(YAMHeap* heap, size_t size, uint32_t flags) {
  if (heap == nullptr) heap = yamGetGlobalHeap();
  if (heap == nullptr || size > kLargestBlock) return nullptr;
  const uint32_t d = RoundUp(size == 0 ? 1 : size, 8);
  flags = CallFlags(heap, flags);
  HeapGuard guard(heap, flags);
  Block* block = nullptr;
  if (heap->parent == nullptr && d >= heap->growSize / 2) {
    // Fresh pages from the system are zero already; reused ones are not.
    bool reused = false;
    block = TakeOwnRegion(heap, d, &guard, &reused);
    if (block == nullptr) return nullptr;
    ExposeBlock(heap, block, size, reused && (flags & kYamHeapZeroFill) != 0);
    return block->Data();
  }
  QuickLists* quick = QuickListsOf(heap);
  block = quick != nullptr ? quick->Take(d) : nullptr;
  if (block == nullptr) block = TakeBlock(heap, d, &guard);
  if (block == nullptr) return nullptr;
  ExposeBlock(heap, block, size, (flags & kYamHeapZeroFill) != 0);
  return block->Data();
}

void yamHeapFree(YAMHeap* heap, void* data, uint32_t flags) {
  if (data == nullptr) return;
  // The block's header is mostly not in the cache. Taking the lock orders
  // every later load behind it, so start fetching the header first (a
  // prefetch never faults, whatever the pointer).
#if defined(__GNUC__)
  __builtin_prefetch(static_cast<uint8_t*>(data) - kBlockHeaderSize, 1);
#endif
  if (heap == nullptr) heap = ExistingGlobalHeap();
  if (heap == nullptr) return;
  HeapGuard guard(heap, CallFlags(heap, flags));
  YAMHeap* region = FindRegion(heap, data);
  if (region == nullptr) return;
  Block* block = Block::OfData(data);
  if (!block->Is(kInUse)) return;
  // The lone block of a region of its own is never held: its region goes.
  QuickLists* quick = QuickListsOf(heap);
  if (quick != nullptr && (region->flags & kRegionForOneBlock) == 0 && quick->Keep(block)) {
    if (Poisons(heap)) Poison(block->Data(), block->Size());
    return;
  }
  FreeBlock(heap, region, block);
}

void* yamHeapReallocate(YAMHeap* heap, void* data, size_t newSize, uint32_t flags) {
  if (data == nullptr) return yamHeapAllocate(heap, newSize, flags);
  if (heap == nullptr) heap = ExistingGlobalHeap();
  if (heap == nullptr || newSize > kLargestBlock) return nullptr;
  flags = CallFlags(heap, flags);
  const uint32_t m = RoundUp(newSize == 0 ? 1 : newSize, 8);
  HeapGuard guard(heap, flags);
  YAMHeap* region = FindRegion(heap, data);
  if (region == nullptr) return nullptr;
  Block* block = Block::OfData(data);
  if (!block->Is(kInUse)) return nullptr;
  const uint32_t size = block->Size();
  const bool poisons = Poisons(heap);
  if (m <= size) {
    ShrinkInPlace(region, block, m);
    if (poisons) {
      // The tail may have gone to the free block that follows.
      Unpoison(data, newSize);
      Poison(static_cast<uint8_t*>(data) + newSize, size - newSize);
    }
    return data;
  }
  if (GrowInPlace(region, block, m)) {
    if (poisons) Unpoison(block->Data(), block->Size());
    if ((flags & kYamHeapZeroFill) != 0) {
      std::memset(block->Data() + size, 0, block->Size() - size);
    }
    if (poisons) Poison(block->Data() + newSize, block->Size() - newSize);
    return data;
  }
  auto* moved = static_cast<uint8_t*>(yamHeapAllocate(heap, newSize, flags & ~kYamHeapZeroFill));
  if (moved == nullptr) return nullptr;
  Block* movedBlock = Block::OfData(moved);
  // The whole old block is copied, whatever part of it was asked for.
  if (poisons) {
    Unpoison(data, size);
    Unpoison(moved, movedBlock->Size());
  }
  std::memcpy(moved, data, size);
  if ((flags & kYamHeapZeroFill) != 0) std::memset(moved + size, 0, movedBlock->Size() - size);
  if (poisons) Poison(moved + newSize, movedBlock->Size() - newSize);
  FreeBlock(heap, region, block);
  return moved;
}

int32_t yamHeapGetLength(YAMHeap* heap, const void* data) {
  if (heap == nullptr) heap = ExistingGlobalHeap();
  if (heap == nullptr || data == nullptr) return -1;
  HeapGuard guard(heap, heap->flags);
  YAMHeap* region = FindRegion(heap, data);
  if (region == nullptr) return -1;
  Block* block = Block::OfData(data);
  if (!block->Is(kInUse)) return -1;
  return static_cast<int32_t>(UsableLength(block));
}

void yamHeapLock(YAMHeap* heap) {
  if (heap == nullptr) heap = yamGetGlobalHeap();
  if (heap != nullptr && (heap->flags & kYamHeapNoLock) == 0) heap->lock.Enter();
}

void yamHeapUnlock(YAMHeap* heap) {
  if (heap == nullptr) heap = ExistingGlobalHeap();
  if (heap != nullptr && (heap->flags & kYamHeapNoLock) == 0) heap->lock.Leave();
}

YAMHeap* yamGetGlobalHeap() {
  YAMHeap* heap = gGlobalHeap.load(std::memory_order_acquire);
  if (heap != nullptr) return heap;
  std::lock_guard<std::mutex> lock(gGlobalHeapMutex);
  heap = gGlobalHeap.load(std::memory_order_acquire);
  if (heap == nullptr) {
    heap = yamHeapCreate(0, 0, kYamHeapQuickLists, nullptr);
    gGlobalHeap.store(heap, std::memory_order_release);
  }
  return heap;
}

void yamFreeGlobalHeap() {
  YAMHeap* heap = ExistingGlobalHeap();
  if (heap == nullptr) return;
  yamHeapDump(heap, kGlobalDumpLimit);
  // Blocks still in use may yet be used or freed by code that outlives the
  // library, such as the runtime's own objects at exit: their memory stays
  // valid, and the heap stays the global heap.
  if (yamHeapCheck(heap).blocksInUse != 0) return;
  yamHeapDestroy(heap);
}

YAMHeap* yamHeapFindOwner(const void* address) {
  YAMHeap* region = RegionAt(address);
  return region != nullptr && HoldsData(region, address) ? HeapOf(region) : nullptr;
}

// Linking the heap links the global new and delete that route to it.
extern const char kYamGlobalNewLinked;
extern const char* const kYamGlobalNewAnchor;
const char* const kYamGlobalNewAnchor = &kYamGlobalNewLinked;
