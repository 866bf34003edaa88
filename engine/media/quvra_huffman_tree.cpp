#include "engine/media/quvra_huffman_tree.h"

void QUVRAHuffmanTree::Initialize() {
  for (uint32_t& leaf : symbolLeaf) leaf = kHuffmanNone;
  escapeLeaf = kHuffmanNone;
  treePointer = kHuffmanRoot;
  nodes[kHuffmanRoot] = {0, static_cast<uint16_t>(kHuffmanNone), kHuffmanNone};
}

void QUVRAHuffmanTree::CountLeaf(uint32_t leaf, uint32_t updateAlways) {
  if (IsFrozen(updateAlways)) return;
  nodes[leaf].weight++;
  Update(leaf);
}

void QUVRAHuffmanTree::Update(uint32_t e) {
  uint32_t w = nodes[e].weight;
  while (e < kHuffmanRoot) {
    if (nodes[e + 1].weight >= w) {
      e = nodes[e].parent;
    } else {
      // The highest node still lighter than e trades places with it.
      const uint32_t j = LastLighterNode(e, w);
      TradePlaces(e, j);
      e = nodes[j].parent;
    }
    nodes[e].weight++;
    w = nodes[e].weight;
  }
  if (nodes[kHuffmanRoot].weight >= kHuffmanRebuildWeight) Rebuild();
}

// The search takes steps of growing length first (the node is mostly
// close), then halves.
uint32_t QUVRAHuffmanTree::LastLighterNode(uint32_t e, uint32_t w) const {
  uint32_t j = e + 1;
  uint32_t high = kHuffmanRoot - 1;
  for (uint32_t step = 1; j + step <= high; step *= 2) {
    if (nodes[j + step].weight >= w) {
      high = j + step - 1;
      break;
    }
    j += step;
  }
  while (j < high) {
    const uint32_t middle = (j + high + 1) >> 1;
    if (nodes[middle].weight < w) {
      j = middle;
    } else {
      high = middle - 1;
    }
  }
  return j;
}

void QUVRAHuffmanTree::AddNewEntry(uint32_t symbol) {
  const uint32_t raised = InsertLeaf(symbol);
  if (raised != kHuffmanNone) Update(raised);
}

uint32_t QUVRAHuffmanTree::InsertLeaf(uint32_t symbol) {
  uint32_t code = kHuffmanLeafBit | symbol;
  if (static_cast<int32_t>(treePointer) <= 0) {
    // No room for two more nodes: the lowest symbol leaf changes its symbol.
    uint32_t position = treePointer;
    if (nodes[position].childCode == kHuffmanEscapeCode) position++;
    uint32_t old = nodes[position].childCode;
    if ((old & kHuffmanLeafBit) && old != kHuffmanEscapeCode && (old & ~kHuffmanLeafBit) < 256) {
      symbolLeaf[old & ~kHuffmanLeafBit] = kHuffmanNone;
    }
    nodes[position].childCode = code;
    Adopt(position);
    return kHuffmanNone;
  }
  if (IsEmpty()) {
    treePointer = kHuffmanRoot - 2;
    nodes[kHuffmanRoot - 2] = {1, static_cast<uint16_t>(kHuffmanRoot), code};
    nodes[kHuffmanRoot - 1] = {1, static_cast<uint16_t>(kHuffmanRoot), kHuffmanEscapeCode};
    nodes[kHuffmanRoot].weight = 2;
    nodes[kHuffmanRoot].childCode = kHuffmanRoot - 2;
    Adopt(kHuffmanRoot - 2);
    Adopt(kHuffmanRoot - 1);
    return kHuffmanNone;
  }
  // The lowest node moves up one place; its old place becomes the parent of
  // it and of the new leaf.
  uint32_t inner = treePointer;
  uint32_t moved = inner - 1;
  uint32_t added = inner - 2;
  treePointer = added;
  nodes[moved] = {nodes[inner].weight, static_cast<uint16_t>(inner), nodes[inner].childCode};
  Adopt(moved);
  nodes[added] = {1, static_cast<uint16_t>(inner), code};
  Adopt(added);
  nodes[inner].weight = static_cast<uint16_t>(nodes[moved].weight + 1);
  nodes[inner].childCode = added;
  return inner;
}

void QUVRAHuffmanTree::Rebuild() {
  struct Entry {
    uint32_t weight;
    uint32_t code;
  };
  // The leaves in index order, which is weight order; halving keeps it.
  Entry entries[0x201];
  uint32_t count = 0;
  for (uint32_t n = kHuffmanRoot; n-- > treePointer;) {
    if (nodes[n].childCode & kHuffmanLeafBit) count++;
  }
  uint32_t fill = count;
  for (uint32_t n = kHuffmanRoot; n-- > treePointer;) {
    if (nodes[n].childCode & kHuffmanLeafBit) {
      entries[--fill] = {(nodes[n].weight + 1u) >> 1, nodes[n].childCode};
    }
  }
  if (count < 2) return;  // a tree always holds a symbol and the escape

  // Pair the two lightest entries bottom-up; each pair's parent goes back in
  // front of the first entry at least as heavy.
  treePointer = kHuffmanRoot - 2 * count + 2;
  uint32_t free = treePointer;
  uint32_t first = 0;  // entries[first..count) remain
  while (true) {
    const Entry a = entries[first];
    const Entry b = entries[first + 1];
    nodes[free].weight = static_cast<uint16_t>(a.weight);
    nodes[free].childCode = a.code;
    nodes[free + 1].weight = static_cast<uint16_t>(b.weight);
    nodes[free + 1].childCode = b.code;
    Adopt(free);
    Adopt(free + 1);
    first += 2;
    uint32_t sum = a.weight + b.weight;
    if (first == count) {
      nodes[kHuffmanRoot] = {static_cast<uint16_t>(sum), static_cast<uint16_t>(kHuffmanNone), free};
      Adopt(kHuffmanRoot);
      return;
    }
    uint32_t at = first;
    while (at < count && entries[at].weight < sum) at++;
    first--;
    for (uint32_t k = first; k + 1 < at; k++) entries[k] = entries[k + 1];
    entries[at - 1] = {sum, free};
    free += 2;
  }
}

uint32_t QUVRAHuffmanTree::FindLeaf(uint32_t symbol) const {
  if (symbol < 256) return symbolLeaf[symbol];
  if (symbol == kHuffmanEscapeSymbol) return escapeLeaf;
  for (uint32_t n = treePointer; n < kHuffmanRoot; n++) {
    if (nodes[n].childCode == (kHuffmanLeafBit | symbol)) return n;
  }
  return kHuffmanNone;
}
