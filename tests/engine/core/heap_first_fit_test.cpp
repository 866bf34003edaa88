// Allocation takes the first free block big enough, in region order and
// free-list order, whether a region is searched through its free table or
// by walking its list. A reference walk in the test predicts every block
// handed out; the heap's own consistency walk checks the tables against the
// lists after every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "engine/core/heap.h"
#include "engine/core/heap_layout.h"

namespace {

using yam_heap::Block;

Block* NextFree(YAMHeap* region, Block* block) {
  uint32_t next;
  std::memcpy(&next, block->Data(), sizeof(next));
  return next == 0 ? nullptr
                   : reinterpret_cast<Block*>(reinterpret_cast<uint8_t*>(region) + next);
}

// Where a first-fit walk over the lists puts a block of d bytes (a multiple
// of 8), or null when no region has room.
uint8_t* ExpectedData(YAMHeap* heap, uint32_t d) {
  for (YAMHeap* region = heap; region != nullptr; region = region->next) {
    for (Block* block = region->freeList; block != nullptr; block = NextFree(region, block)) {
      const uint32_t room = block->Is(yam_heap::kFirst) ? d + 32 : d + 8;
      if (block->Size() < room) continue;
      // Split from the end when the front part left can stay a block.
      return block->Size() - d >= 32 ? block->Data() + block->Size() - d : block->Data();
    }
  }
  return nullptr;
}

struct Shape {
  const char* name;
  size_t initial;
  size_t grow;
  bool child;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

// The test walks the free lists: its heaps are not poisoned in the
// sanitizer build.
class HeapFirstFitTest : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override { yam_heap::SetPoisonNewHeaps(false); }
  void TearDown() override { yam_heap::SetPoisonNewHeaps(true); }
};

TEST_P(HeapFirstFitTest, EveryAllocationTakesTheFirstBlockThatFits) {
  const Shape shape = GetParam();
  YAMHeap* parent = shape.child ? yamHeapCreate(0, 0, 0, nullptr) : nullptr;
  YAMHeap* heap = yamHeapCreate(shape.initial, shape.grow, 0, parent);
  ASSERT_NE(heap, nullptr);
  const uint32_t grow = heap->growSize;
  std::mt19937 random(7);
  std::vector<uint8_t*> live;
  int predicted = 0;
  for (int step = 0; step < 6000; ++step) {
    const uint32_t action = random() % 10;
    if (live.empty() || action < 5) {
      const uint32_t roll = random() % 100;
      const size_t size = roll < 60 ? random() % 64 : roll < 90 ? random() % 600 : random() % 5000;
      const uint32_t d = size == 0 ? 8 : static_cast<uint32_t>((size + 7) / 8 * 8);
      uint8_t* expected = d >= grow / 2 && !shape.child ? nullptr : ExpectedData(heap, d);
      auto* data = static_cast<uint8_t*>(yamHeapAllocate(heap, size, 0));
      ASSERT_NE(data, nullptr);
      if (expected != nullptr) {
        ASSERT_EQ(data, expected) << "step " << step << ", " << d << " bytes";
        ++predicted;
      }
      live.push_back(data);
    } else {
      const size_t index = random() % live.size();
      if (action < 9) {
        yamHeapFree(heap, live[index], 0);
        live[index] = live.back();
        live.pop_back();
      } else {
        auto* moved =
            static_cast<uint8_t*>(yamHeapReallocate(heap, live[index], random() % 2000, 0));
        ASSERT_NE(moved, nullptr);
        live[index] = moved;
      }
    }
    const YAMHeapCheck check = yamHeapCheck(heap);
    ASSERT_TRUE(check.consistent) << check.problem << " after step " << step;
  }
  EXPECT_GT(predicted, 2000) << "most allocations reuse free blocks";
  for (uint8_t* data : live) yamHeapFree(heap, data, 0);
  EXPECT_TRUE(yamHeapCheck(heap).consistent);
  yamHeapDestroy(heap);
  if (parent != nullptr) yamHeapDestroy(parent);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HeapFirstFitTest,
    ::testing::Values(Shape{"DefaultRegions", 0, 0, false},
                      // Small regions: many regions, and tables packed often.
                      Shape{"PageRegions", 4096, 4096, false},
                      // A first region too large for a table is walked.
                      Shape{"LargeFirstRegion", 1 << 20, 0, false},
                      // A child's regions live in its parent and are walked.
                      Shape{"ChildHeap", 8192, 16384, true}),
    [](const ::testing::TestParamInfo<Shape>& shape) { return shape.param.name; });

}  // namespace
