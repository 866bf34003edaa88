/*
 * Compares FillMemory and CopyMemory with memset, memcpy and memmove byte for byte over the
 * kCounts sizes and misaligned offsets. Each case runs once with SSE disabled and once with it
 * enabled. SetUp always disables SSE first, so the plain run really takes the plain path, and
 * TearDown restores the processor types saved before the test.
 */
#include "engine/core/memory_primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/library.h"
#include "engine/core/processor.h"

namespace {

// Runs every case once on the plain path and once with SSE enabled (when
// the processor has it); both must match the C library exactly.
class MemoryPrimitivesTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    saved_ = nuvGetEnabledProcessorType();
    // Cleared in both runs, so the false parameter exercises only the plain path.
    nuvDisableProcessorType(kProcessorSse);
    if (GetParam()) {
      // DetectProcessorTypes reports the hardware rather than the enabled set, so it still shows
      // SSE after the line above masked it off.
      if ((DetectProcessorTypes() & kProcessorSse) == 0) GTEST_SKIP() << "no SSE";
      nuvEnableProcessorType(kProcessorSse);
    }
  }
  void TearDown() override {
    // Clearing everything first drops whatever the test enabled; a saved 0 stays cleared, because
    // enabling 0 would run detection instead.
    nuvDisableProcessorType(~0u);
    if (saved_ != 0) nuvEnableProcessorType(saved_);
  }
  uint32_t saved_ = 0;
};

// The counts sit on and around 4, 16, 128 and 256 and end at 4099, which is not a multiple of 16.
const size_t kCounts[] = {0, 1, 3, 4, 15, 16, 31, 127, 128, 129, 255, 256, 1000, 4099};
const size_t kOffsets[] = {0, 1, 3, 8, 13};

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  // Byte i is seed + 7i truncated to 8 bits, so neighbouring bytes differ and a shifted or
  // misplaced byte shows.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

TEST_P(MemoryPrimitivesTest, FillSetsExactlyTheRange) {
  for (size_t count : kCounts) {
    for (size_t offset : kOffsets) {
      // The 64 spare bytes past the range let the comparison catch writes beyond count.
      std::vector<uint8_t> ours = Pattern(count + 64, 5);
      std::vector<uint8_t> theirs = ours;
      FillMemory(ours.data() + offset, 0xC3, count);
      std::memset(theirs.data() + offset, 0xC3, count);
      ASSERT_EQ(ours, theirs) << "count " << count << " offset " << offset;
    }
  }
}

TEST_P(MemoryPrimitivesTest, CopyMatchesMemcpyForSeparateRanges) {
  for (size_t count : kCounts) {
    for (size_t toOffset : kOffsets) {
      for (size_t fromOffset : kOffsets) {
        const std::vector<uint8_t> source = Pattern(count + 32, 11);
        std::vector<uint8_t> ours = Pattern(count + 32, 200);
        std::vector<uint8_t> theirs = ours;
        CopyMemory(ours.data() + toOffset, source.data() + fromOffset, count);
        std::memcpy(theirs.data() + toOffset, source.data() + fromOffset, count);
        ASSERT_EQ(ours, theirs) << count << " " << toOffset << " " << fromOffset;
      }
    }
  }
}

TEST_P(MemoryPrimitivesTest, CopyHandlesOverlapInBothDirections) {
  const ptrdiff_t shifts[] = {-300, -33, -16, -1, 1, 5, 16, 200};
  for (size_t count : kCounts) {
    for (ptrdiff_t shift : shifts) {
      std::vector<uint8_t> ours = Pattern(count + 700, 3);
      std::vector<uint8_t> theirs = ours;
      const size_t from = 350;
      // With the source at 350, the shifts put the destination between 50 and 550 in a buffer of
      // count + 700 bytes, so both ranges always fit. Negative shifts copy downward over the
      // source and positive shifts copy upward.
      const size_t to = static_cast<size_t>(static_cast<ptrdiff_t>(from) + shift);
      CopyMemory(ours.data() + to, ours.data() + from, count);
      std::memmove(theirs.data() + to, theirs.data() + from, count);
      ASSERT_EQ(ours, theirs) << "count " << count << " shift " << shift;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndSse, MemoryPrimitivesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("Sse") : std::string("Plain");
                         });

}  // namespace
