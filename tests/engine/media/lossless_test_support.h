#pragma once
// Pictures and decoding routines for the lossless codec tests.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/media/image_info.h"
#include "engine/media/lossless_encoder.h"
#include "engine/media/quvra_decoder.h"
#include "entropy_test_support.h"

namespace lossless_test {

struct ReleaseRecord {
  void operator()(PXLImageInfo* image) const { ReleaseImage(image); }
};
using ImagePtr = std::unique_ptr<PXLImageInfo, ReleaseRecord>;

// A picture in memory, top row first.
struct Picture {
  uint32_t formatType = kPXLFormatColor;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 32;
  std::vector<uint8_t> pixels;

  int32_t BytesPerPixel() const { return bits / 8; }
  uint8_t* At(int32_t x, int32_t y) {
    return pixels.data() + (static_cast<size_t>(y) * width + x) * BytesPerPixel();
  }
  LosslessSourcePicture Source() const {
    return {formatType, width, height, bits, pixels.data(), width * BytesPerPixel()};
  }
};

// Smooth shapes with a few sharp edges and some noise, so that every coding
// step has something to do.
inline Picture MakePicture(uint32_t formatType, int32_t bits, int32_t width, int32_t height,
                           uint32_t seed) {
  Picture p{formatType, width, height, bits, {}};
  p.pixels.resize(static_cast<size_t>(width) * height * p.BytesPerPixel());
  std::mt19937 random(seed);
  for (int32_t y = 0; y < height; y++) {
    for (int32_t x = 0; x < width; x++) {
      uint8_t* px = p.At(x, y);
      const bool inside = (x - width / 2) * (x - width / 2) + (y - height / 3) * (y - height / 3) <
                          width * height / 8;
      for (int32_t c = 0; c < p.BytesPerPixel(); c++) {
        int32_t v = inside ? 200 - 3 * c * x / 4 : 3 * x + 2 * y + 40 * c;
        if (random() % 8 == 0) v += static_cast<int32_t>(random() % 9) - 4;
        if ((formatType & kPXLFormatWithPalette) != 0) v = inside ? 7 : (x / 5 + y / 3) % 16;
        px[c] = static_cast<uint8_t>(v);
      }
      if (bits == 32 && (formatType & kPXLFormatWithAlpha) != 0) px[3] = inside ? 255 : 0;
    }
  }
  return p;
}

// A decoder that counts its blocks and can stop after some of them.
class CountingDecoder : public QUVRADecoder {
 public:
  int OnDecodedBlock(int32_t row, int32_t column, const QUVRAProgress& progress) override {
    blocks++;
    lastProgress = progress;
    return blocks == stopAfter ? stopResult : 0;
  }
  uint32_t blocks = 0;
  uint32_t stopAfter = 0;
  int stopResult = 0;
  QUVRAProgress lastProgress{};
};

// Decodes a frame the way the image loader does: a buffer of the info's
// format and size (24 bits become 32), flags 0, then flipped so that row 0
// is the top row. Null when initialising or decoding fails.
inline ImagePtr DecodeLikeTheLoader(const QVIImageInfo& info, const std::vector<uint8_t>& frame,
                                    int* result = nullptr) {
  const int32_t height = info.height < 0 ? -info.height : info.height;
  const int32_t bits = info.bitsPerPixel == 24 ? 32 : info.bitsPerPixel;
  ImagePtr image(CreateImageBuffer(info.formatType, info.width, height, bits, 0));
  CountingDecoder decoder;
  if (decoder.Initialize(info) != 0) return nullptr;
  entropy_test::MemoryContext context(frame);
  int r = decoder.DecodeImage(image.get(), &context, 0);
  if (result) *result = r;
  if (r != 0) return nullptr;
  FlipImage(image.get());
  return image;
}

// True when the decoded record holds the picture's pixels (for 24-bit
// pictures the fourth byte of the 32-bit record is not compared; for
// 32-bit pictures without alpha only three bytes are stored).
inline bool SamePixels(const Picture& picture, const PXLImageInfo* image, std::string* where) {
  const int32_t compared =
      picture.bits == 32 && !(picture.formatType & kPXLFormatWithAlpha) ? 3 : picture.BytesPerPixel();
  const int32_t stride = image->bitsPerPixel / 8;
  for (int32_t y = 0; y < picture.height; y++) {
    for (int32_t x = 0; x < picture.width; x++) {
      const uint8_t* want = const_cast<Picture&>(picture).At(x, y);
      const uint8_t* got = image->lineTable[y] + x * stride;
      for (int32_t c = 0; c < compared; c++) {
        if (want[c] != got[c]) {
          *where = "pixel " + std::to_string(x) + "," + std::to_string(y) + " byte " +
                   std::to_string(c) + ": " + std::to_string(got[c]) + " instead of " +
                   std::to_string(want[c]);
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace lossless_test
