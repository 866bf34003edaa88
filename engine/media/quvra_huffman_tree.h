#pragma once
// The adaptive Huffman tree of the entropy coder. Decoder and encoder share
// this code, so both sides keep exactly the same tree after every symbol.
//
// Nodes 0..0x200 with the root at 0x200; nodes are allocated downwards and
// the weights never decrease with the node index (the sibling order). A
// node's children are at childCode and childCode + 1; a child code with
// bit 31 set marks a leaf whose low 31 bits are the symbol, or 0x7FFFFFFF
// for the escape leaf.
#include <cstdint>

inline constexpr uint32_t kHuffmanRoot = 0x200;
inline constexpr uint32_t kHuffmanNone = 0x8000;          // no leaf, no parent, no child
inline constexpr uint32_t kHuffmanLeafBit = 0x80000000;
inline constexpr uint32_t kHuffmanEscapeCode = 0xFFFFFFFF;  // child code of the escape leaf
inline constexpr uint32_t kHuffmanEscapeSymbol = 0x7FFFFFFF;
inline constexpr uint32_t kHuffmanFreezeWeight = 0x3FFF;   // root weight that stops adapting
inline constexpr uint32_t kHuffmanRebuildWeight = 0x4000;  // root weight that halves the tree

struct QUVRAHuffmanNode {
  uint16_t weight;
  uint16_t parent;
  uint32_t childCode;
};

struct QUVRAHuffmanTree {
  QUVRAHuffmanNode nodes[0x201];
  uint32_t symbolLeaf[256];  // node of each symbol's leaf, or kHuffmanNone
  uint32_t escapeLeaf;       // node of the escape leaf, or kHuffmanNone
  uint32_t treePointer;      // lowest node in use

  // The empty tree.
  void Initialize();
  bool IsEmpty() const { return nodes[kHuffmanRoot].childCode == kHuffmanNone; }
  // True when a used leaf is no longer counted.
  bool IsFrozen(uint32_t updateAlways) const {
    return updateAlways == 0 && nodes[kHuffmanRoot].weight >= kHuffmanFreezeWeight;
  }
  // A leaf was used: counts it (unless frozen), keeps the sibling order and
  // halves the tree when the root gets too heavy.
  void CountLeaf(uint32_t leaf, uint32_t updateAlways);
  // Adds a leaf for a symbol that the tree does not hold yet.
  void AddNewEntry(uint32_t symbol);
  // The first half of AddNewEntry: places the new leaf and returns the node
  // whose weight went up by one (its order still to be restored), or
  // kHuffmanNone when no weight changed (the first leaf pair, or a full
  // tree where a leaf changes its symbol).
  uint32_t InsertLeaf(uint32_t symbol);
  // The leaf node of a symbol (any value, lengths included), or kHuffmanNone.
  uint32_t FindLeaf(uint32_t symbol) const;

  // The steps of the update, for readers that count leaves their own way:
  // the highest node above e whose weight is still below w (the nodes above
  // e are in weight order), and the trade of places between two nodes (the
  // positions keep their parents; children and symbol entries follow).
  uint32_t LastLighterNode(uint32_t e, uint32_t w) const;
  void TradePlaces(uint32_t e, uint32_t j) {
    const uint16_t weight = nodes[e].weight;
    const uint32_t code = nodes[e].childCode;
    nodes[e].weight = nodes[j].weight;
    nodes[e].childCode = nodes[j].childCode;
    nodes[j].weight = weight;
    nodes[j].childCode = code;
    Adopt(e);
    Adopt(j);
  }
  // Halves every weight and builds the tree anew (the root got too heavy).
  void Rebuild();

 private:
  // Restores the sibling order after the weight of node e went up by one,
  // carrying the increase to the root, then halves the tree if needed.
  void Update(uint32_t e);
  // A node now sits at position: point its children or its symbol entry at it.
  void Adopt(uint32_t position) {
    const uint32_t code = nodes[position].childCode;
    if (code & kHuffmanLeafBit) {
      if (code == kHuffmanEscapeCode) {
        escapeLeaf = position;
      } else if ((code & ~kHuffmanLeafBit) < 256) {
        symbolLeaf[code & ~kHuffmanLeafBit] = position;
      }
      return;
    }
    nodes[code].parent = static_cast<uint16_t>(position);
    nodes[code + 1].parent = static_cast<uint16_t>(position);
  }
};
