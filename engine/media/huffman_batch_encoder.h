#pragma once
// The Huffman code of a lossless frame whose operation codes and symbols
// are all known ahead: the items are gathered in stream order, then coded
// tree by tree (one tree at a time stays in the cache, where the stream
// order jumps between 257 trees), then written out in stream order. The
// bits are those of HuffmanSymbolEncoder::Encode and PutHuffmanCode.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/bit_writer.h"
#include "engine/media/huffman_indexed_tree.h"
#include "engine/media/quvra_decode_context.h"

// A big-endian bit stream filled a word at a time.
class BitPacker {
 public:
  // The low n (0..64) bits of value, most significant first.
  void Put(uint64_t value, uint32_t n) {
    if (n > 32) {
      Put32(static_cast<uint32_t>(value >> 32), n - 32);
      n = 32;
    }
    Put32(static_cast<uint32_t>(value), n);
  }
  void Append(const BitPacker& other);
  // The bits so far, the last byte padded with zero bits.
  std::vector<uint8_t> TakeBytes();

 private:
  void Put32(uint32_t value, uint32_t n) {
    // n bits of value above the count_ (below 32) bits held.
    accumulator_ = (accumulator_ << n) | (value & ((uint64_t{1} << n) - 1));
    count_ += n;
    if (count_ >= 32) {
      count_ -= 32;
      const uint32_t word = static_cast<uint32_t>(accumulator_ >> count_);
      const uint8_t out[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                              static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
      bytes_.insert(bytes_.end(), out, out + 4);
    }
  }

  std::vector<uint8_t> bytes_;
  uint64_t accumulator_ = 0;
  uint32_t count_ = 0;  // bits of accumulator_ not yet in bytes_
};

class HuffmanBatchEncoder {
 public:
  // operationTable: the operation codes go to the head stream, in a tree
  // that stops adapting (as the decoder reads them ahead of the symbols).
  explicit HuffmanBatchEncoder(bool operationTable);
  // One block: its operation code, when the frame has them, then its symbols.
  void AddOperation(uint32_t op);
  void AddSymbols(const int8_t* symbols, uint32_t count);
  // The frame: prefix, the head stream, the reserved 0 bit, the body.
  std::vector<uint8_t> Finish(const BitWriter& prefix);

 private:
  static constexpr uint32_t kOperationTree = kContextTables;
  static constexpr uint32_t kTrees = kContextTables + 1;

  void Push(uint32_t tree, uint32_t symbol);
  // Codes the items gathered so far and writes them out.
  void Flush();

  bool operationTable_;
  std::unique_ptr<HuffmanIndexedTree> trees_[kTrees];
  uint32_t context_ = 0;  // the tree of the next symbol
  std::vector<uint16_t> itemTree_;
  std::vector<uint16_t> itemSymbol_;
  // Scratch of Flush: the symbols grouped by tree, and their codes.
  std::vector<uint16_t> symbols_;
  std::vector<uint64_t> codes_;
  std::vector<uint8_t> lengths_;
  BitPacker head_;
  BitPacker body_;
};
