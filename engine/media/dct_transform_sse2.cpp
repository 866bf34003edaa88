// The vector inverse cosine transform: pairs of products summed by the
// multiply-add instruction into 32-bit lanes. No pair sum can overflow
// (|K| ≤ 16385), and the further 32-bit additions wrap like the plain
// routine's, so both give the same values.
#include "engine/media/dct_transform.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "engine/media/block_transform_tables.h"

namespace {

// Each 32-bit lane packs two table entries, the lower-indexed one in the low 16 bits, because the
// multiply-add pairs the low halves and the high halves of matching lanes.
struct VectorConstants {
  __m128i firstPass[4][2];   // [u pair][x half]: K[x][2p], K[x][2p + 1] interleaved
  __m128i secondPass[8][4];  // [y][v pair]: K[y][2q], K[y][2q + 1] in every lane
};

uint32_t PackPair(int16_t low, int16_t high) {
  return static_cast<uint16_t>(low) | static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16;
}

// Built once on first use as a function-local static; firstPass lane i of half h serves output
// column x = 4h + i.
const VectorConstants& Constants() {
  static const VectorConstants constants = [] {
    VectorConstants c{};
    for (int p = 0; p < 4; p++) {
      for (int half = 0; half < 2; half++) {
        int32_t lanes[4];
        for (int i = 0; i < 4; i++) {
          const int x = 4 * half + i;
          lanes[i] = static_cast<int32_t>(
              PackPair(kInverseCosine[x][2 * p], kInverseCosine[x][2 * p + 1]));
        }
        c.firstPass[p][half] = _mm_setr_epi32(lanes[0], lanes[1], lanes[2], lanes[3]);
      }
    }
    for (int y = 0; y < 8; y++) {
      for (int q = 0; q < 4; q++) {
        c.secondPass[y][q] = _mm_set1_epi32(
            static_cast<int32_t>(PackPair(kInverseCosine[y][2 * q], kInverseCosine[y][2 * q + 1])));
      }
    }
    return c;
  }();
  return constants;
}

}  // namespace

bool InverseCosineTransformVector(int16_t block[64], int firstShift, int secondShift) {
  const VectorConstants& c = Constants();
  const __m128i shift1 = _mm_cvtsi32_si128(firstShift);
  const __m128i shift2 = _mm_cvtsi32_si128(secondShift);
  __m128i t[8];  // t[v] holds T[x][v] for x = 0..7
  for (int v = 0; v < 8; v++) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * v));
    // Shuffles 0x00, 0x55, 0xAA and 0xFF broadcast 32-bit lane 0, 1, 2 and 3, so p1 holds X[v][2],
    // X[v][3] in every lane; its multiply-add with firstPass[1] gives X[v][2]K[x][2] +
    // X[v][3]K[x][3] for each x.
    const __m128i p0 = _mm_shuffle_epi32(row, 0x00);
    const __m128i p1 = _mm_shuffle_epi32(row, 0x55);
    const __m128i p2 = _mm_shuffle_epi32(row, 0xAA);
    const __m128i p3 = _mm_shuffle_epi32(row, 0xFF);
    __m128i low = _mm_add_epi32(
        _mm_add_epi32(_mm_madd_epi16(p0, c.firstPass[0][0]), _mm_madd_epi16(p1, c.firstPass[1][0])),
        _mm_add_epi32(_mm_madd_epi16(p2, c.firstPass[2][0]), _mm_madd_epi16(p3, c.firstPass[3][0])));
    __m128i high = _mm_add_epi32(
        _mm_add_epi32(_mm_madd_epi16(p0, c.firstPass[0][1]), _mm_madd_epi16(p1, c.firstPass[1][1])),
        _mm_add_epi32(_mm_madd_epi16(p2, c.firstPass[2][1]), _mm_madd_epi16(p3, c.firstPass[3][1])));
    // The shift count is read from the low word of shift1, and the pack puts columns 0-3 before
    // 4-7.
    t[v] = _mm_packs_epi32(_mm_sra_epi32(low, shift1), _mm_sra_epi32(high, shift1));
  }
  __m128i pairLow[4], pairHigh[4];
  // Interleaving rows 2q and 2q + 1 puts T[x][2q], T[x][2q + 1] side by side in lane x (x = 0..3
  // in pairLow, 4..7 in pairHigh), which is the shape the broadcast secondPass pairs multiply.
  for (int q = 0; q < 4; q++) {
    pairLow[q] = _mm_unpacklo_epi16(t[2 * q], t[2 * q + 1]);
    pairHigh[q] = _mm_unpackhi_epi16(t[2 * q], t[2 * q + 1]);
  }
  // Every row was read into t before this loop, so overwriting the block row by row cannot disturb
  // later outputs.
  for (int y = 0; y < 8; y++) {
    const __m128i* k = c.secondPass[y];
    __m128i low = _mm_add_epi32(
        _mm_add_epi32(_mm_madd_epi16(pairLow[0], k[0]), _mm_madd_epi16(pairLow[1], k[1])),
        _mm_add_epi32(_mm_madd_epi16(pairLow[2], k[2]), _mm_madd_epi16(pairLow[3], k[3])));
    __m128i high = _mm_add_epi32(
        _mm_add_epi32(_mm_madd_epi16(pairHigh[0], k[0]), _mm_madd_epi16(pairHigh[1], k[1])),
        _mm_add_epi32(_mm_madd_epi16(pairHigh[2], k[2]), _mm_madd_epi16(pairHigh[3], k[3])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * y),
                     _mm_packs_epi32(_mm_sra_epi32(low, shift2), _mm_sra_epi32(high, shift2)));
  }
  return true;
}

#else

bool InverseCosineTransformVector(int16_t*, int, int) { return false; }

#endif
