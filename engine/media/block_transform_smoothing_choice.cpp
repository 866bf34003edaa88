/*
 * Decides, macroblock by macroblock, whether the decoder's smoothing filter brings the picture
 * closer to the source. It decodes the coded frame into a 32-bit image and lines up its rows and
 * the source's in decoding order. It then smooths a full copy of the decoded picture and compares
 * the squared error of both against the source, one macroblock at a time.
 */
#include "engine/media/block_transform_smoothing_choice.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/media/block_transform_filter.h"
#include "engine/media/image_info.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_decoder.h"
#include "engine/media/quvra_memory_context.h"

namespace {

struct ReleaseRecord {
  void operator()(PXLImageInfo* image) const { ReleaseImage(image); }
};

// Sums the squared differences over the lowest bytes of two packed pixels: a = 0x0A0B and b =
// 0x0908 with bytes 2 give 3² + 1² = 10.
uint64_t SquaredError(uint32_t a, uint32_t b, uint32_t bytes) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < bytes; i++) {
    const int32_t d = static_cast<int32_t>((a >> (8 * i)) & 0xFF) - static_cast<int32_t>((b >> (8 * i)) & 0xFF);
    sum += static_cast<uint64_t>(d * d);
  }
  return sum;
}

}  // namespace

bool ChooseSmoothing(const BlockTransformSource& picture, const QVIImageInfo& info,
                     const std::vector<uint8_t>& frame, bool bottomUp, std::vector<int8_t>* table) {
  const uint32_t width = static_cast<uint32_t>(picture.width);
  const uint32_t height = static_cast<uint32_t>(picture.height);
  if (width < 2 || height < 2) return false;
  std::unique_ptr<PXLImageInfo, ReleaseRecord> image(
      CreateImageBuffer(info.formatType, picture.width, picture.height, 32, 0));
  QUVRADecoder decoder;
  QUVRAMemoryContext context(frame);
  if (!image || !context.HasBuffer() || decoder.Initialize(info) != 0 ||
      decoder.DecodeImage(image.get(), &context, 0) != 0) {
    return false;
  }
  FlipImage(image.get());

  // Everything in decoding order, as the filter sees it.
  std::vector<uint32_t> decoded(static_cast<size_t>(width) * height);
  std::vector<uint32_t> source(decoded.size());
  const uint32_t sourceBytes = static_cast<uint32_t>(picture.bitsPerPixel) / 8;
  for (uint32_t y = 0; y < height; y++) {
    const uint32_t row = bottomUp ? height - 1 - y : y;
    // Decoded and source rows go through the same row mapping, so index p means the same place in
    // both.
    std::memcpy(&decoded[static_cast<size_t>(y) * width], image->lineTable[row], 4 * width);
    const uint8_t* line = picture.pixels + static_cast<intptr_t>(row) * picture.bytesPerLine;
    for (uint32_t x = 0; x < width; x++) {
      uint32_t word = 0;
      // Pixels narrower than 4 bytes leave the top bytes of word at 0.
      std::memcpy(&word, line + sourceBytes * x, std::min<uint32_t>(sourceBytes, 4));
      source[static_cast<size_t>(y) * width + x] = word;
    }
  }
  // Alpha counts only for RGBA sources.
  const uint32_t compared = picture.formatType == kPXLFormatRGBA ? 4 : 3;
  const uint32_t across = (width + 15) / 16, down = (height + 15) / 16;
  // All-zero bytes ask the filter to smooth every macroblock; a width of 33 gives across = 3.
  std::vector<uint8_t> allSmoothed(static_cast<size_t>(across) * down, 0);
  std::vector<uint32_t> smoothed = decoded;
  std::vector<uint8_t> scratch(16 * static_cast<size_t>(width) * 4);
  SmoothPicture({reinterpret_cast<uint8_t*>(smoothed.data()), static_cast<int32_t>(4 * width), width,
                 height},
                allSmoothed.data(), across, scratch.data());

  table->assign(allSmoothed.size(), 1);
  bool any = false;
  for (uint32_t i = 0; i < down; i++) {
    for (uint32_t j = 0; j < across; j++) {
      uint64_t plain = 0, filtered = 0;
      for (uint32_t y = 16 * i; y < std::min(16 * i + 16, height); y++) {
        for (uint32_t x = 16 * j; x < std::min(16 * j + 16, width); x++) {
          const size_t p = static_cast<size_t>(y) * width + x;
          plain += SquaredError(decoded[p], source[p], compared);
          filtered += SquaredError(smoothed[p], source[p], compared);
        }
      }
      // Only a strict gain selects smoothing, so a tie keeps 1; edge macroblocks count just the
      // pixels inside the picture.
      if (filtered < plain) {
        (*table)[static_cast<size_t>(i) * across + j] = 0;
        any = true;
      }
    }
  }
  return any;
}
