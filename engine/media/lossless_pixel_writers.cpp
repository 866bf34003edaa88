#include "engine/media/lossless_pixel_writers.h"

#include <cstring>

#include "engine/media/image_info.h"

namespace {

void WriteBytes8(const LosslessBlockOutput& b) {
  uint8_t* row = b.destination;
  for (uint32_t y = 0; y < b.rows; y++, row += b.stride) {
    const uint8_t* p0 = b.planes + y * b.side;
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
      uint32_t word = (p2[x] & 0x1Fu) << 10 | (p1[x] & 0x1Fu) << 5 | (p0[x] & 0x1Fu);
      out[0] = static_cast<uint8_t>(word);
      out[1] = static_cast<uint8_t>(word >> 8);
    }
  }
}

template <uint32_t kChannels, bool kAdd>
void WriteBytes(const LosslessBlockOutput& b) {
  uint8_t* row = b.destination;
  for (uint32_t y = 0; y < b.rows; y++, row += b.stride) {
    const uint8_t* p = b.planes + y * b.side;
    uint8_t* out = row;
    for (uint32_t x = 0; x < b.columns; x++, out += b.bytesPerPixel) {
      for (uint32_t c = 0; c < kChannels; c++) {
        uint8_t value = p[c * b.area + x];
        out[c] = kAdd ? static_cast<uint8_t>(out[c] + value) : value;
      }
    }
  }
}

}  // namespace

LosslessRestoreFunc SelectLosslessRestoreFunc(uint32_t formatType, int32_t bitsPerPixel,
                                              uint32_t flags) {
  const bool add = (flags & kDecodeAddToImage) != 0;
  switch (bitsPerPixel) {
    case 8:
      return WriteBytes8;
    case 16:
      return WriteWords16;
    case 24:
      return add ? WriteBytes<3, true> : WriteBytes<3, false>;
    case 32:
      if (formatType == kPXLFormatRGBA) return add ? WriteBytes<4, true> : WriteBytes<4, false>;
      return add ? WriteBytes<3, true> : WriteBytes<3, false>;
    default:
      return nullptr;
  }
}
