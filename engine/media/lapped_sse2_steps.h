#pragma once
// Steps that the 128-bit and 256-bit routines of the lapped stages share:
// the transposition of eight rows of eight 16-bit values, and the vertical
// overlap of a block's rotated rows with the state of the block above.
#if defined(__SSE2__)
#include <emmintrin.h>

inline void TransposeWords8x8(__m128i r[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Rows 2r and 2r + 1 become o + d and o − d, where d = 4·x[2r] − x[2r + 1]
// and o is the sum kept from the block above; the state then keeps this
// block's sum 4·x[2r] + x[2r + 1] and d. 16-bit lanes: every value here is
// stored cut to 16 bits.
inline void LappedVerticalOverlap(__m128i x[8], __m128i* vertical) {
  for (int r = 0; r < 4; r++) {
    const __m128i even4 = _mm_slli_epi16(x[2 * r], 2);
    const __m128i s = _mm_add_epi16(even4, x[2 * r + 1]);
    const __m128i d = _mm_sub_epi16(even4, x[2 * r + 1]);
    const __m128i o = _mm_loadu_si128(vertical + 2 * r);
    _mm_storeu_si128(vertical + 2 * r, s);
    _mm_storeu_si128(vertical + 2 * r + 1, d);
    x[2 * r] = _mm_add_epi16(o, d);
    x[2 * r + 1] = _mm_sub_epi16(o, d);
  }
}
#endif
