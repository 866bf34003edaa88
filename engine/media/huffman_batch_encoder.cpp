#include "engine/media/huffman_batch_encoder.h"

namespace {

// Items coded per round: the scratch stays in the cache and every tree
// still sees a few hundred items in a row.
constexpr size_t kItemsPerRound = size_t{1} << 16;

}  // namespace

void BitPacker::Append(const BitPacker& other) {
  for (uint8_t byte : other.bytes_) Put32(byte, 8);
  Put32(static_cast<uint32_t>(other.accumulator_), other.count_);
}

std::vector<uint8_t> BitPacker::TakeBytes() {
  const uint32_t word = static_cast<uint32_t>(accumulator_ << (32 - count_));
  for (uint32_t i = 0; i < (count_ + 7) / 8; i++) {
    bytes_.push_back(static_cast<uint8_t>(word >> (24 - 8 * i)));
  }
  count_ = 0;
  return std::move(bytes_);
}

HuffmanBatchEncoder::HuffmanBatchEncoder(bool operationTable)
    : operationTable_(operationTable) {
  itemTree_.reserve(kItemsPerRound + 0x4000);
  itemSymbol_.reserve(kItemsPerRound + 0x4000);
}

void HuffmanBatchEncoder::Push(uint32_t tree, uint32_t symbol) {
  itemTree_.push_back(static_cast<uint16_t>(tree));
  itemSymbol_.push_back(static_cast<uint16_t>(symbol));
}

void HuffmanBatchEncoder::AddOperation(uint32_t op) { Push(kOperationTree, op & 0xFF); }

void HuffmanBatchEncoder::AddSymbols(const int8_t* symbols, uint32_t count) {
  uint32_t k = 0;
  while (k < count) {
    const uint32_t symbol = static_cast<uint8_t>(symbols[k]);
    Push(context_, symbol);
    if (symbol != 0) {
      context_ = symbol;
      k++;
      continue;
    }
    // A zero run ends with the call at the latest.
    uint32_t end = k + 1;
    while (end < count && symbols[end] == 0) end++;
    Push(kZeroRunTree, end - k);
    context_ = 0;
    k = end;
  }
  if (itemTree_.size() >= kItemsPerRound) Flush();
}

void HuffmanBatchEncoder::Flush() {
  const size_t count = itemTree_.size();
  if (count == 0) return;
  // Grouped by tree, stream order kept within each tree.
  uint32_t start[kTrees + 1] = {};
  for (size_t i = 0; i < count; i++) start[itemTree_[i] + 1]++;
  for (uint32_t t = 0; t < kTrees; t++) start[t + 1] += start[t];
  symbols_.resize(count);
  uint32_t fill[kTrees];
  for (uint32_t t = 0; t < kTrees; t++) fill[t] = start[t];
  for (size_t i = 0; i < count; i++) symbols_[fill[itemTree_[i]]++] = itemSymbol_[i];

  codes_.resize(count);
  lengths_.resize(count);
  for (uint32_t t = 0; t < kTrees; t++) {
    if (start[t] == start[t + 1]) continue;
    if (!trees_[t]) {
      // A tree is made when first used: pictures with few contexts need
      // few of the large trees.
      trees_[t].reset(new HuffmanIndexedTree);
      trees_[t]->Initialize();
    }
    HuffmanIndexedTree& tree = *trees_[t];
    const bool gamma = t == kZeroRunTree;
    const uint32_t updateAlways = t == kOperationTree && operationTable_ ? 0 : 1;
    for (uint32_t k = start[t]; k < start[t + 1]; k++) {
      uint32_t length;
      codes_[k] = tree.Code(symbols_[k], gamma, updateAlways, &length);
      lengths_[k] = static_cast<uint8_t>(length);
    }
  }

  // Back in stream order: each tree's codes are taken in turn.
  for (size_t i = 0; i < count; i++) {
    const uint32_t t = itemTree_[i];
    const uint32_t k = start[t]++;
    BitPacker& out = t == kOperationTree && operationTable_ ? head_ : body_;
    out.Put(codes_[k], lengths_[k]);
  }
  itemTree_.clear();
  itemSymbol_.clear();
}

std::vector<uint8_t> HuffmanBatchEncoder::Finish(const BitWriter& prefix) {
  Flush();
  BitPacker frame;
  const std::vector<uint8_t>& bytes = prefix.GetBytes();
  const uint64_t bits = prefix.GetBitCount();
  for (uint64_t i = 0; i < bits; i++) frame.Put((bytes[i >> 3] >> (7 - (i & 7))) & 1, 1);
  frame.Append(head_);
  frame.Put(0, 1);  // the reserved bit
  frame.Append(body_);
  return frame.TakeBytes();
}
