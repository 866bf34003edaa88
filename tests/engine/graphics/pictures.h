/*
 * Pictures are owned by a unique_ptr whose deleter calls ReleaseImage. Pixel access copies
 * bitsPerPixel / 8 bytes at y × bytesPerLine + x × bytes per pixel, so one pair of accessors
 * serves 8-, 16-, 24- and 32-bit pictures and never touches a neighbouring pixel.
 */
#pragma once
// Small pictures for renderer tests: made, filled, read back and freed.
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "engine/media/image_info.h"

struct PictureDeleter {
  void operator()(PXLImageInfo* image) const { ReleaseImage(image); }
};
using Picture = std::unique_ptr<PXLImageInfo, PictureDeleter>;

inline Picture MakePicture(uint32_t formatType, int32_t width, int32_t height, int32_t bits) {
  return Picture(CreateImageBuffer(formatType, width, height, bits, 0));
}

// Offsets are widened to ptrdiff_t before multiplying, so the row offset is not formed in int32_t.
inline uint8_t* PixelAddress(const PXLImageInfo& image, int32_t x, int32_t y) {
  return image.pixels + static_cast<ptrdiff_t>(y) * image.bytesPerLine +
         static_cast<ptrdiff_t>(x) * (image.bitsPerPixel / 8);
}

inline uint32_t GetWord(const PXLImageInfo& image, int32_t x, int32_t y) {
  // The word starts at zero, so bytes past a narrower pixel read as zero.
  uint32_t word = 0;
  std::memcpy(&word, PixelAddress(image, x, y), static_cast<size_t>(image.bitsPerPixel / 8));
  return word;
}

inline void SetWord(PXLImageInfo& image, int32_t x, int32_t y, uint32_t word) {
  std::memcpy(PixelAddress(image, x, y), &word, static_cast<size_t>(image.bitsPerPixel / 8));
}

inline void Fill(PXLImageInfo& image, uint32_t word) {
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) SetWord(image, x, y, word);
}

// Every pixel a different word, from a seeded generator.
inline void FillRandom(PXLImageInfo& image, uint32_t seed) {
  std::mt19937 random(seed);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) SetWord(image, x, y, random());
}

// A premultiplied word: each colour byte at most the alpha.
inline uint32_t Premultiply(uint32_t word) {
  // Example: 0x80FF4000 has alpha 128, so 0xFF becomes 255 × 128 / 255 = 128 and 0x40 becomes 64 ×
  // 128 / 255 = 32, rounded down, giving 0x80802000.
  const uint32_t a = word >> 24;
  uint32_t result = a << 24;
  for (int shift = 0; shift < 24; shift += 8)
    result |= (((word >> shift & 0xFF) * a) / 255) << shift;
  return result;
}

// Lets EXPECT_EQ compare rectangles field by field.
inline bool operator==(const PXLImageRect& a, const PXLImageRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline bool SamePixels(const PXLImageInfo& a, const PXLImageInfo& b) {
  // Size and depth must match, but the format is not compared; pixels are read through GetWord, so
  // bytes past the last pixel of each row are ignored.
  if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel) return false;
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x)
      if (GetWord(a, x, y) != GetWord(b, x, y)) return false;
  return true;
}
