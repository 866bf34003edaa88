#include "engine/media/huffman_indexed_tree.h"

namespace {

// The gamma code as BitWriter::PutGammaCode writes it.
uint64_t GammaBits(uint32_t value, uint32_t* length) {
  if (value <= 1) {
    *length = 1;
    return 0;
  }
  const uint32_t digits = 31 - static_cast<uint32_t>(__builtin_clz(value));
  uint64_t bits = 1;
  for (uint32_t i = digits; i-- > 0;) {
    bits = (bits << 2) | (((value >> i) & 1) << 1) | (i > 0 ? 1 : 0);
  }
  *length = 1 + 2 * digits;
  return bits;
}

}  // namespace

void HuffmanIndexedTree::Initialize() { tree_.Initialize(); }

void HuffmanIndexedTree::IndexAll() {
  for (uint32_t n = tree_.treePointer; n <= kHuffmanRoot; n++) {
    leader_[tree_.nodes[n].weight] = static_cast<uint16_t>(n);
  }
  path_[kHuffmanRoot] = 0;
  depth_[kHuffmanRoot] = 0;
  Repath(kHuffmanRoot);
}

void HuffmanIndexedTree::Repath(uint32_t top) {
  uint16_t pending[kHuffmanRoot + 1];
  uint32_t count = 0;
  uint32_t node = top;
  while (true) {
    const uint32_t child = tree_.nodes[node].childCode;
    if (!(child & kHuffmanLeafBit)) {
      path_[child] = path_[node] << 1;
      path_[child + 1] = (path_[node] << 1) | 1;
      depth_[child] = depth_[child + 1] = static_cast<uint8_t>(depth_[node] + 1);
      // Mostly both children are leaves; a leaf needs nothing more.
      if (!(tree_.nodes[child].childCode & kHuffmanLeafBit)) {
        pending[count++] = static_cast<uint16_t>(child);
      }
      if (!(tree_.nodes[child + 1].childCode & kHuffmanLeafBit)) {
        pending[count++] = static_cast<uint16_t>(child + 1);
      }
    }
    if (count == 0) return;
    node = pending[--count];
  }
}

void HuffmanIndexedTree::Update(uint32_t e) {
  QUVRAHuffmanNode* nodes = tree_.nodes;
  uint32_t w = nodes[e].weight;
  while (e < kHuffmanRoot) {
    // The node that takes the raised weight: e itself when it is already
    // the highest of its old weight, else that highest node.
    uint32_t j = e;
    if (nodes[e + 1].weight < w) {
      j = leader_[w - 1];
      tree_.TradePlaces(e, j);
      // A subtree that moved has new paths below it.
      if (!(nodes[e].childCode & kHuffmanLeafBit)) Repath(e);
      if (!(nodes[j].childCode & kHuffmanLeafBit)) Repath(j);
    }
    // Node j went from w - 1 to w: the old weight's highest is now below
    // it (or the weight is gone), and j heads the new weight unless a node
    // above it already has that weight.
    leader_[w - 1] = static_cast<uint16_t>(j - 1);
    if (nodes[j + 1].weight != w) leader_[w] = static_cast<uint16_t>(j);
    e = nodes[j].parent;
    nodes[e].weight++;
    w = nodes[e].weight;
  }
  // The root went up as well; its old weight may be held by the node below.
  leader_[w - 1] = kHuffmanRoot - 1;
  leader_[w] = kHuffmanRoot;
  if (w >= kHuffmanRebuildWeight) {
    tree_.Rebuild();
    IndexAll();
  }
}

uint64_t HuffmanIndexedTree::Code(uint32_t symbol, bool gammaEscape, uint32_t updateAlways,
                                  uint32_t* length) {
  uint64_t bits = 0;
  uint32_t count = 0;
  if (!tree_.IsEmpty()) {
    uint32_t leaf = symbol < 256 ? tree_.symbolLeaf[symbol] : tree_.FindLeaf(symbol);
    const bool known = leaf != kHuffmanNone;
    if (!known) leaf = tree_.escapeLeaf;
    bits = path_[leaf];
    count = depth_[leaf];
    if (!tree_.IsFrozen(updateAlways)) {
      tree_.nodes[leaf].weight++;
      Update(leaf);
    }
    if (known) {
      *length = count;
      return bits;
    }
  }
  uint32_t escapeLength = 8;
  const uint64_t escape = gammaEscape ? GammaBits(symbol, &escapeLength) : symbol & 0xFF;
  bits = (bits << escapeLength) | escape;
  *length = count + escapeLength;

  const bool wasEmpty = tree_.IsEmpty();
  const uint32_t raised = tree_.InsertLeaf(symbol);
  if (wasEmpty) {
    IndexAll();
  } else if (raised != kHuffmanNone) {
    // The new leaf of weight 1 sits below every other node; the node moved
    // up keeps the weight of the raised one, whose highest is higher still.
    const uint32_t before = tree_.nodes[raised].weight - 1u;
    if (before != 1) leader_[1] = static_cast<uint16_t>(raised - 2);
    Repath(raised);
    Update(raised);
  }
  return bits;
}
