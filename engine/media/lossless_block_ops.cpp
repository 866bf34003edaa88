/*
 * Reversible byte-plane steps for lossless blocks. A table built from the arrangement code maps
 * each symbol's place in coded order to its byte in the planes, and the scatter and gather
 * functions move symbols through that table. The inter-channel, line and column steps each come as
 * an integrating and a differencing pair that undo one another modulo 256. Planes lie one after
 * another, side × side bytes each. The left buffer holds one byte per line and top holds one line
 * per channel, and both carry the previous block's last values into the next block.
 */
#include "engine/media/lossless_block_ops.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The table needs area × channels entries, and only the low two bits of arrangement count. Entry k
// is the offset c·area + y·side + x of the k-th symbol. Case 0 keeps plane order, 1 walks each
// plane column by column, 2 interleaves channels pixel by pixel, and 3 walks columns with channels
// interleaved. Example, side 2 with three channels in case 2: 0, 4, 8, 1, 5, 9, …
void BuildArrangementTable(uint32_t* table, uint32_t arrangement, uint32_t side,
                           uint32_t channels) {
  const uint32_t area = side * side;
  uint32_t k = 0;
  switch (arrangement & 3) {
    case 0:
      for (uint32_t i = 0; i < area * channels; i++) table[k++] = i;
      break;
    case 1:
      for (uint32_t c = 0; c < channels; c++)
        for (uint32_t x = 0; x < side; x++)
          for (uint32_t y = 0; y < side; y++) table[k++] = c * area + y * side + x;
      break;
    case 2:
      for (uint32_t i = 0; i < area; i++)
        for (uint32_t c = 0; c < channels; c++) table[k++] = c * area + i;
      break;
    case 3:
      for (uint32_t x = 0; x < side; x++)
        for (uint32_t y = 0; y < side; y++)
          for (uint32_t c = 0; c < channels; c++) table[k++] = c * area + y * side + x;
      break;
  }
}

// Bits 2–3 pick the source plane (1 to 3, with 0 meaning none), and bits 0–1 pick which of the
// other two planes take it. Example: code 9 has source field 2, so plane 1, and which 1, so target
// plane 0, giving mask 1. Code 7 gives source plane 0 and targets 1 and 2, giving mask 6.
InterChannelOperation DescribeInterChannel(uint32_t code) {
  uint32_t source = (code >> 2) & 3;
  uint32_t which = code & 3;
  if (source == 0 || which == 0) return {0, 0};
  source--;
  // The two planes other than the source, in order.
  const uint32_t first = source == 0 ? 1 : 0;
  const uint32_t second = source == 2 ? 1 : 2;
  uint32_t targets = 0;
  if (which & 1) targets |= 1u << first;
  if (which & 2) targets |= 1u << second;
  return {targets, source};
}

// GatherSymbols with the same table undoes this, since symbol k goes to planes[table[k]].
void ScatterSymbols(uint8_t* planes, const int8_t* symbols, const uint32_t* table,
                    uint32_t samples) {
  for (uint32_t k = 0; k < samples; k++) planes[table[k]] = static_cast<uint8_t>(symbols[k]);
}

void GatherSymbols(int8_t* symbols, const uint8_t* planes, const uint32_t* table,
                   uint32_t samples) {
  for (uint32_t k = 0; k < samples; k++) symbols[k] = static_cast<int8_t>(planes[table[k]]);
}

namespace {

void AddPlane(uint8_t* target, const uint8_t* source, uint32_t area) {
  for (uint32_t i = 0; i < area; i++) target[i] = static_cast<uint8_t>(target[i] + source[i]);
}

void SubtractPlane(uint8_t* target, const uint8_t* source, uint32_t area) {
  for (uint32_t i = 0; i < area; i++) target[i] = static_cast<uint8_t>(target[i] - source[i]);
}

}  // namespace

void AddInterChannel(uint8_t* planes, uint32_t area, uint32_t channels, uint32_t code) {
  InterChannelOperation op = DescribeInterChannel(code & kOpInterChannelMask);
  // A code with no targets, or fewer than three planes, leaves the planes unchanged. The source is
  // never a target, so every target adds the unchanged source and the loop order does not matter.
  if (op.targets == 0 || channels < 3) return;
  for (uint32_t c = 0; c < 3; c++) {
    if (op.targets & (1u << c)) AddPlane(planes + c * area, planes + op.source * area, area);
  }
}

// The inverse of AddInterChannel for the same code, subtracting bytes modulo 256.
void SubtractInterChannel(uint8_t* planes, uint32_t area, uint32_t channels, uint32_t code) {
  InterChannelOperation op = DescribeInterChannel(code & kOpInterChannelMask);
  if (op.targets == 0 || channels < 3) return;
  for (uint32_t c = 0; c < 3; c++) {
    if (op.targets & (1u << c)) SubtractPlane(planes + c * area, planes + op.source * area, area);
  }
}

namespace {

#if defined(__SSE2__)
// Running byte sums of two 8-byte lines at once, one in each half, each
// starting from its left value: three doubling steps of shifted adds.
void IntegrateLinePairs8(uint8_t* planes, uint32_t lines, uint8_t* left) {
  // This route needs an even number of 8-byte lines. The 64-bit shifts keep each line's sums
  // inside its own half.
  for (uint32_t line = 0; line < lines; line += 2) {
    uint8_t* p = planes + line * 8;
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    x = _mm_add_epi8(x, _mm_slli_epi64(x, 8));
    x = _mm_add_epi8(x, _mm_slli_epi64(x, 16));
    x = _mm_add_epi8(x, _mm_slli_epi64(x, 32));
    // Multiplying by the repeated-byte constant copies the left byte into all eight bytes of its
    // half.
    const __m128i start = _mm_set_epi64x(static_cast<int64_t>(left[line + 1] * 0x0101010101010101ull),
                                         static_cast<int64_t>(left[line] * 0x0101010101010101ull));
    x = _mm_add_epi8(x, start);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
    left[line] = p[7];
    left[line + 1] = p[15];
  }
}

// Running byte sums of lines of 16 bytes or more, 16 bytes at a time: four
// doubling steps within the chunk, then the sum so far.
void IntegrateLines16(uint8_t* planes, uint32_t lines, uint32_t side, uint8_t* left) {
  for (uint32_t line = 0; line < lines; line++) {
    uint8_t* p = planes + line * side;
    __m128i sum = _mm_set1_epi8(static_cast<char>(left[line]));
    for (uint32_t x = 0; x < side; x += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
      v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
      v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
      v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
      v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
      v = _mm_add_epi8(v, sum);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), v);
      // The last byte in every lane.
      sum = _mm_unpackhi_epi8(v, v);
      sum = _mm_unpackhi_epi16(sum, sum);
      sum = _mm_shuffle_epi32(sum, 0xFF);
    }
    left[line] = p[side - 1];
  }
}
#endif

}  // namespace

void IntegrateLines(uint8_t* planes, uint32_t lines, uint32_t side, uint8_t* left,
                    bool horizontal) {
#if defined(__SSE2__)
  // The vector routes need 8-byte lines in even count, or lines whose length is a multiple of 16.
  // Other sides take the byte loop below.
  if (horizontal && side == 8 && lines % 2 == 0) return IntegrateLinePairs8(planes, lines, left);
  if (horizontal && side % 16 == 0) return IntegrateLines16(planes, lines, side, left);
#endif
  // Example: left 5 and bytes 1, 2, 3 give 6, 8, 11, and left becomes 11. Without horizontal, the
  // bytes stay as they are and left only takes the last one.
  for (uint32_t line = 0; line < lines; line++) {
    uint8_t* p = planes + line * side;
    if (horizontal) {
      uint8_t sum = left[line];
      for (uint32_t x = 0; x < side; x++) {
        sum = static_cast<uint8_t>(sum + p[x]);
        p[x] = sum;
      }
    }
    left[line] = p[side - 1];
  }
}

// This is the inverse of IntegrateLines, and side must not exceed kLosslessMaxSide for the copy.
void DifferenceLines(uint8_t* planes, uint32_t lines, uint32_t side, uint8_t* left,
                     bool horizontal) {
  // A copy of the line first, so that the subtraction runs over whole
  // vectors.
  uint8_t copy[kLosslessMaxSide];
  for (uint32_t line = 0; line < lines; line++) {
    uint8_t* p = planes + line * side;
    // The last byte is read before the line changes, so left takes the original byte, which the
    // next block's first difference subtracts.
    const uint8_t last = p[side - 1];
    if (horizontal) {
      std::memcpy(copy, p, side);
      // Example: left 5 and bytes 6, 8, 11 give 1, 2, 3.
      p[0] = static_cast<uint8_t>(copy[0] - left[line]);
      for (uint32_t x = 1; x < side; x++) p[x] = static_cast<uint8_t>(copy[x] - copy[x - 1]);
    }
    left[line] = last;
  }
}

// Computes prefix sums down each column of each plane, starting from the channel's top slice. The
// slice then takes the plane's last line.
void IntegrateColumns(uint8_t* planes, uint32_t channels, uint32_t side, uint8_t* top) {
  for (uint32_t c = 0; c < channels; c++) {
    uint8_t* plane = planes + c * side * side;
    uint8_t* slice = top + c * side;
#if defined(__SSE2__)
    // Each line adds the one above, carried in registers down the plane.
    if (side == 8) {
      // With side 8 a line is 8 bytes, so the low half of the register carries the sum from line
      // to line.
      __m128i sum = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(slice));
      for (uint32_t y = 0; y < 8; y++) {
        auto* row = reinterpret_cast<__m128i*>(plane + y * 8);
        sum = _mm_add_epi8(sum, _mm_loadl_epi64(row));
        _mm_storel_epi64(row, sum);
      }
      _mm_storel_epi64(reinterpret_cast<__m128i*>(slice), sum);
      continue;
    }
    if (side % 16 == 0) {
      // Each strip of 16 columns is independent and is summed from top to bottom.
      for (uint32_t x = 0; x < side; x += 16) {
        __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slice + x));
        for (uint32_t y = 0; y < side; y++) {
          auto* row = reinterpret_cast<__m128i*>(plane + y * side + x);
          sum = _mm_add_epi8(sum, _mm_loadu_si128(row));
          _mm_storeu_si128(row, sum);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(slice + x), sum);
      }
      continue;
    }
#endif
    for (uint32_t x = 0; x < side; x++) plane[x] = static_cast<uint8_t>(plane[x] + slice[x]);
    for (uint32_t y = 1; y < side; y++) {
      uint8_t* row = plane + y * side;
      const uint8_t* above = row - side;
      for (uint32_t x = 0; x < side; x++) row[x] = static_cast<uint8_t>(row[x] + above[x]);
    }
    std::memcpy(slice, plane + (side - 1) * side, side);
  }
}

// Example for one column: top 5 and bytes 6, 8, 11 give 1, 2, 3, and top becomes 11, which
// IntegrateColumns turns back.
void DifferenceColumns(uint8_t* planes, uint32_t channels, uint32_t side, uint8_t* top) {
  for (uint32_t c = 0; c < channels; c++) {
    uint8_t* plane = planes + c * side * side;
    uint8_t* slice = top + c * side;
    // Line by line from the bottom, so that every line still subtracts the
    // original line above it; the top slice then takes the last line.
    uint8_t last[kLosslessMaxSide];
    // Saved first, because the loop overwrites the last line before the slice is updated.
    std::memcpy(last, plane + (side - 1) * side, side);
    for (uint32_t y = side - 1; y > 0; y--) {
      uint8_t* row = plane + y * side;
      const uint8_t* above = row - side;
      for (uint32_t x = 0; x < side; x++) row[x] = static_cast<uint8_t>(row[x] - above[x]);
    }
    for (uint32_t x = 0; x < side; x++) plane[x] = static_cast<uint8_t>(plane[x] - slice[x]);
    std::memcpy(slice, last, side);
  }
}
