// In the sanitizer build every byte of an engine heap that is not part of a
// live block is unaddressable: a write past a block, into a freed block or
// into one held for reuse ends the program with AddressSanitizer's report.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "engine/core/heap.h"
#include "engine/core/heap_layout.h"
#include "engine/core/stack_heap.h"

namespace {

#if defined(YAM_HEAP_POISONING)

// Writes through a pointer the compiler cannot see the origin of.
void Poke(uint8_t* at, uint8_t value) {
  volatile uint8_t* target = at;
  *target = value;
}

struct Misuse {
  const char* name;
  std::function<void()> run;
};

class HeapPoisonDeathTest : public ::testing::TestWithParam<Misuse> {};

TEST_P(HeapPoisonDeathTest, IsReported) {
  EXPECT_DEATH(GetParam().run(), "ERROR: AddressSanitizer");
}

const Misuse kMisuses[] = {
    {"WriteJustPastASixteenByteBlock",
     [] {
       YAMHeap* heap = yamHeapCreate(0, 0, 0, nullptr);
       auto* block = static_cast<uint8_t*>(yamHeapAllocate(heap, 16, 0));
       // A decoder writing a 64-byte row into a 16-byte block.
       std::memset(block, 0, 64);
     }},
    {"ReadPastTheRequestedSizeInsideTheRounding",
     [] {
       YAMHeap* heap = yamHeapCreate(0, 0, 0, nullptr);
       auto* block = static_cast<uint8_t*>(yamHeapAllocate(heap, 10, 0));
       Poke(block + 10, 1);
     }},
    {"WriteBeforeABlockIntoItsHeader",
     [] {
       YAMHeap* heap = yamHeapCreate(0, 0, 0, nullptr);
       auto* block = static_cast<uint8_t*>(yamHeapAllocate(heap, 32, 0));
       Poke(block - 1, 1);
     }},
    {"WriteIntoAFreedBlock",
     [] {
       YAMHeap* heap = yamHeapCreate(0, 0, 0, nullptr);
       auto* block = static_cast<uint8_t*>(yamHeapAllocate(heap, 48, 0));
       yamHeapAllocate(heap, 48, 0);  // keeps the freed block from merging away
       yamHeapFree(heap, block, 0);
       Poke(block + 20, 1);
     }},
    {"WriteIntoABlockHeldForReuse",
     [] {
       auto* block = static_cast<uint8_t*>(yamHeapAllocate(nullptr, 24, 0));
       yamHeapFree(nullptr, block, 0);
       Poke(block, 1);
     }},
    {"WritePastABlockOfARegionOfItsOwn",
     [] {
       YAMHeap* heap = yamHeapCreate(0, 0, 0, nullptr);
       auto* block = static_cast<uint8_t*>(yamHeapAllocate(heap, 40000, 0));
       Poke(block + 40000, 1);
     }},
    {"WritePastAShrunkBlock",
     [] {
       YAMHeap* heap = yamHeapCreate(0, 0, 0, nullptr);
       auto* block = static_cast<uint8_t*>(yamHeapAllocate(heap, 256, 0));
       block = static_cast<uint8_t*>(yamHeapReallocate(heap, block, 100, 0));
       Poke(block + 100, 1);
     }},
    {"WritePastABlockOfAChildHeap",
     [] {
       YAMHeap* parent = yamHeapCreate(0, 0, 0, nullptr);
       YAMHeap* child = yamHeapCreate(4096, 4096, 0, parent);
       auto* block = static_cast<uint8_t*>(yamHeapAllocate(child, 16, 0));
       Poke(block + 16, 1);
     }},
    {"WritePastAStackHeapAllocation",
     [] {
       YAMStackHeap* heap = yamStackHeapCreate(0, 0, 0);
       auto* block = static_cast<uint8_t*>(yamStackHeapAllocate(heap, 20));
       Poke(block + 20, 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Misuses, HeapPoisonDeathTest, ::testing::ValuesIn(kMisuses),
                         [](const auto& param) { return std::string(param.param.name); });

// Every byte asked for stays usable through growing, shrinking, moving and
// zero-filling, and a block's content moves with it. (Zero-filling clears
// what the block gains beyond its old rounded size; the bytes between the
// old requested size and that were the old block's and are left.)
TEST(HeapPoisonTest, RequestedBytesStayUsableThroughReallocation) {
  YAMHeap* heap = yamHeapCreate(4096, 4096, 0, nullptr);
  auto* block = static_cast<uint8_t*>(yamHeapAllocate(heap, 13, 0));
  std::memset(block, 7, 13);
  const size_t sizes[] = {21, 5, 300, 299, 3000, 40000, 17};
  size_t kept = 13;
  for (const size_t size : sizes) {
    block = static_cast<uint8_t*>(yamHeapReallocate(heap, block, size, kYamHeapZeroFill));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < std::min(kept, size); ++i) ASSERT_EQ(block[i], 7) << size << " " << i;
    std::memset(block, 7, size);
    kept = size;
  }
  yamHeapFree(heap, block, 0);
  yamHeapDestroy(heap);
}

#else

TEST(HeapPoisonTest, OnlyInTheSanitizerBuild) { GTEST_SKIP() << "AddressSanitizer is off"; }

#endif

}  // namespace
