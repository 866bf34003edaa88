#pragma once
// The coders of one "SoundStm" record's coded bytes (the part behind the
// 8-byte record header). Each keeps the symbol models of its sound from
// record to record.
#include <cstdint>
#include <vector>

#include "engine/media/tuv_encoder.h"
#include "engine/media/tuv_encoder_quantise.h"
#include "engine/media/tuv_encoder_symbols.h"

class TUVLosslessRecordCoder {
 public:
  explicit TUVLosslessRecordCoder(const TUVSoundSource& source) : source_(source) {}
  // The frames first .. first + count - 1 of the source.
  void Encode(uint32_t first, uint32_t count, bool key, std::vector<uint8_t>* coded);

 private:
  const TUVSoundSource& source_;
  TUVByteCoder bytes_;
};

class TUVTransformRecordCoder {
 public:
  TUVTransformRecordCoder(const TUVEncodeOptions& options, uint32_t channels);
  // count interleaved 16-bit frames.
  void Encode(const int16_t* frames, uint32_t count, bool key, std::vector<uint8_t>* coded);

 private:
  // The side information and the integers of the coefficients in the
  // decoder's order, for each kind of record.
  void CodeSeparate(std::vector<std::vector<TUVSubBlock>>& plans,
                    const std::vector<std::vector<uint32_t>>& degrees, BitWriter& side,
                    std::vector<int32_t>* integers) const;
  void CodeJoint(std::vector<std::vector<TUVSubBlock>>& plans, const std::vector<uint32_t>& degrees,
                 BitWriter& side, std::vector<int32_t>* integers) const;
  void CodeSymbols(const std::vector<int32_t>& integers, uint32_t unit, bool key, BitWriter& out);

  uint32_t channels_;
  uint32_t subbandDegree_;
  bool joint_;
  int32_t architecture_;
  TUVQuantiser quantiser_;
  TUVByteCoder bytes_;
  TUVWordCoder words_;
};
