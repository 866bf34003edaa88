// The regions a heap keeps mapped after releasing them: reused for the next
// region of the same size, bounded, and all given back with the heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/heap.h"
#include "engine/core/heap_layout.h"

namespace {

// The tests read kept regions: their heaps are not poisoned in the
// sanitizer build.
class HeapRegionCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { yam_heap::SetPoisonNewHeaps(false); }
  void TearDown() override {
    if (heap_ != nullptr) {
      const YAMHeapCheck check = yamHeapCheck(heap_);
      EXPECT_TRUE(check.consistent) << check.problem;
      yamHeapDestroy(heap_);
    }
    yam_heap::SetPoisonNewHeaps(true);
  }
  YAMHeap* Make(size_t initial = 0, size_t grow = 0) {
    heap_ = yamHeapCreate(initial, grow, 0, nullptr);
    return heap_;
  }
  YAMHeapCheck Check() { return yamHeapCheck(heap_); }

  YAMHeap* heap_ = nullptr;
};

bool AllZero(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

TEST_F(HeapRegionCacheTest, ARegionForOneBlockIsKeptAndReusedZeroFilledOnRequest) {
  Make();
  void* large = yamHeapAllocate(heap_, 40000, 0);
  std::memset(large, 0xAB, 40000);
  const size_t inUse = yamHeapSystemBytes();
  yamHeapFree(heap_, large, 0);
  EXPECT_EQ(Check().regions, 1u);
  EXPECT_EQ(Check().cachedRegions, 1u);
  const size_t held = yamHeapSystemBytes();
  EXPECT_GE(held, inUse) << "the region stays mapped";
  // A kept region is no heap's: its pointers are not blocks any more.
  EXPECT_EQ(yamHeapFindOwner(large), nullptr);
  EXPECT_EQ(yamHeapGetLength(heap_, large), -1);
  yamHeapFree(heap_, large, 0);

  void* again = yamHeapAllocate(heap_, 40000, kYamHeapZeroFill);
  EXPECT_EQ(again, large);
  EXPECT_EQ(Check().cachedRegions, 0u);
  EXPECT_EQ(yamHeapSystemBytes(), held) << "no new mapping";
  EXPECT_TRUE(AllZero(again, 40000));
  EXPECT_EQ(yamHeapGetLength(heap_, again), 40960 - 96 - 8);
  EXPECT_EQ(yamHeapFindOwner(again), heap_);
  yamHeapFree(heap_, again, 0);

  // Another size is not served from the kept region.
  void* other = yamHeapAllocate(heap_, 50000, 0);
  EXPECT_EQ(Check().cachedRegions, 1u);
  yamHeapFree(heap_, other, 0);
  EXPECT_EQ(Check().cachedRegions, 2u);
}

TEST_F(HeapRegionCacheTest, AnEmptiedRegionComesBackAsTheNextRegion) {
  Make(4096, 4096);
  std::vector<void*> blocks;
  while (Check().regions < 2) blocks.push_back(yamHeapAllocate(heap_, 512, 0));
  YAMHeap* extra = heap_->next;
  for (void* block : blocks) yamHeapFree(heap_, block, 0);
  ASSERT_EQ(Check().regions, 1u);
  EXPECT_EQ(Check().cachedRegions, 1u);
  blocks.clear();
  while (Check().regions < 2) blocks.push_back(yamHeapAllocate(heap_, 512, 0));
  EXPECT_EQ(heap_->next, extra);
  EXPECT_EQ(Check().cachedRegions, 0u);
  // It starts over as one free block: blocks come from its end again.
  EXPECT_EQ(static_cast<uint8_t*>(blocks.back()) + 512,
            reinterpret_cast<uint8_t*>(extra) + extra->regionSize);
  for (void* block : blocks) yamHeapFree(heap_, block, 0);
}

TEST_F(HeapRegionCacheTest, ARegionForOneBlockMayServeASmallerBlock) {
  // A kept region of 80 KiB serves a request that needs 72 KiB (within a
  // quarter) whole, but not one that needs 60 KiB, nor one that needs more.
  const struct {
    size_t asked;
    bool reused;
  } cases[] = {{73000, true}, {61000, false}, {82000, false}};
  for (const auto& c : cases) {
    Make();
    void* large = yamHeapAllocate(heap_, 81000, 0);  // a region of 81 920 bytes
    yamHeapFree(heap_, large, 0);
    void* next = yamHeapAllocate(heap_, c.asked, kYamHeapZeroFill);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next == large, c.reused) << c.asked;
    if (c.reused) {
      EXPECT_EQ(yamHeapGetLength(heap_, next), 81920 - 96 - 8) << "the block is the whole region";
      EXPECT_TRUE(AllZero(next, static_cast<size_t>(yamHeapGetLength(heap_, next))));
    }
    yamHeapFree(heap_, next, 0);
    const YAMHeapCheck check = Check();
    EXPECT_TRUE(check.consistent) << check.problem;
    yamHeapDestroy(heap_);
    heap_ = nullptr;
  }
}

TEST_F(HeapRegionCacheTest, TheCacheIsBoundedInBytesAndInRegions) {
  const struct {
    size_t grow;
    size_t block;
    int count;
  } cases[] = {
      {0, 40000, 900},    // 900 regions of 40 KiB: more bytes than the cache keeps
      {8192, 5000, 1200}, // 1 200 regions of 8 KiB: more regions than it keeps
  };
  for (const auto& c : cases) {
    Make(0, c.grow);
    const size_t base = yamHeapSystemBytes();
    std::vector<void*> blocks;
    for (int i = 0; i < c.count; ++i) blocks.push_back(yamHeapAllocate(heap_, c.block, 0));
    for (void* block : blocks) yamHeapFree(heap_, block, 0);
    const YAMHeapCheck check = Check();
    EXPECT_EQ(check.regions, 1u);
    EXPECT_GT(check.cachedRegions, 0u);
    EXPECT_LE(check.cachedRegions, yam_heap::kCachedRegionsMost);
    EXPECT_LE(check.cachedBytes, yam_heap::kCachedBytesMost);
    EXPECT_TRUE(check.cachedBytes >= yam_heap::kCachedBytesMost - 65536 ||
                check.cachedRegions == yam_heap::kCachedRegionsMost)
        << "the cache fills up to a bound";
    // What the heap holds beyond its first region is the cache (and the
    // page that lists it).
    EXPECT_LE(yamHeapSystemBytes() - base, check.cachedBytes + 65536);
    yamHeapDestroy(heap_);
    heap_ = nullptr;
  }
}

TEST_F(HeapRegionCacheTest, DestroyingTheHeapGivesEverythingBack) {
  const size_t before = yamHeapSystemBytes();
  Make();
  std::vector<void*> kept;
  for (int i = 0; i < 40; ++i) {
    void* small = yamHeapAllocate(heap_, 100 + i * 300, 0);
    void* large = yamHeapAllocate(heap_, 33000 + i * 4096, 0);
    if (i % 2 == 0) {
      yamHeapFree(heap_, large, 0);
      kept.push_back(small);
    } else {
      yamHeapFree(heap_, small, 0);
      kept.push_back(large);
    }
  }
  EXPECT_GT(Check().cachedRegions, 0u);
  EXPECT_GT(yamHeapSystemBytes(), before);
  yamHeapDestroy(heap_);
  heap_ = nullptr;
  EXPECT_EQ(yamHeapSystemBytes(), before);
  for (void* block : kept) EXPECT_EQ(yamHeapFindOwner(block), nullptr);
}

TEST(HeapRegionCacheChildTest, AChildCarvedFromAKeptRegionStartsZeroed) {
  YAMHeap* parent = yamHeapCreate(0, 0, 0, nullptr);
  // A child of 40 960 bytes takes 40 976 from its parent: a region of its own.
  void* dirty = yamHeapAllocate(parent, 40960 + 16, 0);
  std::memset(dirty, 0xEE, 40960 + 16);
  yamHeapFree(parent, dirty, 0);
  ASSERT_EQ(yamHeapCheck(parent).cachedRegions, 1u);
  YAMHeap* child = yamHeapCreate(40960, 4096, 0, parent);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(yamHeapCheck(parent).cachedRegions, 0u) << "the kept region was reused";
  // Blocks of the child come from memory the parent zero-filled.
  void* block = yamHeapAllocate(child, 30000, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllZero(block, 30000));
  yamHeapFree(child, block, 0);
  yamHeapDestroy(child);
  yamHeapDestroy(parent);
}

}  // namespace
