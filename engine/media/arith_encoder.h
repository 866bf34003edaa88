#pragma once
// The adaptive arithmetic encoder: writes the bits that the decoding
// context's range arithmetic reads. The decoder keeps code < range with a
// 16-bit range; symbol entry i of a model with total T takes the part
// [ceil(b·R/T), ceil(b·R/T) + floor(R·c/T)) of the range R, where b is the
// sum of the counts in front of it and c its count. The encoder keeps the
// low end of the interval in a 32-bit window behind the bits already
// written; a carry out of the window is added to those bits.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/media/bit_writer.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_prob_model.h"

class ArithmeticEncoder {
 public:
  // As the decoder's code start: a fresh interval of range 0xFFFF.
  void Start();
  // Codes the entry at index (the model is not changed).
  void EncodeIndex(BitWriter& out, const QUVRAProbModel& model, uint32_t index);
  // Codes a symbol (-1 the escape) and counts it, as DecodeSymbol does.
  void EncodeSymbol(BitWriter& out, QUVRAProbModel& model, int32_t symbol);
  // Writes the last 32 bits the decoder reads.
  void Finish(BitWriter& out);

 private:
  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFF;
};

// Bits a symbol costs in the model as it is now, in 1/256 bit.
uint32_t ArithmeticSymbolCost(const QUVRAProbModel& model, int32_t symbol);

// The byte stream of DecodeSymbols for architecture -16 (and the words of
// DecodeArithmeticWords): a model per previous byte value, zeros as a zero
// symbol followed by the number of further zeros (0..255) in the run model.
class ArithmeticSymbolEncoder {
 public:
  ArithmeticSymbolEncoder();
  // As InitArithmeticContext: every model fresh, the code started.
  void Reset();
  // Codes count bytes; a zero run ends at the end of the call at the latest.
  void Encode(BitWriter& out, const int8_t* symbols, uint32_t count);
  // The same for 16-bit words.
  void EncodeWords(BitWriter& out, const int16_t* words, uint32_t count);
  // The bits Encode would write, judged on the models as they are now.
  uint64_t EstimateCost(const int8_t* symbols, uint32_t count) const;
  ArithmeticEncoder& GetCoder() { return coder_; }
  void Finish(BitWriter& out) { coder_.Finish(out); }

  // A trial: the models that Encode changes from here on are saved first,
  // and EndTrial puts them and the coder back, so a block can be coded to
  // count its bits (into a writer of its own).
  void BeginTrial();
  void EndTrial();

 private:
  QUVRAProbModel* Touch(QUVRAProbModel* model);

  // The run of zeros starting at k, at most 256 long, and its code.
  template <typename T>
  uint32_t EncodeZeroRun(BitWriter& out, const T* symbols, uint32_t k, uint32_t count);

  ArithmeticEncoder coder_;
  std::unique_ptr<QUVRAProbModel[]> models_;  // 257 byte models, escape high, low, run
  QUVRAProbModel* current_ = nullptr;
  std::vector<std::pair<uint32_t, QUVRAProbModel>> saved_;
  uint64_t savedMask_[5] = {};  // which tables saved_ holds
  bool inTrial_ = false;
  QUVRAProbModel* trialCurrent_ = nullptr;
  ArithmeticEncoder trialCoder_;
};
