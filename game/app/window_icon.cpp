#include "game/app/window_icon.h"

#include <cstdlib>

// Draws a 32x32 icon in code: the background is filled first, then each pixel is tested against
// four shapes in turn, so a later shape paints over an earlier one.
platform::IconImage MakeWindowIcon() {
  constexpr int kSize = 32;
  platform::IconImage icon;
  icon.width = icon.height = kSize;
  icon.pixels.assign(kSize * kSize, 0xFF101830u);  // opaque night blue
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // For x = 15 and 16, dx is 1, so the hull is two pixels wide at y = 4.
      const int dx = std::abs(2 * x + 1 - kSize);  // distance from the centre line, doubled
      uint32_t& pixel = icon.pixels[y * kSize + x];
      if (y >= 4 && y < 28 && dx <= (y - 4) / 2 + 1) pixel = 0xFFE8E8F0u;  // hull
      if (y >= 18 && y < 26 && dx <= y - 8) pixel = 0xFFC04020u;            // wings
      if (y >= 12 && y < 16 && dx <= 2) pixel = 0xFF40C0FFu;                // canopy
      if (y >= 28 && dx >= 3 && dx <= 6) pixel = 0xFF30A0FFu;               // exhaust
    }
  }
  return icon;
}
