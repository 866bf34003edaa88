#pragma once
// The encoder's copy of an adaptive Huffman tree: the shared tree together
// with the highest node of every weight. Restoring the sibling order after
// a weight went up by one needs "the highest node still lighter than e",
// which is the highest node of the weight e had before; the table answers
// that at once where the shared tree searches. It also keeps every node's
// path, so a code needs no walk up the tree. The tree itself changes
// exactly as the decoder's does.
#include <cstdint>

#include "engine/media/quvra_huffman_tree.h"

class HuffmanIndexedTree {
 public:
  // The empty tree.
  void Initialize();
  // Codes one symbol as PutHuffmanCode (escapes as 8 raw bits) or
  // PutLengthHuffman (escapes as a gamma code) would write it, adapting
  // the tree the same way. Returns the bits, the first one highest, and
  // stores their count in *length. Symbols up to 0xFFFF: a path is at most
  // 21 steps (weights are at least 1 and the root below 0x4001, so depth
  // grows no faster than the Fibonacci numbers) and a gamma code at most
  // 31 bits, so the code fits in 64 bits.
  uint64_t Code(uint32_t symbol, bool gammaEscape, uint32_t updateAlways, uint32_t* length);

  const QUVRAHuffmanTree& GetTree() const { return tree_; }

 private:
  // Restores the sibling order after the weight of node e went up by one.
  void Update(uint32_t e);
  // Fills the tables from the tree (after a rebuild, or for the first pair).
  void IndexAll();
  // Gives every node below top its path (top's path is right).
  void Repath(uint32_t top);

  QUVRAHuffmanTree tree_;
  // The highest node of every weight present; entries of absent weights
  // are stale and never read.
  uint16_t leader_[kHuffmanRebuildWeight + 1];
  // The path from the root to every node, the step next to the root
  // highest, and its length. A node keeps its place's parent when nodes
  // trade places, so only the nodes below a moved inner node change paths.
  uint32_t path_[kHuffmanRoot + 1];
  uint8_t depth_[kHuffmanRoot + 1];
};
