// Decodes arbitrary frames with the lossless image decoder. The first 12
// bytes choose the image info (kept small so that a run stays quick); the
// rest is the coded frame.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/media/image_info.h"
#include "engine/media/quvra_decoder.h"
#include "engine/media/quvra_tables.h"

namespace {

// Hands the decoder the coded frame in pieces of at most bufferSize bytes, keeping its read
// position between calls; once the input is used up, every call returns 0.
class FuzzContext : public QUVRADecodeContext {
 public:
  FuzzContext(const uint8_t* data, size_t size) : QUVRADecodeContext(0x10000), data_(data), size_(size) {}
  uint32_t ReadNextData(uint8_t* buffer, uint32_t bufferSize) override {
    size_t n = size_ - position_;
    if (n > bufferSize) n = bufferSize;
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Indexed by two bits of byte 0, so each of the four entries, including -2, can be chosen.
const int32_t kArchitectures[] = {kQVIArchGamma, kQVIArchHuffman, kQVIArchArithmetic, -2};
const uint32_t kFormats[] = {kPXLFormatGrey, kPXLFormatColor,
                             kPXLFormatColor | kPXLFormatWithPalette, kPXLFormatRGBA,
                             kPXLFormatColor | kPXLFormatWithAlpha | kPXLFormatWithPalette, 3};
const int32_t kBits[] = {8, 16, 24, 32};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  InitializeQUVRADecoderTables();
  QVIImageInfo info{};
  info.codecVersion = (data[0] & 1) ? kQVICodecVersion1 : kQVICodecVersion2;
  info.transformation = (data[0] & 2) ? 1 : kQVILosslessTransform;
  // Example: data[0] = 0x09 gives version 1 (bit 0 set), the lossless transform (bit 1 clear) and
  // kQVIArchArithmetic ((0x09 >> 2) & 3 = 2).
  info.architecture = kArchitectures[(data[0] >> 2) & 3];
  info.formatType = kFormats[data[1] % 6];
  info.bitsPerPixel = kBits[data[2] & 3];
  // Example: data[3] = 0x14 and data[4] = 0x01 give a width of 1 + (20 | 256) = 277.
  info.width = 1 + (data[3] | (data[4] & 1) << 8);    // 1..512
  info.height = 1 + (data[5] | (data[6] & 1) << 8);  // 1..512
  // Bit 0 of byte 6 is the height's high bit, and bit 1 makes the height negative; the buffer
  // below uses its magnitude.
  if (data[6] & 2) info.height = -info.height;
  info.blockingDegree = data[7] % 8;
  const uint32_t flags = data[8] & 3;
  const bool reduced = (data[8] & 4) != 0;

  QUVRADecoder decoder;
  if (decoder.Initialize(info) != 0) return 0;
  const int32_t height = info.height < 0 ? -info.height : info.height;
  // With bit 2 of byte 8 set, the buffer is sized from the decoder's block counts, read after
  // Initialize, instead of from pixels.
  const int32_t width = reduced ? static_cast<int32_t>(decoder.GetBlocksAcross()) : info.width;
  const int32_t rows = reduced ? static_cast<int32_t>(decoder.GetBlocksDown()) : height;
  const int32_t bits = info.bitsPerPixel == 24 ? 32 : info.bitsPerPixel;
  PXLImageInfo* image = CreateImageBuffer(info.formatType, width, rows, bits, 0);
  if (!image) return 0;
  // Bytes 9 to 11 are never read; the coded frame starts at byte 12.
  FuzzContext context(data + 12, size - 12);
  decoder.DecodeImage(image, &context, flags | (reduced ? kDecodeReducedImage : 0));
  ReleaseImage(image);
  return 0;
}
