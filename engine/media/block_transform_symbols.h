#pragma once
// The symbol reader of a block-transform frame: header bits, the
// quantisation tables through their own tree, the gamma run-length scales
// and tables, and the coefficients through the adaptive Huffman trees of
// the context. It gives exactly the symbols, tree updates and failures of
// the context's own readers, only faster for the coefficients:
//
// - The reader takes the frame's bits from the context a whole 32-bit word
//   at a time right after FlushBuffer, so it sees the context's words (the
//   zero padding of short reads included) in their order, at most two
//   words ahead of use; a word is taken as its first bit (GetABit, which
//   tells the end of the data apart) and the other 31.
// - While a tree is frozen (root weight at the freezing point and the
//   update-always flag 0) its codes do not change until a new symbol is
//   added, so the first bits of a code are looked up in a table built for
//   that tree instead of walked bit by bit.
// - A used leaf is counted by climbing back along the path that the walk
//   came down instead of through the parent fields, as long as no nodes
//   have been swapped on the way.
//
// The bits taken ahead of the last symbol are dropped with the reader: a
// frame reads nothing after its coefficients, and the next frame flushes.
// The context's own run and symbol-decoder state is not touched, apart from
// the trees it lends to the coefficients.
#include <cstdint>

#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_huffman_tree.h"

class BlockTransformSymbolReader {
 public:
  // Flushes the context's buffered bits: the frame starts on a word.
  explicit BlockTransformSymbolReader(QUVRADecodeContext* context);
  BlockTransformSymbolReader(const BlockTransformSymbolReader&) = delete;
  BlockTransformSymbolReader& operator=(const BlockTransformSymbolReader&) = delete;

  // As GetABit: 0, -1 for a 1 bit, 1 when the data has run out.
  int32_t GetABit();
  // As GetNBits (n ≤ 32): 0 when the data runs out.
  uint32_t GetNBits(uint32_t n);
  // As GetHuffmanCode on any tree, counted with the context's flag.
  uint32_t GetHuffmanCode(QUVRAHuffmanTree* tree);

  // As InitGammaContext and DecodeGammaSymbols; the zeros that the last
  // run still owes go to the coefficients.
  void InitGammaContext();
  uint32_t DecodeGammaSymbols(int8_t* destination, uint32_t count);

  // As DecodeHuffmanCodes right after InitHuffmanContext(0) (one tree for
  // every previous byte, no updates once frozen): owed zeros first.
  uint32_t DecodeCoefficients(int8_t* destination, uint32_t count);

  // The look-up of a frozen tree's codes by their first kTableBits bits.
  static constexpr uint32_t kTableBits = 10;
  struct CodeEntry {
    uint16_t node;    // the leaf, or the inner node reached after kTableBits bits
    uint8_t length;   // bits used
    uint8_t isLeaf;
  };
  struct FrozenTable {
    CodeEntry entries[1u << kTableBits];
  };
  // Fills the table for a tree that holds at least one leaf.
  static void BuildFrozenTable(const QUVRAHuffmanTree& tree, FrozenTable* table);
  // As CountLeaf(leaf, 0) when the walk came down path[0..depth) (path[depth
  // - 1] is the leaf) and the tree is not frozen.
  static void CountLeafOnPath(QUVRAHuffmanTree* tree, const uint16_t* path, uint32_t depth);

 private:
  struct Window;
  struct TreeState;

  QUVRADecodeContext* context_;
  uint64_t bits_ = 0;    // unread bits, the next one in bit 63
  uint32_t count_ = 0;   // valid bits in bits_
  bool ended_ = false;   // the context has no more words
  uint32_t zeroFlag_ = 0;
  uint32_t runLength_ = 0;
};
