// The adaptive Huffman symbol decoder of the decoding context: one tree per
// previous byte value and tree 256 for the lengths of zero runs.
#include <algorithm>
#include <cstring>

#include "engine/core/heap.h"
#include "engine/media/quvra_bit_cursor.h"
#include "engine/media/quvra_decode_context.h"

// One allocation holds kContextTables tree pointers followed by kContextTables trees. It is made
// once and reused by later calls, and it is not zero-filled, so only trees that are initialised
// are ever pointed to.
int QUVRADecodeContext::InitHuffmanContext(uint32_t resetAll) {
  if (!treeTable_) {
    size_t size = kContextTables * (sizeof(QUVRAHuffmanTree*) + sizeof(QUVRAHuffmanTree));
    treeTable_ = static_cast<QUVRAHuffmanTree**>(yamHeapAllocate(nullptr, size, 0));
    if (!treeTable_) return 1;
  }
  auto* trees = reinterpret_cast<QUVRAHuffmanTree*>(treeTable_ + kContextTables);
  for (uint32_t i = 0; i < kContextTables; i++) treeTable_[i] = &trees[i];
  // With resetAll, each previous-byte context gets its own tree. Otherwise all 256 byte contexts
  // share trees[0], while the zero-run tree stays separate.
  if (resetAll) {
    for (uint32_t i = 0; i < kContextTables; i++) trees[i].Initialize();
  } else {
    // One shared tree for every previous byte.
    trees[0].Initialize();
    trees[kZeroRunTree].Initialize();
    for (uint32_t i = 1; i < 256; i++) treeTable_[i] = &trees[0];
  }
  decoder_ = SymbolDecoder::kHuffman;
  runLength_ = 0;
  updateAlways_ = resetAll;
  currentTree_ = treeTable_[0];
  return 0;
}

uint32_t QUVRADecodeContext::WalkHuffmanTree(Cursor& cursor, const QUVRAHuffmanTree* tree) {
  const QUVRAHuffmanNode* nodes = tree->nodes;
  // Each bit picks the node childCode or childCode + 1, and a code with the leaf bit ends the
  // walk. The walk returns kHuffmanNone when the bits run out.
  uint32_t child = nodes[kHuffmanRoot].childCode;
  while (true) {
    if (!cursor.NeedBit()) return kHuffmanNone;
    const uint32_t node = child + static_cast<uint32_t>(cursor.bits >> 63);
    cursor.Skip(1);
    child = nodes[node].childCode;
    if (child & kHuffmanLeafBit) return node;
    if (child >= kHuffmanRoot) return kHuffmanNone;  // only a damaged tree gets here
  }
}

uint32_t QUVRADecodeContext::GetHuffmanSymbol(Cursor& cursor, QUVRAHuffmanTree* tree,
                                              bool gammaEscape) {
  // An empty tree has no codes yet, so every symbol in it arrives through the escape.
  if (!tree->IsEmpty()) {
    const uint32_t leaf = WalkHuffmanTree(cursor, tree);
    if (leaf == kHuffmanNone) return kHuffmanEscapeSymbol;
    const uint32_t code = tree->nodes[leaf].childCode;
    // The leaf is counted before its code is checked, so escape leaves are counted too.
    tree->CountLeaf(leaf, updateAlways_);
    if (code != kHuffmanEscapeCode) return code & ~kHuffmanLeafBit;
  }
  // The escape: the symbol follows as raw bits or as a gamma code.
  uint32_t symbol = 0;
  if (gammaEscape) {
    const int32_t length = ReadGammaCode(cursor);
    if (length == -1) return kHuffmanEscapeSymbol;
    // Masking keeps the leaf bit out of the symbol before it is added to the tree.
    symbol = static_cast<uint32_t>(length) & ~kHuffmanLeafBit;
  } else if (!cursor.Take(8, &symbol)) {
    return kHuffmanEscapeSymbol;
  }
  // The new symbol joins the tree, so its next occurrence is read as a code.
  tree->AddNewEntry(symbol);
  return symbol;
}

uint32_t QUVRADecodeContext::GetHuffmanCode(QUVRAHuffmanTree* tree) {
  Cursor cursor(this);
  const uint32_t symbol = GetHuffmanSymbol(cursor, tree, false);
  cursor.Store();
  return symbol;
}

uint32_t QUVRADecodeContext::GetLengthHuffman(QUVRAHuffmanTree* tree) {
  Cursor cursor(this);
  const uint32_t symbol = GetHuffmanSymbol(cursor, tree, true);
  cursor.Store();
  return symbol;
}

uint32_t QUVRADecodeContext::WriteOwedZeros(int8_t* destination, uint32_t count) {
  // For example, 10 owed zeros with a count of 4 writes 4 zeros and leaves 6 owed for the next
  // call.
  uint32_t n = std::min(runLength_, count);
  std::memset(destination, 0, n);
  runLength_ -= n;
  return n;
}

uint32_t QUVRADecodeContext::DecodeHuffmanCodes(int8_t* destination, uint32_t count) {
  if (!treeTable_) return 0;
  // Zeros still owed from the previous call's last run come first.
  uint32_t done = WriteOwedZeros(destination, count);
  Cursor cursor(this);
  QUVRAHuffmanTree* tree = currentTree_;
  while (done < count) {
    const uint32_t symbol = GetHuffmanSymbol(cursor, tree, false);
    // The escape symbol here means the data ran out. The call then returns fewer than count
    // symbols, and the tree is kept for the next call.
    if (symbol == kHuffmanEscapeSymbol) break;
    destination[done++] = static_cast<int8_t>(symbol);
    if (symbol != 0) {
      // The next symbol is read with the tree of this one's byte value.
      tree = treeTable_[symbol & 0xFF];
      continue;
    }
    const uint32_t length = GetHuffmanSymbol(cursor, treeTable_[kZeroRunTree], true);
    if (length == kHuffmanEscapeSymbol) break;
    // The zero itself is already written, so a run length L owes L - 1 more zeros. For example,
    // length 5 gives 4.
    runLength_ = length > 0 ? length - 1 : 0;
    done += WriteOwedZeros(destination + done, count - done);
    // After a run the previous byte is 0, so tree 0 follows.
    tree = treeTable_[0];
  }
  currentTree_ = tree;
  cursor.Store();
  return done;
}
