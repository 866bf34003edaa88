// The synthesis of the transform sound codec: sub-block by sub-block, the
// coefficients are dequantised, rotated, folded into even/odd pairs,
// overlapped with the sub-block before, turned back into samples by the
// inverse cosine transform and rounded to 16 bits.
//
// A run of blocks of one degree starts with an opening sub-block (half the
// coefficients, it only leaves its half of the overlap behind) and ends
// with a closing one (the other half), so every record stands alone.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/media/tuv_decoder.h"

namespace {

// Larger than any degree 0..3, so the first block of a channel always counts as a change; the i >
// 0 and blocks > 0 guards keep it from ever indexing tables_.
constexpr uint32_t kNoDegree = 0xFF;
constexpr double kPi = 3.14159265358979323846;

// Channel rotation angles of joint stereo: multiples of π/8.
struct EighthTurns {
  // Indexed by a two-bit angle field of the rotation code, r = 0..3, that is the angles 0, π/8,
  // π/4 and 3π/8.
  float sine[4];
  float cosine[4];
  EighthTurns() {
    for (int r = 0; r < 4; r++) {
      sine[r] = static_cast<float>(std::sin(r * kPi / 8));
      cosine[r] = static_cast<float>(std::cos(r * kPi / 8));
    }
  }
};
const EighthTurns kEighthTurns;

// Each even/odd pair (p, q) becomes ((p + q) / 2, (p - q) / 2).
void PairButterfly(float* x, uint32_t n) {
  for (uint32_t j = 0; j < n / 2; j++) {
    const float p = x[2 * j];
    const float q = x[2 * j + 1];
    x[2 * j] = (p + q) * 0.5f;
    x[2 * j + 1] = (p - q) * 0.5f;
  }
}

// Reads only the even entries of previous and the odd entries of current; the three buffers must
// not alias, as __restrict promises, and the buffer swap in FinishSubBlock keeps them distinct.
void Overlap(const float* __restrict previous, const float* __restrict current,
             float* __restrict result, uint32_t n) {
  for (uint32_t j = 0; j < n / 2; j++) {
    result[2 * j] = previous[2 * j] + current[2 * j + 1];
    result[2 * j + 1] = previous[2 * j] - current[2 * j + 1];
  }
}

// (x, y) → (x·cos - y·sin, x·sin + y·cos) at every step-th entry from first.
void TurnChannels(float* x, float* y, uint32_t first, uint32_t step, uint32_t n, int r) {
  const float s = kEighthTurns.sine[r];
  const float c = kEighthTurns.cosine[r];
  for (uint32_t i = first; i < n; i += step) {
    const float a = x[i];
    const float b = y[i];
    x[i] = a * c - b * s;
    y[i] = a * s + b * c;
  }
}

// Clamping first keeps the cast within int16_t; nearbyint follows the current rounding mode, so
// under the default one 2.5 gives 2 and 3.5 gives 4.
inline int16_t RoundSample(float value) {
  // A value that is not a number ends at the lower bound, as the vector
  // conversion below does.
  float v = value > -32768.0f ? value : -32768.0f;
  v = v < 32767.0f ? v : 32767.0f;
  return static_cast<int16_t>(std::nearbyint(v));
}

// Nearest integer (halves to even), clamped to 16 bits, every stride-th
// sample.
void StoreSamples(const float* y, uint32_t count, int16_t* out, uint32_t stride) {
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128 low = _mm_set1_ps(-32768.0f);
  const __m128 high = _mm_set1_ps(32767.0f);
  // Eight samples per step: clamp, convert to int32 under the current rounding mode, then pack
  // with signed saturation; for a NaN lane _mm_max_ps returns its second operand, the lower bound,
  // as RoundSample does.
  for (; i + 8 <= count; i += 8) {
    const __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(y + i), low), high);
    const __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(y + i + 4), low), high);
    const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
    if (stride == 1) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    } else {
      alignas(16) int16_t lanes[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), packed);
      for (uint32_t k = 0; k < 8; k++) out[(i + k) * stride] = lanes[k];
    }
  }
#endif
  // Finishes the last count % 8 samples, or all of them without SSE2; for count 1003 that is 125
  // vector steps and 3 scalar ones.
  for (; i < count; i++) out[i * stride] = RoundSample(y[i]);
}

}  // namespace

// Sets each channel's write position and sample budget, then walks the parameters and coefficients
// parsed for this record; false means they ran out before the last sub-block.
bool TUVDecoder::Synthesise(uint32_t blocks, uint32_t samples, int16_t* output) {
  for (uint32_t c = 0; c < info_.channels; c++) {
    // An empty record may come without a buffer: no channel offset into it.
    channels_[c].output = samples > 0 ? output + c : output;
    channels_[c].remaining = samples;
  }
  // The cursor only moves forward, so sub-blocks must be taken in the order ReadSideInformation
  // stored their groups.
  SynthesisCursor cursor{parameters_, parameters_ + parameterCount_, coefficients_,
                         coefficients_ + coefficientCount_};
  return IsJointStereo() ? SynthesiseJoint(blocks, &cursor) : SynthesiseSeparate(blocks, &cursor);
}

// Degrees are stored block by block and channel by channel, and each channel keeps its own run:
// degrees 1, 1, 2 give opening + ordinary, two ordinary, a closing at degree 1, opening + three
// ordinary, and a final closing at degree 2, ten parameter groups in all.
bool TUVDecoder::SynthesiseSeparate(uint32_t blocks, SynthesisCursor* cursor) {
  const uint32_t channels = info_.channels;
  uint32_t previous[2] = {kNoDegree, kNoDegree};
  bool opening[2] = {false, false};
  const uint8_t* degree = degrees_;
  for (uint32_t i = 0; i < blocks; i++) {
    for (uint32_t c = 0; c < channels; c++) {
      ChannelState* channel = &channels_[c];
      const uint32_t d = *degree++;
      if (d != previous[c]) {
        if (i > 0 &&
            !SeparateSubBlock(tables_[previous[c]], SubBlockKind::kClosing, cursor, channel)) {
          return false;
        }
        previous[c] = d;
        opening[c] = true;
      }
      for (uint32_t k = 0; k < (1u << d); k++) {
        const SubBlockKind kind = opening[c] ? SubBlockKind::kOpening : SubBlockKind::kOrdinary;
        opening[c] = false;
        if (!SeparateSubBlock(tables_[d], kind, cursor, channel)) return false;
      }
    }
  }
  // Each channel's last run is closed as well; with no blocks nothing was opened and previous
  // still holds kNoDegree.
  for (uint32_t c = 0; c < channels && blocks > 0; c++) {
    if (!SeparateSubBlock(tables_[previous[c]], SubBlockKind::kClosing, cursor, &channels_[c])) {
      return false;
    }
  }
  return true;
}

// One degree per block is shared by both channels, with the same opening and closing pattern as
// the separate case.
bool TUVDecoder::SynthesiseJoint(uint32_t blocks, SynthesisCursor* cursor) {
  uint32_t previous = kNoDegree;
  bool opening = false;
  for (uint32_t i = 0; i < blocks; i++) {
    const uint32_t d = degrees_[i];
    if (d != previous) {
      if (i > 0 && !JointSubBlock(tables_[previous], SubBlockKind::kClosing, cursor)) return false;
      previous = d;
      opening = true;
    }
    for (uint32_t k = 0; k < (1u << d); k++) {
      const SubBlockKind kind = opening ? SubBlockKind::kOpening : SubBlockKind::kOrdinary;
      opening = false;
      if (!JointSubBlock(tables_[d], kind, cursor)) return false;
    }
  }
  return blocks == 0 || JointSubBlock(tables_[previous], SubBlockKind::kClosing, cursor);
}

bool TUVDecoder::SeparateSubBlock(const TUVSubBlockTables& tables, SubBlockKind kind,
                                  SynthesisCursor* cursor, ChannelState* channel) {
  // Edge sub-blocks carry half the coefficients; a record whose groups or coefficients run short
  // is refused rather than read past its end.
  const uint32_t taken = kind == SubBlockKind::kOrdinary ? tables.size : tables.size / 2;
  if (cursor->parameters == cursor->parametersEnd ||
      static_cast<size_t>(cursor->coefficientsEnd - cursor->coefficients) < taken) {
    return false;
  }
  // PrepareWeights must come before Dequantise, which reads the weights_ it fills.
  const float scale = PrepareWeights(tables, *cursor->parameters++);
  Dequantise(tables, kind, scale, cursor->coefficients, channel);
  cursor->coefficients += taken;
  FinishSubBlock(tables, kind, channel);
  return true;
}

// One parameter group serves both channels; the left channel's coefficients come first, then the
// right's, each of length taken.
bool TUVDecoder::JointSubBlock(const TUVSubBlockTables& tables, SubBlockKind kind,
                               SynthesisCursor* cursor) {
  const uint32_t n = tables.size;
  const uint32_t taken = kind == SubBlockKind::kOrdinary ? n : n / 2;
  if (cursor->parameters == cursor->parametersEnd ||
      static_cast<size_t>(cursor->coefficientsEnd - cursor->coefficients) < 2 * size_t{taken}) {
    return false;
  }
  const SubBlockParameters& parameters = *cursor->parameters++;
  const float scale = PrepareWeights(tables, parameters);
  ChannelState* left = &channels_[0];
  ChannelState* right = &channels_[1];
  Dequantise(tables, kind, scale, cursor->coefficients, left);
  Dequantise(tables, kind, scale, cursor->coefficients + taken, right);
  cursor->coefficients += 2 * taken;

  const bool opening = kind == SubBlockKind::kOpening;
  // Rotates the buffer Dequantise just filled, previous for an opening sub-block and current
  // otherwise, before FinishSubBlock turns it into samples.
  float* x = opening ? left->previous : left->current;
  float* y = opening ? right->previous : right->current;
  const uint32_t r = parameters.rotationCode;
  // A four-bit code turns the even entries by bits 2..3 and the odd ones by bits 0..1; edge
  // sub-blocks use the low two bits for every entry, and their even entries are zero from
  // Dequantise.
  if (kind == SubBlockKind::kOrdinary) {
    TurnChannels(x, y, 0, 2, n, static_cast<int>((r >> 2) & 3));
    TurnChannels(x, y, 1, 2, n, static_cast<int>(r & 3));
  } else {
    TurnChannels(x, y, 0, 1, n, static_cast<int>(r & 3));
  }
  FinishSubBlock(tables, kind, left);
  FinishSubBlock(tables, kind, right);
  return true;
}

float TUVDecoder::PrepareWeights(const TUVSubBlockTables& tables,
                                 const SubBlockParameters& parameters) {
  BuildTUVInverseWeights(tables, parameters.weightCode, parameters.scaleCode, weights_);
  // The returned factor completes inverse[i] × q[i] × scaleCode × sqrt(2 / n); for n = 256 and
  // scale code 100 it is 100 × 0.0884 ≈ 8.84.
  return static_cast<float>(parameters.scaleCode * std::sqrt(2.0 / tables.size));
}

void TUVDecoder::Dequantise(const TUVSubBlockTables& tables, SubBlockKind kind, float scale,
                            const int16_t* q, ChannelState* channel) {
  const uint32_t n = tables.size;
  const float* __restrict w = weights_;
  if (kind == SubBlockKind::kOrdinary) {
    float* __restrict out = channel->current;
    for (uint32_t i = 0; i < n; i++) out[i] = w[i] * static_cast<float>(q[i]) * scale;
    return;
  }
  // Half the coefficients, as the odd entries.
  float* __restrict out = kind == SubBlockKind::kOpening ? channel->previous : channel->current;
  for (uint32_t i = 0; i < n / 2; i++) {
    out[2 * i] = 0.0f;
    out[2 * i + 1] = w[2 * i + 1] * static_cast<float>(q[i]) * scale;
  }
}

void TUVDecoder::FinishSubBlock(const TUVSubBlockTables& tables, SubBlockKind kind,
                                ChannelState* channel) {
  const uint32_t n = tables.size;
  // An opening sub-block yields no samples: copying each odd value v into its even slot makes the
  // butterfly leave (v, 0), so previous holds v where the next overlap reads it.
  if (kind == SubBlockKind::kOpening) {
    float* x = channel->previous;
    RotateTUVCoefficients(tables, x);
    for (uint32_t j = 0; j < n / 2; j++) x[2 * j] = x[2 * j + 1];
    PairButterfly(x, n);
    return;
  }
  float* x = channel->current;
  RotateTUVCoefficients(tables, x);
  if (kind == SubBlockKind::kClosing) {
    // The negated copy makes the butterfly leave (0, -v), so the closing sub-block's odd entries
    // hold -v for the overlap.
    for (uint32_t j = 0; j < n / 2; j++) x[2 * j] = -x[2 * j + 1];
  }
  PairButterfly(x, n);
  Overlap(channel->previous, x, channel->overlapped, n);
  float* result = channel->overlapped;
  // A closing sub-block leaves the buffers where they are, since the next run's opening sub-block
  // rewrites previous.
  if (kind == SubBlockKind::kOrdinary) {
    // This sub-block's pairs are the next one's previous buffer.
    channel->overlapped = channel->previous;
    channel->previous = x;
    channel->current = result;
  }
  cosine_.Inverse(result, transformed_, n, scratch_);
  // Only min(remaining, n) samples are stored: with 100 left and n = 256, 156 are dropped, and
  // later sub-blocks store none.
  const uint32_t count = std::min(channel->remaining, n);
  StoreSamples(transformed_, count, channel->output, info_.channels);
  channel->output += static_cast<size_t>(count) * info_.channels;
  channel->remaining -= count;
}
