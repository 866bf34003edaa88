// The colour conversion with 256-bit vectors: sixteen pixels at a time in
// 16-bit lanes, with the same products as the 128-bit routine (see there),
// so the results equal the plain routine's.
#include "engine/media/avx2_support.h"
#include "engine/media/colour_convert.h"

#if HALVO_MEDIA_AVX2
#include <immintrin.h>

namespace {

template <bool kWithAlpha>
HALVO_TARGET_AVX2 uint32_t ConvertLine(const uint8_t* const planes[4], uint8_t* destination,
                                       uint32_t count) {
  const __m256i keepMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  uint32_t x = 0;
  for (; x + 16 <= count; x += 16) {
    auto load16 = [&](int plane) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[plane] + x));
    };
    const __m256i y = _mm256_cvtepu8_epi16(load16(0));
    const __m256i u256 = _mm256_slli_epi16(_mm256_cvtepu8_epi16(load16(1)), 8);
    const __m256i v256 = _mm256_slli_epi16(_mm256_cvtepu8_epi16(load16(2)), 8);
    const __m256i blue = _mm256_add_epi16(y, _mm256_mulhi_epi16(u256, _mm256_set1_epi16(448)));
    const __m256i red = _mm256_add_epi16(y, _mm256_mulhi_epi16(v256, _mm256_set1_epi16(384)));
    const __m256i uPlus2v = _mm256_add_epi16(_mm256_srai_epi16(u256, 8), _mm256_srai_epi16(v256, 7));
    const __m256i green = _mm256_sub_epi16(y, _mm256_mulhi_epi16(uPlus2v, _mm256_set1_epi16(24576)));
    const __m256i alpha = kWithAlpha ? _mm256_cvtepu8_epi16(load16(3)) : _mm256_setzero_si256();
    // Per 128-bit half (pixels 0-7, then 8-15): blue and green bytes, red
    // and alpha bytes, interleaved into pixels.
    const __m256i blueGreen = _mm256_packus_epi16(blue, green);
    const __m256i redAlpha = _mm256_packus_epi16(red, alpha);
    const __m256i bg = _mm256_unpacklo_epi8(blueGreen, _mm256_bsrli_epi128(blueGreen, 8));
    const __m256i ra = _mm256_unpacklo_epi8(redAlpha, _mm256_bsrli_epi128(redAlpha, 8));
    const __m256i low = _mm256_unpacklo_epi16(bg, ra);   // pixels 0-3 and 8-11
    const __m256i high = _mm256_unpackhi_epi16(bg, ra);  // pixels 4-7 and 12-15
    __m256i first = _mm256_permute2x128_si256(low, high, 0x20);
    __m256i second = _mm256_permute2x128_si256(low, high, 0x31);
    auto* out = reinterpret_cast<__m256i*>(destination + 4 * x);
    if (!kWithAlpha) {
      // Byte 3 keeps what the picture holds.
      first = _mm256_or_si256(first, _mm256_and_si256(_mm256_loadu_si256(out), keepMask));
      second = _mm256_or_si256(second, _mm256_and_si256(_mm256_loadu_si256(out + 1), keepMask));
    }
    _mm256_storeu_si256(out, first);
    _mm256_storeu_si256(out + 1, second);
  }
  return x;
}

HALVO_TARGET_AVX2 uint32_t ConvertLineAvx2Routine(const uint8_t* const planes[4],
                                                  uint8_t* destination, uint32_t count,
                                                  bool withAlpha) {
  return withAlpha ? ConvertLine<true>(planes, destination, count)
                   : ConvertLine<false>(planes, destination, count);
}

}  // namespace

ConvertLineFunc ConvertLineAvx2() { return ProcessorHasAvx2() ? ConvertLineAvx2Routine : nullptr; }

#else

ConvertLineFunc ConvertLineAvx2() { return nullptr; }

#endif
