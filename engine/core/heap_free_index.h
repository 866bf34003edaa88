#pragma once
// A side table that mirrors one region's free list, in list order, so that
// the first free block big enough for a request is found without walking
// the list block by block.
//
// The table lives in the same system mapping as its region, right after
// the region's last byte. Entries are filled from the back towards the
// front: a block pushed on the front of the free list takes the slot before
// the first one in use, so slot order is always list order. A block leaving
// the list leaves an empty slot (size 0) behind; when the front reaches
// slot 0 the live entries are packed towards the back again. Every 16 slots
// keep the size of their largest block, so a search skips groups that
// cannot hold the request and reads 16 sizes only in the group that can.
//
// Sizes and offsets are kept in 8-byte units in 16 bits, which covers
// regions up to 512 KiB; larger regions and the regions of child heaps
// (which live inside their parent's blocks) are searched by walking their
// free list instead.
#include <cstddef>
#include <cstdint>

#include "engine/core/heap_layout.h"

namespace yam_heap {

class FreeIndex {
 public:
  static constexpr uint32_t kLargestIndexedRegion = 512 * 1024;

  // Side bytes that follow a region of this size (a multiple of 4096), or
  // 0 when such a region is not indexed.
  static uint32_t BytesFor(uint32_t regionSize);
  // The table of an indexed region, or null.
  YAM_HEAP_UNCHECKED static FreeIndex* Of(YAMHeap* region) {
    return (region->flags & kRegionIndexed) != 0
               ? reinterpret_cast<FreeIndex*>(reinterpret_cast<uint8_t*>(region) +
                                              region->regionSize)
               : nullptr;
  }

  // An empty table for the region (its regionSize is set).
  void Reset(uint32_t regionSize);

  // The block has just been put at the front of the free list.
  void Push(YAMHeap* region, Block* block);
  // The block has left the free list.
  void Remove(YAMHeap* region, Block* block);
  // The free block's header moved from `from` to `to` (which now holds its
  // size) and it kept its place in the list.
  void Move(YAMHeap* region, Block* from, Block* to);
  // The free block's size changed in place.
  void Resize(YAMHeap* region, Block* block);

  // The first block in list order of at least `need` bytes (the region's
  // first block needs `needFirst`), or null; then *largest is the size of
  // the largest free block.
  Block* FirstFit(YAMHeap* region, uint32_t need, uint32_t needFirst, uint32_t* largest);
  // The size of the largest free block.
  uint32_t Largest();

  // Null when the table holds exactly the region's free list, in order;
  // else what is wrong.
  const char* Verify(YAMHeap* region);

 private:
  static constexpr uint32_t kGroup = 16;

  // A slot's size and offset side by side: a group of 16 slots is one
  // cache line, which a search reads whole and an update touches once.
  struct Entry {
    uint16_t size;
    uint16_t offset;
  };
  static constexpr uint32_t kEntriesStart = 64;

  Entry* Entries() {
    return reinterpret_cast<Entry*>(reinterpret_cast<uint8_t*>(this) + kEntriesStart);
  }
  uint16_t& SizeAt(uint32_t slot) { return Entries()[slot].size; }
  uint16_t& OffsetAt(uint32_t slot) { return Entries()[slot].offset; }
  uint16_t* GroupLargest() { return reinterpret_cast<uint16_t*>(Entries() + capacity_); }
  // Slot of the free block whose header is at offset o, at o / 16: two
  // free blocks are always at least 16 bytes apart.
  uint16_t* SlotOf() { return GroupLargest() + capacity_ / kGroup; }

  uint32_t SlotFor(uint32_t offset);
  void Pack();
  void Raise(uint32_t slot, uint16_t size);
  void Lower(uint32_t slot, uint16_t before);

  uint32_t capacity_;
  uint32_t front_;  // first slot in use; capacity_ when the table is empty
  uint32_t found_;  // the slot the last search returned
};

}  // namespace yam_heap
