// The symbol reader of block-transform frames against the decoding
// context's own readers: the same symbols, counts, tree states and
// failures, on streams long enough for the trees to freeze, take new
// symbols and be rebuilt.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/media/bit_writer.h"
#include "engine/media/block_transform_symbols.h"
#include "engine/media/gamma_encoder.h"
#include "engine/media/huffman_encoder.h"
#include "entropy_test_support.h"

namespace {

using entropy_test::Bytes;
using entropy_test::MemoryContext;

struct Stream {
  Bytes bytes;
  uint32_t gammaCount = 0;        // symbols read from the gamma section
  uint32_t coefficientCount = 0;  // owed zeros and Huffman-coded symbols
};

struct StreamShape {
  const char* name;
  uint32_t symbols;     // Huffman-coded symbols
  int zeroPercent;      // zero symbols (each starting a run)
  int rarePerMille;     // symbols from the whole byte range: new leaves
  uint32_t longestRun;  // zero runs of 1..longestRun
  uint32_t owed;        // zeros the last gamma run still owes
};

// Header bits, 128 table entries through their own tree, a gamma section
// whose last zero run goes past the symbols read from it, then the
// Huffman-coded symbols.
Stream MakeStream(const StreamShape& shape, uint32_t seed) {
  std::mt19937 random(seed);
  BitWriter out;
  out.PutBits(0x2801, 16);
  auto tableTree = std::make_unique<QUVRAHuffmanTree>();
  tableTree->Initialize();
  for (int i = 0; i < 128; i++) PutHuffmanCode(out, *tableTree, random() % 24, 0);

  std::vector<int8_t> gamma(300);
  for (auto& g : gamma) g = random() % 3 == 0 ? 0 : static_cast<int8_t>(random() % 9) - 4;
  gamma.back() = 0;  // the zero run starts inside the symbols read
  Stream stream;
  stream.gammaCount = static_cast<uint32_t>(gamma.size());
  gamma.resize(gamma.size() + shape.owed, 0);
  EncodeGammaSymbols(out, gamma.data(), static_cast<uint32_t>(gamma.size()));

  std::vector<int8_t> symbols;
  while (symbols.size() < shape.symbols) {
    if (static_cast<int>(random() % 100) < shape.zeroPercent) {
      symbols.insert(symbols.end(), 1 + random() % shape.longestRun, 0);
    } else if (static_cast<int>(random() % 1000) < shape.rarePerMille) {
      symbols.push_back(static_cast<int8_t>(random() | 1));
    } else {
      const int magnitude = 1 + static_cast<int>(random() % 4) * static_cast<int>(random() % 3);
      symbols.push_back(static_cast<int8_t>(random() % 2 ? magnitude : -magnitude));
    }
  }
  HuffmanSymbolEncoder coder;
  coder.Reset(0);
  coder.Encode(out, symbols.data(), static_cast<uint32_t>(symbols.size()));
  stream.coefficientCount = shape.owed + static_cast<uint32_t>(symbols.size());
  stream.bytes = out.GetBytes();
  return stream;
}

struct Decoded {
  uint32_t header = 0;
  uint8_t tables[128] = {};
  std::vector<int8_t> gamma;
  uint32_t gammaGot = 0;
  std::vector<int8_t> coefficients;
  uint32_t coefficientsGot = 0;
  std::vector<QUVRAHuffmanTree> trees;  // the tables' tree, tree 0, tree 256
};

struct Feed {
  uint32_t bufferSize = 0x10000;
  uint32_t chunkSize = 0xFFFFFFFF;
};

// useReader: the frame's reader; otherwise the context's own readers.
Decoded DecodeStream(const Stream& stream, const Bytes& bytes, const Feed& feed, bool useReader) {
  MemoryContext context(bytes, feed.bufferSize, feed.chunkSize);
  auto tableTree = std::make_unique<QUVRAHuffmanTree>();
  tableTree->Initialize();
  Decoded out;
  out.gamma.assign(stream.gammaCount, 99);
  out.coefficients.assign(stream.coefficientCount, 99);
  EXPECT_EQ(context.InitHuffmanContext(0), 0);
  if (useReader) {
    BlockTransformSymbolReader reader(&context);
    out.header = reader.GetNBits(16);
    for (uint8_t& entry : out.tables) entry = static_cast<uint8_t>(reader.GetHuffmanCode(tableTree.get()));
    reader.InitGammaContext();
    out.gammaGot = reader.DecodeGammaSymbols(out.gamma.data(), stream.gammaCount);
    out.coefficientsGot = reader.DecodeCoefficients(out.coefficients.data(), stream.coefficientCount);
  } else {
    context.FlushBuffer();
    out.header = context.GetNBits(16);
    for (uint8_t& entry : out.tables) entry = static_cast<uint8_t>(context.GetHuffmanCode(tableTree.get()));
    context.InitGammaContext();
    out.gammaGot = context.DecodeGammaSymbols(out.gamma.data(), stream.gammaCount);
    out.coefficientsGot = context.DecodeHuffmanCodes(out.coefficients.data(), stream.coefficientCount);
  }
  out.trees = {*tableTree, *context.GetHuffmanTree(0), *context.GetHuffmanTree(kZeroRunTree)};
  return out;
}

void ExpectSame(const Decoded& context, const Decoded& reader) {
  EXPECT_EQ(context.header, reader.header);
  EXPECT_EQ(0, std::memcmp(context.tables, reader.tables, sizeof(context.tables)));
  EXPECT_EQ(context.gammaGot, reader.gammaGot);
  EXPECT_EQ(context.gamma, reader.gamma);
  ASSERT_EQ(context.coefficientsGot, reader.coefficientsGot);
  for (size_t i = 0; i < context.coefficients.size(); i++) {
    ASSERT_EQ(context.coefficients[i], reader.coefficients[i]) << "symbol " << i;
  }
  for (size_t t = 0; t < context.trees.size(); t++) {
    EXPECT_EQ(0, std::memcmp(&context.trees[t], &reader.trees[t], sizeof(QUVRAHuffmanTree)))
        << "tree " << t;
  }
}

const StreamShape kShapes[] = {
    // Never heavy enough to freeze.
    {"short", 3000, 40, 2, 6, 3},
    // Freezes, then new symbols rebuild the trees again and again.
    {"long with new symbols", 250000, 45, 3, 40, 7},
    // Freezes and stays frozen: few distinct symbols and run lengths.
    {"long and settled", 200000, 30, 0, 3, 0},
    // Mostly long zero runs: the run-length tree takes many new lengths.
    {"sparse", 400000, 70, 1, 300, 12},
};

TEST(BlockTransformSymbols, ReaderMatchesTheContext) {
  for (const StreamShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const Stream stream = MakeStream(shape, 31);
    const Decoded context = DecodeStream(stream, stream.bytes, {}, false);
    EXPECT_EQ(context.coefficientsGot, stream.coefficientCount);  // the stream is whole
    ExpectSame(context, DecodeStream(stream, stream.bytes, {}, true));
  }
}

TEST(BlockTransformSymbols, ReaderTakesTheContextsWordsAsTheyCome) {
  // Short reads of odd sizes pad every chunk to whole words inside the
  // stream; a small buffer refills often.
  const Stream stream = MakeStream(kShapes[1], 5);
  for (const Feed feed : {Feed{64, 5}, Feed{16, 0xFFFFFFFF}, Feed{0x10000, 4001}}) {
    SCOPED_TRACE(std::to_string(feed.bufferSize) + " " + std::to_string(feed.chunkSize));
    ExpectSame(DecodeStream(stream, stream.bytes, feed, false),
               DecodeStream(stream, stream.bytes, feed, true));
  }
}

TEST(BlockTransformSymbols, TruncatedStreamsStopAtTheSameSymbol) {
  const Stream stream = MakeStream(kShapes[1], 9);
  const size_t size = stream.bytes.size();
  // In the header, the tables, the gamma section, and all along the
  // coefficients, down to the last byte.
  for (size_t keep : {size_t{1}, size_t{40}, size_t{120}, size / 3, size / 2, size - 9, size - 1}) {
    SCOPED_TRACE(keep);
    const Bytes cut(stream.bytes.begin(), stream.bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    const Decoded context = DecodeStream(stream, cut, {}, false);
    // Near the end the zero padding of the last word may still make codes.
    if (keep <= size / 2) {
      EXPECT_LT(context.coefficientsGot, stream.coefficientCount);
    }
    ExpectSame(context, DecodeStream(stream, cut, {}, true));
  }
}

TEST(BlockTransformSymbols, FrozenTableGivesTheTreeWalk) {
  // A settled tree of unequal weights: every code, short and long, looked
  // up by its first bits leads to the leaf that a walk reaches.
  const Stream stream = MakeStream(kShapes[2], 3);
  const Decoded decoded = DecodeStream(stream, stream.bytes, {}, true);
  for (const QUVRAHuffmanTree& tree : {decoded.trees[1], decoded.trees[2]}) {
    ASSERT_GE(tree.nodes[kHuffmanRoot].weight, kHuffmanFreezeWeight);
    auto table = std::make_unique<BlockTransformSymbolReader::FrozenTable>();
    BlockTransformSymbolReader::BuildFrozenTable(tree, table.get());
    constexpr uint32_t kBits = BlockTransformSymbolReader::kTableBits;
    for (uint32_t index = 0; index < (1u << kBits); index++) {
      uint32_t node = kHuffmanRoot;
      uint32_t length = 0;
      while (length < kBits && !(tree.nodes[node].childCode & kHuffmanLeafBit)) {
        node = tree.nodes[node].childCode + ((index >> (kBits - 1 - length)) & 1);
        length++;
      }
      const auto& entry = table->entries[index];
      ASSERT_EQ(entry.node, node) << index;
      ASSERT_EQ(entry.length, length) << index;
      ASSERT_EQ(entry.isLeaf != 0, (tree.nodes[node].childCode & kHuffmanLeafBit) != 0) << index;
    }
  }
}

}  // namespace
