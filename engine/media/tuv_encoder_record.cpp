/*
 * Turns one record's frames into the coded bytes behind its header. The lossless coder writes
 * per-channel sample differences as bytes for the Huffman byte coder. The transform coder pads
 * each channel, chooses block degrees, and plans and analyses the sub-blocks. It then writes
 * degrees, rotations and weight and scale codes as side bits while gathering quantised integers in
 * the decoder's order. Finally it codes those integers as words or as byte pairs, depending on the
 * architecture.
 */
#include "engine/media/tuv_encoder_record.h"

#include <algorithm>

#include "engine/media/tuv_encoder_analysis.h"

namespace {

constexpr uint32_t kDegreeBits = 2;
constexpr uint32_t kWeightBits = 32;
constexpr uint32_t kScaleBits = 16;
constexpr uint32_t kRotationBits = 4;
constexpr uint32_t kEdgeRotationBits = 2;  // opening and closing sub-blocks

// One channel's signal of a record as doubles, padded to the whole blocks
// by mirroring it at its end so that the padding adds no edge.
std::vector<double> ChannelSignal(const int16_t* frames, uint32_t count, uint32_t channels,
                                  uint32_t channel, uint32_t padded) {
  std::vector<double> signal(padded);
  for (uint32_t t = 0; t < padded; t++) {
    // Reflects the signal at its end, the last frame appearing twice: with count 5 and padded 8, t
    // = 5, 6, 7 read frames 4, 3, 2. count must be non-zero, as the modulo divides by it.
    const uint32_t m = t % (2 * count);
    const uint32_t source = m < count ? m : 2 * count - 1 - m;
    signal[t] = frames[static_cast<size_t>(source) * channels + channel];
  }
  return signal;
}

void PutCodes(BitWriter& side, uint32_t weightCode, uint32_t scaleCode) {
  side.PutBits(weightCode, kWeightBits);
  side.PutBits(scaleCode, kScaleBits);
}

void Append(std::vector<int32_t>* integers, const std::vector<int32_t>& more) {
  integers->insert(integers->end(), more.begin(), more.end());
}

}  // namespace

void TUVLosslessRecordCoder::Encode(uint32_t first, uint32_t count, bool key,
                                    std::vector<uint8_t>* coded) {
  const uint32_t channels = source_.channels;
  std::vector<int8_t> bytes;
  if (source_.bitsPerSample == 8) {
    // Per channel the differences of the bytes; the decoder sums them.
    bytes.resize(static_cast<size_t>(count) * channels);
    for (uint32_t c = 0; c < channels; c++) {
      // previous restarts at 0 for each channel of each record, so a record decodes without the
      // one before it. The byte subtraction wraps: 250 then 3 gives 9, and summing modulo 256
      // brings 3 back.
      uint8_t previous = 0;
      for (uint32_t j = 0; j < count; j++) {
        const uint8_t sample = source_.samples8[static_cast<size_t>(first + j) * channels + c];
        bytes[static_cast<size_t>(c) * count + j] = static_cast<int8_t>(sample - previous);
        previous = sample;
      }
    }
  } else {
    // Per channel the second differences as high bytes, then low bytes; a
    // low byte with bit 7 set has its high byte inverted, so that small
    // negative words give a zero high byte.
    bytes.resize(static_cast<size_t>(count) * channels * 2);
    for (uint32_t c = 0; c < channels; c++) {
      // Channel c takes 2·count bytes: its count high bytes, then its count low bytes.
      int8_t* high = bytes.data() + static_cast<size_t>(c) * count * 2;
      int8_t* low = high + count;
      uint16_t previous = 0;
      uint16_t previousStep = 0;
      for (uint32_t j = 0; j < count; j++) {
        const auto sample =
            static_cast<uint16_t>(source_.samples16[static_cast<size_t>(first + j) * channels + c]);
        const auto step = static_cast<uint16_t>(sample - previous);
        // All in 16-bit modular arithmetic, so wrap-around cancels on decoding: samples 100, 103,
        // 107 give steps 100, 3, 4 and words 100, -97, 1.
        const auto word = static_cast<uint16_t>(step - previousStep);
        previous = sample;
        previousStep = step;
        SplitCoefficient(static_cast<int16_t>(word), &high[j], &low[j]);
      }
    }
  }
  BitWriter out;
  bytes_.Encode(out, key, bytes.data(), static_cast<uint32_t>(bytes.size()));
  *coded = out.GetBytes();
}

TUVTransformRecordCoder::TUVTransformRecordCoder(const TUVEncodeOptions& options,
                                                 uint32_t channels)
    : channels_(channels),
      subbandDegree_(options.subbandDegree),
      joint_(options.jointStereo && channels == 2),
      architecture_(options.architecture),
      quantiser_(options.quality) {}

void TUVTransformRecordCoder::Encode(const int16_t* frames, uint32_t count, bool key,
                                     std::vector<uint8_t>* coded) {
  const uint32_t subband = 1u << subbandDegree_;
  // Rounds up to whole blocks: 1000 frames with a 256-frame subband make 4 blocks and 1024 padded
  // frames.
  const uint32_t blocks = (count + subband - 1) / subband;
  const uint32_t padded = blocks * subband;

  std::vector<std::vector<double>> signals;
  std::vector<const double*> views;
  for (uint32_t c = 0; c < channels_; c++) {
    signals.push_back(ChannelSignal(frames, count, channels_, c, padded));
  }
  for (const auto& signal : signals) views.push_back(signal.data());

  std::vector<std::vector<uint32_t>> degrees;
  // One degree list is chosen from both channels' energies, so both plans come out alike in kinds
  // and sizes; CodeJoint relies on this when it pairs plans[0][s] with plans[1][s].
  if (joint_) {
    degrees.push_back(ChooseBlockDegrees(views, blocks, subband));
  } else {
    for (const double* view : views) degrees.push_back(ChooseBlockDegrees({view}, blocks, subband));
  }
  std::vector<std::vector<TUVSubBlock>> plans;
  for (uint32_t c = 0; c < channels_; c++) {
    plans.push_back(PlanSubBlocks(degrees[joint_ ? 0 : c], subband));
    AnalyseSubBlocks(views[c], &plans.back());
  }

  BitWriter out;
  std::vector<int32_t> integers;
  out.PutBit(0);  // reserved
  if (joint_) {
    CodeJoint(plans, degrees[0], out, &integers);
  } else {
    CodeSeparate(plans, degrees, out, &integers);
  }
  out.PutBit(0);  // reserved
  CodeSymbols(integers, joint_ ? 2 * subband : subband, key, out);
  *coded = out.GetBytes();
}

void TUVTransformRecordCoder::CodeSeparate(std::vector<std::vector<TUVSubBlock>>& plans,
                                           const std::vector<std::vector<uint32_t>>& degrees,
                                           BitWriter& side, std::vector<int32_t>* integers) const {
  const auto blocks = static_cast<uint32_t>(degrees[0].size());
  std::vector<size_t> next(channels_, 0);
  std::vector<int32_t> quantised;
  // Block by block, channel by channel, as the decoder reads and
  // synthesises them; block index B holds the last closing sub-blocks.
  for (uint32_t i = 0; i <= blocks; i++) {
    for (uint32_t c = 0; c < channels_; c++) {
      if (i < blocks) side.PutBits(degrees[c][i], kDegreeBits);
      std::vector<TUVSubBlock>& plan = plans[c];
      // next[c] is a cursor into channel c's plan, which PlanSubBlocks laid out in ascending block
      // order, so every sub-block is taken once.
      for (; next[c] < plan.size() && plan[next[c]].block == i; next[c]++) {
        const TUVSubBlock& sub = plan[next[c]];
        uint32_t weightCode = 0;
        uint32_t scaleCode = 0;
        // Each channel's sub-block gets codes of its own; Quantise clears quantised before filling
        // it, so the buffer is reused.
        quantiser_.ChooseCodes({&sub}, &weightCode, &scaleCode);
        PutCodes(side, weightCode, scaleCode);
        TUVQuantiser::Quantise(sub, weightCode, scaleCode, &quantised);
        Append(integers, quantised);
      }
    }
  }
}

void TUVTransformRecordCoder::CodeJoint(std::vector<std::vector<TUVSubBlock>>& plans,
                                        const std::vector<uint32_t>& degrees, BitWriter& side,
                                        std::vector<int32_t>* integers) const {
  const auto blocks = static_cast<uint32_t>(degrees.size());
  std::vector<int32_t> quantised;
  size_t s = 0;
  for (uint32_t i = 0; i <= blocks; i++) {
    if (i < blocks) side.PutBits(degrees[i], kDegreeBits);
    for (; s < plans[0].size() && plans[0][s].block == i; s++) {
      TUVSubBlock& left = plans[0][s];
      TUVSubBlock& right = plans[1][s];
      // The rotation turns both sub-blocks' values in place, so it must come before the codes and
      // integers, which are computed from the turned values.
      const uint32_t rotation = quantiser_.ChooseStereoRotation(&left, &right);
      uint32_t weightCode = 0;
      uint32_t scaleCode = 0;
      quantiser_.ChooseCodes({&left, &right}, &weightCode, &scaleCode);
      side.PutBits(rotation,
                   left.kind == TUVSubBlockKind::kOrdinary ? kRotationBits : kEdgeRotationBits);
      PutCodes(side, weightCode, scaleCode);
      TUVQuantiser::Quantise(left, weightCode, scaleCode, &quantised);
      Append(integers, quantised);
      TUVQuantiser::Quantise(right, weightCode, scaleCode, &quantised);
      Append(integers, quantised);
    }
  }
}

void TUVTransformRecordCoder::CodeSymbols(const std::vector<int32_t>& integers, uint32_t unit,
                                          bool key, BitWriter& out) {
  const auto count = static_cast<uint32_t>(integers.size());
  if (architecture_ == kQVIArchArithmetic) {
    // 16-bit words in the order the synthesis takes them.
    std::vector<int16_t> words(count);
    for (uint32_t k = 0; k < count; k++) words[k] = static_cast<int16_t>(integers[k]);
    BitWriter arithmetic;
    words_.Encode(arithmetic, key, words.data(), count);
    out.Append(arithmetic);
    return;
  }
  // The byte codes list coefficient 0 of every unit (a block of a channel,
  // or of both channels with joint stereo), then coefficient 1, and so on:
  // every high byte, then every low byte.
  const uint32_t units = count / unit;
  // With units 4 and unit 256, k = 0, 1, 2, 3 read integers 0, 256, 512, 768, and k = 4 reads
  // integer 1.
  auto valueAt = [&](uint32_t k) { return integers[(k % units) * unit + k / units]; };
  std::vector<int8_t> bytes(static_cast<size_t>(count) * 2);
  for (uint32_t k = 0; k < count; k++) SplitCoefficient(valueAt(k), &bytes[k], &bytes[count + k]);
  bytes_.Encode(out, key, bytes.data(), count * 2);
}
