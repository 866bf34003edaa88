// The sanitizer build's marks on heap memory: what is not a live block is
// unaddressable to checked code, so that reading or writing past a block,
// into a header, a free block or a block held for reuse is reported. The
// heap's own code runs unchecked and keeps the marks in step.
#include <atomic>
#include <cstring>

#include "engine/core/heap_layout.h"

#if defined(YAM_HEAP_POISONING)
#include <sanitizer/asan_interface.h>
#endif

namespace yam_heap {

namespace {

#if defined(YAM_HEAP_POISONING)
std::atomic<bool> gPoisonNewHeaps{true};
#else
std::atomic<bool> gPoisonNewHeaps{false};
#endif

}  // namespace

void SetPoisonNewHeaps(bool on) {
#if defined(YAM_HEAP_POISONING)
  gPoisonNewHeaps.store(on, std::memory_order_relaxed);
#else
  (void)on;
#endif
}

bool PoisonNewHeaps() { return gPoisonNewHeaps.load(std::memory_order_relaxed); }

void Poison(const void* at, size_t bytes) {
#if defined(YAM_HEAP_POISONING)
  // Called by name: this file is built without the checks, where the
  // interface's macros do nothing.
  __asan_poison_memory_region(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

void Unpoison(const void* at, size_t bytes) {
#if defined(YAM_HEAP_POISONING)
  __asan_unpoison_memory_region(at, bytes);
#else
  (void)at;
  (void)bytes;
#endif
}

void PoisonRegion(YAMHeap* region) {
  if (!Poisons(region)) return;
  const auto* base = reinterpret_cast<const uint8_t*>(region);
  const auto lockAt =
      static_cast<size_t>(reinterpret_cast<const uint8_t*>(&region->lock) - base);
  const size_t lockEnd = lockAt + sizeof(RegionLock);
  Poison(base, lockAt);
  Poison(base + lockEnd, region->regionSize - lockEnd);
}

void ExposeBlock(YAMHeap* heap, Block* block, size_t requested, bool zeroFill) {
  const bool poisons = Poisons(heap);
  if (poisons || zeroFill) Unpoison(block->Data(), block->Size());
  if (zeroFill) std::memset(block->Data(), 0, block->Size());
  if (poisons) Poison(block->Data() + requested, block->Size() - requested);
}

}  // namespace yam_heap
