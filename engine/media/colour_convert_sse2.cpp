// The vector colour conversion: eight pixels at a time in 16-bit lanes.
// Every intermediate fits a lane (|7U| ≤ 896, |3U + 6V| ≤ 1152) and the
// byte packing clamps to 0..255, so the results equal the plain routine's.
#include "engine/media/colour_convert.h"

#if defined(__SSE2__)
#include <emmintrin.h>

uint32_t ConvertLineVector(const uint8_t* const planes[4], uint8_t* destination, uint32_t count,
                           bool withAlpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  uint32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    auto load8 = [&](int plane) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(planes[plane] + x));
    };
    const __m128i y = _mm_unpacklo_epi8(load8(0), zero);
    // Signed bytes to 16 bits: into the high byte, then shift back.
    const __m128i u = _mm_srai_epi16(_mm_unpacklo_epi8(zero, load8(1)), 8);
    const __m128i v = _mm_srai_epi16(_mm_unpacklo_epi8(zero, load8(2)), 8);
    const __m128i u7 = _mm_sub_epi16(_mm_slli_epi16(u, 3), u);
    const __m128i blue = _mm_add_epi16(y, _mm_srai_epi16(u7, 2));
    const __m128i u3 = _mm_add_epi16(_mm_slli_epi16(u, 1), u);
    const __m128i v6 = _mm_add_epi16(_mm_slli_epi16(v, 2), _mm_slli_epi16(v, 1));
    const __m128i green = _mm_sub_epi16(y, _mm_srai_epi16(_mm_add_epi16(u3, v6), 3));
    const __m128i v3 = _mm_add_epi16(_mm_slli_epi16(v, 1), v);
    const __m128i red = _mm_add_epi16(y, _mm_srai_epi16(v3, 1));
    const __m128i alpha = withAlpha ? _mm_unpacklo_epi8(load8(3), zero) : zero;
    const __m128i blueGreen = _mm_packus_epi16(blue, green);  // b0..b7 g0..g7
    const __m128i redAlpha = _mm_packus_epi16(red, alpha);
    const __m128i bg = _mm_unpacklo_epi8(blueGreen, _mm_srli_si128(blueGreen, 8));
    const __m128i ra = _mm_unpacklo_epi8(redAlpha, _mm_srli_si128(redAlpha, 8));
    __m128i low = _mm_unpacklo_epi16(bg, ra);
    __m128i high = _mm_unpackhi_epi16(bg, ra);
    auto* out = reinterpret_cast<__m128i*>(destination + 4 * x);
    if (!withAlpha) {
      // Byte 3 keeps what the picture holds.
      low = _mm_or_si128(low, _mm_and_si128(_mm_loadu_si128(out), alphaMask));
      high = _mm_or_si128(high, _mm_and_si128(_mm_loadu_si128(out + 1), alphaMask));
    }
    _mm_storeu_si128(out, low);
    _mm_storeu_si128(out + 1, high);
  }
  return x;
}

#else

uint32_t ConvertLineVector(const uint8_t* const*, uint8_t*, uint32_t, bool) { return 0; }

#endif
