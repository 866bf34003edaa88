/*
 * Copies one decoded block from its channel planes into a picture's rows.
 * SelectLosslessRestoreFunc picks a writer by bit depth and by the add-to-image flag. Each writer
 * walks the block row by row, moving the destination by the signed stride and the source by side
 * bytes. The 8-bit writer copies plane 0 only. The 16-bit writer packs three planes into 5-5-5
 * words. The 24- and 32-bit writers store three or four channels, and an SSE2 path handles eight
 * pixels at a time for plain writes into 4-byte pixels.
 */
#include "engine/media/lossless_pixel_writers.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/media/image_info.h"

namespace {

void WriteBytes8(const LosslessBlockOutput& b) {
  uint8_t* row = b.destination;
  for (uint32_t y = 0; y < b.rows; y++, row += b.stride) {
    const uint8_t* p0 = b.planes + y * b.side;
    // When a pixel is one byte the row is contiguous, so one memcpy covers it; otherwise only the
    // first byte of each pixel is written.
    if (b.bytesPerPixel == 1) {
      std::memcpy(row, p0, b.columns);
    } else {
      for (uint32_t x = 0; x < b.columns; x++) row[x * b.bytesPerPixel] = p0[x];
    }
  }
}

void WriteWords16(const LosslessBlockOutput& b) {
  uint8_t* row = b.destination;
  for (uint32_t y = 0; y < b.rows; y++, row += b.stride) {
    const uint8_t* p0 = b.planes + y * b.side;
    const uint8_t* p1 = p0 + b.area;
    const uint8_t* p2 = p1 + b.area;
    uint8_t* out = row;
    for (uint32_t x = 0; x < b.columns; x++, out += b.bytesPerPixel) {
      // Plane 2 goes to bits 10-14, plane 1 to bits 5-9 and plane 0 to bits 0-4, and bit 15 stays
      // 0. For example, p0=31, p1=0, p2=1 gives 0x041F, which is stored low byte first as 1F 04.
      uint32_t word = (p2[x] & 0x1Fu) << 10 | (p1[x] & 0x1Fu) << 5 | (p0[x] & 0x1Fu);
      out[0] = static_cast<uint8_t>(word);
      out[1] = static_cast<uint8_t>(word >> 8);
    }
  }
}

#if defined(__SSE2__)
// Eight 32-bit pixels of a row from the planes: blue, green, red and alpha
// (or the picture's own fourth byte) interleaved in registers.
template <uint32_t kChannels>
void WritePixels8(const uint8_t* p, uint32_t area, uint8_t* out) {
  auto load8 = [&](uint32_t plane) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + plane * area));
  };
  // Each load reads eight bytes of one plane. Byte interleaving gives B G pairs and R X pairs, and
  // the 16-bit unpacks then form B G R X for pixels 0-3 (low) and 4-7 (high).
  const __m128i blueGreen = _mm_unpacklo_epi8(load8(0), load8(1));
  const __m128i fourth = kChannels == 4 ? load8(3) : _mm_setzero_si128();
  const __m128i redFourth = _mm_unpacklo_epi8(load8(2), fourth);
  __m128i low = _mm_unpacklo_epi16(blueGreen, redFourth);
  __m128i high = _mm_unpackhi_epi16(blueGreen, redFourth);
  auto* target = reinterpret_cast<__m128i*>(out);
  // With three channels the fourth byte of each destination pixel is preserved: the current pixels
  // are read back, masked to the top byte of each 32-bit lane and ORed into the zeroed fourth
  // byte.
  if (kChannels == 3) {
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    low = _mm_or_si128(low, _mm_and_si128(_mm_loadu_si128(target), keep));
    high = _mm_or_si128(high, _mm_and_si128(_mm_loadu_si128(target + 1), keep));
  }
  _mm_storeu_si128(target, low);
  _mm_storeu_si128(target + 1, high);
}
#endif

template <uint32_t kChannels, bool kAdd>
void WriteBytes(const LosslessBlockOutput& b) {
  uint8_t* row = b.destination;
  for (uint32_t y = 0; y < b.rows; y++, row += b.stride) {
    const uint8_t* p = b.planes + y * b.side;
    uint8_t* out = row;
    uint32_t x = 0;
#if defined(__SSE2__)
    // Only plain writes into 4-byte pixels take the vector path, and only in steps of eight whole
    // columns; adds and the remaining columns go through the scalar loop.
    if (!kAdd && b.bytesPerPixel == 4) {
      for (; x + 8 <= b.columns; x += 8, out += 32) WritePixels8<kChannels>(p + x, b.area, out);
    }
#endif
    for (; x < b.columns; x++, out += b.bytesPerPixel) {
      for (uint32_t c = 0; c < kChannels; c++) {
        uint8_t value = p[c * b.area + x];
        // Adding wraps modulo 256, so 250 + 10 stores 4.
        out[c] = kAdd ? static_cast<uint8_t>(out[c] + value) : value;
      }
    }
  }
}

}  // namespace

LosslessRestoreFunc SelectLosslessRestoreFunc(uint32_t formatType, int32_t bitsPerPixel,
                                              uint32_t flags) {
  // The add flag matters only for 24 and 32 bits; the 8- and 16-bit writers always overwrite.
  const bool add = (flags & kDecodeAddToImage) != 0;
  switch (bitsPerPixel) {
    case 8:
      return WriteBytes8;
    case 16:
      return WriteWords16;
    case 24:
      return add ? WriteBytes<3, true> : WriteBytes<3, false>;
    case 32:
      // A 32-bit picture gets four channels only in RGBA format; otherwise three channels are
      // written and the fourth byte is left as it was.
      if (formatType == kPXLFormatRGBA) return add ? WriteBytes<4, true> : WriteBytes<4, false>;
      return add ? WriteBytes<3, true> : WriteBytes<3, false>;
    default:
      return nullptr;
  }
}
