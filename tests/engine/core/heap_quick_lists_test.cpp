// Heaps that hold freed small blocks for the next request of their size,
// and the region summary that guides every heap's search.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/heap.h"
#include "engine/core/heap_layout.h"
#include "engine/core/heap_region_cache.h"

namespace {

using yam_heap::QuickLists;

class HeapQuickListsTest : public ::testing::Test {
 protected:
  // The tests read held blocks: their heaps are not poisoned in the
  // sanitizer build.
  void SetUp() override {
    yam_heap::SetPoisonNewHeaps(false);
    heap_ = yamHeapCreate(0, 0, kYamHeapQuickLists, nullptr);
  }
  void TearDown() override {
    const YAMHeapCheck check = yamHeapCheck(heap_);
    EXPECT_TRUE(check.consistent) << check.problem;
    yamHeapDestroy(heap_);
    yam_heap::SetPoisonNewHeaps(true);
  }
  YAMHeapCheck Check() {
    const YAMHeapCheck check = yamHeapCheck(heap_);
    EXPECT_TRUE(check.consistent) << check.problem;
    return check;
  }
  void* Allocate(size_t size) { return yamHeapAllocate(heap_, size, 0); }

  YAMHeap* heap_ = nullptr;
};

TEST_F(HeapQuickListsTest, AFreedBlockServesTheNextRequestOfItsSize) {
  const struct {
    size_t freed;
    size_t asked;
    bool reused;
  } cases[] = {
      {24, 24, true},     // the same size
      {20, 24, true},     // both round to 24
      {24, 32, false},    // up to 512 bytes only the exact size
      {32, 24, false},
      {600, 560, true},   // above, a block of the same 64-byte range
      {700, 680, true},   // or of the next range
      {560, 600, false},  // never a smaller one
      {4096, 4096, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.freed) + " then " + std::to_string(c.asked));
    YAMHeap* heap = yamHeapCreate(0, 0, kYamHeapQuickLists, nullptr);
    void* keep = yamHeapAllocate(heap, 16, 0);  // the freed block has a neighbour in use
    void* freed = yamHeapAllocate(heap, c.freed, 0);
    const int32_t freedSize = yamHeapGetLength(heap, freed);
    yamHeapFree(heap, freed, 0);
    void* next = yamHeapAllocate(heap, c.asked, 0);
    EXPECT_EQ(next == freed, c.reused);
    if (next == freed) {
      EXPECT_EQ(yamHeapGetLength(heap, next), freedSize);
    }
    yamHeapFree(heap, next, 0);
    yamHeapFree(heap, keep, 0);
    const YAMHeapCheck check = yamHeapCheck(heap);
    EXPECT_TRUE(check.consistent) << check.problem;
    yamHeapDestroy(heap);
  }
}

TEST_F(HeapQuickListsTest, AHeldBlockIsNoBlockInUse) {
  void* block = Allocate(40);
  std::memset(block, 0xAB, 40);
  yamHeapFree(heap_, block, 0);
  YAMHeapCheck check = Check();
  EXPECT_EQ(check.blocksInUse, 0u);
  EXPECT_EQ(check.heldBlocks, 1u);
  EXPECT_EQ(check.heldBytes, 40u);

  EXPECT_EQ(yamHeapGetLength(heap_, block), -1);
  EXPECT_EQ(yamHeapReallocate(heap_, block, 80, 0), nullptr);
  ::testing::internal::CaptureStderr();
  yamHeapDump(heap_, 100);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a held block is no leak";

  // Freeing it again is ignored: it is handed out once only.
  yamHeapFree(heap_, block, 0);
  EXPECT_EQ(Check().heldBlocks, 1u);
  void* first = Allocate(40);
  void* second = Allocate(40);
  EXPECT_EQ(first, block);
  EXPECT_NE(second, block);
  yamHeapFree(heap_, first, 0);
  yamHeapFree(heap_, second, 0);
}

TEST_F(HeapQuickListsTest, ZeroFillAppliesToAHeldBlockHandedBack) {
  auto* block = static_cast<uint8_t*>(Allocate(64));
  std::memset(block, 0xFF, 64);
  yamHeapFree(heap_, block, 0);
  auto* again = static_cast<uint8_t*>(yamHeapAllocate(heap_, 64, kYamHeapZeroFill));
  ASSERT_EQ(again, block);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(again[i], 0) << i;
  yamHeapFree(heap_, again, 0);
}

TEST_F(HeapQuickListsTest, ListsAreBoundedAndTheRestIsFreedForReal) {
  std::vector<void*> blocks;
  for (uint32_t i = 0; i < QuickLists::kPerListMost + 10; ++i) blocks.push_back(Allocate(8));
  for (void* block : blocks) yamHeapFree(heap_, block, 0);
  const YAMHeapCheck check = Check();
  EXPECT_EQ(check.heldBlocks, QuickLists::kPerListMost);
  EXPECT_EQ(check.blocksInUse, 0u);

  // A list of large blocks is bounded by its bytes (some of these blocks
  // are a little larger than asked for, and then not held at all).
  blocks.clear();
  for (int i = 0; i < 64; ++i) blocks.push_back(Allocate(4096));
  for (void* block : blocks) yamHeapFree(heap_, block, 0);
  const size_t held = Check().heldBytes;
  EXPECT_LE(held - QuickLists::kPerListMost * 8, QuickLists::kPerListBytesMost);
  EXPECT_GE(held - QuickLists::kPerListMost * 8, QuickLists::kPerListBytesMost / 2);

  // Larger blocks are freed for real.
  yamHeapFree(heap_, Allocate(5000), 0);
  EXPECT_EQ(Check().heldBytes, held);
}

TEST_F(HeapQuickListsTest, HeldBlocksGoBackBeforeTheHeapGrows) {
  // Fill the first region with small blocks and most of a second one with
  // two large ones, free the small blocks of the first (held), then ask for
  // a block only their merged space can hold.
  std::vector<void*> blocks;
  while (Check().regions == 1) blocks.push_back(Allocate(200));
  void* inSecond = blocks.back();
  blocks.pop_back();
  void* fillers[] = {Allocate(30000), Allocate(30000)};
  const size_t regionsBefore = Check().regions;
  ASSERT_EQ(regionsBefore, 2u);
  for (void* block : blocks) yamHeapFree(heap_, block, 0);
  EXPECT_GT(Check().heldBlocks, 0u);
  void* large = Allocate(20000);
  YAMHeapCheck check = Check();
  EXPECT_EQ(check.heldBlocks, 0u);
  EXPECT_LE(check.regions, regionsBefore) << "no new region while held blocks could make room";
  yamHeapFree(heap_, large, 0);
  for (void* block : fillers) yamHeapFree(heap_, block, 0);
  yamHeapFree(heap_, inSecond, 0);
}

TEST(HeapQuickListsGlobalTest, TheGlobalHeapHoldsFreedSmallBlocks) {
  void* block = yamHeapAllocate(nullptr, 48, 0);
  yamHeapFree(nullptr, block, 0);
  EXPECT_EQ(yamHeapAllocate(nullptr, 48, 0), block);
  yamHeapFree(nullptr, block, 0);
  EXPECT_NE(yam_heap::QuickListsOf(yamGetGlobalHeap()), nullptr);
}

TEST(HeapRegionSummaryTest, HundredsOfRegionsAreSearchedInListOrder) {
  // Page-sized regions, three blocks each: the summary grows past its first
  // size, regions are released and reordered, and the walk compares it with
  // the list after every round.
  YAMHeap* heap = yamHeapCreate(4096, 4096, 0, nullptr);
  std::vector<void*> blocks;
  for (int i = 0; i < 1500; ++i) blocks.push_back(yamHeapAllocate(heap, 1000, 0));
  YAMHeapCheck check = yamHeapCheck(heap);
  ASSERT_TRUE(check.consistent) << check.problem;
  EXPECT_GT(check.regions, 400u);
  for (size_t i = 0; i < blocks.size(); i += 2) yamHeapFree(heap, blocks[i], 0);
  check = yamHeapCheck(heap);
  ASSERT_TRUE(check.consistent) << check.problem;
  for (size_t i = 0; i < blocks.size(); i += 2) blocks[i] = yamHeapAllocate(heap, 900, 0);
  check = yamHeapCheck(heap);
  ASSERT_TRUE(check.consistent) << check.problem;
  for (void* block : blocks) yamHeapFree(heap, block, 0);
  check = yamHeapCheck(heap);
  ASSERT_TRUE(check.consistent) << check.problem;
  EXPECT_EQ(check.regions, 1u);
  yamHeapDestroy(heap);
}

}  // namespace
