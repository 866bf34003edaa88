// The blending kernels with 256-bit vectors: eight words at a time with the
// 128-bit kernels' sixteen-bit products, so the results equal the plain
// kernels'. A short end of a line is read and written through lane masks
// instead of a word-by-word tail. Turned sprites read their eight samples
// with one gather from 32-bit positions.
#include "engine/graphics/pixel_kernels.h"
#include "engine/media/avx2_support.h"

#if HALVO_MEDIA_AVX2
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>

namespace {

// (byte x factor) >> 8 for every byte; each word's factor in both of its
// sixteen-bit lanes.
HALVO_TARGET_AVX2 inline __m256i ScaleBytes8(__m256i words, __m256i factors) {
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  const __m256i even =
      _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(words, lowBytes), factors), 8);
  const __m256i odd =
      _mm256_andnot_si256(lowBytes, _mm256_mullo_epi16(_mm256_srli_epi16(words, 8), factors));
  return _mm256_or_si256(even, odd);
}

// Premultiplied blend of eight source words over eight target words; the
// inverted target alpha lets one multiply serve colour and alpha.
HALVO_TARGET_AVX2 inline __m256i BlendOver8(__m256i d, __m256i s) {
  const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i k = _mm256_sub_epi32(_mm256_set1_epi32(256), _mm256_srli_epi32(s, 24));
  const __m256i factors = _mm256_or_si256(k, _mm256_slli_epi32(k, 16));
  const __m256i scaled = ScaleBytes8(_mm256_xor_si256(d, alphaByte), factors);
  const __m256i sum = _mm256_adds_epu8(scaled, _mm256_andnot_si256(alphaByte, s));
  return _mm256_xor_si256(sum, alphaByte);
}

HALVO_TARGET_AVX2 inline __m256i LaneIndexes() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }

// All lanes below `remaining` (all eight when it is 8 or more).
HALVO_TARGET_AVX2 inline __m256i LanesBelow(int32_t remaining) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(remaining), LaneIndexes());
}

HALVO_TARGET_AVX2 inline __m256i Load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
HALVO_TARGET_AVX2 inline void Store8(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
HALVO_TARGET_AVX2 inline __m256i LoadMasked(const uint32_t* p, __m256i mask) {
  return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask);
}
HALVO_TARGET_AVX2 inline void StoreMasked(uint32_t* p, __m256i mask, __m256i v) {
  _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, v);
}

HALVO_TARGET_AVX2 inline bool AllOpaque(__m256i s) {
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, opaque), opaque)) == -1;
}

// scale 256: the plain blend, where empty groups are skipped and opaque
// ones stored as they are (the blend's own results); otherwise every source
// word is scaled first.
HALVO_TARGET_AVX2 inline void BlendLine(uint32_t* target, const uint32_t* source, int32_t count,
                                        uint32_t scale) {
  const __m256i lanes = _mm256_set1_epi16(static_cast<int16_t>(scale));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i s = Load8(source + i);
    if (_mm256_testz_si256(s, s)) continue;
    if (scale == 256) {
      if (AllOpaque(s)) {
        Store8(target + i, s);
        continue;
      }
    } else {
      s = ScaleBytes8(s, lanes);
    }
    Store8(target + i, BlendOver8(Load8(target + i), s));
  }
  if (i == count) return;
  const __m256i mask = LanesBelow(count - i);
  __m256i s = LoadMasked(source + i, mask);
  if (_mm256_testz_si256(s, s)) return;
  if (scale != 256) s = ScaleBytes8(s, lanes);
  StoreMasked(target + i, mask, BlendOver8(LoadMasked(target + i, mask), s));
}

HALVO_TARGET_AVX2 void Avx2BlendOver(uint32_t* target, const uint32_t* source, int32_t count) {
  BlendLine(target, source, count, 256);
}

HALVO_TARGET_AVX2 void Avx2BlendOverScaled(uint32_t* target, const uint32_t* source,
                                           int32_t count, uint32_t scale) {
  BlendLine(target, source, count, scale);
}

HALVO_TARGET_AVX2 void Avx2BlendOverRect(uint8_t* target, ptrdiff_t targetPitch,
                                         const uint8_t* source, ptrdiff_t sourcePitch,
                                         int32_t width, int32_t height, uint32_t scale) {
  for (int32_t row = 0; row < height; ++row, target += targetPitch, source += sourcePitch) {
    // The target rows of a sprite lie far apart; ask for the next two
    // while this one is blended.
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(target) + 2 * targetPitch;
    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead + 4 * width - 4), _MM_HINT_T0);
    BlendLine(reinterpret_cast<uint32_t*>(target), reinterpret_cast<const uint32_t*>(source),
              width, scale);
  }
}

// Each word's alpha in all four lanes of its sixteen-bit form.
HALVO_TARGET_AVX2 inline __m256i BroadcastAlpha8(__m256i wide) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(wide, 0xFF), 0xFF);
}

// Adds the colour weighted by each word's alpha; eight words in sixteen-bit
// lanes, as the 128-bit kernel does four.
HALVO_TARGET_AVX2 inline __m256i AddColour8(__m256i s, __m256i colourLanes, bool mmxForm) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i aLow = BroadcastAlpha8(_mm256_unpacklo_epi8(s, zero));
  const __m256i aHigh = BroadcastAlpha8(_mm256_unpackhi_epi8(s, zero));
  __m256i termLow;
  __m256i termHigh;
  if (mmxForm) {
    // (a (c + 1)) >> 8; the alpha lane multiplies by 0 + 0.
    const __m256i cPlusOne = _mm256_add_epi16(
        colourLanes, _mm256_setr_epi16(1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0));
    termLow = _mm256_srli_epi16(_mm256_mullo_epi16(aLow, cPlusOne), 8);
    termHigh = _mm256_srli_epi16(_mm256_mullo_epi16(aHigh, cPlusOne), 8);
  } else {
    // (c (a + 1)) >> 8; the alpha lane has c = 0.
    const __m256i one = _mm256_set1_epi16(1);
    termLow = _mm256_srli_epi16(_mm256_mullo_epi16(colourLanes, _mm256_add_epi16(aLow, one)), 8);
    termHigh = _mm256_srli_epi16(_mm256_mullo_epi16(colourLanes, _mm256_add_epi16(aHigh, one)), 8);
  }
  return _mm256_adds_epu8(s, _mm256_packus_epi16(termLow, termHigh));
}

HALVO_TARGET_AVX2 void Avx2AddColour(uint32_t* words, int32_t count, uint32_t colour,
                                     bool mmxForm) {
  // The colour in the blue, green and red lanes of every word, 0 in alpha.
  const __m256i colourLanes = _mm256_unpacklo_epi8(
      _mm256_set1_epi32(static_cast<int>(colour & 0x00FFFFFFu)), _mm256_setzero_si256());
  int32_t i = 0;
  for (; i + 8 <= count; i += 8)
    Store8(words + i, AddColour8(Load8(words + i), colourLanes, mmxForm));
  if (i == count) return;
  const __m256i mask = LanesBelow(count - i);
  StoreMasked(words + i, mask, AddColour8(LoadMasked(words + i, mask), colourLanes, mmxForm));
}

// Whether the walk's sample positions and byte offsets fit 32-bit lanes:
// the positions are in 0 ... 2^31 - 1 at both ends of the line (and so in
// between), and so is every offset row x pitch + column x 4.
bool FitsLanes(const PXLSampleWalk& walk, int32_t count) {
  constexpr int64_t kLimit = int64_t{1} << 31;
  const int64_t last = count - 1;
  const int64_t us[2] = {walk.u, walk.u + last * walk.du};
  const int64_t vs[2] = {walk.v, walk.v + last * walk.dv};
  for (int end = 0; end < 2; ++end)
    if (us[end] < 0 || us[end] >= kLimit || vs[end] < 0 || vs[end] >= kLimit) return false;
  const int64_t rows = std::max(vs[0], vs[1]) >> 16;
  const int64_t columns = std::max(us[0], us[1]) >> 16;
  return rows * std::llabs(walk.pitch) + 4 * columns < kLimit;
}

// The eight words at the lanes' positions where the mask is set (0
// elsewhere), alpha forced, scaled by the lanes' factor when kScaled.
template <bool kScaled>
HALVO_TARGET_AVX2 inline __m256i Sample8(const int* pixels, __m256i pitch, __m256i u, __m256i v,
                                         __m256i mask, __m256i force, __m256i lanes) {
  const __m256i offsets = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(v, 16), pitch),
                                           _mm256_slli_epi32(_mm256_srli_epi32(u, 16), 2));
  const __m256i s = _mm256_or_si256(
      _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), pixels, offsets, mask, 1), force);
  return kScaled ? ScaleBytes8(s, lanes) : s;
}

// No test for empty groups here: it would wait for the gather, and the
// blend leaves the target as it is under an empty word anyway.
template <bool kScaled>
HALVO_TARGET_AVX2 void BlendSampledLine(uint32_t* target, const PXLSampleWalk& walk,
                                        int32_t count, uint32_t scale) {
  // Lanes wrap modulo 2^32 like the 64-bit positions they stand for, so
  // every position inside the line comes out exact; lanes past its end are
  // masked off before they are read.
  auto lane = [](int64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); };
  const __m256i steps = LaneIndexes();
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(lane(walk.u)),
                               _mm256_mullo_epi32(steps, _mm256_set1_epi32(lane(walk.du))));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(lane(walk.v)),
                               _mm256_mullo_epi32(steps, _mm256_set1_epi32(lane(walk.dv))));
  const __m256i du8 = _mm256_set1_epi32(lane(8 * walk.du));
  const __m256i dv8 = _mm256_set1_epi32(lane(8 * walk.dv));
  const __m256i pitch = _mm256_set1_epi32(lane(walk.pitch));
  const __m256i force = _mm256_set1_epi32(lane(walk.forceAlpha));
  const __m256i lanes = _mm256_set1_epi16(static_cast<int16_t>(scale));
  const auto* pixels = reinterpret_cast<const int*>(walk.pixels);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i s = Sample8<kScaled>(pixels, pitch, u, v, _mm256_set1_epi32(-1), force, lanes);
    Store8(target + i, BlendOver8(Load8(target + i), s));
    u = _mm256_add_epi32(u, du8);
    v = _mm256_add_epi32(v, dv8);
  }
  if (i == count) return;
  const __m256i mask = LanesBelow(count - i);
  StoreMasked(target + i, mask, BlendOver8(LoadMasked(target + i, mask), Sample8<kScaled>(pixels, pitch, u, v, mask, force, lanes)));
}

HALVO_TARGET_AVX2 void Avx2BlendOverSampled(uint32_t* target, const PXLSampleWalk& walk,
                                            int32_t count, uint32_t scale) {
  if (count <= 0) return;
  if (!FitsLanes(walk, count))
    PXLVectorKernels().blendOverSampled(target, walk, count, scale);
  else if (scale == 256)
    BlendSampledLine<false>(target, walk, count, scale);
  else
    BlendSampledLine<true>(target, walk, count, scale);
}

}  // namespace

const PXLLineKernels* PXLAvx2Kernels() {
  if (!ProcessorHasAvx2()) return nullptr;
  // Scaling alone stays with the 128-bit kernel: it serves only the rare
  // lines with both an added colour and a transparency.
  static const PXLLineKernels kernels = {
      Avx2BlendOver,
      Avx2BlendOverScaled,
      PXLVectorKernels().scaleBytes,
      Avx2AddColour,
      Avx2BlendOverRect,
      Avx2BlendOverSampled,
  };
  return &kernels;
}

#else

const PXLLineKernels* PXLAvx2Kernels() { return nullptr; }

#endif
