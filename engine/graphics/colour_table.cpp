#include "engine/graphics/colour_table.h"

void PXLBuildColourTable(uint32_t table[256], const uint8_t first[3], const uint8_t second[3],
                         int32_t transparency) {
  const int32_t t = transparency < 0 ? 0 : transparency > 256 ? 256 : transparency;
  for (int32_t i = 0; i < 256; ++i) {
    const uint32_t h = static_cast<uint32_t>(i * (256 - t));
    uint32_t entry = (h >> 8) << 24;
    for (int channel = 0; channel < 3; ++channel) {
      const int32_t a = first[channel];
      const int32_t b = second[channel];
      // Never negative: it runs from A 256 towards B 256.
      const auto value = static_cast<uint32_t>((a * 256 + i * (b - a)) >> 8);
      // The low half's top bit rounds the premultiplied colour up.
      entry |= ((h * value + 32768) >> 16) << (8 * channel);
    }
    table[i] = entry;
  }
}
