// The adaptive Huffman symbol decoder of the decoding context: one tree per
// previous byte value and tree 256 for the lengths of zero runs.
#include <algorithm>
#include <cstring>

#include "engine/core/heap.h"
#include "engine/media/quvra_decode_context.h"

int QUVRADecodeContext::InitHuffmanContext(uint32_t resetAll) {
  if (!treeTable_) {
    size_t size = kContextTables * (sizeof(QUVRAHuffmanTree*) + sizeof(QUVRAHuffmanTree));
    treeTable_ = static_cast<QUVRAHuffmanTree**>(yamHeapAllocate(nullptr, size, 0));
    if (!treeTable_) return 1;
  }
  auto* trees = reinterpret_cast<QUVRAHuffmanTree*>(treeTable_ + kContextTables);
  for (uint32_t i = 0; i < kContextTables; i++) treeTable_[i] = &trees[i];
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

uint32_t QUVRADecodeContext::WalkHuffmanTree(const QUVRAHuffmanTree* tree) {
  uint32_t child = tree->nodes[kHuffmanRoot].childCode;
  while (true) {
    int32_t bit = GetABit();
    if (bit == 1) return kHuffmanNone;
    uint32_t node = child + static_cast<uint32_t>(bit & 1);
    child = tree->nodes[node].childCode;
    if (child & kHuffmanLeafBit) return node;
    if (child >= kHuffmanRoot) return kHuffmanNone;  // only a damaged tree gets here
  }
}

uint32_t QUVRADecodeContext::GetHuffmanSymbol(QUVRAHuffmanTree* tree, bool gammaEscape) {
  if (!tree->IsEmpty()) {
    uint32_t leaf = WalkHuffmanTree(tree);
    if (leaf == kHuffmanNone) return kHuffmanEscapeSymbol;
    uint32_t code = tree->nodes[leaf].childCode;
    tree->CountLeaf(leaf, updateAlways_);
    if (code != kHuffmanEscapeCode) return code & ~kHuffmanLeafBit;
  }
  // The escape: the symbol follows as raw bits or as a gamma code.
  uint32_t symbol = 0;
  if (gammaEscape) {
    int32_t length = GetGammaCode();
    if (length == -1) return kHuffmanEscapeSymbol;
    symbol = static_cast<uint32_t>(length) & ~kHuffmanLeafBit;
  } else if (!ReadBits(8, &symbol)) {
    return kHuffmanEscapeSymbol;
  }
  tree->AddNewEntry(symbol);
  return symbol;
}

uint32_t QUVRADecodeContext::GetHuffmanCode(QUVRAHuffmanTree* tree) {
  return GetHuffmanSymbol(tree, false);
}

uint32_t QUVRADecodeContext::GetLengthHuffman(QUVRAHuffmanTree* tree) {
  return GetHuffmanSymbol(tree, true);
}

uint32_t QUVRADecodeContext::WriteOwedZeros(int8_t* destination, uint32_t count) {
  uint32_t n = std::min(runLength_, count);
  std::memset(destination, 0, n);
  runLength_ -= n;
  return n;
}

uint32_t QUVRADecodeContext::DecodeHuffmanCodes(int8_t* destination, uint32_t count) {
  if (!treeTable_) return 0;
  uint32_t done = WriteOwedZeros(destination, count);
  while (done < count) {
    uint32_t symbol = GetHuffmanCode(currentTree_);
    if (symbol == kHuffmanEscapeSymbol) break;
    destination[done++] = static_cast<int8_t>(symbol);
    if (symbol != 0) {
      currentTree_ = treeTable_[symbol & 0xFF];
      continue;
    }
    uint32_t length = GetLengthHuffman(treeTable_[kZeroRunTree]);
    if (length == kHuffmanEscapeSymbol) break;
    runLength_ = length > 0 ? length - 1 : 0;
    done += WriteOwedZeros(destination + done, count - done);
    currentTree_ = treeTable_[0];
  }
  return done;
}
