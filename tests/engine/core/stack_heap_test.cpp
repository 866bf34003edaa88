/*
 * Exercises the YAMStackHeap interface, a heap built from chained regions whose sizes are rounded
 * to whole pages. Blocks are handed out one after another in 16-byte steps. A request too big for
 * the current region chains a new region large enough for it. yamStackHeapFree drops every region
 * but the first, so allocation starts over at the same address. RegionSizes reads the chain's
 * sizes through yamStackHeapRegionSizes.
 */
#include "engine/core/stack_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<uint32_t> RegionSizes(YAMStackHeap* heap) {
  std::vector<uint32_t> sizes(16);
  // The call returns how many sizes it filled in, and the vector is cut to that count.
  sizes.resize(yamStackHeapRegionSizes(heap, sizes.data(), sizes.size()));
  return sizes;
}

TEST(StackHeapTest, FirstRegionIsRoundedToWholePages) {
  const struct {
    size_t asked;
    uint32_t region;
  } cases[] = {{0, 65536}, {1, 4096}, {4096, 4096}, {5000, 8192}};
  for (const auto& c : cases) {
    YAMStackHeap* heap = yamStackHeapCreate(c.asked, 0, 0);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(RegionSizes(heap), std::vector<uint32_t>{c.region}) << c.asked;
    yamStackHeapDestroy(heap);
  }
}

TEST(StackHeapTest, BlocksFollowEachOtherInSixteenByteSteps) {
  YAMStackHeap* heap = yamStackHeapCreate(0, 0, 0);
  auto* a = static_cast<uint8_t*>(yamStackHeapAllocate(heap, 1));
  auto* b = static_cast<uint8_t*>(yamStackHeapAllocate(heap, 17));
  auto* c = static_cast<uint8_t*>(yamStackHeapAllocate(heap, 16));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  // Sizes round up to 16, so 1 byte takes 16 and 17 bytes take 32.
  EXPECT_EQ(a + 16, b);
  EXPECT_EQ(b + 32, c);
  // The data starts right after the 32-byte header of the region.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 4096, 32u);
  yamStackHeapDestroy(heap);
}

TEST(StackHeapTest, ARequestBeyondTheRegionChainsARegionBigEnough) {
  YAMStackHeap* heap = yamStackHeapCreate(0, 65536, 0);
  auto* small = static_cast<uint8_t*>(yamStackHeapAllocate(heap, 100));
  auto* big = static_cast<uint8_t*>(yamStackHeapAllocate(heap, 70000));
  ASSERT_NE(big, nullptr);
  // 70000 rounded up to whole 4096-byte pages is 18 pages, or 73728 bytes.
  EXPECT_EQ(RegionSizes(heap), (std::vector<uint32_t>{65536, 73728}));
  std::memset(big, 0x77, 70000);
  // The next block comes from the new (current) region.
  auto* after = static_cast<uint8_t*>(yamStackHeapAllocate(heap, 16));
  // 70000 is already a multiple of 16, so the next block follows directly.
  EXPECT_EQ(after, big + 70000);
  EXPECT_NE(small, nullptr);
  yamStackHeapDestroy(heap);
}

TEST(StackHeapTest, FreeKeepsOnlyTheFirstRegionAndStartsOver) {
  YAMStackHeap* heap = yamStackHeapCreate(4096, 4096, 0);
  void* first = yamStackHeapAllocate(heap, 64);
  // Ten 3000-byte blocks cannot fit in one 4096-byte region, so more regions must be chained.
  for (int i = 0; i < 10; ++i) ASSERT_NE(yamStackHeapAllocate(heap, 3000), nullptr);
  EXPECT_GT(RegionSizes(heap).size(), 1u);
  yamStackHeapFree(heap);
  EXPECT_EQ(RegionSizes(heap), std::vector<uint32_t>{4096});
  // After the free the first region is reused from its start, so the first address comes back.
  EXPECT_EQ(yamStackHeapAllocate(heap, 64), first);
  yamStackHeapDestroy(heap);
}

}  // namespace
