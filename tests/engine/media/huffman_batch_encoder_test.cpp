// The grouped Huffman coder of the quick lossless encoder against the
// stream-order coder it stands in for: the same bits, and trees that stay
// equal to the shared tree after every symbol.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/media/bit_writer.h"
#include "engine/media/huffman_batch_encoder.h"
#include "engine/media/huffman_encoder.h"
#include "engine/media/huffman_indexed_tree.h"

namespace {

// Everything the decoder's walk and update read (nodes below the tree
// pointer are unused).
bool SameTree(const QUVRAHuffmanTree& a, const QUVRAHuffmanTree& b) {
  if (a.treePointer != b.treePointer || a.escapeLeaf != b.escapeLeaf ||
      std::memcmp(a.symbolLeaf, b.symbolLeaf, sizeof a.symbolLeaf) != 0) {
    return false;
  }
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty();
  const uint32_t used = kHuffmanRoot + 1 - a.treePointer;
  const size_t bytes = used * sizeof a.nodes[0];
  return std::memcmp(&a.nodes[a.treePointer], &b.nodes[b.treePointer], bytes) == 0;
}

struct TreeCase {
  const char* name;
  bool gammaEscape;  // run lengths (gamma escapes) rather than bytes (8 raw bits)
  uint32_t updateAlways;
  int steps;
  std::function<uint32_t(std::mt19937&, int)> symbol;
};

TEST(HuffmanIndexedTreeTest, CodesAndTreesMatchTheSharedTreeAfterEverySymbol) {
  const TreeCase cases[] = {
      // Weights full of ties: nodes trade places at most steps.
      {"uniform bytes", false, 1, 30000, [](std::mt19937& r, int) { return r() % 256; }},
      // One heavy symbol takes the root to 0x4000 again and again.
      {"skewed bytes rebuild", false, 1, 60000,
       [](std::mt19937& r, int) { return r() % 8 == 0 ? r() % 256 : 3; }},
      // Frozen at 0x3FFF; a new symbol then halves the tree.
      {"frozen, new symbols late", false, 0, 40000,
       [](std::mt19937& r, int step) { return step < 30000 ? r() % 5 : r() % 256; }},
      // More than 256 lengths: a full tree reuses its lowest symbol leaf.
      {"run lengths past a full tree", true, 1, 30000,
       [](std::mt19937& r, int) { return 1 + r() % 700; }},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(29);
    HuffmanIndexedTree indexed;
    indexed.Initialize();
    QUVRAHuffmanTree shared;
    shared.Initialize();
    for (int step = 0; step < c.steps; step++) {
      const uint32_t symbol = c.symbol(random, step);
      BitWriter expected;
      if (c.gammaEscape) {
        PutLengthHuffman(expected, shared, symbol, c.updateAlways);
      } else {
        PutHuffmanCode(expected, shared, symbol, c.updateAlways);
      }
      uint32_t length = 0;
      const uint64_t bits = indexed.Code(symbol, c.gammaEscape, c.updateAlways, &length);
      ASSERT_EQ(length, expected.GetBitCount()) << step;
      BitWriter got;
      if (length > 32) got.PutBits(static_cast<uint32_t>(bits >> 32), length - 32);
      got.PutBits(static_cast<uint32_t>(bits), length > 32 ? 32 : length);
      ASSERT_EQ(got.GetBytes(), expected.GetBytes()) << step;
      ASSERT_TRUE(SameTree(indexed.GetTree(), shared)) << step;
    }
  }
}

// A frame's blocks: operation code and symbols.
struct Block {
  uint32_t op;
  std::vector<int8_t> symbols;
};

// The frame as the stream-order coders write it.
std::vector<uint8_t> ReferenceFrame(const std::vector<Block>& blocks, bool table, bool operations) {
  BitWriter head, body;
  head.PutBits(0x12345, 20);
  HuffmanSymbolEncoder symbols;
  QUVRAHuffmanTree operationTree;
  operationTree.Initialize();
  for (const Block& block : blocks) {
    if (operations) PutHuffmanCode(table ? head : body, operationTree, block.op, table ? 0 : 1);
    symbols.Encode(body, block.symbols.data(), static_cast<uint32_t>(block.symbols.size()));
  }
  head.PutBit(0);
  head.Append(body);
  return head.GetBytes();
}

std::vector<uint8_t> BatchFrame(const std::vector<Block>& blocks, bool table, bool operations) {
  BitWriter prefix;
  prefix.PutBits(0x12345, 20);
  HuffmanBatchEncoder batch(table);
  for (const Block& block : blocks) {
    if (operations) batch.AddOperation(block.op);
    batch.AddSymbols(block.symbols.data(), static_cast<uint32_t>(block.symbols.size()));
  }
  return batch.Finish(prefix);
}

struct FrameCase {
  const char* name;
  bool table;
  bool operations;
  std::function<std::vector<Block>(std::mt19937&)> blocks;
};

std::vector<Block> Blocks(std::mt19937& r, int count, size_t size, uint32_t ops,
                          const std::function<int8_t(std::mt19937&, size_t)>& symbol) {
  std::vector<Block> blocks(count);
  for (Block& b : blocks) {
    b.op = r() % ops;
    b.symbols.resize(size);
    for (size_t i = 0; i < size; i++) b.symbols[i] = symbol(r, i);
  }
  return blocks;
}

TEST(HuffmanBatchEncoderTest, FramesMatchTheStreamOrderCoders) {
  const FrameCase cases[] = {
      // Several coding rounds: every tree carries its state over.
      {"noise over many rounds", false, true,
       [](std::mt19937& r) {
         return Blocks(r, 600, 192, 256,
                       [](std::mt19937& q, size_t) { return static_cast<int8_t>(q()); });
       }},
      // Zeros at both ends of a block: a run stops at the block's end and
      // the next block's first symbol is coded after tree 256.
      {"zero runs at block edges", false, true,
       [](std::mt19937& r) {
         return Blocks(r, 300, 48, 16, [](std::mt19937& q, size_t i) {
           return static_cast<int8_t>(i < 5 || i > 40 || q() % 3 == 0 ? 0 : q() % 5);
         });
       }},
      // Runs of every length up to a whole block: gamma escapes in tree 256,
      // beyond 256 different lengths.
      {"long zero runs", false, false,
       [](std::mt19937& r) {
         std::vector<Block> blocks;
         for (int length = 1; length < 1200; length += 1 + static_cast<int>(r() % 3)) {
           Block b{0, std::vector<int8_t>(length + 1, 0)};
           b.symbols[0] = static_cast<int8_t>(1 + r() % 100);
           blocks.push_back(b);
         }
         return blocks;
       }},
      // One context takes nearly everything: its tree is rebuilt at 0x4000.
      {"one context rebuilt", false, true,
       [](std::mt19937& r) {
         return Blocks(r, 200, 256, 3, [](std::mt19937& q, size_t) {
           return static_cast<int8_t>(q() % 16 == 0 ? q() % 7 : 1);
         });
       }},
      // The operation table: codes in the head stream, a tree that stops
      // adapting at 0x3FFF and is halved by a late new code.
      {"operation table freezes", true, true,
       [](std::mt19937& r) {
         std::vector<Block> blocks = Blocks(r, 18000, 3, 4, [](std::mt19937& q, size_t) {
           return static_cast<int8_t>(q() % 4);
         });
         for (size_t i = 17000; i < blocks.size(); i++) blocks[i].op = 4 + r() % 200;
         return blocks;
       }},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(31);
    const std::vector<Block> blocks = c.blocks(random);
    EXPECT_EQ(BatchFrame(blocks, c.table, c.operations),
              ReferenceFrame(blocks, c.table, c.operations));
  }
}

}  // namespace
