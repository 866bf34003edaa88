// Looking into a heap: the leak dump on the debugger output (stderr here)
// and the consistency walk.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/heap.h"
#include "engine/core/heap_free_index.h"
#include "engine/core/heap_layout.h"
#include "engine/core/heap_region_cache.h"

using namespace yam_heap;

namespace {

// At most this many data bytes are printed per block.
constexpr uint32_t kDumpedBytes = 16;

// Flushing after each line keeps the dump from lingering in the stream buffer.
void DebugOutput(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// The header shows the data address and usable length, while the byte count is bounded by the
// block size. A 40-byte block shows 16 bytes, and an 8-byte block shows 8.
std::string DumpLine(Block* block) {
  const uint32_t length = UsableLength(block);
  char text[64];
  std::snprintf(text, sizeof(text), "block %08" PRIXPTR "H (%d bytes) :",
                reinterpret_cast<uintptr_t>(block->Data()), static_cast<int>(length));
  std::string line = text;
  // Never past the block: the last block of a region ends with the region.
  const uint32_t shown = std::min(kDumpedBytes, block->Size());
  for (uint32_t i = 0; i < shown; ++i) {
    std::snprintf(text, sizeof(text), " %02X", block->Data()[i]);
    line += text;
  }
  return line + "\n";
}

// Holds the heap lock for a scope, so every return path unlocks. Copying is deleted so the unlock
// happens exactly once.
class Locked {
 public:
  explicit Locked(YAMHeap* heap) : heap_(heap) { yamHeapLock(heap_); }
  ~Locked() { yamHeapUnlock(heap_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  YAMHeap* heap_;
};

// Everything that must hold between a region's header and its blocks.
const char* CheckRegion(YAMHeap* heap, YAMHeap* region, YAMHeapCheck* check) {
  if (region != heap && HeapOf(region) != heap) return "region of another heap in the list";
  if (region->next != nullptr && region->next->previous != region) return "broken region links";
  auto* const end = BlocksEnd(region);
  uint32_t freeBytes = 0;
  uint32_t largest = 0;
  size_t freeBlocks = 0;
  uint32_t expectedBack = kRegionHeaderSize;
  bool previousFree = false;
  // The first block must carry a back link of kRegionHeaderSize, and each later block header plus
  // previous size. A block that is neither in use nor free is held, which is allowed only with
  // quick lists.
  for (Block* block = FirstBlock(region);; block = block->Next()) {
    if (block->back != expectedBack) return "back link does not name the previous block";
    if (block->Is(kFirst) != (block == FirstBlock(region))) return "first-block bit misplaced";
    if (block->Is(kInUse) && block->Is(kFree)) return "block both in use and free";
    const bool held = !block->Is(kInUse) && !block->Is(kFree);
    if (held && QuickListsOf(heap) == nullptr) return "block neither in use nor free";
    if (block->Size() < 8 || block->Size() % 8 != 0) return "block size not a multiple of 8";
    if (block->Data() + block->Size() > end) return "block runs past its region";
    if (block->Is(kFree)) {
      if (previousFree) return "two free blocks side by side";
      freeBytes += block->Size();
      largest = std::max(largest, block->Size());
      ++freeBlocks;
    } else if (held) {
      ++check->heldBlocks;
      check->heldBytes += block->Size();
    } else {
      ++check->blocksInUse;
      check->bytesInUse += UsableLength(block);
    }
    previousFree = block->Is(kFree);
    expectedBack = kBlockHeaderSize + block->Size();
    if (block->Is(kLast)) {
      if (block->Data() + block->Size() != end) return "last block ends before its region";
      break;
    }
  }
  if (freeBytes != region->freeBytes) return "free byte count differs from the free blocks";
  // The hint may exceed the real largest free block but never fall below it.
  if (largest > region->largestFree) return "largest-free hint below a free block";

  size_t listed = 0;
  uint32_t previousOffset = 0;
  // Each free block stores its next offset at data+0 and its previous offset at data+4, counted
  // from the region start with 0 for none. Stopping once more blocks are listed than the walk
  // found keeps a cycle from looping forever.
  for (Block* block = region->freeList; block != nullptr; ++listed) {
    if (listed > freeBlocks) return "free list longer than the free blocks";
    if (!block->Is(kFree)) return "block in use on the free list";
    const uint32_t links[2] = {LoadWord(block->Data()), LoadWord(block->Data() + 4)};
    if (links[1] != previousOffset) return "free list back link broken";
    previousOffset = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(block) -
                                           reinterpret_cast<uint8_t*>(region));
    block = links[0] == 0 ? nullptr
                          : reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(region) + links[0]);
  }
  if (listed != freeBlocks) return "free list misses free blocks";
  if (FreeIndex* index = FreeIndex::Of(region)) {
    if (const char* problem = index->Verify(region)) return problem;
  }
  // Free blocks are added only for a region that passed every check.
  check->freeBlocks += freeBlocks;
  return nullptr;
}

// Every held block is on the list of its size, once, and the counts agree
// with what the walk found.
const char* CheckQuickLists(YAMHeap* heap, const YAMHeapCheck& check) {
  const QuickLists* quick = QuickListsOf(heap);
  if (quick == nullptr) return nullptr;
  size_t blocks = 0;
  size_t bytes = 0;
  for (uint32_t list = 0; list < QuickLists::kClasses; ++list) {
    uint32_t count = 0;
    // The count bound ends a cyclic list; each block must be held, sized for its list, and inside
    // this heap.
    for (Block* block = quick->heads[list]; block != nullptr; block = QuickLists::NextHeld(block)) {
      if (block->Is(kInUse) || block->Is(kFree)) return "block on a quick list is not held";
      if (QuickLists::ListOf(block->Size()) != list) return "block on the quick list of another size";
      if (yamHeapFindOwner(block->Data()) != heap) return "block on a quick list outside the heap";
      if (++count > quick->counts[list]) return "quick list longer than its count";
      bytes += block->Size();
    }
    if (count != quick->counts[list]) return "quick list shorter than its count";
    blocks += count;
  }
  if (blocks != quick->heldBlocks || bytes != quick->heldBytes) {
    return "quick list totals differ from their lists";
  }
  // This runs after the region walk, which tallies held blocks. A held block found there but on no
  // list shows up as a mismatch here.
  if (blocks != check.heldBlocks || bytes != check.heldBytes) {
    return "held blocks that are on no quick list";
  }
  return nullptr;
}

}  // namespace

void yamHeapDump(YAMHeap* heap, int32_t maximumBlocks) {
  if (heap == nullptr) heap = yamGetGlobalHeap();
  if (heap == nullptr) return;
  Locked hold(heap);
  int32_t listed = 0;
  // The callback returns false once maximumBlocks in-use blocks are listed, and skips free and
  // held blocks. With a limit of 0 or less nothing is printed.
  ForEachBlock(heap, [&](YAMHeap*, Block* block) {
    if (listed >= maximumBlocks) return false;
    if (!block->Is(kInUse)) return true;
    // The heading is printed only before the first listed block, so a heap with no blocks in use
    // prints nothing.
    if (listed == 0) DebugOutput("YAM の解放されていないメモリブロックがあります\n");
    DebugOutput(DumpLine(block));
    ++listed;
    return true;
  });
}

YAMHeapCheck yamHeapCheck(YAMHeap* heap) {
  YAMHeapCheck check;
  if (heap == nullptr) heap = yamGetGlobalHeap();
  if (heap == nullptr) return check;
  Locked hold(heap);
  // Regions are checked in list order until the first problem; counts gathered up to then stay in
  // the result.
  if (heap->previous != nullptr) check.problem = "the heap is not the first region";
  for (YAMHeap* region = heap; region != nullptr && check.problem == nullptr;
       region = region->next) {
    ++check.regions;
    check.problem = CheckRegion(heap, region, &check);
  }
  // Quick lists are checked only after a clean walk, and the summary last, so problem names the
  // earliest failure.
  if (check.problem == nullptr) check.problem = CheckQuickLists(heap, check);
  if (check.problem == nullptr) check.problem = VerifySummary(heap);
  check.consistent = check.problem == nullptr;
  // Cached-region counts are filled even when the heap is inconsistent; heaps with a parent report
  // zero.
  CountCachedRegions(heap, &check.cachedRegions, &check.cachedBytes);
  return check;
}

size_t yamHeapSystemBytes() { return SystemBytesHeld(); }
