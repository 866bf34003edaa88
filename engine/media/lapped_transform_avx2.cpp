// The lapped stages with 256-bit vectors: the eight 32-bit values of a
// block row (or column) sit in one register, and every product pair of a
// rotation is one multiply-add on the two values interleaved. Products of
// 16-bit values and constants are exact, and no pair sum here leaves 32
// bits, so the values are the plain routine's. As in the 128-bit routine,
// the chains multiply intermediate sums, which the vector unit does only
// while they fit 16 bits; a block whose sums do not takes the plain route
// for that direction, before anything of it is stored.
#include "engine/media/avx2_support.h"
#include "engine/media/lapped_transform.h"

#if HALVO_MEDIA_AVX2
#include <immintrin.h>

#include "engine/media/block_transform_tables.h"
#include "engine/media/lapped_sse2_steps.h"

namespace {

constexpr int32_t Pack(int32_t low, int32_t high) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                              static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16);
}

// The eight values of a and b as (a[i], b[i]) pairs.
HALVO_TARGET_AVX2 inline __m256i Pair(__m128i a, __m128i b) {
  return _mm256_set_m128i(_mm_unpackhi_epi16(a, b), _mm_unpacklo_epi16(a, b));
}
// a[i] × ca + b[i] × cb for the pairs.
HALVO_TARGET_AVX2 inline __m256i MulAdd(__m256i pairs, int32_t ca, int32_t cb) {
  return _mm256_madd_epi16(pairs, _mm256_set1_epi32(Pack(ca, cb)));
}
HALVO_TARGET_AVX2 inline __m256i Widen(__m128i x) { return _mm256_cvtepi16_epi32(x); }
// The low 16 bits of every lane.
HALVO_TARGET_AVX2 inline __m128i Cut(__m256i a) {
  const __m256i low = _mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16);
  return _mm_packs_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
}
// The lanes as 16-bit values; false when one does not fit.
HALVO_TARGET_AVX2 inline bool Narrow(__m256i a, __m128i* out) {
  *out = _mm_packs_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
  const __m256i back = Widen(*out);
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(back, a)) == -1;
}

HALVO_TARGET_AVX2 inline bool OddAreZero(const __m128i x[8]) {
  const __m128i any = _mm_or_si128(_mm_or_si128(x[1], x[3]), _mm_or_si128(x[5], x[7]));
  return _mm_testz_si128(any, any) != 0;
}

constexpr int32_t S1 = kRotation1Sin, C1 = kRotation1Cos;
constexpr int32_t S2 = kRotation2Sin, C2 = kRotation2Cos;
constexpr int32_t S3 = kRotation3Sin, C3 = kRotation3Cos;

// The vertical chain on rows 1, 3, 5 and 7: x1 and x3 enter scaled by 16,
// which the products take as a shift of the 32-bit lane (wrapping like the
// plain routine's product).
HALVO_TARGET_AVX2 inline bool RotateVertical(__m128i x[8]) {
  if (OddAreZero(x)) return true;
  const __m256i p57 = Pair(x[5], x[7]);
  const __m256i t = _mm256_srai_epi32(MulAdd(p57, S3, C3), 11);
  const __m256i new7 = _mm256_srai_epi32(MulAdd(p57, -C3, S3), 13);
  __m128i t16, t2_16;
  if (!Narrow(t, &t16)) return false;
  const __m256i p3t = Pair(x[3], t16);
  const __m256i t2 = _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_slli_epi32(MulAdd(p3t, S2, 0), 4), MulAdd(p3t, 0, C2)), 15);
  const __m256i new5 = _mm256_srai_epi32(
      _mm256_sub_epi32(MulAdd(p3t, 0, S2), _mm256_slli_epi32(MulAdd(p3t, C2, 0), 4)), 17);
  if (!Narrow(t2, &t2_16)) return false;
  const __m256i p1t2 = Pair(x[1], t2_16);
  const __m256i new1 = _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_slli_epi32(MulAdd(p1t2, S1, 0), 4), MulAdd(p1t2, 0, C1)), 17);
  const __m256i new3 = _mm256_srai_epi32(
      _mm256_sub_epi32(MulAdd(p1t2, 0, S1), _mm256_slli_epi32(MulAdd(p1t2, C1, 0), 4)), 17);
  x[1] = Cut(new1);
  x[3] = Cut(new3);
  x[5] = Cut(new5);
  x[7] = Cut(new7);
  return true;
}

// The horizontal chain on columns 1, 3, 5 and 7 (every shift 15).
HALVO_TARGET_AVX2 inline bool RotateHorizontal(__m128i x[8]) {
  if (OddAreZero(x)) return true;
  const __m256i p57 = Pair(x[5], x[7]);
  const __m256i t = _mm256_srai_epi32(MulAdd(p57, S3, C3), 15);
  const __m256i new7 = _mm256_srai_epi32(MulAdd(p57, -C3, S3), 15);
  __m128i t16, t2_16;
  if (!Narrow(t, &t16)) return false;
  const __m256i p3t = Pair(x[3], t16);
  const __m256i t2 = _mm256_srai_epi32(MulAdd(p3t, S2, C2), 15);
  const __m256i new5 = _mm256_srai_epi32(MulAdd(p3t, -C2, S2), 15);
  if (!Narrow(t2, &t2_16)) return false;
  const __m256i p1t2 = Pair(x[1], t2_16);
  const __m256i new1 = _mm256_srai_epi32(MulAdd(p1t2, S1, C1), 15);
  const __m256i new3 = _mm256_srai_epi32(MulAdd(p1t2, -C1, S1), 15);
  x[1] = Cut(new1);
  x[3] = Cut(new3);
  x[5] = Cut(new5);
  x[7] = Cut(new7);
  return true;
}

HALVO_TARGET_AVX2 void LappedInverseStagesAvx2Routine(int16_t block[64], int16_t horizontalState[64],
                                                      int16_t verticalState[64]) {
  __m128i* rows = reinterpret_cast<__m128i*>(block);
  __m128i* vertical = reinterpret_cast<__m128i*>(verticalState);
  __m128i* horizontal = reinterpret_cast<__m128i*>(horizontalState);
  __m128i x[8];
  for (int v = 0; v < 8; v++) x[v] = _mm_loadu_si128(rows + v);
  if (!RotateVertical(x)) {
    LappedInverseStagesPlain(block, horizontalState, verticalState);
    return;
  }
  LappedVerticalOverlap(x, vertical);
  TransposeWords8x8(x);  // x[u] is now column u
  if (!RotateHorizontal(x)) {
    TransposeWords8x8(x);
    for (int v = 0; v < 8; v++) _mm_storeu_si128(rows + v, x[v]);
    LappedHorizontalStagesPlain(block, horizontalState);
    return;
  }
  for (int k = 0; k < 4; k++) {
    // The halves need the 17-bit sums and differences.
    const __m256i a = Widen(x[2 * k]), b = Widen(x[2 * k + 1]);
    const __m256i s = _mm256_add_epi32(a, b), d = _mm256_sub_epi32(a, b);
    const __m256i o = Widen(_mm_loadu_si128(horizontal + 2 * k));
    _mm_storeu_si128(horizontal + 2 * k, Cut(s));
    _mm_storeu_si128(horizontal + 2 * k + 1, Cut(d));
    x[2 * k] = Cut(_mm256_srai_epi32(_mm256_add_epi32(o, d), 1));
    x[2 * k + 1] = Cut(_mm256_srai_epi32(_mm256_sub_epi32(o, d), 1));
  }
  TransposeWords8x8(x);
  for (int v = 0; v < 8; v++) _mm_storeu_si128(rows + v, x[v]);
}

}  // namespace

LappedInverseStagesFunc LappedInverseStagesAvx2() {
  return ProcessorHasAvx2() ? LappedInverseStagesAvx2Routine : nullptr;
}

#else

LappedInverseStagesFunc LappedInverseStagesAvx2() { return nullptr; }

#endif
