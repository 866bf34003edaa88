#pragma once
// The adaptive Huffman encoder: writes the bits that the decoding
// context's tree decoder reads, adapting the same tree code the decoder
// uses, so both sides keep identical trees.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/media/bit_writer.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_huffman_tree.h"

// One symbol as GetHuffmanCode reads it (escaped symbols as 8 raw bits).
void PutHuffmanCode(BitWriter& out, QUVRAHuffmanTree& tree, uint32_t symbol,
                    uint32_t updateAlways);
// One symbol as GetLengthHuffman reads it (escaped symbols as gamma codes).
void PutLengthHuffman(BitWriter& out, QUVRAHuffmanTree& tree, uint32_t symbol,
                      uint32_t updateAlways);
// The bits a symbol would take in the tree as it is now.
uint32_t HuffmanCodeCost(const QUVRAHuffmanTree& tree, uint32_t symbol, bool gammaEscape);

// The byte stream of DecodeHuffmanCodes: a tree per previous byte value,
// zeros as a zero symbol followed by the run length in tree 256.
class HuffmanSymbolEncoder {
 public:
  HuffmanSymbolEncoder();
  // As InitHuffmanContext(resetAll) on the decoding side.
  void Reset(uint32_t resetAll);
  // Codes count symbols; a zero run ends at the end of the call at the
  // latest, so nothing is owed to the next call.
  void Encode(BitWriter& out, const int8_t* symbols, uint32_t count);
  // The bits Encode would write, judged on the trees as they are now.
  uint64_t EstimateCost(const int8_t* symbols, uint32_t count) const;
  uint32_t GetUpdateAlways() const { return updateAlways_; }

  // A trial: every tree that Encode changes from here on is saved first,
  // and EndTrial puts them back, so a block can be coded to count its bits.
  void BeginTrial();
  void EndTrial();

 private:
  QUVRAHuffmanTree* Touch(QUVRAHuffmanTree* tree);

  std::unique_ptr<QUVRAHuffmanTree[]> trees_;
  std::vector<std::pair<uint32_t, QUVRAHuffmanTree>> saved_;
  uint64_t savedMask_[5] = {};  // which tables saved_ holds
  bool inTrial_ = false;
  QUVRAHuffmanTree* trialCurrent_ = nullptr;
  QUVRAHuffmanTree* table_[kContextTables] = {};
  QUVRAHuffmanTree* current_ = nullptr;
  uint32_t updateAlways_ = 1;
};
