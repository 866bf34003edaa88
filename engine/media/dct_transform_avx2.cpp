// The inverse cosine transform with 256-bit vectors: the first pass takes
// two block rows per multiply-add, the second both halves of an output
// row. The pair sums and the wrapping 32-bit additions are those of the
// 128-bit routine, so the values are the same. Trailing rows that are all
// zero add nothing to any sum and are left out.
#include "engine/media/avx2_support.h"
#include "engine/media/dct_transform.h"

#if HALVO_MEDIA_AVX2
#include <immintrin.h>

#include "engine/media/block_transform_tables.h"

namespace {

uint32_t PackPair(int16_t low, int16_t high) {
  return static_cast<uint16_t>(low) | static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16;
}

// Plain words, loaded by the vector routine: the constants are built
// without vector instructions.
struct Avx2Constants {
  alignas(32) uint32_t firstPass[4][2][8];  // [u pair][x half]: K[x][2p], K[x][2p + 1], both rows
  uint32_t secondPass[8][4];                // [y][v pair]: K[y][2q], K[y][2q + 1]
};

const Avx2Constants& Constants() {
  static const Avx2Constants constants = [] {
    Avx2Constants c{};
    for (int p = 0; p < 4; p++) {
      for (int half = 0; half < 2; half++) {
        for (int i = 0; i < 8; i++) {
          const int x = 4 * half + i % 4;
          c.firstPass[p][half][i] = PackPair(kInverseCosine[x][2 * p], kInverseCosine[x][2 * p + 1]);
        }
      }
    }
    for (int y = 0; y < 8; y++) {
      for (int q = 0; q < 4; q++) {
        c.secondPass[y][q] = PackPair(kInverseCosine[y][2 * q], kInverseCosine[y][2 * q + 1]);
      }
    }
    return c;
  }();
  return constants;
}

// Rows 2q and 2q + 1 in, their products pairs out: T values of both rows
// interleaved by column, columns 0-3 in the low half and 4-7 in the high.
template <int kPairs>
HALVO_TARGET_AVX2 inline void Transform(int16_t block[64], const Avx2Constants& c, __m128i shift1,
                                        __m128i shift2) {
  auto* rows = reinterpret_cast<__m256i*>(block);
  __m256i pairs[4];
  for (int q = 0; q < kPairs; q++) {
    const __m256i two = _mm256_loadu_si256(rows + q);
    __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
    const __m256i u[4] = {_mm256_shuffle_epi32(two, 0x00), _mm256_shuffle_epi32(two, 0x55),
                          _mm256_shuffle_epi32(two, 0xAA), _mm256_shuffle_epi32(two, 0xFF)};
    for (int p = 0; p < 4; p++) {
      const auto* k = reinterpret_cast<const __m256i*>(c.firstPass[p]);
      low = _mm256_add_epi32(low, _mm256_madd_epi16(u[p], _mm256_load_si256(k)));
      high = _mm256_add_epi32(high, _mm256_madd_epi16(u[p], _mm256_load_si256(k + 1)));
    }
    // Per half: T[x][v] for x = 0..7 (low half row 2q, high half row 2q + 1).
    const __m256i t = _mm256_packs_epi32(_mm256_sra_epi32(low, shift1), _mm256_sra_epi32(high, shift1));
    const __m256i halves = _mm256_permute4x64_epi64(t, 0xD8);
    pairs[q] = _mm256_unpacklo_epi16(halves, _mm256_bsrli_epi128(halves, 8));
  }
  for (int y = 0; y < 8; y += 2) {
    __m256i sums[2];
    for (int i = 0; i < 2; i++) {
      __m256i sum = _mm256_madd_epi16(pairs[0], _mm256_set1_epi32(static_cast<int>(c.secondPass[y + i][0])));
      for (int q = 1; q < kPairs; q++) {
        sum = _mm256_add_epi32(
            sum, _mm256_madd_epi16(pairs[q], _mm256_set1_epi32(static_cast<int>(c.secondPass[y + i][q]))));
      }
      sums[i] = _mm256_sra_epi32(sum, shift2);
    }
    // Per half: row y then row y + 1, columns 0-3 low and 4-7 high.
    const __m256i packed = _mm256_packs_epi32(sums[0], sums[1]);
    _mm256_storeu_si256(rows + y / 2, _mm256_permute4x64_epi64(packed, 0xD8));
  }
}

}  // namespace

HALVO_TARGET_AVX2 static void InverseCosineTransformAvx2Routine(int16_t block[64], int firstShift,
                                                                int secondShift) {
  const Avx2Constants& c = Constants();
  const __m128i shift1 = _mm_cvtsi32_si128(firstShift);
  const __m128i shift2 = _mm_cvtsi32_si128(secondShift);
  const auto* rows = reinterpret_cast<const __m256i*>(block);
  int pairs = 4;
  while (pairs > 0) {
    const __m256i two = _mm256_loadu_si256(rows + pairs - 1);
    if (!_mm256_testz_si256(two, two)) break;
    pairs--;
  }
  switch (pairs) {
    case 0:
      return;  // all zero stays zero
    case 1:
      return Transform<1>(block, c, shift1, shift2);
    case 2:
      return Transform<2>(block, c, shift1, shift2);
    case 3:
      return Transform<3>(block, c, shift1, shift2);
    default:
      return Transform<4>(block, c, shift1, shift2);
  }
}

InverseCosineTransformFunc InverseCosineTransformAvx2() {
  if (!ProcessorHasAvx2()) return nullptr;
  Constants();
  return InverseCosineTransformAvx2Routine;
}

#else

InverseCosineTransformFunc InverseCosineTransformAvx2() { return nullptr; }

#endif
