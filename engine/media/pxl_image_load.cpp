// PXLImage::LoadImage: an image file read through QVIFile and decoded into
// a new image buffer with the image decoder.
#include <cstring>

#include "engine/media/pxl_image.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_decoder.h"
#include "engine/media/qvi_file.h"

namespace {

// Byte size of the decoding context's input buffer.
constexpr uint32_t kLoadBufferSize = 0x10000;

// The decoder LoadImage runs: it only reports each finished block to the
// caller's progress callback.
class PXLImageDecoder : public QUVRADecoder {
  YAM_RUNTIME_CLASS(PXLImageDecoder, QUVRADecoder)

 public:
  PXLImageDecoder(PXLImage* image, PXLImageProgress callback, void* parameter)
      : image_(image), callback_(callback), parameter_(parameter) {}

  // Blocks are counted in row-major order. With 10 blocks across, the block at row 2, column 3
  // reports done = 2*10+3+1 = 24 out of 10 times the blocks down. The callback's result goes
  // straight back to the decoder.
  int OnDecodedBlock(int32_t blockRow, int32_t blockColumn, const QUVRAProgress&) override {
    if (callback_ == nullptr) return 0;
    const uint32_t across = GetBlocksAcross();
    const uint32_t done = static_cast<uint32_t>(blockRow) * across +
                          static_cast<uint32_t>(blockColumn) + 1;
    return callback_(image_, parameter_, done, across * GetBlocksDown());
  }

 private:
  PXLImage* image_;
  PXLImageProgress callback_;
  void* parameter_;
};

// Releases whatever LoadImage made, whichever way it leaves.
struct LoadParts {
  // The context is deleted before the decoder. The file member is destroyed after this body, so it
  // outlives both of them.
  ~LoadParts() {
    delete context;
    delete decoder;
  }
  QVIFile file;
  PXLImageDecoder* decoder = nullptr;
  QUVRADecodeContext* context = nullptr;
};

}  // namespace

const char* PXLImage::LoadImage(YAMFileObject* file, PXLImageProgress callback, void* parameter) {
  DeleteImage();
  LoadParts parts;
  if (file == nullptr || parts.file.Open(file, kQVIOpenImage) != QVIFile::kOpenSucceeded ||
      (parts.file.GetContents() & kQVIHasImageInfo) == 0) {
    return kCannotOpen;
  }

  const QVIImageInfo& info = parts.file.GetImageInfo();
  // Only the magnitude of a negative height is used for the row count. It is computed in 64 bits,
  // so negating the smallest int32 cannot overflow; that case exceeds INT32_MAX and gives
  // kNoBuffer.
  const int64_t rows = info.height < 0 ? -static_cast<int64_t>(info.height) : info.height;
  if (rows > INT32_MAX) return kNoBuffer;
  // 24-bit files are decoded into a 32-bit buffer.
  const int32_t bits = info.bitsPerPixel == 24 ? 32 : info.bitsPerPixel;
  PXLImageInfo* image =
      CreateImage(info.formatType, info.width, static_cast<int32_t>(rows), bits, 0);
  if (image == nullptr) return kNoBuffer;

  if ((image->formatType & kPXLFormatWithPalette) != 0 && image->palette != nullptr &&
      (parts.file.GetContents() & kQVIHasPalette) != 0) {
    // At most 256 palette entries of four bytes each are copied.
    const int32_t count = image->paletteCount < 256 ? image->paletteCount : 256;
    std::memcpy(image->palette, parts.file.GetPalette(), static_cast<size_t>(count) * 4);
  }

  parts.decoder = new PXLImageDecoder(this, callback, parameter);
  parts.context = new QUVRADecodeContext(kLoadBufferSize);
  // A failed allocation, a missing input buffer or a failed decoder initialisation all report
  // kUnsupported while the new image stays held.
  if (parts.decoder == nullptr || parts.context == nullptr || !parts.context->HasBuffer() ||
      parts.decoder->Initialize(info) != 0) {
    return kUnsupported;
  }
  parts.context->AttachInputFile(&parts.file);

  if (callback != nullptr) callback(this, parameter, 0, 0);
  // Flags 0 request neither bottom-up order nor adding to existing pixels.
  if (parts.decoder->DecodeImage(image, parts.context, 0) != 0) return kDecodeFailed;
  FlipImage(image);
  return nullptr;
}
