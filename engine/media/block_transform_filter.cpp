/*
 * Smooths a decoded 32-bit picture in place. SmoothPicture walks each 16-line macroblock row,
 * turns every run of zero filter-table bytes into a rectangle clamped to the picture, and hands it
 * to SmoothRectangle. SmoothRectangle filters that rectangle through the caller's scratch, with
 * the rounding chosen once per picture.
 */
#include "engine/media/block_transform_filter.h"

#include <algorithm>
#include <cstring>

namespace {

// Averages of all four bytes of two pixels at once.
struct PixelAverage {
  bool roundUp;
  // Averages each byte without carries crossing bytes: a&b holds the shared bits and half of a^b
  // the rest, masked so no bit shifts in from the next byte. Bytes 3 and 4 give 0 + 3 = 3 rounded
  // down, or 7 − 3 = 4 rounded up.
  uint32_t operator()(uint32_t a, uint32_t b) const {
    const uint32_t floor = (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
    return roundUp ? (a | b) - (((a ^ b) >> 1) & 0x7F7F7F7Fu) : floor;
  }
};

uint32_t Load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Save(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// One rectangle: columns [x0, x1), lines [y0, y1).
void SmoothRectangle(const SmoothingPicture& picture, uint32_t x0, uint32_t x1, uint32_t y0,
                     uint32_t y1, uint32_t* horizontal, PixelAverage avg) {
  const uint32_t width = x1 - x0;
  const uint32_t lines = y1 - y0;
  for (uint32_t line = 0; line < lines; line++) {
    const uint8_t* source =
        picture.pixels + static_cast<intptr_t>(y0 + line) * picture.stride + 4 * x0;
    uint32_t* h = horizontal + line * width;
    h[0] = Load(source);
    for (uint32_t x = 1; x + 1 < width; x++) {
      h[x] = avg(Load(source + 4 * x), avg(Load(source + 4 * x - 4), Load(source + 4 * x + 4)));
    }
    if (width > 1) h[width - 1] = Load(source + 4 * (width - 1));
  }
  // All horizontal results sit in scratch before this pass writes anything, so writing one line
  // back never changes the neighbours that later lines read.
  for (uint32_t line = 0; line < lines; line++) {
    uint8_t* target = picture.pixels + static_cast<intptr_t>(y0 + line) * picture.stride + 4 * x0;
    const uint32_t* h = horizontal + line * width;
    if (line == 0 || line + 1 == lines) {
      std::memcpy(target, h, 4 * width);
      continue;
    }
    const uint32_t* above = h - width;
    const uint32_t* below = h + width;
    for (uint32_t x = 0; x < width; x++) Save(target + 4 * x, avg(h[x], avg(above[x], below[x])));
  }
}

}  // namespace

void SmoothPicture(const SmoothingPicture& picture, const uint8_t* filterTable,
                   uint32_t macroblocksAcross, uint8_t* scratch) {
  if (picture.width < 2 || picture.height < 2) return;
  const PixelAverage avg{picture.width % 2 == 0};
  auto* horizontal = reinterpret_cast<uint32_t*>(scratch);
  for (uint32_t row = 0; 16 * row < picture.height; row++) {
    const uint32_t y0 = 16 * row;
    const uint32_t y1 = std::min(y0 + 16, picture.height);
    const uint8_t* bytes = filterTable + static_cast<size_t>(row) * macroblocksAcross;
    uint32_t j = 0;
    while (j < macroblocksAcross) {
      if (bytes[j] != 0) {
        j++;
        continue;
      }
      uint32_t end = j;
      while (end < macroblocksAcross && bytes[end] == 0) end++;
      const uint32_t x0 = 16 * j;
      const uint32_t x1 = std::min(16 * end, picture.width);
      if (x0 < x1) SmoothRectangle(picture, x0, x1, y0, y1, horizontal, avg);
      j = end;
    }
  }
}
