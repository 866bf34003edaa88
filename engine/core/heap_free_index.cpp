// The ordered free table of a region (see heap_free_index.h).
#include "engine/core/heap_free_index.h"

#include <algorithm>
#include <cstring>

namespace yam_heap {
namespace {

constexpr uint32_t kUnit = 8;

// A region holds fewer than regionSize / 32 free blocks: each but the last
// needs 16 bytes and a block in use of 16 bytes after it. One spare group
// keeps packing from ever finding the table full.
uint32_t CapacityFor(uint32_t regionSize) { return regionSize / 32 + 16; }

uint32_t OffsetIn(YAMHeap* region, Block* block) {
  return static_cast<uint32_t>(reinterpret_cast<uint8_t*>(block) -
                               reinterpret_cast<uint8_t*>(region));
}

uint16_t Units(uint32_t bytes) { return static_cast<uint16_t>(bytes / kUnit); }

}  // namespace

uint32_t FreeIndex::BytesFor(uint32_t regionSize) {
  if (regionSize > kLargestIndexedRegion) return 0;
  const uint32_t capacity = CapacityFor(regionSize);
  const uint32_t bytes = kEntriesStart + capacity * static_cast<uint32_t>(sizeof(Entry)) +
                         capacity / kGroup * 2 + regionSize / 16 * 2;
  return (bytes + kRegionUnit - 1) / kRegionUnit * kRegionUnit;
}

void FreeIndex::Reset(uint32_t regionSize) {
  capacity_ = CapacityFor(regionSize);
  front_ = capacity_;
  found_ = 0;
}

// The block a search just found is the one taken next: its slot is known
// without the map.
uint32_t FreeIndex::SlotFor(uint32_t offset) {
  // Slots before the front hold what earlier rounds left there.
  const Entry& found = Entries()[found_];
  if (found_ >= front_ && found.offset == Units(offset) && found.size != 0) return found_;
  return SlotOf()[offset / 16];
}

void FreeIndex::Raise(uint32_t slot, uint16_t size) {
  uint16_t& largest = GroupLargest()[slot / kGroup];
  largest = std::max(largest, size);
}

// A slot that held the group's largest block now holds less: the group
// reads its 16 sizes again, so its bound stays exact.
void FreeIndex::Lower(uint32_t slot, uint16_t before) {
  const uint32_t group = slot / kGroup;
  uint16_t& largest = GroupLargest()[group];
  if (before < largest) return;
  uint16_t exact = 0;
  for (uint32_t at = std::max(front_, group * kGroup); at < (group + 1) * kGroup; ++at) {
    exact = std::max(exact, SizeAt(at));
  }
  largest = exact;
}

void FreeIndex::Push(YAMHeap* region, Block* block) {
  if (front_ == 0) Pack();
  const uint32_t slot = --front_;
  const uint32_t offset = OffsetIn(region, block);
  const uint16_t size = Units(block->Size());
  SizeAt(slot) = size;
  OffsetAt(slot) = Units(offset);
  SlotOf()[offset / 16] = static_cast<uint16_t>(slot);
  // The top slot of a group is the first one the group gets.
  if (slot % kGroup == kGroup - 1) GroupLargest()[slot / kGroup] = 0;
  Raise(slot, size);
}

void FreeIndex::Remove(YAMHeap* region, Block* block) {
  const uint32_t slot = SlotFor(OffsetIn(region, block));
  const uint16_t before = SizeAt(slot);
  SizeAt(slot) = 0;
  Lower(slot, before);
  while (front_ < capacity_ && SizeAt(front_) == 0) ++front_;
}

void FreeIndex::Move(YAMHeap* region, Block* from, Block* to) {
  const uint32_t slot = SlotFor(OffsetIn(region, from));
  const uint32_t offset = OffsetIn(region, to);
  const uint16_t before = SizeAt(slot);
  OffsetAt(slot) = Units(offset);
  SizeAt(slot) = Units(to->Size());
  SlotOf()[offset / 16] = static_cast<uint16_t>(slot);
  Raise(slot, Units(to->Size()));
  Lower(slot, before);
}

void FreeIndex::Resize(YAMHeap* region, Block* block) {
  const uint32_t slot = SlotFor(OffsetIn(region, block));
  const uint16_t before = SizeAt(slot);
  SizeAt(slot) = Units(block->Size());
  Raise(slot, Units(block->Size()));
  Lower(slot, before);
}

// Moves the live entries to the back, in order, and rebuilds the group
// bounds of the slots now in use.
void FreeIndex::Pack() {
  Entry* entries = Entries();
  uint32_t to = capacity_;
  for (uint32_t from = capacity_; from-- > front_;) {
    if (entries[from].size == 0) continue;
    entries[--to] = entries[from];
    SlotOf()[entries[to].offset * kUnit / 16] = static_cast<uint16_t>(to);
  }
  front_ = to;
  uint16_t* groups = GroupLargest();
  for (uint32_t group = front_ / kGroup; group < capacity_ / kGroup; ++group) groups[group] = 0;
  for (uint32_t slot = front_; slot < capacity_; ++slot) Raise(slot, entries[slot].size);
}

Block* FreeIndex::FirstFit(YAMHeap* region, uint32_t need, uint32_t needFirst,
                           uint32_t* largest) {
  const Entry* entries = Entries();
  uint16_t* groups = GroupLargest();
  const uint32_t wanted = need / kUnit;
  const uint32_t wantedFirst = needFirst / kUnit;
  constexpr uint16_t kFirstOffset = kRegionHeaderSize / kUnit;
  for (uint32_t group = front_ / kGroup; group < capacity_ / kGroup; ++group) {
    if (groups[group] < wanted) continue;
    uint16_t seen = 0;
    for (uint32_t slot = std::max(front_, group * kGroup); slot < (group + 1) * kGroup; ++slot) {
      const uint16_t size = entries[slot].size;
      if (size >= wanted && (size >= wantedFirst || OffsetAt(slot) != kFirstOffset)) {
        found_ = slot;
        return reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(region) +
                                        uint32_t{OffsetAt(slot)} * kUnit);
      }
      seen = std::max(seen, size);
    }
    // Nothing fitted (only the region's first block, which keeps more room,
    // can be the reason): the bound is the group's true largest.
    groups[group] = seen;
  }
  *largest = Largest();
  return nullptr;
}

uint32_t FreeIndex::Largest() {
  const uint16_t* groups = GroupLargest();
  uint16_t largest = 0;
  for (uint32_t group = front_ / kGroup; group < capacity_ / kGroup; ++group) {
    largest = std::max(largest, groups[group]);
  }
  return uint32_t{largest} * kUnit;
}

const char* FreeIndex::Verify(YAMHeap* region) {
  if (front_ > capacity_ || capacity_ != CapacityFor(region->regionSize)) {
    return "free table bounds broken";
  }
  uint32_t slot = front_;
  for (Block* block = region->freeList; block != nullptr;) {
    while (slot < capacity_ && SizeAt(slot) == 0) ++slot;
    if (slot == capacity_) return "free table misses free blocks";
    const uint32_t offset = OffsetIn(region, block);
    if (OffsetAt(slot) != Units(offset) || SizeAt(slot) != Units(block->Size())) {
      return "free table out of list order";
    }
    if (SlotOf()[offset / 16] != slot) return "free table slot map broken";
    ++slot;
    const uint32_t next = LoadWord(block->Data());
    block = next == 0 ? nullptr
                      : reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(region) + next);
  }
  while (slot < capacity_ && SizeAt(slot) == 0) ++slot;
  if (slot != capacity_) return "free table holds blocks not on the free list";
  for (uint32_t group = front_ / kGroup; group < capacity_ / kGroup; ++group) {
    uint16_t exact = 0;
    for (uint32_t at = std::max(front_, group * kGroup); at < (group + 1) * kGroup; ++at) {
      exact = std::max(exact, SizeAt(at));
    }
    if (GroupLargest()[group] != exact) return "free table group bound not exact";
  }
  return nullptr;
}

}  // namespace yam_heap
