/*
 * Writes symbols as root-to-leaf paths of adaptive trees, escapes unseen symbols as 8 raw bits or
 * a gamma code, and estimates costs without changing any tree. HuffmanSymbolEncoder chains the
 * trees by context: each non-zero byte picks the tree of the next symbol, and a zero is followed
 * by its run length in the zero-run tree. During a trial, each tree is saved the first time Encode
 * touches it, so EndTrial can restore every tree and the current context after a block was coded
 * only to count its bits.
 */
#include "engine/media/huffman_encoder.h"

namespace {

// Writes the path from the root to a leaf. The path is gathered from the
// leaf upwards, 32 steps to a word; the words go out from the root's end.
void PutPath(BitWriter& out, const QUVRAHuffmanTree& tree, uint32_t leaf) {
  uint32_t words[(kHuffmanRoot + 31) / 32 + 1];
  uint32_t count = 0, word = 0, length = 0;
  for (uint32_t node = leaf; node != kHuffmanRoot;) {
    const uint32_t parent = tree.nodes[node].parent;
    // The children of a node sit at childCode and childCode + 1, so this difference is the step's
    // bit; the first step lands in bit 0, so the root's step ends up most significant.
    word |= (node - tree.nodes[parent].childCode) << length;
    node = parent;
    if (++length == 32) {
      words[count++] = word;
      word = 0;
      length = 0;
    }
  }
  // The partial word holds the steps nearest the root, so it goes first; for a depth of 40 that is
  // 8 bits, then the 32 bits of the leaf end.
  if (length > 0) out.PutBits(word, length);
  while (count > 0) {
    count--;
    out.PutBits(words[count], 32);
  }
}

uint32_t Depth(const QUVRAHuffmanTree& tree, uint32_t leaf) {
  uint32_t depth = 0;
  for (uint32_t node = leaf; node != kHuffmanRoot; node = tree.nodes[node].parent) depth++;
  return depth;
}

void PutSymbol(BitWriter& out, QUVRAHuffmanTree& tree, uint32_t symbol, uint32_t updateAlways,
               bool gammaEscape) {
  if (!tree.IsEmpty()) {
    uint32_t leaf = tree.FindLeaf(symbol);
    const bool known = leaf != kHuffmanNone;
    if (!known) leaf = tree.escapeLeaf;
    // The path is taken before CountLeaf adapts the tree, so it is the code of the tree as it was.
    PutPath(out, tree, leaf);
    tree.CountLeaf(leaf, updateAlways);
    if (known) return;
  }
  if (gammaEscape) {
    out.PutGammaCode(symbol);
  } else {
    out.PutBits(symbol, 8);
  }
  tree.AddNewEntry(symbol);
}

}  // namespace

void PutHuffmanCode(BitWriter& out, QUVRAHuffmanTree& tree, uint32_t symbol,
                    uint32_t updateAlways) {
  PutSymbol(out, tree, symbol & 0xFF, updateAlways, false);
}

void PutLengthHuffman(BitWriter& out, QUVRAHuffmanTree& tree, uint32_t symbol,
                      uint32_t updateAlways) {
  PutSymbol(out, tree, symbol, updateAlways, true);
}

uint32_t HuffmanCodeCost(const QUVRAHuffmanTree& tree, uint32_t symbol, bool gammaEscape) {
  const uint32_t raw = gammaEscape ? GammaCodeLength(symbol) : 8;
  if (tree.IsEmpty()) return raw;
  const uint32_t leaf = tree.FindLeaf(symbol);
  if (leaf != kHuffmanNone) return Depth(tree, leaf);
  return Depth(tree, tree.escapeLeaf) + raw;
}

HuffmanSymbolEncoder::HuffmanSymbolEncoder() : trees_(new QUVRAHuffmanTree[kContextTables]) {
  Reset(1);
}

void HuffmanSymbolEncoder::Reset(uint32_t resetAll) {
  for (uint32_t i = 0; i < kContextTables; i++) table_[i] = &trees_[i];
  if (resetAll) {
    for (uint32_t i = 0; i < kContextTables; i++) trees_[i].Initialize();
  } else {
    trees_[0].Initialize();
    trees_[kZeroRunTree].Initialize();
    // Without resetAll, contexts 1-255 all share tree 0, and only tree 0 and the zero-run tree
    // start afresh.
    for (uint32_t i = 1; i < 256; i++) table_[i] = &trees_[0];
  }
  updateAlways_ = resetAll;
  current_ = table_[0];
}

void HuffmanSymbolEncoder::BeginTrial() {
  inTrial_ = true;
  trialCurrent_ = current_;
}

void HuffmanSymbolEncoder::EndTrial() {
  for (const auto& [index, tree] : saved_) trees_[index] = tree;
  saved_.clear();
  for (uint64_t& mask : savedMask_) mask = 0;
  current_ = trialCurrent_;
  inTrial_ = false;
}

QUVRAHuffmanTree* HuffmanSymbolEncoder::Touch(QUVRAHuffmanTree* tree) {
  if (inTrial_) {
    const uint32_t index = static_cast<uint32_t>(tree - trees_.get());
    const uint64_t bit = uint64_t{1} << (index & 63);
    // Only the first touch in a trial is saved, so the copy keeps the tree as it was when the
    // trial began.
    if (!(savedMask_[index >> 6] & bit)) {
      savedMask_[index >> 6] |= bit;
      saved_.emplace_back(index, *tree);
    }
  }
  return tree;
}

void HuffmanSymbolEncoder::Encode(BitWriter& out, const int8_t* symbols, uint32_t count) {
  uint32_t k = 0;
  while (k < count) {
    const uint32_t symbol = static_cast<uint8_t>(symbols[k]);
    PutHuffmanCode(out, *Touch(current_), symbol, updateAlways_);
    if (symbol != 0) {
      current_ = table_[symbol];
      k++;
      continue;
    }
    uint32_t end = k + 1;
    while (end < count && symbols[end] == 0) end++;
    PutLengthHuffman(out, *Touch(table_[kZeroRunTree]), end - k, updateAlways_);
    current_ = table_[0];
    k = end;
  }
}

uint64_t HuffmanSymbolEncoder::EstimateCost(const int8_t* symbols, uint32_t count) const {
  uint64_t bits = 0;
  const QUVRAHuffmanTree* current = current_;
  uint32_t k = 0;
  while (k < count) {
    const uint32_t symbol = static_cast<uint8_t>(symbols[k]);
    // The trees are not adapted here, so repeated symbols are costed at their current depth
    // throughout.
    bits += HuffmanCodeCost(*current, symbol, false);
    if (symbol != 0) {
      current = table_[symbol];
      k++;
      continue;
    }
    uint32_t end = k + 1;
    while (end < count && symbols[end] == 0) end++;
    bits += HuffmanCodeCost(*table_[kZeroRunTree], end - k, true);
    current = table_[0];
    k = end;
  }
  return bits;
}
