#pragma once
// Freed small blocks that a heap keeps aside for the next request of the
// same size (heaps created with kYamHeapQuickLists, the global heap among
// them). A game frees and makes objects of the same few sizes all the time;
// handing the same block back skips the first-fit search, the merging with
// neighbours and the upkeep of the free tables, and touches only the block.
//
// A kept block is "held": its header has neither the in-use nor the free
// bit, so it is no block in use (freeing it again, asking its length or
// reallocating it finds nothing, and the leak dump skips it) and no free
// block either (its neighbours do not merge with it). Its first data word
// links it to the next held block of its size. Before the heap would take a
// new region, held blocks go back to the free lists, the largest first,
// until the request fits: keeping them never makes the heap grow.
#include <cstdint>

#include "engine/core/heap_layout.h"

namespace yam_heap {

struct QuickLists {
  // Up to 512 bytes every size has its list; above, each list holds a
  // range of 64 bytes, and a request takes the first block of its range
  // when that is big enough, else the first of the next range (a block at
  // most 120 bytes larger than asked for).
  static constexpr uint32_t kLargestBlock = 4096;  // data bytes
  static constexpr uint32_t kExactSizesUpTo = 512;
  static constexpr uint32_t kRangeBytes = 64;
  static constexpr uint32_t kClasses =
      kExactSizesUpTo / 8 + 1 + (kLargestBlock - kExactSizesUpTo) / kRangeBytes;
  static constexpr uint32_t kPerListMost = 4096;
  static constexpr uint32_t kPerListBytesMost = 256u << 10;
  static constexpr uint32_t kHeldBytesMost = 8u << 20;

  Block* heads[kClasses];
  uint16_t counts[kClasses];
  uint32_t heldBytes;
  uint32_t heldBlocks;

  YAM_HEAP_UNCHECKED static uint32_t ListOf(uint32_t size) {
    return size <= kExactSizesUpTo
               ? size / 8
               : kExactSizesUpTo / 8 + 1 + (size - kExactSizesUpTo - 1) / kRangeBytes;
  }
  YAM_HEAP_UNCHECKED static Block* NextHeld(Block* block) { return LoadBlockPointer(block->Data()); }

  // A held block of at least d data bytes (exactly d up to 512), now in
  // use again; or null.
  YAM_HEAP_UNCHECKED Block* Take(uint32_t d) {
    if (d > kLargestBlock) return nullptr;
    uint32_t list = ListOf(d);
    Block* block = heads[list];
    if (d > kExactSizesUpTo && (block == nullptr || block->Size() < d) && list + 1 < kClasses) {
      block = heads[++list];
    }
    if (block == nullptr || block->Size() < d) return nullptr;
    heads[list] = NextHeld(block);
    --counts[list];
    heldBytes -= block->Size();
    --heldBlocks;
    block->word |= kInUse;
    return block;
  }

  // Holds a block in use that is being freed; false when it is too large
  // or its list or the lists together are full (the block is then freed
  // for real).
  YAM_HEAP_UNCHECKED bool Keep(Block* block) {
    const uint32_t size = block->Size();
    if (size > kLargestBlock) return false;
    const uint32_t list = ListOf(size);
    if (counts[list] >= kPerListMost || (counts[list] + 1u) * size > kPerListBytesMost ||
        heldBytes + size > kHeldBytesMost) {
      return false;
    }
    block->word &= ~kInUse;
    StoreBlockPointer(block->Data(), heads[list]);
    heads[list] = block;
    ++counts[list];
    heldBytes += size;
    ++heldBlocks;
    return true;
  }

  // Takes the held blocks of the list of the largest sizes that has any
  // off it, handing each to release (which frees it for real); false when
  // nothing is held.
  template <typename Release>
  YAM_HEAP_UNCHECKED bool ReleaseLargestList(Release release) {
    if (heldBlocks == 0) return false;
    uint32_t list = kClasses - 1;
    while (heads[list] == nullptr) --list;
    while (Block* block = heads[list]) {
      heads[list] = NextHeld(block);
      --counts[list];
      heldBytes -= block->Size();
      --heldBlocks;
      release(block);
    }
    return true;
  }
};

}  // namespace yam_heap
