// The symbol loops read the bit stream through a 64-bit window held in
// locals, taking whole words ahead from the input buffer; the arithmetic
// decoder divides by the model total through a table of reciprocals. These
// tests check that both stay exactly in step with the plain rules: the
// window hands its state back at every return, whatever the buffer and
// chunk sizes, and the reciprocals give the exact quotients.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/media/arith_encoder.h"
#include "engine/media/bit_writer.h"
#include "engine/media/gamma_encoder.h"
#include "engine/media/huffman_encoder.h"
#include "engine/media/quvra_tables.h"
#include "entropy_test_support.h"

namespace {

using entropy_test::MemoryContext;

enum class Code { kGamma, kHuffman };

struct Interleaving {
  Code code;
  uint32_t bufferSize;
  uint32_t chunkSize;  // bytes per ReadNextData call (whole words: the reader pads a short read)
};

// Blocks of symbols, each followed by a few raw bits read with GetNBits and
// GetABit: after every symbol call the plain reader must continue exactly
// where the loop stopped.
class SymbolLoopTest : public testing::TestWithParam<Interleaving> {};

TEST_P(SymbolLoopTest, PlainReadsContinueExactlyWhereASymbolCallStopped) {
  const Interleaving& c = GetParam();
  InitializeQUVRADecoderTables();
  std::mt19937 random(c.bufferSize * 31 + c.chunkSize);
  struct Block {
    std::vector<int8_t> symbols;
    uint32_t rawBits;
    uint32_t rawValue;
  };
  std::vector<Block> blocks;
  BitWriter writer;
  HuffmanSymbolEncoder huffman;
  for (int b = 0; b < 60; b++) {
    Block block;
    const uint32_t count = 1 + random() % 90;
    for (uint32_t k = 0; k < count; k++) {
      // Small values, zero runs and now and then a long code.
      const uint32_t r = random() % 100;
      block.symbols.push_back(static_cast<int8_t>(r < 30 ? 0 : r < 95 ? r % 7 - 3 : random() % 256));
    }
    block.rawBits = 1 + random() % 32;
    block.rawValue = static_cast<uint32_t>(random()) >> (32 - block.rawBits);
    if (c.code == Code::kGamma) {
      EncodeGammaSymbols(writer, block.symbols.data(), count);
    } else {
      huffman.Encode(writer, block.symbols.data(), count);
    }
    writer.PutBits(block.rawValue, block.rawBits);
    writer.PutBit(1);
    blocks.push_back(std::move(block));
  }
  MemoryContext context(writer.GetBytes(), c.bufferSize, c.chunkSize);
  if (c.code == Code::kHuffman) {
    ASSERT_EQ(context.InitHuffmanContext(1), 0);
  }
  for (size_t b = 0; b < blocks.size(); b++) {
    const Block& block = blocks[b];
    const uint32_t count = static_cast<uint32_t>(block.symbols.size());
    if (c.code == Code::kGamma) {
      context.InitGammaContext();
    }
    std::vector<int8_t> out(count);
    ASSERT_EQ(context.DecodeSymbols(out.data(), count), count) << b;
    ASSERT_EQ(out, block.symbols) << b;
    ASSERT_EQ(context.GetNBits(block.rawBits), block.rawValue) << b;
    ASSERT_EQ(context.GetABit(), -1) << b;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, SymbolLoopTest,
    testing::Values(Interleaving{Code::kGamma, 4, 4}, Interleaving{Code::kGamma, 8, 4},
                    Interleaving{Code::kGamma, 12, 8}, Interleaving{Code::kGamma, 0x1000, 0xFFFFFFFF},
                    Interleaving{Code::kHuffman, 4, 4}, Interleaving{Code::kHuffman, 8, 8},
                    Interleaving{Code::kHuffman, 16, 12},
                    Interleaving{Code::kHuffman, 0x1000, 0xFFFFFFFF}));

TEST(ReciprocalTableTest, GivesTheExactQuotientForEveryTotal) {
  InitializeQUVRADecoderTables();
  const uint64_t* reciprocals = GetReciprocalTable();
  ASSERT_NE(reciprocals, nullptr);
  std::mt19937 random(3);
  for (uint32_t d = 1; d <= kReciprocalLimit; d++) {
    // The decoder divides products below d × 2^16 (and 2^29); the worst
    // cases sit just below a multiple of d.
    const uint32_t top = std::min<uint32_t>((1u << 29) - 1, d * 0x10000 - 1);
    const uint32_t samples[] = {0,   d - 1, d, top, top - top % d - 1, top - top % d,
                                static_cast<uint32_t>(random()) % (top + 1)};
    for (uint32_t x : samples) {
      ASSERT_EQ((uint64_t{x} * reciprocals[d]) >> kReciprocalShift, x / d) << x << " / " << d;
    }
  }
}

// The decoder against a model whose total goes past the halving total (it
// can be built by hand), where the quotients take the wide path, and fresh
// models where they take the table: the same symbols as the encoder coded.
TEST(ArithmeticSymbolLoopTest, WideAndNarrowTotalsDecodeWhatWasCoded) {
  InitializeQUVRADecoderTables();
  std::mt19937 random(11);
  for (bool heavy : {false, true}) {
    QUVRAProbModel model;
    model.Initialize();
    if (heavy) {
      // Counts in decreasing order with a total far above 0x2000; no
      // symbol below is counted, so the model stays as built.
      model.total = 0;
      for (uint32_t i = 0; i < kProbModelEntries; i++) {
        model.entries[i].count = static_cast<uint16_t>(400 - i);
        model.total += model.entries[i].count;
      }
    }
    std::vector<uint32_t> indexes;
    for (int k = 0; k < 400; k++) indexes.push_back(random() % kProbModelEntries);
    ArithmeticEncoder encoder;
    encoder.Start();
    BitWriter writer;
    for (uint32_t index : indexes) encoder.EncodeIndex(writer, model, index);
    encoder.Finish(writer);
    MemoryContext context(writer.GetBytes(), 8, 4);
    context.ResetArithmeticCode();
    for (size_t k = 0; k < indexes.size(); k++) {
      ASSERT_EQ(context.DecodeSymbolIndex(&model), static_cast<int>(indexes[k])) << k;
    }
  }
}

}  // namespace
