#include "engine/media/block_transform_symbols.h"

#include <algorithm>
#include <cstring>

// The reader's bits in locals: the symbol loops store bytes, which could
// otherwise alias the members.
struct BlockTransformSymbolReader::Window {
  QUVRADecodeContext* context;
  uint64_t bits;
  uint32_t count;
  bool ended;

  explicit Window(BlockTransformSymbolReader& reader)
      : context(reader.context_), bits(reader.bits_), count(reader.count_), ended(reader.ended_) {}
  void StoreTo(BlockTransformSymbolReader& reader) const {
    reader.bits_ = bits;
    reader.count_ = count;
    reader.ended_ = ended;
  }

  // Takes words while there is room for one. The context is always at a
  // word boundary here, so GetABit refills and GetNBits(31) does not.
  void Fill() {
    while (count <= 32 && !ended) {
      const int32_t first = context->GetABit();
      if (first == 1) {
        ended = true;
        return;
      }
      const uint64_t word = static_cast<uint64_t>(first & 1) << 31 | context->GetNBits(31);
      bits |= word << (32 - count);
      count += 32;
    }
  }
  bool Need(uint32_t n) {
    if (count < n) Fill();
    return count >= n;
  }
  // n (1..32) bits that Need has made sure of.
  uint32_t Peek(uint32_t n) const { return static_cast<uint32_t>(bits >> (64 - n)); }
  void Skip(uint32_t n) {
    bits <<= n;
    count -= n;
  }
  uint32_t Take(uint32_t n) {
    const uint32_t value = Peek(n);
    Skip(n);
    return value;
  }
};

// A tree of the coefficients with its table, valid while nothing in the
// tree has changed since it was built.
struct BlockTransformSymbolReader::TreeState {
  explicit TreeState(QUVRAHuffmanTree* t) : tree(t) {}
  QUVRAHuffmanTree* tree;
  bool valid = false;
  FrozenTable table;
};

namespace {

// Walks down from the pair at child to a leaf; the leaf, or kHuffmanNone
// when the data runs out.
template <typename W>
uint32_t WalkFrom(W& w, const QUVRAHuffmanNode* nodes, uint32_t child) {
  if (child >= kHuffmanRoot) return kHuffmanNone;  // only a damaged tree gets here
  while (true) {
    if (!w.Need(1)) return kHuffmanNone;
    const uint32_t node = child + w.Take(1);
    child = nodes[node].childCode;
    if (child & kHuffmanLeafBit) return node;
    if (child >= kHuffmanRoot) return kHuffmanNone;
  }
}

// Walks down a tree that is still counted, keeping the nodes passed in
// path. *ordered tells whether each of them is lighter than the node just
// above it in index: the climb that counts the leaf then swaps nothing
// (it compares a node, one heavier, with the next node, which the climb
// has not touched yet) and only adds one along the path and to the root.
template <typename W>
uint32_t WalkCounted(W& w, const QUVRAHuffmanNode* nodes, uint16_t* path, uint32_t* depth,
                     bool* ordered) {
  uint32_t child = nodes[kHuffmanRoot].childCode;
  if (child >= kHuffmanRoot) return kHuffmanNone;
  bool inOrder = true;
  uint32_t d = 0;
  while (true) {
    if (!w.Need(1)) return kHuffmanNone;
    const uint32_t node = child + w.Take(1);
    path[d++] = static_cast<uint16_t>(node);
    inOrder &= nodes[node + 1].weight > nodes[node].weight;
    child = nodes[node].childCode;
    if (child & kHuffmanLeafBit) break;
    if (child >= kHuffmanRoot) return kHuffmanNone;
  }
  *depth = d;
  *ordered = inOrder;
  return path[d - 1];
}

// A gamma code, bit by bit; -1 when the data runs out.
template <typename W>
int32_t ReadGammaCode(W& w) {
  if (!w.Need(1)) return -1;
  if (w.Take(1) == 0) return 1;
  uint32_t value = 0;
  uint32_t step = 2;
  while (true) {
    if (!w.Need(1)) return -1;
    value = value * 2 + w.Take(1);
    if (!w.Need(1)) return -1;
    if (w.Take(1) == 0) return static_cast<int32_t>(value + step);
    step *= 2;
  }
}

void FillTable(const QUVRAHuffmanNode* nodes, uint32_t node, uint32_t depth, uint32_t prefix,
               BlockTransformSymbolReader::CodeEntry* entries) {
  constexpr uint32_t kBits = BlockTransformSymbolReader::kTableBits;
  const uint32_t code = nodes[node].childCode;
  const bool leaf = (code & kHuffmanLeafBit) != 0;
  if (leaf || depth == kBits || code >= kHuffmanRoot) {
    const uint32_t first = prefix << (kBits - depth);
    const uint32_t last = (prefix + 1) << (kBits - depth);
    const BlockTransformSymbolReader::CodeEntry entry{static_cast<uint16_t>(node),
                                                     static_cast<uint8_t>(depth), leaf};
    std::fill(entries + first, entries + last, entry);
    return;
  }
  FillTable(nodes, code, depth + 1, 2 * prefix, entries);
  FillTable(nodes, code + 1, depth + 1, 2 * prefix + 1, entries);
}

}  // namespace

void BlockTransformSymbolReader::BuildFrozenTable(const QUVRAHuffmanTree& tree,
                                                  FrozenTable* table) {
  const uint32_t child = tree.nodes[kHuffmanRoot].childCode;
  FillTable(tree.nodes, child, 1, 0, table->entries);
  FillTable(tree.nodes, child + 1, 1, 1, table->entries);
}

void BlockTransformSymbolReader::CountLeafOnPath(QUVRAHuffmanTree* tree, const uint16_t* path,
                                                 uint32_t depth) {
  QUVRAHuffmanNode* nodes = tree->nodes;
  uint32_t k = depth - 1;
  uint32_t e = path[k];
  nodes[e].weight++;
  uint32_t w = nodes[e].weight;
  // Until two nodes trade places, the parent of path[k] is path[k - 1]
  // (the root above path[0]).
  bool onPath = true;
  while (e < kHuffmanRoot) {
    if (nodes[e + 1].weight >= w) {
      e = !onPath ? nodes[e].parent : k > 0 ? path[--k] : kHuffmanRoot;
    } else {
      const uint32_t j = tree->LastLighterNode(e, w);
      tree->TradePlaces(e, j);
      e = nodes[j].parent;
      onPath = false;
    }
    nodes[e].weight++;
    w = nodes[e].weight;
  }
  // The root stops at the freezing weight, below the rebuilding one: the
  // tree is counted only while lighter.
}

BlockTransformSymbolReader::BlockTransformSymbolReader(QUVRADecodeContext* context)
    : context_(context) {
  context_->FlushBuffer();
}

int32_t BlockTransformSymbolReader::GetABit() {
  Window w(*this);
  int32_t bit = 1;
  if (w.Need(1)) bit = -static_cast<int32_t>(w.Take(1));
  w.StoreTo(*this);
  return bit;
}

uint32_t BlockTransformSymbolReader::GetNBits(uint32_t n) {
  n = std::min<uint32_t>(n, 32);
  if (n == 0) return 0;
  Window w(*this);
  uint32_t value = 0;
  if (w.Need(n)) {
    value = w.Take(n);
  } else {
    w.Skip(w.count);  // the bits there were are gone
  }
  w.StoreTo(*this);
  return value;
}

uint32_t BlockTransformSymbolReader::GetHuffmanCode(QUVRAHuffmanTree* tree) {
  Window w(*this);
  uint32_t symbol = kHuffmanEscapeSymbol;
  bool escape = tree->IsEmpty();
  if (!escape) {
    const uint32_t leaf =
        WalkFrom(w, tree->nodes, tree->nodes[kHuffmanRoot].childCode);
    if (leaf != kHuffmanNone) {
      const uint32_t code = tree->nodes[leaf].childCode;
      tree->CountLeaf(leaf, context_->GetUpdateAlways());
      escape = code == kHuffmanEscapeCode;
      if (!escape) symbol = code & ~kHuffmanLeafBit;
    }
  }
  if (escape) {
    if (w.Need(8)) {
      symbol = w.Take(8);
      tree->AddNewEntry(symbol);
    } else {
      w.Skip(w.count);  // the bits there were are gone, as with GetNBits
    }
  }
  w.StoreTo(*this);
  return symbol;
}

void BlockTransformSymbolReader::InitGammaContext() {
  zeroFlag_ = static_cast<uint32_t>(GetABit());
  runLength_ = 0;
}

uint32_t BlockTransformSymbolReader::DecodeGammaSymbols(int8_t* destination, uint32_t count) {
  if (count == 0) return 0;
  Window w(*this);
  uint32_t done = 0;
  auto finish = [&]() {
    w.StoreTo(*this);
    return done;
  };
  if (runLength_ == 0) {
    const int32_t length = ReadGammaCode(w);
    if (length == -1) return finish();
    runLength_ = static_cast<uint32_t>(length);
  }
  while (true) {
    const uint32_t n = std::min(runLength_, count - done);
    runLength_ -= n;
    if (zeroFlag_ == 0) {
      std::memset(destination + done, 0, n);
      done += n;
    } else {
      uint32_t got = 0;
      while (got < n) {
        if (!w.Need(1)) break;
        const bool negative = w.Take(1) != 0;
        const int32_t value = ReadGammaCode(w);
        if (value == -1) break;
        destination[done + got++] = static_cast<int8_t>(negative ? -value : value);
      }
      done += got;
      if (got < n) {
        runLength_ += n - got;  // the rest of the run is still owed
        break;
      }
    }
    if (runLength_ != 0) break;
    zeroFlag_ = ~zeroFlag_;
    if (done == count) break;
    const int32_t length = ReadGammaCode(w);
    if (length == -1) break;
    runLength_ = static_cast<uint32_t>(length);
  }
  return finish();
}

namespace {

// One symbol of a coefficient tree (escaped symbols as 8 raw bits, or as
// gamma codes for the run lengths); kHuffmanEscapeSymbol when the data
// runs out.
template <bool kGammaEscape, typename W, typename State>
uint32_t ReadSymbol(W& w, State& state) {
  QUVRAHuffmanTree* tree = state.tree;
  QUVRAHuffmanNode* nodes = tree->nodes;
  if (!tree->IsEmpty()) {
    uint32_t leaf;
    uint32_t code;  // taken before the count, which can move the leaf
    if (nodes[kHuffmanRoot].weight >= kHuffmanFreezeWeight) {
      // Frozen: nothing is counted, the table stands for the tree.
      constexpr uint32_t kBits = BlockTransformSymbolReader::kTableBits;
      if (!state.valid) {
        BlockTransformSymbolReader::BuildFrozenTable(*tree, &state.table);
        state.valid = true;
      }
      if (w.Need(kBits)) {
        const BlockTransformSymbolReader::CodeEntry entry = state.table.entries[w.Peek(kBits)];
        w.Skip(entry.length);
        leaf = entry.isLeaf ? entry.node
                            : WalkFrom(w, nodes, nodes[entry.node].childCode);
      } else {
        leaf = WalkFrom(w, nodes, nodes[kHuffmanRoot].childCode);
      }
      if (leaf == kHuffmanNone) return kHuffmanEscapeSymbol;
      code = nodes[leaf].childCode;
    } else {
      uint16_t path[kHuffmanRoot + 1];
      uint32_t depth = 0;
      bool ordered = false;
      leaf = WalkCounted(w, nodes, path, &depth, &ordered);
      if (leaf == kHuffmanNone) return kHuffmanEscapeSymbol;
      code = nodes[leaf].childCode;
      if (ordered) {
        for (uint32_t k = 0; k < depth; k++) nodes[path[k]].weight++;
        nodes[kHuffmanRoot].weight++;
      } else {
        BlockTransformSymbolReader::CountLeafOnPath(tree, path, depth);
      }
      state.valid = false;
    }
    if (code != kHuffmanEscapeCode) return code & ~kHuffmanLeafBit;
  }
  uint32_t symbol;
  if constexpr (kGammaEscape) {
    const int32_t length = ReadGammaCode(w);
    if (length == -1) return kHuffmanEscapeSymbol;
    symbol = static_cast<uint32_t>(length) & ~kHuffmanLeafBit;
  } else {
    if (!w.Need(8)) return kHuffmanEscapeSymbol;
    symbol = w.Take(8);
  }
  tree->AddNewEntry(symbol);
  state.valid = false;
  return symbol;
}

}  // namespace

uint32_t BlockTransformSymbolReader::DecodeCoefficients(int8_t* destination, uint32_t count) {
  uint32_t done = std::min(runLength_, count);
  std::memset(destination, 0, done);
  runLength_ -= done;
  // After InitHuffmanContext(0) every previous byte uses tree 0.
  TreeState symbols{context_->GetHuffmanTree(0)};
  TreeState lengths{context_->GetHuffmanTree(kZeroRunTree)};
  if (symbols.tree == nullptr || lengths.tree == nullptr) return done;
  Window w(*this);
  while (done < count) {
    const uint32_t symbol = ReadSymbol<false>(w, symbols);
    if (symbol == kHuffmanEscapeSymbol) break;
    destination[done++] = static_cast<int8_t>(symbol);
    if (symbol != 0) continue;
    const uint32_t length = ReadSymbol<true>(w, lengths);
    if (length == kHuffmanEscapeSymbol) break;
    runLength_ = length > 0 ? length - 1 : 0;
    const uint32_t n = std::min(runLength_, count - done);
    std::memset(destination + done, 0, n);
    done += n;
    runLength_ -= n;
  }
  w.StoreTo(*this);
  return done;
}
