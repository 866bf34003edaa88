/*
 * Turns finished macroblock rows into picture pixels, enlarges halved colour differences and fits
 * the encoder's values to the decoder's formulas. SelectBlockOutputFunc picks a row writer by
 * pixel depth. For 4-byte pixels, WriteRows hands each line first to the widest vector converter,
 * then to the 128-bit one, and lets the plain loop finish what they leave; 3-byte lines go to the
 * plain loop alone. The vector enlargement is tried before the plain one.
 */
#include "engine/media/colour_convert.h"

#include <cstddef>
#include <initializer_list>
#include <cstring>

#include "engine/media/image_info.h"

namespace {

uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The widest vector routine first, then the 128-bit one for what is left.
ConvertLineFunc WideConverter() {
  // Initialised once, on the first call, so the processor check runs only once.
  static const ConvertLineFunc chosen = [] {
    const ConvertLineFunc avx2 = ConvertLineAvx2();
    return avx2 != nullptr ? avx2 : ConvertLineVector;
  }();
  return chosen;
}

// Example: a 45-pixel line with AVX2 gets 32 pixels from the wide routine, 8 from the 128-bit one
// and the last 5 from the plain loop. Without AVX2 both passes use the 128-bit routine: the first
// does 40 and the second 0.
void WriteRows(const QUVRABlockRowOutput& row, bool withAlpha) {
  const ConvertLineFunc wide = WideConverter();
  for (uint32_t line = 0; line < row.lines; line++) {
    const size_t offset = static_cast<size_t>(line) * row.sampleStride;
    const uint8_t* planes[4] = {row.planes[0] + offset, row.planes[1] + offset,
                                row.planes[2] + offset, row.planes[3] + offset};
    // The signed cast keeps a negative stride (lines going upward) correct.
    uint8_t* d = row.destination + static_cast<intptr_t>(line) * row.stride;
    if (line + 1 < row.lines) {
      // The next picture line is read before it is written (byte 3 stays):
      // ask for it now so that it arrives while this one is converted.
      const uint8_t* next = d + row.stride;
      // The hint asks for the next line for writing, one request every 64 bytes across its width ×
      // bytesPerPixel bytes.
      for (uint32_t at = 0; at < row.width * row.bytesPerPixel; at += 64) {
        __builtin_prefetch(next + at, 1);
      }
    }
    uint32_t done = 0;
    if (row.bytesPerPixel == 4) {
      for (ConvertLineFunc convert : {wide, ConvertLineVector}) {
        const uint32_t n = convert(planes, d + 4 * done, row.width - done, withAlpha);
        // Each converter returns how many pixels it wrote, so the planes and done move past them
        // before the next one starts.
        for (const uint8_t*& plane : planes) plane += n;
        done += n;
      }
    }
    ConvertLinePlain(planes, d + done * row.bytesPerPixel, row.width - done, row.bytesPerPixel,
                     withAlpha);
  }
}

}  // namespace

// The shifts round down, negatives included. Example: y = 100, u = -10, v = 20 gives blue 100 +
// (-70 >> 2) = 82, green 100 - (90 >> 3) = 89 and red 100 + 30 = 130.
void ConvertToColour(int32_t y, int32_t u, int32_t v, uint8_t* blue, uint8_t* green,
                     uint8_t* red) {
  *blue = ClampByte(y + ((7 * u) >> 2));
  *green = ClampByte(y - ((3 * u + 6 * v) >> 3));
  *red = ClampByte(y + ((3 * v) >> 1));
}

void ConvertLinePlain(const uint8_t* const planes[4], uint8_t* destination, uint32_t count,
                      uint32_t bytesPerPixel, bool withAlpha) {
  for (uint32_t x = 0; x < count; x++, destination += bytesPerPixel) {
    // The difference planes hold signed bytes and are read through int8_t.
    ConvertToColour(planes[0][x], static_cast<int8_t>(planes[1][x]),
                    static_cast<int8_t>(planes[2][x]), &destination[0], &destination[1],
                    &destination[2]);
    if (withAlpha) destination[3] = planes[3][x];
  }
}

void WriteColourRows(const QUVRABlockRowOutput& row) { WriteRows(row, false); }
void WriteColourAlphaRows(const QUVRABlockRowOutput& row) { WriteRows(row, true); }

// One byte per pixel: the luminance plane is copied as it is, width bytes per line.
void WriteLuminanceRows(const QUVRABlockRowOutput& row) {
  for (uint32_t line = 0; line < row.lines; line++) {
    std::memcpy(row.destination + static_cast<intptr_t>(line) * row.stride,
                row.planes[0] + static_cast<size_t>(line) * row.sampleStride, row.width);
  }
}

// The flags argument is not used. A 32-bit picture that is not RGBA keeps its byte 3.
QUVRABlockOutputFunc SelectBlockOutputFunc(uint32_t formatType, int32_t bitsPerPixel, uint32_t) {
  switch (bitsPerPixel) {
    case 8:
      return WriteLuminanceRows;
    case 24:
      return WriteColourRows;
    case 32:
      return formatType == kPXLFormatRGBA ? WriteColourAlphaRows : WriteColourRows;
    default:
      return nullptr;
  }
}

void EnlargeColourDifference(const int8_t block[64], int8_t enlarged[256]) {
  for (int y = 0; y < 16; y++) {
    int32_t r[8];
    const int8_t* upper = block + 8 * (y >> 1);
    if ((y & 1) == 0 || y == 15) {
      for (int x = 0; x < 8; x++) r[x] = upper[x];
    } else {
      const int8_t* lower = upper + 8;
      for (int x = 0; x < 8; x++) r[x] = (upper[x] + lower[x] + 1) >> 1;
    }
    int8_t* out = enlarged + 16 * y;
    for (int x = 0; x < 8; x++) {
      const int32_t left = r[x > 0 ? x - 1 : 0];
      out[2 * x] = static_cast<int8_t>(r[x]);
      out[2 * x + 1] = static_cast<int8_t>((left + r[x] + 1) >> 1);
    }
  }
}

void EnlargeColourDifferenceBlockPlain(const int16_t block[64], uint8_t* target, uint32_t stride) {
  int8_t samples[64];
  int8_t enlarged[256];
  for (int p = 0; p < 64; p++) {
    // Transformed values outside -128..127 are clamped before they become signed bytes.
    samples[p] = static_cast<int8_t>(block[p] < -128 ? -128 : block[p] > 127 ? 127 : block[p]);
  }
  EnlargeColourDifference(samples, enlarged);
  for (uint32_t y = 0; y < 16; y++) std::memcpy(target + y * stride, enlarged + 16 * y, 16);
}

void EnlargeColourDifferenceBlock(const int16_t block[64], uint8_t* target, uint32_t stride) {
  if (!EnlargeColourDifferenceBlockVector(block, target, stride)) {
    EnlargeColourDifferenceBlockPlain(block, target, stride);
  }
}

void ConvertFromColour(float blue, float green, float red, float* y, float* u, float* v) {
  // U = 4 (B - Y) / 7 and V = 2 (R - Y) / 3 undo blue and red; green then
  // fixes Y = (3B + 14G + 7R) / 24. Grey stays at U = V = 0, where the
  // decoder's shifts lose nothing.
  const float luminance = (3.0f * blue + 14.0f * green + 7.0f * red) / 24.0f;
  *y = luminance;
  *u = 4.0f * (blue - luminance) / 7.0f;
  *v = 2.0f * (red - luminance) / 3.0f;
}

// The offsets are exactly what the decoder adds to Y for blue, green and red, integer shifts
// included, so the fit follows the decoder's rounding. With u = v = 0 the result is the mean of
// the three colours, clamped to 0..255.
float AimLuminance(float blue, float green, float red, int32_t u, int32_t v) {
  const float offsets[3] = {static_cast<float>((7 * u) >> 2),
                            -static_cast<float>((3 * u + 6 * v) >> 3),
                            static_cast<float>((3 * v) >> 1)};
  const float wanted[3] = {blue, green, red};
  const float y = BestLuminance(wanted, offsets, 1);
  return y < 0.0f ? 0.0f : y > 255.0f ? 255.0f : y;
}

float BestLuminance(const float wanted[3], const float offsets[3], int rounds) {
  // The first guess uses all three colours. A round drops each colour that the clamp already
  // reaches at y and averages the rest. Example: wanted {255, 255, 100} with offsets {100, 0, 0}
  // starts at 170. Blue reaches 270 and is dropped, which gives (255 + 100) / 2 = 177.5.
  float y = (wanted[0] - offsets[0] + wanted[1] - offsets[1] + wanted[2] - offsets[2]) / 3.0f;
  for (int round = 0; round < rounds; round++) {
    float sum = 0;
    int count = 0;
    for (int c = 0; c < 3; c++) {
      const float reached = y + offsets[c];
      if ((wanted[c] >= 255.0f && reached >= 255.0f) || (wanted[c] <= 0.0f && reached <= 0.0f)) {
        continue;
      }
      sum += wanted[c] - offsets[c];
      count++;
    }
    // When every colour is settled by the clamp, the last y stands.
    if (count == 0) break;
    y = sum / static_cast<float>(count);
  }
  return y;
}
