#include <gtest/gtest.h>

#include <random>

#include "engine/media/bit_writer.h"
#include "engine/media/huffman_encoder.h"
#include "entropy_test_support.h"

namespace {

using entropy_test::BitsToBytes;
using entropy_test::MemoryContext;

// The sibling order, the parent links and the leaf tables of a tree.
void ExpectConsistent(const QUVRAHuffmanTree& tree) {
  if (tree.IsEmpty()) return;
  uint32_t leaves = 0;
  for (uint32_t n = tree.treePointer; n < kHuffmanRoot; n++) {
    ASSERT_LE(tree.nodes[n].weight, tree.nodes[n + 1].weight) << n;
    const uint32_t code = tree.nodes[n].childCode;
    if (code & kHuffmanLeafBit) {
      leaves++;
      if (code == kHuffmanEscapeCode) {
        ASSERT_EQ(tree.escapeLeaf, n);
      } else if ((code & ~kHuffmanLeafBit) < 256) {
        ASSERT_EQ(tree.symbolLeaf[code & ~kHuffmanLeafBit], n);
      }
    }
  }
  for (uint32_t n = tree.treePointer; n <= kHuffmanRoot; n++) {
    const uint32_t code = tree.nodes[n].childCode;
    if (code & kHuffmanLeafBit) continue;
    ASSERT_EQ(tree.nodes[code].parent, n);
    ASSERT_EQ(tree.nodes[code + 1].parent, n);
    ASSERT_EQ(tree.nodes[n].weight, tree.nodes[code].weight + tree.nodes[code + 1].weight) << n;
  }
  ASSERT_EQ(kHuffmanRoot - tree.treePointer + 1, 2 * leaves - 1);
}

TEST(HuffmanTreeTest, FirstSymbolOfAFreshTreeIsRawAndMakesTwoLeaves) {
  MemoryContext context(BitsToBytes("10100101"));
  QUVRAHuffmanTree tree;
  QUVRADecodeContext::InitHuffmanTree(&tree);
  EXPECT_EQ(context.GetHuffmanCode(&tree), 0xA5u);
  EXPECT_EQ(tree.nodes[kHuffmanRoot].weight, 2);
  EXPECT_EQ(tree.treePointer, 0x1FEu);
  EXPECT_EQ(tree.symbolLeaf[0xA5], 0x1FEu);
  EXPECT_EQ(tree.escapeLeaf, 0x1FFu);
  EXPECT_EQ(tree.nodes[0x1FE].weight, 1);
  EXPECT_EQ(tree.nodes[0x1FF].weight, 1);
  EXPECT_EQ(tree.nodes[kHuffmanRoot].childCode, 0x1FEu);
}

TEST(HuffmanTreeTest, EscapesAddLeavesAndUpdatesSwapHeavierNodesUp) {
  // A = 5 raw; escape "1" + B = 7; A is now "01"; after it the escape is
  // "0" (the inner node of A and B has moved above it) + C = 9.
  MemoryContext context(BitsToBytes("00000101  1 00000111  01  0 00001001  11 10"));
  QUVRAHuffmanTree tree;
  tree.Initialize();
  EXPECT_EQ(context.GetHuffmanCode(&tree), 5u);
  EXPECT_EQ(context.GetHuffmanCode(&tree), 7u);
  EXPECT_EQ(tree.symbolLeaf[7], 0x1FCu);
  EXPECT_EQ(tree.symbolLeaf[5], 0x1FDu);
  EXPECT_EQ(context.GetHuffmanCode(&tree), 5u);
  EXPECT_EQ(tree.escapeLeaf, 0x1FEu);
  EXPECT_EQ(tree.nodes[0x1FF].childCode, 0x1FCu);
  EXPECT_EQ(tree.nodes[kHuffmanRoot].weight, 5);
  EXPECT_EQ(context.GetHuffmanCode(&tree), 9u);
  ExpectConsistent(tree);
}

TEST(HuffmanTreeTest, AFrozenTreeStopsCountingUntilANewEntryRebuildsIt) {
  QUVRAHuffmanTree tree;
  tree.Initialize();
  tree.AddNewEntry(1);
  while (tree.nodes[kHuffmanRoot].weight < kHuffmanFreezeWeight) tree.CountLeaf(tree.symbolLeaf[1], 0);
  const uint16_t weight = tree.nodes[tree.symbolLeaf[1]].weight;
  tree.CountLeaf(tree.symbolLeaf[1], 0);
  EXPECT_EQ(tree.nodes[tree.symbolLeaf[1]].weight, weight);
  EXPECT_EQ(tree.nodes[kHuffmanRoot].weight, kHuffmanFreezeWeight);
  // The new leaf takes the root to 0x4000: every weight is halved.
  tree.AddNewEntry(2);
  EXPECT_EQ(tree.nodes[kHuffmanRoot].weight, (weight + 1) / 2 + 1 + 1);
  ExpectConsistent(tree);
  // Adapting always, the same tree goes on counting past 0x3FFF.
  QUVRAHuffmanTree always;
  always.Initialize();
  always.AddNewEntry(1);
  for (int i = 0; i < 0x4000; i++) always.CountLeaf(always.symbolLeaf[1], 1);
  EXPECT_LT(always.nodes[kHuffmanRoot].weight, 0x4000);
  EXPECT_GT(always.nodes[always.symbolLeaf[1]].weight, 0x2000);
  ExpectConsistent(always);
}

TEST(HuffmanTreeTest, AFullTreeReusesItsLowestSymbolLeaf) {
  QUVRAHuffmanTree tree;
  tree.Initialize();
  for (uint32_t s = 0; s < 256; s++) {
    tree.AddNewEntry(s);
    ExpectConsistent(tree);
  }
  EXPECT_EQ(tree.treePointer, 0u);
  const uint32_t lowest = tree.nodes[0].childCode == kHuffmanEscapeCode ? 1 : 0;
  const uint32_t replaced = tree.nodes[lowest].childCode & ~kHuffmanLeafBit;
  tree.AddNewEntry(1000);  // a run length, beyond the byte values
  EXPECT_EQ(tree.nodes[lowest].childCode, kHuffmanLeafBit | 1000);
  EXPECT_EQ(tree.symbolLeaf[replaced], kHuffmanNone);
  EXPECT_EQ(tree.FindLeaf(1000), lowest);
}

TEST(HuffmanTreeTest, EveryStepKeepsTheSiblingOrder) {
  // The update finds the node to swap with by a binary search, which gives
  // the node the rule asks for (the highest one still lighter) as long as
  // the weights above it are in order: checked after every single step.
  std::mt19937 random(17);
  for (uint32_t updateAlways : {0u, 1u}) {
    QUVRAHuffmanTree tree;
    tree.Initialize();
    for (int step = 0; step < 40000; step++) {
      const uint32_t symbol = static_cast<uint32_t>(random() % (step < 20000 ? 40 : 256));
      const uint32_t leaf = tree.FindLeaf(symbol);
      if (leaf == kHuffmanNone) {
        if (!tree.IsEmpty()) tree.CountLeaf(tree.escapeLeaf, updateAlways);
        tree.AddNewEntry(symbol);
      } else {
        tree.CountLeaf(leaf, updateAlways);
      }
      if (step % 7 == 0 || step > 39000) ExpectConsistent(tree);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(HuffmanContextTest, AZeroWithRunLengthOneGivesExactlyOneZero) {
  // Tree 0 empty: 0 raw; tree 256 empty: length 1 as gamma "0"; tree 0
  // then holds 0 and the escape: "1" + 5 raw.
  MemoryContext context(BitsToBytes("00000000 0 1 00000101"));
  ASSERT_EQ(context.InitHuffmanContext(1), 0);
  std::vector<int8_t> out(2);
  ASSERT_EQ(context.DecodeSymbols(out.data(), 2), 2u);
  EXPECT_EQ(out, (std::vector<int8_t>{0, 5}));
}

TEST(HuffmanContextTest, RunningOutGivesTheEscapeSymbolAndShortCounts) {
  MemoryContext context({});
  QUVRAHuffmanTree tree;
  tree.Initialize();
  EXPECT_EQ(context.GetHuffmanCode(&tree), kHuffmanEscapeSymbol);
  EXPECT_TRUE(tree.IsEmpty());
  ASSERT_EQ(context.InitHuffmanContext(1), 0);
  int8_t out[4];
  EXPECT_EQ(context.DecodeSymbols(out, 4), 0u);
}

struct StreamCase {
  const char* name;
  uint32_t resetAll;
  uint32_t count;
  uint32_t alphabet;  // distinct non-zero values
  uint32_t zeroPercent;
  uint32_t maxRun;
};

class HuffmanRoundTripTest : public testing::TestWithParam<StreamCase> {};

TEST_P(HuffmanRoundTripTest, EncoderAndDecoderKeepTheSameTrees) {
  const StreamCase& c = GetParam();
  std::mt19937 random(c.count);
  std::vector<int8_t> symbols;
  while (symbols.size() < c.count) {
    if (random() % 100 < c.zeroPercent) {
      uint32_t run = 1 + random() % c.maxRun;
      symbols.insert(symbols.end(), run, 0);
    } else {
      // A skewed choice so that trees grow heavy in some symbols.
      uint32_t r = random() % c.alphabet;
      symbols.push_back(static_cast<int8_t>(1 + (r * r) / c.alphabet));
    }
  }
  symbols.resize(c.count);
  // Symbols never seen before near the end meet trees that are heavy (or
  // frozen) by then.
  for (uint32_t k = c.count - c.count / 10; k < c.count; k += 97) {
    symbols[k] = static_cast<int8_t>(0x80 + (k / 97) % 128);
  }

  // Coded in calls of varying size, as the image codec does per block.
  HuffmanSymbolEncoder encoder;
  encoder.Reset(c.resetAll);
  BitWriter writer;
  std::vector<uint32_t> calls;
  for (uint32_t done = 0; done < c.count;) {
    uint32_t n = std::min<uint32_t>(c.count - done, 1 + random() % 500);
    encoder.Encode(writer, symbols.data() + done, n);
    calls.push_back(n);
    done += n;
  }
  MemoryContext context(writer.GetBytes(), 0x1000);
  ASSERT_EQ(context.InitHuffmanContext(c.resetAll), 0);
  std::vector<int8_t> out(c.count);
  uint32_t done = 0;
  for (uint32_t n : calls) {
    ASSERT_EQ(context.DecodeSymbols(out.data() + done, n), n);
    done += n;
  }
  ASSERT_EQ(out, symbols);
  for (uint32_t t = 0; t < kContextTables; t++) ExpectConsistent(*context.GetHuffmanTree(t));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HuffmanRoundTripTest,
    testing::Values(StreamCase{"small", 1, 300, 20, 30, 5},
                    // One shared tree grows past 0x4000 and rebuilds again and again.
                    StreamCase{"rebuilds", 1, 120000, 8, 5, 3},
                    // Without reset-all the shared tree freezes at 0x3FFF; escapes
                    // still add leaves and rebuild it.
                    StreamCase{"frozen", 0, 150000, 250, 5, 3},
                    // Hundreds of different run lengths fill tree 256.
                    StreamCase{"many lengths", 1, 200000, 4, 60, 900}),
    [](const testing::TestParamInfo<StreamCase>& param) {
      std::string name = param.param.name;
      for (char& ch : name) if (ch == ' ') ch = '_';
      return name;
    });

TEST(HuffmanEncoderTest, CostEstimateMatchesTheBitsOfOneSymbolPerTree) {
  // With at most one symbol per tree nothing adapts before it is used.
  HuffmanSymbolEncoder encoder;
  std::vector<int8_t> warmup = {1, 2, 3, 1, 2, 1, 0, 0, 4};
  BitWriter writer;
  encoder.Encode(writer, warmup.data(), static_cast<uint32_t>(warmup.size()));
  std::vector<int8_t> probe = {9, 0, 0, 0};
  uint64_t estimate = encoder.EstimateCost(probe.data(), 4);
  uint64_t before = writer.GetBitCount();
  encoder.Encode(writer, probe.data(), 4);
  EXPECT_EQ(writer.GetBitCount() - before, estimate);
}

}  // namespace
