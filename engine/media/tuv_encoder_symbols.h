#pragma once
// The symbol streams of the sound records, kept across the records of one
// sound: a key record restarts the models, any other record goes on with
// the models the record before it left (the decoder does the same).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/media/arith_encoder.h"
#include "engine/media/bit_writer.h"
#include "engine/media/huffman_encoder.h"
#include "engine/media/quvra_prob_model.h"

// Bytes for the Huffman-coded records.
class TUVByteCoder {
 public:
  // A key record starts with fresh trees (InitHuffmanContext with reset all).
  void Encode(BitWriter& out, bool key, const int8_t* bytes, uint32_t count);

 private:
  HuffmanSymbolEncoder huffman_;
};

// 16-bit words for the arithmetic-coded records: a model per previous byte,
// words outside -128..127 escaped as a high and a low byte.
class TUVWordCoder {
 public:
  TUVWordCoder();
  // A key record starts with fresh models (InitArithmeticContext); any
  // other record restarts the code (ResetArithmeticCode) and keeps the
  // models' counts; every record's first symbol is coded in model 0. out
  // receives the coder's own bits, which must not be mixed with others
  // before Finish.
  void Encode(BitWriter& out, bool key, const int16_t* words, uint32_t count);

 private:
  QUVRAProbModel& Model(uint32_t index) { return models_[index]; }
  void CodeZeroRun(BitWriter& out, const int16_t* words, uint32_t* k, uint32_t count);

  std::unique_ptr<QUVRAProbModel[]> models_;  // 257 context models, escape high, low, run
  ArithmeticEncoder coder_;
};

// The 16-bit integer value of a coefficient as the byte pair the decoder
// reads: value = (low & 0xFF) | ((high XOR (low < 0 ? -1 : 0)) << 8).
inline void SplitCoefficient(int32_t value, int8_t* high, int8_t* low) {
  *low = static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
  const int32_t mask = *low < 0 ? -1 : 0;
  *high = static_cast<int8_t>(static_cast<uint8_t>(((value >> 8) ^ mask) & 0xFF));
}
