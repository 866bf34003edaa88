/*
 * Decodes a coded frame with the real decoder into a fresh buffer and sums the squared differences
 * against the source picture, comparing only the source's own channels. A failure to create the
 * buffer, to set up the context or decoder, or to decode gives -1.
 */
#include "engine/media/block_transform_encoder_choice.h"

#include <memory>

#include "engine/media/image_info.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_decoder.h"
#include "engine/media/quvra_memory_context.h"

namespace {

// Deleter, so the decoded image is released on every return, including the failing one.
struct ReleaseRecord {
  void operator()(PXLImageInfo* image) const { ReleaseImage(image); }
};

}  // namespace

double DecodedSquaredError(const BlockTransformSource& picture, const QVIImageInfo& info,
                           const std::vector<uint8_t>& frame) {
  const bool grey = info.bitsPerPixel <= 8;
  const int32_t bits = grey ? 8 : 32;
  std::unique_ptr<PXLImageInfo, ReleaseRecord> image(
      CreateImageBuffer(info.formatType, picture.width, picture.height, bits, 0));
  QUVRADecoder decoder;
  QUVRAMemoryContext context(frame);
  if (!image || !context.HasBuffer() || decoder.Initialize(info) != 0 ||
      decoder.DecodeImage(image.get(), &context, 0) != 0) {
    return -1.0;
  }
  FlipImage(image.get());
  // A 24-bit colour source has no alpha, so only three of the decoder's four bytes per pixel are
  // compared; RGBA adds the fourth.
  const uint32_t compared = grey ? 1 : picture.formatType == kPXLFormatRGBA ? 4 : 3;
  const uint32_t decodedBytes = grey ? 1 : 4;
  // Source pixels step 1, 3 or 4 bytes and decoded ones 1 or 4, so each side is indexed with its
  // own stride.
  const uint32_t sourceBytes = static_cast<uint32_t>(picture.bitsPerPixel) / 8;
  double sum = 0;
  // Flipped, the decoded rows stand in the source's order whichever way
  // they were coded.
  for (int32_t y = 0; y < picture.height; y++) {
    const uint8_t* decoded = image->lineTable[y];
    const uint8_t* source = picture.pixels + static_cast<intptr_t>(y) * picture.bytesPerLine;
    for (int32_t x = 0; x < picture.width; x++) {
      for (uint32_t c = 0; c < compared; c++) {
        const double d = static_cast<double>(decoded[decodedBytes * x + c]) - source[sourceBytes * x + c];
        sum += d * d;
      }
    }
  }
  return sum;
}
