/*
 * Tests the adaptive frequency model QUVRAProbModel and arithmetic decoding through MemoryContext,
 * with round trips from ArithmeticSymbolEncoder through BitWriter. A fresh model holds every byte
 * value and an escape (-1), each with a count of 1. IncreaseSymbol takes an entry index, raises
 * that entry's count and moves it forward past entries with lower counts. When the total reaches
 * 0x2000, every count is halved.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/media/arith_encoder.h"
#include "engine/media/bit_writer.h"
#include "entropy_test_support.h"

namespace {

using entropy_test::Bytes;
using entropy_test::MemoryContext;

// The total of 257 is 256 byte values plus the escape, each counted once; the secondary entries
// start empty, with count 0 and symbol -1.
TEST(ProbModelTest, FreshModelHoldsEveryByteAndTheEscape) {
  QUVRAProbModel model;
  QUVRADecodeContext::InitProbModel(&model);
  EXPECT_EQ(model.total, 257u);
  EXPECT_EQ(model.entryCount, 257u);
  EXPECT_EQ(model.entries[0].symbol, 0);
  EXPECT_EQ(model.entries[255].symbol, 255);
  EXPECT_EQ(model.entries[256].symbol, -1);
  EXPECT_EQ(model.secondary[127].count, 0);
  EXPECT_EQ(model.secondary[127].symbol, -1);
}

// The argument and the result are entry indices, not symbols. Raising index 10 moves symbol 10 to
// the front and shifts symbols 0 to 9 down by one. Index 5 then holds symbol 4, which reaches a
// count of 2 and settles at index 1, behind symbol 10.
TEST(ProbModelTest, IncreasedEntriesMoveInFrontOfLessFrequentOnes) {
  QUVRAProbModel model;
  model.Initialize();
  EXPECT_EQ(QUVRADecodeContext::IncreaseSymbol(&model, 10), 0);  // 2 beats every 1
  EXPECT_EQ(model.entries[0].symbol, 10);
  EXPECT_EQ(model.entries[1].symbol, 0);
  EXPECT_EQ(model.entries[10].symbol, 9);
  EXPECT_EQ(model.entries[11].symbol, 11);
  EXPECT_EQ(QUVRADecodeContext::IncreaseSymbol(&model, 5), 1);  // stops behind the equal 2
  EXPECT_EQ(model.entries[1].symbol, 4);
  EXPECT_EQ(model.total, 259u);
}

// Raising entry 7 and then entry 0 another 7933 times brings the total to 257 + 1 + 7933 = 0x1FFF.
// One more raise reaches 0x2000, which halves the front count from 7936 to 3968. The entries at 1
// stay at 1, so the total becomes 3968 + 256.
TEST(ProbModelTest, CountsAreHalvedWhenTheTotalReaches0x2000) {
  QUVRAProbModel model;
  model.Initialize();
  model.IncreaseSymbol(7);
  for (uint32_t i = 1; i < 0x2000 - 257 - 1; i++) ASSERT_EQ(model.IncreaseSymbol(0), 0u);
  EXPECT_EQ(model.total, 0x1FFFu);
  EXPECT_EQ(model.entries[0].count, 0x2000 - 257 - 1 + 1);
  model.IncreaseSymbol(0);
  EXPECT_EQ(model.entries[0].count, (0x2000 - 257 + 1 + 1) >> 1);
  EXPECT_EQ(model.entries[1].count, 1);
  EXPECT_EQ(model.total, static_cast<uint32_t>(((0x2000 - 257 + 1 + 1) >> 1) + 256));
}

TEST(ArithmeticDecodeTest, TheFirstSymbolOfAFreshModel) {
  // 16 zero bits, then the code 0x0101 within the range 0xFFFF: t =
  // 0x0101 * 257 / 0xFFFF = 1, so entry 1 (symbol 1); its part of the range
  // starts at 255 and is 255 wide, which normalises by 8 bits.
  MemoryContext context({0x00, 0x00, 0x01, 0x01, 0xAB, 0x00, 0x00, 0x00});
  ASSERT_EQ(context.InitArithmeticContext(), 0);
  QUVRAProbModel model;
  model.Initialize();
  // The decoded symbol is counted at once: it moves to the front with a count of 2.
  EXPECT_EQ(context.DecodeSymbol(&model), 1);
  EXPECT_EQ(model.entries[0].symbol, 1);
  EXPECT_EQ(model.entries[0].count, 2);
}

// A code of 0xFFFF lies beyond the model's range, so the index comes back as -1 and a batch decode
// returns 0 symbols.
TEST(ArithmeticDecodeTest, ACodeOutsideTheRangeIsAnError) {
  MemoryContext context({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
  ASSERT_EQ(context.InitArithmeticContext(), 0);
  QUVRAProbModel model;
  model.Initialize();
  EXPECT_EQ(context.DecodeSymbolIndex(&model), -1);
  int8_t out[4];
  EXPECT_EQ(context.DecodeSymbols(out, 4), 0u);
}

// About 30% of the draws add a run of 1 to 700 zeros, 60% add a value from 1 to 6 and 10% add any
// byte. The last run is cut off to give exactly count symbols.
std::vector<int8_t> SkewedBytes(uint32_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int8_t> symbols;
  while (symbols.size() < count) {
    uint32_t r = random() % 100;
    if (r < 30) {
      symbols.insert(symbols.end(), 1 + random() % 700, 0);  // runs past 256 too
    } else if (r < 90) {
      symbols.push_back(static_cast<int8_t>(1 + random() % 6));
    } else {
      symbols.push_back(static_cast<int8_t>(random()));
    }
  }
  symbols.resize(count);
  return symbols;
}

// The encoder is fed in chunks of random size, and the decoder is called again with the same
// sequence of sizes. With the second argument set to 0x100, the context reads its input in small
// pieces throughout the stream.
TEST(ArithmeticRoundTripTest, BytesDecodeExactlyInCallsOfAnySize) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::vector<int8_t> symbols = SkewedBytes(seed == 1 ? 200 : 60000, seed);
    ArithmeticSymbolEncoder encoder;
    BitWriter writer;
    std::mt19937 random(seed);
    std::vector<uint32_t> calls;
    for (uint32_t done = 0; done < symbols.size();) {
      uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(symbols.size()) - done,
                                      1 + random() % 1000);
      encoder.Encode(writer, symbols.data() + done, n);
      calls.push_back(n);
      done += n;
    }
    encoder.Finish(writer);
    MemoryContext context(writer.GetBytes(), 0x100);
    ASSERT_EQ(context.InitArithmeticContext(), 0);
    std::vector<int8_t> out(symbols.size());
    uint32_t done = 0;
    for (uint32_t n : calls) {
      ASSERT_EQ(context.DecodeSymbols(out.data() + done, n), n);
      done += n;
    }
    ASSERT_EQ(out, symbols);
  }
}

// About 30% of the words are zero, 40% lie in -127 to 127 and 30% are any 16-bit value, many of
// them outside a byte. All of them must come back exactly.
TEST(ArithmeticRoundTripTest, WordsWithEscapesDecodeExactly) {
  std::mt19937 random(11);
  std::vector<int16_t> words(20000);
  for (int16_t& w : words) {
    uint32_t r = random() % 10;
    w = r < 3 ? 0 : r < 7 ? static_cast<int16_t>(static_cast<int32_t>(random() % 255) - 127)
                          : static_cast<int16_t>(random());
  }
  ArithmeticSymbolEncoder encoder;
  BitWriter writer;
  encoder.EncodeWords(writer, words.data(), static_cast<uint32_t>(words.size()));
  encoder.Finish(writer);
  MemoryContext context(writer.GetBytes());
  ASSERT_EQ(context.InitArithmeticContext(), 0);
  std::vector<int16_t> out(words.size());
  ASSERT_EQ(context.DecodeArithmeticWords(out.data(), static_cast<uint32_t>(out.size())), out.size());
  EXPECT_EQ(out, words);
}

// Cutting the stream in half must end the decode early. Only the first half of the returned count
// is required to match the input.
TEST(ArithmeticRoundTripTest, ATruncatedStreamGivesAShortCount) {
  std::vector<int8_t> symbols = SkewedBytes(5000, 9);
  ArithmeticSymbolEncoder encoder;
  BitWriter writer;
  encoder.Encode(writer, symbols.data(), 5000);
  encoder.Finish(writer);
  Bytes bytes = writer.GetBytes();
  bytes.resize(bytes.size() / 2);
  MemoryContext context(bytes);
  ASSERT_EQ(context.InitArithmeticContext(), 0);
  std::vector<int8_t> out(5000);
  uint32_t got = context.DecodeSymbols(out.data(), 5000);
  EXPECT_LT(got, 5000u);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + got / 2, symbols.begin()));
}

}  // namespace
