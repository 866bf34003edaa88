/*
 * Exercises the YAM heap through its C calls and, where layout matters, by reading region and
 * block headers through the yam_heap helpers. HeapTest gives each test its own heap from Make. In
 * TearDown it runs yamHeapCheck on that heap before destroying it, so every fixture test also
 * checks that the heap stayed consistent. Poisoning is switched off in SetUp and switched back on
 * only after the heap is gone. Later tests drive random allocation against a model, share one heap
 * across threads, and hold the heap lock against a second thread, once in a separate child process
 * that starts with one thread.
 */
#include "engine/core/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/heap_layout.h"
#include "engine/core/heap_region_cache.h"

namespace {

// A private heap per test, checked for consistency when the test ends.
// The tests read headers: their heaps are not poisoned in the sanitizer
// build (heap_poison_test.cpp covers that).
class HeapTest : public ::testing::Test {
 protected:
  // Only heaps created while a test runs are unpoisoned; TearDown switches poisoning back on after
  // the heap is destroyed.
  void SetUp() override { yam_heap::SetPoisonNewHeaps(false); }
  void TearDown() override {
    if (heap_ != nullptr) {
      // Tests that create their own heaps leave heap_ null and check those heaps themselves.
      const YAMHeapCheck check = yamHeapCheck(heap_);
      EXPECT_TRUE(check.consistent) << check.problem;
      yamHeapDestroy(heap_);
    }
    yam_heap::SetPoisonNewHeaps(true);
  }
  // Zero for initial and grow takes the heap's defaults; the tests below show 65536 bytes for
  // both.
  YAMHeap* Make(size_t initial = 0, size_t grow = 0, uint32_t flags = 0) {
    heap_ = yamHeapCreate(initial, grow, flags, nullptr);
    return heap_;
  }
  // Counts every region the heap holds, including the first, which is the heap itself.
  size_t Regions() { return yamHeapCheck(heap_).regions; }

  YAMHeap* heap_ = nullptr;
};

TEST_F(HeapTest, SizesAreRoundedUpToEightBytes) {
  Make();
  const struct {
    size_t asked;
    int32_t length;
  } cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 8}, {9, 16}, {20, 24}, {100, 104}, {4096, 4096}};
  for (const auto& c : cases) {
    void* block = yamHeapAllocate(heap_, c.asked, 0);
    ASSERT_NE(block, nullptr) << c.asked;
    // The data pointer is 8-byte aligned as well, not only the length.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    EXPECT_EQ(yamHeapGetLength(heap_, block), c.length) << c.asked;
    yamHeapFree(heap_, block, 0);
  }
}

TEST_F(HeapTest, CreateRoundsTheInitialSizeAndKeepsTheHeaderLayout) {
  Make(5000);
  // 5000 rounds up to whole 4096-byte pages, 8192; the grow size, left at zero, becomes 65536.
  EXPECT_EQ(heap_->regionSize, 8192u);
  EXPECT_EQ(heap_->growSize, 65536u);
  EXPECT_EQ(heap_->referenceCount, 1u);
  // The first block follows the 88-byte header and spans the region.
  yam_heap::Block* first = yam_heap::FirstBlock(heap_);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(first) - reinterpret_cast<uint8_t*>(heap_), 88);
  // The word packs the flags with the data size in 4-byte units: 8192 minus the 88-byte header
  // minus the 8-byte block header leaves 8096, stored as 2024. It is the only block, so it carries
  // both kFirst and kLast.
  EXPECT_EQ(first->word, yam_heap::kFree | yam_heap::kFirst | yam_heap::kLast | (8192 - 96) / 4);
  // back is the distance from this header to whatever precedes it; for the first block that is the
  // region start, 88 bytes back.
  EXPECT_EQ(first->back, 88u);
  // freeBytes counts data bytes only, so block headers are left out.
  EXPECT_EQ(heap_->freeBytes, 8192u - 96);
}

TEST_F(HeapTest, BlocksAreCutFromTheEndOfTheFirstFreeBlock) {
  Make();
  auto* a = static_cast<uint8_t*>(yamHeapAllocate(heap_, 16, 0));
  auto* b = static_cast<uint8_t*>(yamHeapAllocate(heap_, 16, 0));
  // With the default 65536-byte region, the first 16-byte block ends exactly at the region's end,
  // so the free block shrinks from its top.
  EXPECT_EQ(a + 16, reinterpret_cast<uint8_t*>(heap_) + 65536);
  EXPECT_EQ(b + 24, a);  // 16 bytes of data and the next block's header
  const yam_heap::Block* header = yam_heap::Block::OfData(a);
  // a lies at the region's end, so it carries kLast but not kFirst, and its size 16 is stored as
  // 4.
  EXPECT_EQ(header->word, yam_heap::kInUse | yam_heap::kLast | 16 / 4);
  // a's header is 8 bytes before a and b's header 8 bytes before b, so b's header is 24 bytes
  // below a's: b's 16 data bytes plus b's own 8-byte header.
  EXPECT_EQ(header->back, 8u + 16);
}

TEST_F(HeapTest, LargeRequestGetsARegionOfItsOwnReleasedOnFree) {
  Make();
  ASSERT_EQ(Regions(), 1u);
  void* large = yamHeapAllocate(heap_, 40000, 0);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(Regions(), 2u);
  // The new region is linked right after the heap, and lastLargeRegion records it.
  YAMHeap* own = heap_->next;
  EXPECT_EQ(own->regionSize, 40960u);  // 40 000 + 128 rounded up to 4096
  EXPECT_EQ(heap_->lastLargeRegion, own);
  // The block fills its region alone: 8 bytes less than its data size.
  EXPECT_EQ(yamHeapGetLength(heap_, large), 40960 - 96 - 8);
  // Writing all 40000 bytes shows the whole request is usable before the region is released.
  std::memset(large, 0x5A, 40000);
  yamHeapFree(heap_, large, 0);
  EXPECT_EQ(Regions(), 1u);
  EXPECT_EQ(heap_->lastLargeRegion, nullptr);
  // Once its region is released, the pointer belongs to no heap.
  EXPECT_EQ(yamHeapFindOwner(large), nullptr);
}

TEST_F(HeapTest, ZeroFillClearsReusedMemoryAndGrownParts) {
  Make();
  void* dirty = yamHeapAllocate(heap_, 200, 0);
  std::memset(dirty, 0xAB, 200);
  yamHeapFree(heap_, dirty, 0);
  // Freed and asked for again at the same size, the block returns at the same address, so without
  // zero fill it would still hold 0xAB.
  auto* clean = static_cast<uint8_t*>(yamHeapAllocate(heap_, 200, kYamHeapZeroFill));
  ASSERT_EQ(static_cast<void*>(clean), dirty) << "the same memory is reused";
  EXPECT_TRUE(std::all_of(clean, clean + 200, [](uint8_t b) { return b == 0; }));
  yamHeapFree(heap_, clean, 0);

  // Grown in place over dirty memory, then grown by moving.
  auto* above = static_cast<uint8_t*>(yamHeapAllocate(heap_, 2000, 0));
  // above is allocated first and lies higher; block is cut directly below it, so freeing above
  // leaves free space right over block.
  std::memset(above, 0xCD, 2000);
  auto* block = static_cast<uint8_t*>(yamHeapAllocate(heap_, 200, 0));
  std::memset(block, 0x11, 200);
  yamHeapFree(heap_, above, 0);
  // Growing from 200 to 1000 bytes takes space from the freed block above, so the address stays;
  // only bytes 200 to 999 are zeroed.
  ASSERT_EQ(yamHeapReallocate(heap_, block, 1000, kYamHeapZeroFill), block);
  EXPECT_TRUE(std::all_of(block, block + 200, [](uint8_t b) { return b == 0x11; }));
  EXPECT_TRUE(std::all_of(block + 200, block + 1000, [](uint8_t b) { return b == 0; }));
  // pin is cut from the top of the low free block, right under block, and the free space above
  // block is under 6000 bytes, so the next reallocate has to move.
  void* pin = yamHeapAllocate(heap_, 3000, 0);
  auto* moved = static_cast<uint8_t*>(yamHeapReallocate(heap_, block, 6000, kYamHeapZeroFill));
  ASSERT_NE(moved, nullptr);
  // A moved block keeps its first 200 bytes, and zero fill covers everything beyond them.
  EXPECT_NE(moved, block);
  EXPECT_TRUE(std::all_of(moved, moved + 200, [](uint8_t b) { return b == 0x11; }));
  EXPECT_TRUE(std::all_of(moved + 200, moved + 6000, [](uint8_t b) { return b == 0; }));
  yamHeapFree(heap_, pin, 0);
  yamHeapFree(heap_, moved, 0);
}

TEST_F(HeapTest, HeapCreatedZeroFillingZeroesEveryAllocation) {
  // Zero fill given at creation applies to every allocation without the per-call flag.
  Make(0, 0, kYamHeapZeroFill);
  void* dirty = yamHeapAllocate(heap_, 64, 0);
  std::memset(dirty, 0xEE, 64);
  yamHeapFree(heap_, dirty, 0);
  auto* again = static_cast<uint8_t*>(yamHeapAllocate(heap_, 64, 0));
  EXPECT_TRUE(std::all_of(again, again + 64, [](uint8_t b) { return b == 0; }));
}

TEST_F(HeapTest, AnExtraRegionIsReleasedWhenItsBlocksAreFreedButNeverTheFirst) {
  // 4096-byte regions with a 4096-byte grow size fill after a few 512-byte blocks, so the loop
  // reaches three regions quickly.
  Make(4096, 4096);
  std::vector<void*> blocks;
  while (Regions() < 3) blocks.push_back(yamHeapAllocate(heap_, 512, 0));
  for (void* block : blocks) yamHeapFree(heap_, block, 0);
  // The two extra regions were released as they emptied; the first region stays and merges back
  // into one free block of 4096 - 96 bytes.
  EXPECT_EQ(Regions(), 1u);
  EXPECT_EQ(heap_->freeBytes, 4096u - 96);
  // The remaining region still serves allocations after the others are gone.
  EXPECT_NE(yamHeapAllocate(heap_, 512, 0), nullptr);
}

TEST_F(HeapTest, RegionsWithMoreRoomMoveToTheFront) {
  Make(4096, 4096);
  // New regions go right after the heap: heap, newest, ..., oldest. Every
  // full region keeps the same few bytes free.
  std::map<YAMHeap*, std::vector<void*>> byRegion;
  // 256-byte blocks fill each 4096-byte region to the same leftover, which is why oldest and
  // middle start with equal freeBytes.
  while (Regions() < 4) {
    void* block = yamHeapAllocate(heap_, 256, 0);
    // RegionAt maps a block to the region that contains it; blocks in the first region map to
    // heap_ itself.
    byRegion[yam_heap::RegionAt(block)].push_back(block);
  }
  YAMHeap* middle = heap_->next->next;
  YAMHeap* oldest = middle->next;
  ASSERT_NE(oldest, nullptr);
  ASSERT_EQ(oldest->freeBytes, middle->freeBytes);
  // Freeing one block gives oldest more free bytes than middle, so it moves ahead of middle in the
  // list.
  yamHeapFree(heap_, byRegion[oldest].front(), 0);
  EXPECT_EQ(middle->previous, oldest);
  EXPECT_EQ(oldest->next, middle);
  // Never in front of the heap itself.
  YAMHeap* newest = heap_->next;
  // Emptying the first region gives it the most room, yet it stays at the head and newest keeps
  // its place right after it.
  for (void* block : byRegion[heap_]) yamHeapFree(heap_, block, 0);
  EXPECT_EQ(heap_->next, newest);
  EXPECT_TRUE(yamHeapCheck(heap_).consistent);
}

TEST_F(HeapTest, GetLengthRefusesNullMisalignedForeignAndFreedPointers) {
  Make();
  // other is not created through Make, so this test destroys it itself at the end.
  YAMHeap* other = yamHeapCreate(0, 0, 0, nullptr);
  auto* block = static_cast<uint8_t*>(yamHeapAllocate(heap_, 32, 0));
  void* elsewhere = yamHeapAllocate(other, 32, 0);
  int onStack = 0;
  EXPECT_EQ(yamHeapGetLength(heap_, nullptr), -1);
  // block + 4 is 4-byte aligned but not 8-byte aligned, so it is refused just like block + 1.
  EXPECT_EQ(yamHeapGetLength(heap_, block + 1), -1);
  EXPECT_EQ(yamHeapGetLength(heap_, block + 4), -1);
  EXPECT_EQ(yamHeapGetLength(heap_, &onStack), -1);
  // A block from another heap is refused when asked about through heap_.
  EXPECT_EQ(yamHeapGetLength(heap_, elsewhere), -1);
  EXPECT_EQ(yamHeapGetLength(heap_, block), 32);
  yamHeapFree(heap_, block, 0);
  // After the free, the same address reports -1 because the block is no longer in use.
  EXPECT_EQ(yamHeapGetLength(heap_, block), -1);
  yamHeapDestroy(other);
}

TEST_F(HeapTest, ForeignPointersAndNullAreIgnoredByFreeAndReallocate) {
  Make();
  void* block = yamHeapAllocate(heap_, 48, 0);
  int onStack = 0;
  yamHeapFree(heap_, nullptr, 0);
  yamHeapFree(heap_, &onStack, 0);
  // An interior pointer is ignored rather than freeing the block around it, as the length check
  // below shows.
  yamHeapFree(heap_, static_cast<uint8_t*>(block) + 1, 0);
  // Reallocating a pointer the heap does not own returns null and changes nothing.
  EXPECT_EQ(yamHeapReallocate(heap_, &onStack, 64, 0), nullptr);
  EXPECT_EQ(yamHeapGetLength(heap_, block), 48);
  yamHeapFree(heap_, block, 0);
  yamHeapFree(heap_, block, 0);  // twice: the block is no longer in use
  EXPECT_TRUE(yamHeapCheck(heap_).consistent);
}

TEST_F(HeapTest, ReallocateGrowsAndShrinksInPlaceNextToAFreeBlock) {
  Make();
  void* above = yamHeapAllocate(heap_, 256, 0);
  auto* block = static_cast<uint8_t*>(yamHeapAllocate(heap_, 64, 0));
  std::memset(block, 0x42, 64);
  yamHeapFree(heap_, above, 0);  // the block is now followed by free space

  // The freed 256 bytes above let the block grow to 200 without moving, and its first 64 bytes
  // keep their value.
  EXPECT_EQ(yamHeapReallocate(heap_, block, 200, 0), block);
  EXPECT_EQ(yamHeapGetLength(heap_, block), 200);
  EXPECT_TRUE(std::all_of(block, block + 64, [](uint8_t b) { return b == 0x42; }));
  // Shrinking to 24 bytes hands the tail to the free block above, so the length drops to exactly
  // 24.
  EXPECT_EQ(yamHeapReallocate(heap_, block, 24, 0), block);
  EXPECT_EQ(yamHeapGetLength(heap_, block), 24);
  // Without a free neighbour a shrinking block keeps its size.
  void* lone = yamHeapAllocate(heap_, 64, 0);
  void* below = yamHeapAllocate(heap_, 64, 0);
  // below has lone, which is in use, directly above it, so the 16-byte shrink leaves its length at
  // 64; the free space under it does not take the tail.
  EXPECT_EQ(yamHeapReallocate(heap_, below, 16, 0), below);
  EXPECT_EQ(yamHeapGetLength(heap_, below), 64);
  yamHeapFree(heap_, lone, 0);
  yamHeapFree(heap_, below, 0);
  yamHeapFree(heap_, block, 0);
}

TEST_F(HeapTest, ReallocateMovesWhenItCannotGrowInPlace) {
  Make();
  auto* block = static_cast<uint8_t*>(yamHeapAllocate(heap_, 100, 0));
  for (int i = 0; i < 100; ++i) block[i] = static_cast<uint8_t>(i);
  void* pin = yamHeapAllocate(heap_, 8, 0);  // below the block: no room above it
  // block sits at the region's top and pin sits right under it, so growing to 5000 bytes can only
  // be done by moving.
  auto* moved = static_cast<uint8_t*>(yamHeapReallocate(heap_, block, 5000, 0));
  ASSERT_NE(moved, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(moved[i], i);
  // The move frees the old address, so its length reads -1.
  EXPECT_EQ(yamHeapGetLength(heap_, block), -1);
  // A null pointer makes reallocate act as a plain allocate.
  void* fresh = yamHeapReallocate(heap_, nullptr, 40, 0);
  EXPECT_EQ(yamHeapGetLength(heap_, fresh), 40);
  yamHeapFree(heap_, fresh, 0);
  yamHeapFree(heap_, pin, 0);
  yamHeapFree(heap_, moved, 0);
}

TEST_F(HeapTest, OversizedRequestsFailWithoutAsking) {
  Make();
  // 1 << 31 bytes is more than the heap accepts, so the request fails with null.
  EXPECT_EQ(yamHeapAllocate(heap_, size_t{1} << 31, 0), nullptr);
  void* block = yamHeapAllocate(heap_, 16, 0);
  // A failed reallocate leaves the original block in place with its old length.
  EXPECT_EQ(yamHeapReallocate(heap_, block, size_t{1} << 31, 0), nullptr);
  EXPECT_EQ(yamHeapGetLength(heap_, block), 16);
  yamHeapFree(heap_, block, 0);
}

TEST_F(HeapTest, ChildrenLiveInTheirParentAndKeepItAlive) {
  YAMHeap* parent = yamHeapCreate(0, 0, 0, nullptr);
  // The child heap is carved out of the parent, so its header is a parent block: 16-byte aligned,
  // owned by the parent, and holding a second reference on it.
  YAMHeap* child = yamHeapCreate(4096, 4096, 0, parent);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(child) % 16, 0u);
  EXPECT_EQ(parent->referenceCount, 2u);
  EXPECT_EQ(yamHeapFindOwner(child), parent);

  // A child has no regions of its own for large blocks: it grows from the
  // parent instead.
  void* large = yamHeapAllocate(child, 10000, 0);
  ASSERT_NE(large, nullptr);
  // The length is exactly 10000 because 10000 is already a multiple of 8.
  EXPECT_EQ(yamHeapGetLength(child, large), 10000);

  yamHeapDestroy(parent);  // only drops a reference
  // The parent's memory is still in place, so the child still resolves to it as owner.
  EXPECT_EQ(yamHeapFindOwner(child), parent);
  void* more = yamHeapAllocate(child, 100, 0);
  EXPECT_NE(more, nullptr);
  EXPECT_TRUE(yamHeapCheck(child).consistent);
  EXPECT_TRUE(yamHeapCheck(parent).consistent);

  yamHeapDestroy(child);  // releases the child's regions, then the parent
  // With the last reference gone, the parent's regions are released too, so the child's block has
  // no owner any more.
  EXPECT_EQ(yamHeapFindOwner(more), nullptr);
}

TEST(GlobalHeapTest, NullMeansTheGlobalHeap) {
  // A null heap selects the global heap in allocate, get length and free, and yamGetGlobalHeap
  // returns the same heap on each call.
  YAMHeap* global = yamGetGlobalHeap();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(yamGetGlobalHeap(), global);
  void* block = yamHeapAllocate(nullptr, 24, 0);
  EXPECT_EQ(yamHeapGetLength(global, block), 24);
  EXPECT_EQ(yamHeapGetLength(nullptr, block), 24);
  EXPECT_EQ(yamHeapFindOwner(block), global);
  yamHeapFree(nullptr, block, 0);
}

TEST_F(HeapTest, DumpListsBlocksInUseUpToTheLimit) {
  Make();
  auto* first = static_cast<uint8_t*>(yamHeapAllocate(heap_, 4, 0));
  std::memcpy(first, "LEAK", 4);
  auto* second = static_cast<uint8_t*>(yamHeapAllocate(heap_, 32, 0));
  for (int i = 0; i < 32; ++i) second[i] = static_cast<uint8_t>(0xA0 + i);

  ::testing::internal::CaptureStderr();
  // A limit of 1 prints the header line and one block line.
  yamHeapDump(heap_, 1);
  const std::string one = ::testing::internal::GetCapturedStderr();
  char expected[200];
  // Blocks are listed in address order: the later allocation lies lower.
  std::snprintf(expected, sizeof(expected),
                "YAM の解放されていないメモリブロックがあります\n"
                "block %08llXH (32 bytes) : A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF\n",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(second)));
  // Each line shows the address in hex with an H suffix, then the block length, then data bytes.
  // second holds 32 bytes, but only its first 16 appear here.
  EXPECT_EQ(one, expected);

  ::testing::internal::CaptureStderr();
  yamHeapDump(heap_, 100);
  const std::string both = ::testing::internal::GetCapturedStderr();
  std::snprintf(expected, sizeof(expected), "block %08llXH (8 bytes) : 4C 45 41 4B",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(first)));
  // first asked for 4 bytes but is listed at its rounded length of 8; the four letters written
  // show as their hex codes.
  EXPECT_NE(both.find(expected), std::string::npos) << both;

  yamHeapFree(heap_, first, 0);
  yamHeapFree(heap_, second, 0);
  ::testing::internal::CaptureStderr();
  yamHeapDump(heap_, 100);
  // With no block in use, the dump prints nothing, not even the header line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Random allocation, freeing and reallocation against a model of what each
// live block must hold; the heap's own walk checks it after every step.
struct ModelBlock {
  // Bytes the test asked for, which may be fewer than the heap's rounded length.
  size_t size;
  // Every one of those bytes must hold this value while the block is live.
  uint8_t fill;
};

// The same seed replays the same sequence of steps, so a failure can be reproduced from its step
// number.
void ExerciseAgainstModel(YAMHeap* heap, uint32_t seed, int steps) {
  // Held blocks keep their regions until the heap needs room.
  const bool holdsBlocks = yam_heap::QuickListsOf(heap) != nullptr;
  std::mt19937 random(seed);
  std::map<uint8_t*, ModelBlock> live;
  auto pickSize = [&]() -> size_t {
    // 70 of every 100 rolls give under 128 bytes, 25 give 128 to 2127, and 5 give 20000 to 69999.
    const uint32_t roll = random() % 100;
    if (roll < 70) return random() % 128;
    if (roll < 95) return 128 + random() % 2000;
    return 20000 + random() % 50000;  // some beyond half the grow size
  };
  auto fillBlock = [&](uint8_t* data, const ModelBlock& block) {
    std::memset(data, block.fill, block.size);
  };
  auto holds = [](uint8_t* data, const ModelBlock& block) {
    return std::all_of(data, data + block.size, [&](uint8_t b) { return b == block.fill; });
  };

  for (int step = 0; step < steps; ++step) {
    // Actions 0 to 4 allocate, 5 to 7 free and 8 to 9 reallocate; when nothing is live, the step
    // always allocates.
    const uint32_t action = random() % 10;
    if (live.empty() || action < 5) {
      ModelBlock block{pickSize(), static_cast<uint8_t>(random())};
      auto* data = static_cast<uint8_t*>(yamHeapAllocate(heap, block.size, 0));
      ASSERT_NE(data, nullptr);
      // The heap may round up, so the length must be at least the request, not equal to it.
      ASSERT_GE(yamHeapGetLength(heap, data), static_cast<int32_t>(block.size));
      fillBlock(data, block);
      // A second entry at the same address would mean the heap handed out a live block again.
      ASSERT_TRUE(live.emplace(data, block).second) << "block handed out twice";
    } else {
      auto it = live.begin();
      // Picks a live block uniformly by its position in the address-ordered map.
      std::advance(it, random() % live.size());
      // Checked before the block is touched, so damage from any earlier step shows up here.
      ASSERT_TRUE(holds(it->first, it->second)) << "content of a live block changed";
      if (action < 8) {
        yamHeapFree(heap, it->first, 0);
        live.erase(it);
      } else {
        ModelBlock block{pickSize(), it->second.fill};
        // Only min(old, new) bytes must survive a reallocate; for example, 300 bytes shrunk to 40
        // keeps 40.
        const size_t kept = std::min(block.size, it->second.size);
        auto* data = static_cast<uint8_t*>(yamHeapReallocate(heap, it->first, block.size, 0));
        ASSERT_NE(data, nullptr);
        // The new model entry keeps the old fill, so the surviving bytes can be checked against it
        // directly.
        ASSERT_TRUE(std::all_of(data, data + kept, [&](uint8_t b) { return b == block.fill; }));
        // The old entry goes before the insert because the reallocated block may have the same
        // address.
        live.erase(it);
        fillBlock(data, block);
        ASSERT_TRUE(live.emplace(data, block).second);
      }
    }
    const YAMHeapCheck check = yamHeapCheck(heap);
    ASSERT_TRUE(check.consistent) << check.problem << " after step " << step;
    // The heap's count of blocks in use must equal the model's, which catches lost or doubled
    // blocks.
    ASSERT_EQ(check.blocksInUse, live.size());
  }
  // No two live blocks overlap.
  uint8_t* end = nullptr;
  // The map iterates in address order, so each block must start at or after the end of the one
  // before it.
  for (const auto& [data, block] : live) {
    ASSERT_TRUE(end == nullptr || data >= end);
    end = data + block.size;
    ASSERT_TRUE(holds(data, block));
  }
  for (const auto& entry : live) yamHeapFree(heap, entry.first, 0);
  const YAMHeapCheck check = yamHeapCheck(heap);
  EXPECT_TRUE(check.consistent) << check.problem;
  EXPECT_EQ(check.blocksInUse, 0u);
  // With quick lists, freed blocks may stay held and keep their regions, so a single region is
  // only required without them.
  if (!holdsBlocks) {
    EXPECT_EQ(check.regions, 1u) << "emptied regions are given back";
  }
}

TEST(HeapModelTest, RandomSequenceKeepsTheHeapConsistent) {
  YAMHeap* heap = yamHeapCreate(0, 0, 0, nullptr);
  // Fixed seeds keep failures reproducible.
  ExerciseAgainstModel(heap, 1234, 3000);
  yamHeapDestroy(heap);
}

TEST(HeapModelTest, RandomSequenceWithQuickLists) {
  YAMHeap* heap = yamHeapCreate(0, 0, kYamHeapQuickLists, nullptr);
  ExerciseAgainstModel(heap, 4321, 3000);
  yamHeapDestroy(heap);
}

TEST(HeapModelTest, RandomSequenceInAChildHeapWithSmallRegions) {
  YAMHeap* parent = yamHeapCreate(0, 0, kYamHeapNoLock, nullptr);
  // Small child regions mean the 20000-byte and larger requests must grow from the parent.
  YAMHeap* child = yamHeapCreate(4096, 8192, 0, parent);
  ExerciseAgainstModel(child, 99, 2000);
  yamHeapDestroy(child);
  yamHeapDestroy(parent);
}

// The parameter is the flag set for the shared heap: 0 or kYamHeapQuickLists.
class HeapThreadTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(HeapThreadTest, ThreadsSharingAHeapLeaveItConsistent) {
  YAMHeap* heap = yamHeapCreate(0, 0, GetParam(), nullptr);
  // Each thread frees only its own blocks, so only the heap's locking keeps the threads apart.
  auto work = [heap](uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t*> mine;
    for (int i = 0; i < 20000; ++i) {
      if (mine.empty() || random() % 2 == 0) {
        const size_t size = 1 + random() % 300;
        auto* data = static_cast<uint8_t*>(yamHeapAllocate(heap, size, 0));
        // A null allocation is skipped rather than failing the thread.
        if (data == nullptr) continue;
        // The first byte tags the owning thread; if another thread overwrote it, the check before
        // the free catches it.
        data[0] = static_cast<uint8_t>(seed);
        mine.push_back(data);
      } else {
        const size_t index = random() % mine.size();
        // abort ends the whole test binary, whereas a gtest assertion here would only return from
        // the lambda.
        if (mine[index][0] != static_cast<uint8_t>(seed)) std::abort();
        yamHeapFree(heap, mine[index], 0);
        // Swapping in the last entry removes an entry in constant time.
        mine[index] = mine.back();
        mine.pop_back();
      }
    }
    for (uint8_t* data : mine) yamHeapFree(heap, data, 0);
  };
  std::vector<std::thread> threads;
  for (uint32_t t = 1; t <= 4; ++t) threads.emplace_back(work, t);
  for (std::thread& thread : threads) thread.join();
  const YAMHeapCheck check = yamHeapCheck(heap);
  EXPECT_TRUE(check.consistent) << check.problem;
  // Every thread freed all it held, so no block may remain in use.
  EXPECT_EQ(check.blocksInUse, 0u);
  yamHeapDestroy(heap);
}

INSTANTIATE_TEST_SUITE_P(Flags, HeapThreadTest, ::testing::Values(0u, kYamHeapQuickLists),
                         [](const ::testing::TestParamInfo<uint32_t>& flags) {
                           // Names the two instances FirstFit and QuickLists.
                           return flags.param == 0 ? std::string("FirstFit")
                                                   : std::string("QuickLists");
                         });

// Locks one thread (or a process that has only one) while the lock is held.
void HoldTheLockAgainstAnotherThread() {
  YAMHeap* heap = yamHeapCreate(0, 0, 0, nullptr);
  // The lock is taken by this thread and held across several heap calls.
  yamHeapLock(heap);
  // The holder can still allocate and free while holding the lock, so the lock lets its own thread
  // back in.
  void* block = yamHeapAllocate(heap, 16, 0);
  yamHeapFree(heap, block, 0);
  std::atomic<bool> otherDone{false};
  std::thread other([&] {
    void* theirs = yamHeapAllocate(heap, 16, 0);
    yamHeapFree(heap, theirs, 0);
    otherDone = true;
  });
  // 20 ms gives the other thread time to reach the heap; had the lock not held it off, otherDone
  // would likely be set by then.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(otherDone) << "another thread got in while the lock was held";
  // Unlocking lets the other thread finish, so join returns and otherDone becomes true.
  yamHeapUnlock(heap);
  other.join();
  EXPECT_TRUE(otherDone);
  yamHeapDestroy(heap);
}

TEST(HeapLockTest, TheLockCanBeHeldAcrossCallsByItsThread) { HoldTheLockAgainstAnotherThread(); }

// A process with one thread takes the lock without an atomic exchange; a
// thread it starts while holding the lock must still wait. The child
// process starts with one thread.
TEST(HeapLockDeathTest, ALockTakenAloneHoldsOffALaterThread) {
  // The block runs in a child process, and its exit code carries whether any expectation failed
  // there, since those failures are not recorded in the parent.
  EXPECT_EXIT(
      {
        HoldTheLockAgainstAnotherThread();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
