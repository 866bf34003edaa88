// The vector kernels: four words at a time as sixteen-bit lanes. Every
// product is at most 255 x 256 = 65280 and fits a lane exactly, so the
// results equal the plain kernels'.
#include "engine/graphics/pixel_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace {

// Each word's alpha in all four lanes of its half.
inline __m128i BroadcastAlpha(__m128i wide) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF);
}

// (byte x factor) >> 8 for every byte, the factor of each word in both of
// its sixteen-bit lanes: the even and the odd bytes are multiplied apart
// and meet again in place.
inline __m128i ScaleBytes4(__m128i words, __m128i factors) {
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  const __m128i even = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(words, lowBytes), factors), 8);
  const __m128i odd = _mm_andnot_si128(lowBytes, _mm_mullo_epi16(_mm_srli_epi16(words, 8), factors));
  return _mm_or_si128(even, odd);
}

// Premultiplied blend of four source words over four target words.
inline __m128i BlendOver4(__m128i d, __m128i s) {
  const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // k = 256 - alpha, in both lanes of each word.
  const __m128i k = _mm_sub_epi32(_mm_set1_epi32(256), _mm_srli_epi32(s, 24));
  const __m128i factors = _mm_or_si128(k, _mm_slli_epi32(k, 16));
  // Inverting the target alpha lets one multiply serve both formulas:
  // alpha 255 - (((255 - d) k) >> 8) is the inverse of the colour form
  // without the added source.
  const __m128i scaled = ScaleBytes4(_mm_xor_si128(d, alphaByte), factors);
  const __m128i sum = _mm_adds_epu8(scaled, _mm_andnot_si128(alphaByte, s));
  return _mm_xor_si128(sum, alphaByte);
}

inline __m128i Scale4(__m128i s, __m128i scale) { return ScaleBytes4(s, scale); }

inline __m128i Load(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Eight words at a time: empty margins skip the arithmetic and opaque
// insides are stored as they are, with the blend's own results.
inline void BlendOverLine(uint32_t* target, const uint32_t* source, int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i s0 = Load(source + i);
    const __m128i s1 = Load(source + i + 4);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(s0, s1), zero)) == 0xFFFF) continue;
    const __m128i both = _mm_and_si128(_mm_and_si128(s0, s1), opaque);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(both, opaque)) == 0xFFFF) {
      Store(target + i, s0);
      Store(target + i + 4, s1);
      continue;
    }
    Store(target + i, BlendOver4(Load(target + i), s0));
    Store(target + i + 4, BlendOver4(Load(target + i + 4), s1));
  }
  for (; i + 4 <= count; i += 4) Store(target + i, BlendOver4(Load(target + i), Load(source + i)));
  for (; i < count; ++i) target[i] = PXLBlendOverWord(target[i], source[i]);
}

void VectorBlendOver(uint32_t* target, const uint32_t* source, int32_t count) {
  BlendOverLine(target, source, count);
}

inline void BlendOverScaledLine(uint32_t* target, const uint32_t* source, int32_t count,
                                uint32_t scale) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lanes = _mm_set1_epi16(static_cast<int16_t>(scale));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = Load(source + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
    Store(target + i, BlendOver4(Load(target + i), Scale4(s, lanes)));
  }
  for (; i < count; ++i) target[i] = PXLBlendOverWord(target[i], PXLScaleWord(source[i], scale));
}

void VectorBlendOverScaled(uint32_t* target, const uint32_t* source, int32_t count,
                           uint32_t scale) {
  BlendOverScaledLine(target, source, count, scale);
}

void VectorBlendOverRect(uint8_t* target, ptrdiff_t targetPitch, const uint8_t* source,
                         ptrdiff_t sourcePitch, int32_t width, int32_t height, uint32_t scale) {
  for (int32_t row = 0; row < height; ++row, target += targetPitch, source += sourcePitch) {
    auto* to = reinterpret_cast<uint32_t*>(target);
    const auto* from = reinterpret_cast<const uint32_t*>(source);
    // The target rows of a sprite lie far apart; ask for the next two
    // while this one is blended.
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(target) + 2 * targetPitch;
    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead + 4 * width - 4), _MM_HINT_T0);
    if (scale == 256)
      BlendOverLine(to, from, width);
    else
      BlendOverScaledLine(to, from, width, scale);
  }
}

void VectorScaleBytes(uint32_t* words, int32_t count, uint32_t scale) {
  const __m128i lanes = _mm_set1_epi16(static_cast<int16_t>(scale));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) Store(words + i, Scale4(Load(words + i), lanes));
  for (; i < count; ++i) words[i] = PXLScaleWord(words[i], scale);
}

void VectorAddColour(uint32_t* words, int32_t count, uint32_t colour, bool mmxForm) {
  const __m128i zero = _mm_setzero_si128();
  // The colour in the blue, green and red lanes of both halves, 0 in alpha.
  const __m128i colourLanes =
      _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour & 0x00FFFFFFu)), zero);
  const __m128i one = _mm_set_epi16(0, 1, 1, 1, 0, 1, 1, 1);
  const __m128i alphaOne = _mm_set1_epi16(1);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = Load(words + i);
    const __m128i aLow = BroadcastAlpha(_mm_unpacklo_epi8(s, zero));
    const __m128i aHigh = BroadcastAlpha(_mm_unpackhi_epi8(s, zero));
    __m128i termLow;
    __m128i termHigh;
    if (mmxForm) {
      // (a (c + 1)) >> 8; the alpha lane multiplies by 0 + 0.
      const __m128i cPlusOne = _mm_add_epi16(colourLanes, one);
      termLow = _mm_srli_epi16(_mm_mullo_epi16(aLow, cPlusOne), 8);
      termHigh = _mm_srli_epi16(_mm_mullo_epi16(aHigh, cPlusOne), 8);
    } else {
      // (c (a + 1)) >> 8; the alpha lane has c = 0.
      termLow = _mm_srli_epi16(_mm_mullo_epi16(colourLanes, _mm_add_epi16(aLow, alphaOne)), 8);
      termHigh = _mm_srli_epi16(_mm_mullo_epi16(colourLanes, _mm_add_epi16(aHigh, alphaOne)), 8);
    }
    Store(words + i, _mm_adds_epu8(s, _mm_packus_epi16(termLow, termHigh)));
  }
  for (; i < count; ++i) words[i] = PXLAddColourWord(words[i], colour, mmxForm);
}

void VectorBlendOverSampled(uint32_t* target, const PXLSampleWalk& walk, int32_t count,
                            uint32_t scale) {
  // Locals, so that the stores to the target cannot be taken to change them.
  const uint8_t* const pixels = walk.pixels;
  const ptrdiff_t pitch = walk.pitch;
  const int64_t du = walk.du;
  const int64_t dv = walk.dv;
  auto sample = [pixels, pitch](int64_t u, int64_t v) {
    uint32_t word;
    std::memcpy(&word, pixels + static_cast<ptrdiff_t>(v >> 16) * pitch + (u >> 16) * 4,
                sizeof word);
    return static_cast<int>(word);
  };
  const __m128i zero = _mm_setzero_si128();
  const __m128i force = _mm_set1_epi32(static_cast<int>(walk.forceAlpha));
  const __m128i lanes = _mm_set1_epi16(static_cast<int16_t>(scale));
  int64_t u = walk.u;
  int64_t v = walk.v;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const int w0 = sample(u, v);
    const int w1 = sample(u + du, v + dv);
    const int w2 = sample(u + 2 * du, v + 2 * dv);
    const int w3 = sample(u + 3 * du, v + 3 * dv);
    u += 4 * du;
    v += 4 * dv;
    __m128i s = _mm_or_si128(_mm_set_epi32(w3, w2, w1, w0), force);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
    if (scale != 256) s = Scale4(s, lanes);
    Store(target + i, BlendOver4(Load(target + i), s));
  }
  for (; i < count; ++i, u += du, v += dv)
    target[i] = PXLBlendOverWord(target[i], PXLScaleWord(PXLSample(walk, u, v), scale));
}

constexpr PXLLineKernels kVectorKernels = {
    VectorBlendOver, VectorBlendOverScaled, VectorScaleBytes,
    VectorAddColour, VectorBlendOverRect,   VectorBlendOverSampled,
};

}  // namespace

const PXLLineKernels& PXLVectorKernels() { return kVectorKernels; }

#else

const PXLLineKernels& PXLVectorKernels() { return PXLPlainKernels(); }

#endif
