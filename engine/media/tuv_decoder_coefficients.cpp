// The quantised coefficients of the transform sound codec. The arithmetic
// code carries them as 16-bit words in order; the byte codes carry every
// high byte, then every low byte, the stream listing coefficient 0 of every
// block, then coefficient 1 of every block, and so on.
#include "engine/media/tuv_decoder.h"

namespace {

// Units are 256 coefficients or more, so strips of 64 divide them.
constexpr uint32_t kStrip = 64;

// The high byte is coded relative to the sign of the low byte, so small
// negative values have a zero high byte.
// Written without a branch: the signs of the low bytes are random.
inline int16_t CombineBytes(int8_t high, int8_t low) {
  const int32_t signFill = static_cast<int32_t>(low) >> 8;  // 0 or -1
  const uint32_t h = static_cast<uint32_t>(high ^ signFill) & 0xFF;
  return static_cast<int16_t>((h << 8) | static_cast<uint8_t>(low));
}

}  // namespace

bool TUVDecoder::DecodeCoefficients(QUVRADecodeContext* context, bool key, uint32_t blocks) {
  const uint32_t count = blocks * subbandSize_ * info_.channels;
  coefficientCount_ = 0;
  if (info_.architecture == kQVIArchArithmetic) {
    if (key) {
      if (context->InitArithmeticContext() != 0) return false;
    } else {
      context->ResetArithmeticCode();
    }
    if (context->DecodeArithmeticWords(coefficients_, count) < count) return false;
    coefficientCount_ = count;
    return true;
  }

  if (key && context->InitHuffmanContext(1) != 0) return false;
  if (!Reserve(symbols_, &symbolsCapacity_, 2 * size_t{count})) {
    return false;
  }
  if (context->DecodeSymbols(symbols_, 2 * count) < 2 * count) return false;

  // Joint stereo keeps both channels of a block in one unit of 2S.
  const uint32_t unit = IsJointStereo() ? 2 * subbandSize_ : subbandSize_;
  const uint32_t units = count / unit;
  // A transposition, done in strips of kStrip coefficients so that both
  // the byte rows read and the coefficient rows written stay in the cache.
  const int8_t* high = symbols_;
  const int8_t* low = symbols_ + count;
  for (uint32_t j0 = 0; j0 < unit; j0 += kStrip) {
    for (uint32_t u = 0; u < units; u++) {
      int16_t* out = coefficients_ + size_t{u} * unit + j0;
      const size_t first = size_t{j0} * units + u;
      for (uint32_t j = 0; j < kStrip; j++) {
        out[j] = CombineBytes(high[first + j * units], low[first + j * units]);
      }
    }
  }
  coefficientCount_ = count;
  return true;
}
