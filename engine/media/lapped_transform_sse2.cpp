// The vector lapped stages: the vertical stages on whole block rows (eight
// columns at once), the horizontal ones on whole columns after a
// transposition. Products of a 16-bit value and a constant are exact in
// 32-bit lanes; the rotation chains also multiply their intermediate sums,
// which the vector unit can do exactly only while those fit 16 bits, so a
// block whose sums do not takes the plain route for that direction (before
// anything of it is stored). Sums wrap and stored values are cut to 16
// bits as in the plain routine.
#include "engine/media/lapped_transform.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "engine/media/block_transform_tables.h"
#include "engine/media/lapped_sse2_steps.h"

namespace {

struct Wide {  // eight 32-bit lanes
  __m128i lo, hi;
};

Wide Product(__m128i x, int16_t constant) {
  const __m128i c = _mm_set1_epi16(constant);
  const __m128i low = _mm_mullo_epi16(x, c);
  const __m128i high = _mm_mulhi_epi16(x, c);
  return {_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)};
}
Wide Widen(__m128i x) {
  return {_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16), _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16)};
}
Wide operator+(Wide a, Wide b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
Wide operator-(Wide a, Wide b) { return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)}; }
Wide operator>>(Wide a, int n) { return {_mm_srai_epi32(a.lo, n), _mm_srai_epi32(a.hi, n)}; }
Wide operator<<(Wide a, int n) { return {_mm_slli_epi32(a.lo, n), _mm_slli_epi32(a.hi, n)}; }

// The low 16 bits of every lane.
__m128i Cut(Wide a) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a.lo, 16), 16),
                         _mm_srai_epi32(_mm_slli_epi32(a.hi, 16), 16));
}

// The lanes as 16-bit values; false when one does not fit.
bool Narrow(Wide a, __m128i* out) {
  const __m128i packed = _mm_packs_epi32(a.lo, a.hi);
  const Wide back = Widen(packed);
  const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(back.lo, a.lo), _mm_cmpeq_epi32(back.hi, a.hi));
  *out = packed;
  return _mm_movemask_epi8(same) == 0xFFFF;
}

constexpr int16_t S1 = kRotation1Sin, C1 = kRotation1Cos;
constexpr int16_t S2 = kRotation2Sin, C2 = kRotation2Cos;
constexpr int16_t S3 = kRotation3Sin, C3 = kRotation3Cos;

// True when the odd values are all 0: the chains leave them 0.
bool OddAreZero(const __m128i x[8]) {
  const __m128i any = _mm_or_si128(_mm_or_si128(x[1], x[3]), _mm_or_si128(x[5], x[7]));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) == 0xFFFF;
}

// The vertical chain on rows 1, 3, 5 and 7 (x1 and x3 scaled by 16, shifts
// 11, 13, 15 and 17).
bool RotateVertical(__m128i x[8]) {
  if (OddAreZero(x)) return true;
  const Wide t = (Product(x[5], S3) + Product(x[7], C3)) >> 11;
  const Wide new7 = (Product(x[7], S3) - Product(x[5], C3)) >> 13;
  __m128i t16, t2_16;
  if (!Narrow(t, &t16)) return false;
  const Wide t2 = ((Product(x[3], S2) << 4) + Product(t16, C2)) >> 15;
  const Wide new5 = (Product(t16, S2) - (Product(x[3], C2) << 4)) >> 17;
  if (!Narrow(t2, &t2_16)) return false;
  const Wide new1 = ((Product(x[1], S1) << 4) + Product(t2_16, C1)) >> 17;
  const Wide new3 = (Product(t2_16, S1) - (Product(x[1], C1) << 4)) >> 17;
  x[1] = Cut(new1);
  x[3] = Cut(new3);
  x[5] = Cut(new5);
  x[7] = Cut(new7);
  return true;
}

// The horizontal chain on columns 1, 3, 5 and 7 (every shift 15).
bool RotateHorizontal(__m128i x[8]) {
  if (OddAreZero(x)) return true;
  const Wide t = (Product(x[5], S3) + Product(x[7], C3)) >> 15;
  const Wide new7 = (Product(x[7], S3) - Product(x[5], C3)) >> 15;
  __m128i t16, t2_16;
  if (!Narrow(t, &t16)) return false;
  const Wide t2 = (Product(x[3], S2) + Product(t16, C2)) >> 15;
  const Wide new5 = (Product(t16, S2) - Product(x[3], C2)) >> 15;
  if (!Narrow(t2, &t2_16)) return false;
  const Wide new1 = (Product(x[1], S1) + Product(t2_16, C1)) >> 15;
  const Wide new3 = (Product(t2_16, S1) - Product(x[1], C1)) >> 15;
  x[1] = Cut(new1);
  x[3] = Cut(new3);
  x[5] = Cut(new5);
  x[7] = Cut(new7);
  return true;
}

}  // namespace

bool LappedInverseStagesVector(int16_t block[64], int16_t horizontalState[64],
                               int16_t verticalState[64]) {
  __m128i* rows = reinterpret_cast<__m128i*>(block);
  __m128i* vertical = reinterpret_cast<__m128i*>(verticalState);
  __m128i* horizontal = reinterpret_cast<__m128i*>(horizontalState);
  __m128i x[8];
  for (int v = 0; v < 8; v++) x[v] = _mm_loadu_si128(rows + v);
  if (!RotateVertical(x)) {
    LappedInverseStagesPlain(block, horizontalState, verticalState);
    return true;
  }
  LappedVerticalOverlap(x, vertical);
  TransposeWords8x8(x);  // x[u] is now column u
  if (!RotateHorizontal(x)) {
    TransposeWords8x8(x);
    for (int v = 0; v < 8; v++) _mm_storeu_si128(rows + v, x[v]);
    LappedHorizontalStagesPlain(block, horizontalState);
    return true;
  }
  for (int k = 0; k < 4; k++) {
    const Wide a = Widen(x[2 * k]), b = Widen(x[2 * k + 1]);
    const Wide s = a + b, d = a - b;
    const Wide o = Widen(_mm_loadu_si128(horizontal + 2 * k));
    _mm_storeu_si128(horizontal + 2 * k, Cut(s));
    _mm_storeu_si128(horizontal + 2 * k + 1, Cut(d));
    x[2 * k] = Cut((o + d) >> 1);
    x[2 * k + 1] = Cut((o - d) >> 1);
  }
  TransposeWords8x8(x);
  for (int v = 0; v < 8; v++) _mm_storeu_si128(rows + v, x[v]);
  return true;
}

#else

bool LappedInverseStagesVector(int16_t*, int16_t*, int16_t*) { return false; }

#endif
