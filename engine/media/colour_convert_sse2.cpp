// The vector colour conversion: eight pixels at a time in 16-bit lanes.
// Every intermediate fits a lane and the byte packing clamps to 0..255, so
// the results equal the plain routine's.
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
    // The signed differences in the high bytes are 256 U and 256 V; the
    // high half of a product with 256 c / 4, 256 c / 2 rounds down like
    // the shifts: (7U) >> 2 = (256U × 448) >> 16, (3V) >> 1 = (256V × 384)
    // >> 16, and (3U + 6V) >> 3 = ((U + 2V) × 24576) >> 16.
    const __m128i u256 = _mm_unpacklo_epi8(zero, load8(1));
    const __m128i v256 = _mm_unpacklo_epi8(zero, load8(2));
    const __m128i blue = _mm_add_epi16(y, _mm_mulhi_epi16(u256, _mm_set1_epi16(448)));
    const __m128i red = _mm_add_epi16(y, _mm_mulhi_epi16(v256, _mm_set1_epi16(384)));
    const __m128i uPlus2v = _mm_add_epi16(_mm_srai_epi16(u256, 8), _mm_srai_epi16(v256, 7));
    const __m128i green = _mm_sub_epi16(y, _mm_mulhi_epi16(uPlus2v, _mm_set1_epi16(24576)));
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

// The averages are those of the values offset by 128, which the unsigned
// byte average (rounding up) gives directly.
bool EnlargeColourDifferenceBlockVector(const int16_t block[64], uint8_t* target, uint32_t stride) {
  const __m128i offset = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i firstBytes = _mm_set_epi32(0, 0xFF, 0, 0xFF);
  __m128i rows[8];  // each block row offset by 128 in the low 8 bytes
  for (int y = 0; y < 8; y += 2) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * y));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * y + 8));
    const __m128i bytes = _mm_xor_si128(_mm_packs_epi16(a, b), offset);
    rows[y] = bytes;
    rows[y + 1] = _mm_srli_si128(bytes, 8);
  }
  for (int y = 0; y < 8; y++) {
    // Low half: block row y (output line 2y); high half: its average with
    // the row below (line 2y + 1; line 15 repeats row 7).
    const __m128i below = rows[y < 7 ? y + 1 : 7];
    const __m128i pair = _mm_unpacklo_epi64(rows[y], _mm_avg_epu8(rows[y], below));
    // r[x - 1] within each half, r[-1] = r[0].
    const __m128i left = _mm_or_si128(_mm_slli_epi64(pair, 8), _mm_and_si128(pair, firstBytes));
    const __m128i between = _mm_avg_epu8(left, pair);
    const __m128i even = _mm_xor_si128(_mm_unpacklo_epi8(pair, between), offset);
    const __m128i odd = _mm_xor_si128(_mm_unpackhi_epi8(pair, between), offset);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + (2 * y) * stride), even);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + (2 * y + 1) * stride), odd);
  }
  return true;
}

#else

uint32_t ConvertLineVector(const uint8_t* const*, uint8_t*, uint32_t, bool) { return 0; }
bool EnlargeColourDifferenceBlockVector(const int16_t*, uint8_t*, uint32_t) { return false; }

#endif
