#include <gtest/gtest.h>

#include <random>

#include "engine/media/bit_writer.h"
#include "engine/media/gamma_encoder.h"
#include "engine/media/quvra_tables.h"
#include "entropy_test_support.h"

namespace {

using entropy_test::BitsToBytes;
using entropy_test::MemoryContext;

// Flag 1 (values first); run 2: +3, -1; run 3 of zeros; run 1: +2; then
// nothing more.
constexpr const char* kRuns = "1  100 0110 10  110  0 0100";
const std::vector<int8_t> kSymbols = {3, -1, 0, 0, 0, 2};

TEST(GammaSymbolsTest, HandMadeRunsDecodeInOneCall) {
  MemoryContext context(BitsToBytes(kRuns));
  context.InitGammaContext();
  std::vector<int8_t> out(6);
  ASSERT_EQ(context.DecodeSymbols(out.data(), 6), 6u);
  EXPECT_EQ(out, kSymbols);
}

TEST(GammaSymbolsTest, CallsMaySplitRunsAnywhere) {
  for (uint32_t first = 1; first < 6; first++) {
    SCOPED_TRACE(first);
    MemoryContext context(BitsToBytes(kRuns));
    context.InitGammaContext();
    std::vector<int8_t> out(6);
    ASSERT_EQ(context.DecodeSymbols(out.data(), first), first);
    ASSERT_EQ(context.DecodeSymbols(out.data() + first, 6 - first), 6 - first);
    EXPECT_EQ(out, kSymbols);
  }
}

TEST(GammaSymbolsTest, AskingForMoreThanTheDataHoldsGivesTheShortCount) {
  MemoryContext context(BitsToBytes(kRuns));
  context.InitGammaContext();
  std::vector<int8_t> out(6);  // exactly what is there: ASan catches any overrun
  std::vector<int8_t> big(40, 0x55);
  uint32_t got = context.DecodeSymbols(big.data(), 40);
  // The stream is padded with zero bits up to a word, which read as more
  // runs of length 1; the count stops where the data ends.
  EXPECT_GE(got, 6u);
  EXPECT_LT(got, 40u);
  EXPECT_EQ(std::vector<int8_t>(big.begin(), big.begin() + 6), kSymbols);
}

TEST(GammaSymbolsTest, EncoderOutputDecodesAndCostMatches) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 20; trial++) {
    std::vector<int8_t> symbols(1 + random() % 3000);
    for (int8_t& s : symbols) {
      uint32_t r = random() % 10;
      s = r < 5 ? 0 : static_cast<int8_t>(random());  // -128 included
    }
    BitWriter writer;
    EncodeGammaSymbols(writer, symbols.data(), static_cast<uint32_t>(symbols.size()));
    EXPECT_EQ(writer.GetBitCount(), GammaSymbolsCost(symbols.data(), static_cast<uint32_t>(symbols.size())));
    MemoryContext context(writer.GetBytes());
    context.InitGammaContext();
    std::vector<int8_t> out(symbols.size());
    ASSERT_EQ(context.DecodeSymbols(out.data(), static_cast<uint32_t>(out.size())), out.size());
    ASSERT_EQ(out, symbols);
  }
}

TEST(GammaSymbolsTest, LookupTablesGiveTheSameSymbolsAsThePlainRules) {
  InitializeQUVRADecoderTables();
  std::mt19937 random(21);
  // Magnitudes of every length, runs of every length, and a truncated end
  // so that both paths also agree on where the data runs out.
  std::vector<int8_t> symbols(20000);
  for (size_t k = 0; k < symbols.size();) {
    const uint32_t run = 1 + random() % (random() % 4 == 0 ? 300 : 6);
    const bool zeros = random() % 2 == 0;
    for (uint32_t i = 0; i < run && k < symbols.size(); i++, k++) {
      const uint32_t bits = random() % 8;
      symbols[k] = zeros ? 0 : static_cast<int8_t>(1 + random() % (1u << bits));
      if (!zeros && random() % 2) symbols[k] = static_cast<int8_t>(-symbols[k]);
    }
  }
  BitWriter writer;
  EncodeGammaSymbols(writer, symbols.data(), static_cast<uint32_t>(symbols.size()));
  std::vector<uint8_t> bytes = writer.GetBytes();
  bytes.resize(bytes.size() - 3);
  std::vector<int8_t> decoded[2];
  for (int tables = 0; tables < 2; tables++) {
    // Small reads make codes straddle every refill.
    MemoryContext context(bytes, 8, 4);
    context.UseLookupTables(tables == 1);
    context.InitGammaContext();
    decoded[tables].resize(symbols.size());
    uint32_t done = 0;
    while (done < symbols.size()) {
      const uint32_t want = std::min<uint32_t>(1 + random() % 700, static_cast<uint32_t>(symbols.size()) - done);
      const uint32_t got = context.DecodeSymbols(decoded[tables].data() + done, want);
      done += got;
      if (got < want) break;
    }
    decoded[tables].resize(done);
  }
  EXPECT_EQ(decoded[0], decoded[1]);
  // Up to the cut (the last bytes read as padding zeros) they are the symbols.
  ASSERT_GT(decoded[0].size(), symbols.size() - 1000);
  EXPECT_TRUE(std::equal(decoded[0].begin(), decoded[0].end() - 40, symbols.begin()));
}

}  // namespace
