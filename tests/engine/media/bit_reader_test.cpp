/*
 * Tests the bit reading of the decode context through MemoryContext, which serves given bytes and
 * counts its reads, and checks the gamma codes that BitWriter writes. Bits come most significant
 * first; a single bit reads as -1 for a one and 0 for a zero, and once the data runs out GetABit
 * gives 1 and GetNBits gives 0. The reader refills only when its buffered bits are used up, and
 * FlushBuffer discards whatever is buffered. Written gamma codes must read back value for value,
 * with a bit count that matches GammaCodeLength.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/core/file_object.h"
#include "engine/media/bit_writer.h"
#include "entropy_test_support.h"

namespace {

using entropy_test::BitsToBytes;
using entropy_test::Bytes;
using entropy_test::MemoryContext;

TEST(BitReaderTest, BitsComeMostSignificantFirstAndOneBitsAreAllOnes) {
  MemoryContext context({0xA5, 0x0F, 0x80, 0x01});
  const int32_t expected[] = {-1, 0, -1, 0, 0, -1, 0, -1};
  for (int32_t bit : expected) EXPECT_EQ(context.GetABit(), bit);
  EXPECT_EQ(context.GetNBits(4), 0x0u);
  // After the first 4 bits of 0x0F, which are all zero, 1111 remains, and with 0x80 the 12 bits
  // are 1111 1000 0000 = 0xF80.
  EXPECT_EQ(context.GetNBits(12), 0xF80u);
  EXPECT_EQ(context.GetNBits(8), 0x01u);
  EXPECT_EQ(context.GetABit(), 1);  // the data has run out
  EXPECT_EQ(context.GetNBits(3), 0u);
}

TEST(BitReaderTest, ReadsAcrossWordsAndWholeWords) {
  MemoryContext context({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(context.GetNBits(4), 0x1u);
  // These 32 bits start in the middle of a byte and run into the second 32-bit word: from the low
  // nibble 2 of 0x12 through the high nibble 9 of 0x9A.
  EXPECT_EQ(context.GetNBits(32), 0x23456789u);
  EXPECT_EQ(context.GetNBits(28), 0xABCDEF0u);
  EXPECT_EQ(context.GetNBits(32), 0x11223344u);
  EXPECT_EQ(context.GetNBits(0), 0u);
}

// One read fetches all 5 bytes and pads them with zeros to 8; the three zero bytes come from the
// padding, and only the bit after them triggers a second read, which finds nothing and gives 1.
TEST(BitReaderTest, AShortInputIsPaddedToAWordAndRefilledOnlyWhenUsedUp) {
  MemoryContext context({1, 2, 3, 4, 5});
  EXPECT_EQ(context.GetNBits(8), 1u);
  EXPECT_EQ(context.GetCalls(), 1u);
  for (uint32_t expected : {2u, 3u, 4u, 5u, 0u, 0u, 0u}) EXPECT_EQ(context.GetNBits(8), expected);
  EXPECT_EQ(context.GetCalls(), 1u);  // the 8 padded bytes came from one read
  EXPECT_EQ(context.GetABit(), 1);
  EXPECT_EQ(context.GetCalls(), 2u);
}

TEST(BitReaderTest, RefillsFromSmallChunksAndFlushDropsBufferedBits) {
  Bytes data(64);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i);
  // The 16 bytes read below arrive in two reads.
  MemoryContext context(data, 16, 8);
  for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(context.GetNBits(8), i);
  EXPECT_EQ(context.GetCalls(), 2u);
  context.GetNBits(4);
  context.FlushBuffer();  // the rest of byte 16 and the buffered bytes 17..23 are dropped
  // Reading resumes at byte 24, the start of the next read.
  EXPECT_EQ(context.GetNBits(8), 24u);
}

// An unattached context has nothing to read, so GetABit gives 1 and sets the trace message to
// kReadNextDataMissing; with an EMemoryFile attached, the bytes come from it and no trace message
// is left.
TEST(BitReaderTest, ReadsFromTheAttachedFileAndWarnsWithoutOne) {
  QUVRADecodeContext unattached(16);
  EXPECT_EQ(unattached.GetABit(), 1);
  EXPECT_STREQ(unattached.GetTraceMessage(), QUVRADecodeContext::kReadNextDataMissing);

  uint8_t block[] = {0xC3, 0x00, 0x00, 0x00};
  EMemoryFile file;
  file.Open(block, sizeof(block));
  QUVRADecodeContext context(16);
  context.AttachInputFile(&file);
  EXPECT_EQ(context.GetNBits(8), 0xC3u);
  EXPECT_EQ(context.GetTraceMessage(), nullptr);
}

// Codes are read as pairs, a 1 followed by the next value bit, until a 0 ends the code, with a
// leading value bit of 1: 11100 is 1 1, 1 0, then 0, which gives binary 110 = 6.
TEST(GammaCodeTest, HandMadeCodes) {
  struct Case {
    const char* bits;
    int32_t value;
  };
  const Case cases[] = {
      {"0", 1},        {"100", 2},       {"110", 3},          {"10100", 4},
      {"11100", 6},    {"11110", 7},     {"1010100", 8},      {"1111110", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    MemoryContext context(BitsToBytes(c.bits));
    EXPECT_EQ(context.GetGammaCode(), c.value);
  }
}

TEST(GammaCodeTest, WrittenCodesReadBackAndRunningOutGivesMinusOne) {
  // Small and large values up to 0x40000000, plus 200 random values from a fixed seed; the 1 +
  // keeps each value at least 1, the smallest code.
  std::vector<uint32_t> values = {1, 2, 3, 4, 6, 7, 8, 255, 256, 65535, 0x40000000};
  std::mt19937 random(7);
  for (int i = 0; i < 200; i++) values.push_back(1 + random() % 5000);
  BitWriter writer;
  for (uint32_t v : values) writer.PutGammaCode(v);
  uint64_t bits = 0;
  for (uint32_t v : values) bits += GammaCodeLength(v);
  // The writer's bit count must equal the sum of GammaCodeLength over the values.
  EXPECT_EQ(writer.GetBitCount(), bits);

  MemoryContext context(writer.GetBytes());
  for (uint32_t v : values) ASSERT_EQ(context.GetGammaCode(), static_cast<int32_t>(v));
  // "1 1" then nothing: the code is cut off.
  MemoryContext cut({});
  EXPECT_EQ(cut.GetGammaCode(), -1);
}

// PropagateCarry adds 1 at the last written bit, so 10111 becomes 11000, which pads out to the
// byte 0xC0.
TEST(BitWriterTest, BitsAppendAndCarriesRunThroughTrailingOnes) {
  BitWriter writer;
  writer.PutBits(0x5, 3);   // 101
  writer.PutBits(0x3, 2);   // 11
  writer.PropagateCarry();  // 101 11 + 1 = 110 00
  EXPECT_EQ(writer.GetBytes(), Bytes({0xC0}));

  BitWriter other;
  other.PutBits(0x1FF, 9);
  // Append adds the other writer's bits right after the last bit, not at a byte boundary: 11000
  // followed by nine ones is 11000111 11111100, the bytes 0xC7 0xFC.
  writer.Append(other);  // 11000 111111111
  EXPECT_EQ(writer.GetBitCount(), 14u);
  EXPECT_EQ(writer.GetBytes(), Bytes({0xC7, 0xFC}));
}

}  // namespace
