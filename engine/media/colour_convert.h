#pragma once
// Colour handling of the block-transform codecs: the writers that turn a
// finished row of macroblocks (luminance, blue and red differences, alpha)
// into picture pixels, the enlargement of half-resolution colour
// differences, and the encoder's conversion the other way.
//
// Decoding: blue = Y + ((7U) >> 2), green = Y - ((3U + 6V) >> 3),
// red = Y + ((3V) >> 1), each clamped to 0..255, U and V signed bytes.
#include <cstdint>

// A finished row of macroblocks and where it goes. The samples are four
// planes of 16 lines each: luminance, blue difference, red difference (both
// signed bytes) and alpha.
struct QUVRABlockRowOutput {
  const uint8_t* planes[4];
  uint32_t sampleStride;    // bytes from one line of a plane to the next
  uint8_t* destination;     // the first picture line to write
  int32_t stride;           // signed distance between picture lines
  uint32_t bytesPerPixel;
  uint32_t width;           // pixels written per line
  uint32_t lines;           // lines written (16 or fewer at the bottom)
};
using QUVRABlockOutputFunc = void (*)(const QUVRABlockRowOutput& row);

// 24 and 32 bits: blue, green, red (32-bit RGBA pictures also alpha);
// 8 bits: the luminance. Null for other depths.
QUVRABlockOutputFunc SelectBlockOutputFunc(uint32_t formatType, int32_t bitsPerPixel,
                                           uint32_t flags);

void WriteColourRows(const QUVRABlockRowOutput& row);
void WriteColourAlphaRows(const QUVRABlockRowOutput& row);
void WriteLuminanceRows(const QUVRABlockRowOutput& row);

// One line of 4-byte pixels from the planes, count pixels from x = 0:
// byte 3 gets alpha when withAlpha, else it keeps its value. The vector
// routine does as many pixels as it can (a multiple of 8) and returns how
// many; the plain one does them all.
uint32_t ConvertLineVector(const uint8_t* const planes[4], uint8_t* destination, uint32_t count,
                           bool withAlpha);
using ConvertLineFunc = uint32_t (*)(const uint8_t* const planes[4], uint8_t* destination,
                                      uint32_t count, bool withAlpha);
// The 256-bit routine (a multiple of 16 pixels, same results as the
// others), or null when the build or the processor has none.
ConvertLineFunc ConvertLineAvx2();
void ConvertLinePlain(const uint8_t* const planes[4], uint8_t* destination, uint32_t count,
                      uint32_t bytesPerPixel, bool withAlpha);

// One pixel's colour from Y (0..255) and the differences.
void ConvertToColour(int32_t y, int32_t u, int32_t v, uint8_t* blue, uint8_t* green,
                     uint8_t* red);

// An 8×8 colour-difference block enlarged to 16×16 (row by row): even
// output rows take a block row, odd ones the rounded-up average of the rows
// around them (the last repeats row 7); inside a row, pixel 2x is r[x] and
// pixel 2x + 1 the rounded-up average of r[x - 1] and r[x] (r[-1] = r[0]).
void EnlargeColourDifference(const int8_t block[64], int8_t enlarged[256]);

// The decoder's step from a transformed colour-difference block (clamped
// to -128..127) to 16 lines of 16 signed bytes at target, stride apart. The
// vector routine gives the same bytes; it returns false when the build has
// none.
void EnlargeColourDifferenceBlock(const int16_t block[64], uint8_t* target, uint32_t stride);
void EnlargeColourDifferenceBlockPlain(const int16_t block[64], uint8_t* target, uint32_t stride);
bool EnlargeColourDifferenceBlockVector(const int16_t block[64], uint8_t* target, uint32_t stride);

// The encoder's conversion: luminance and differences (not rounded) that
// the decoder's formulas, taken without their rounding, turn back into the
// colour.
void ConvertFromColour(float blue, float green, float red, float* y, float* u, float* v);

// The luminance (0..255, not rounded) that brings the decoder's colour
// closest to the wanted one in squared error, given the differences u and
// v that the decoder will use there.
float AimLuminance(float blue, float green, float red, int32_t u, int32_t v);
// The luminance that brings y + offsets[c] closest to wanted[c] by least
// squares, a colour wanted at 0 or 255 that the clamp reaches anyway left
// out; each round settles those colours again for the luminance found.
// Not clamped.
float BestLuminance(const float wanted[3], const float offsets[3], int rounds);
