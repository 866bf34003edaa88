// The image decoder object and the lossless codec.
#include "engine/media/quvra_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/heap.h"
#include "engine/media/block_transform_tables.h"
#include "engine/media/colour_convert.h"
#include "engine/media/lossless_block_ops.h"

namespace {

// Planes the block buffer always has, so that every writer finds the planes
// it reads even when the picture codes fewer channels.
constexpr uint32_t kWriterPlanes = 4;
// 1024 x 1024 blocks, far above what any encoder writes (halvo-pack: 3 to
// 6); larger ones cost gigabytes of tables before a single byte is read.
constexpr uint32_t kMaxBlockingDegree = 10;

}  // namespace

// The qualified call runs this class's own Delete, so the work buffers are freed whatever a
// derived class overrides Delete to do.
QUVRADecoder::~QUVRADecoder() { QUVRADecoder::Delete(); }

void* QUVRADecoder::Allocate(uint32_t size) {
  // A request for 0 bytes still asks for 1 byte, so a non-null result always means success. The
  // memory comes zero-filled, so tables and planes start cleared.
  return yamHeapAllocate(nullptr, std::max<uint32_t>(size, 1), kYamHeapZeroFill);
}

// Every pointer is reset after freeing, so Delete can run any number of times. Initialize and the
// destructor both call it.
void QUVRADecoder::Delete() {
  yamHeapFree(nullptr, operationTable_, 0);
  yamHeapFree(nullptr, leftBuffer_, 0);
  yamHeapFree(nullptr, topBuffer_, 0);
  yamHeapFree(nullptr, blockBuffer_, 0);
  yamHeapFree(nullptr, symbolBuffer_, 0);
  // The pointer is taken by reference so each arrangement slot is cleared in place as it is freed.
  for (uint32_t*& table : arrangement_) {
    yamHeapFree(nullptr, table, 0);
    table = nullptr;
  }
  yamHeapFree(nullptr, operationTree_, 0);
  yamHeapFree(nullptr, operationModel_, 0);
  operationTable_ = leftBuffer_ = topBuffer_ = blockBuffer_ = nullptr;
  symbolBuffer_ = nullptr;
  operationTree_ = nullptr;
  operationModel_ = nullptr;
  DeleteBlockTransform();
  // channels_ of 0 marks the decoder as not ready, and DecodeImage refuses it.
  channels_ = 0;
}

int QUVRADecoder::Initialize(const QVIImageInfo& info) {
  // Any previous picture's buffers go first. On every failure below, the decoder is left with
  // channels_ 0.
  Delete();
  info_ = info;
  // The block-transform codecs take their own path, and none of the lossless checks below apply to
  // them.
  if (info.transformation == kBlockTransformDct || info.transformation == kBlockTransformLapped) {
    return InitializeBlockTransform();
  }
  if (info.transformation != kQVILosslessTransform) return 1;
  // The accepted pairs are version 1 with gamma, or version 2 with gamma, Huffman or arithmetic
  // coding.
  const bool version1 = info.codecVersion == kQVICodecVersion1;
  const bool version2 = info.codecVersion == kQVICodecVersion2;
  if (!(version1 && info.architecture == kQVIArchGamma) &&
      !(version2 && (info.architecture == kQVIArchGamma || info.architecture == kQVIArchHuffman ||
                     info.architecture == kQVIArchArithmetic))) {
    return 1;
  }
  const uint32_t kind = info.formatType & kPXLFormatKindMask;
  if (kind != kPXLFormatColor && kind != kPXLFormatGrey) return 1;
  // A degree this large has no block that fits in memory.
  if (info.blockingDegree <= 0 || info.blockingDegree > static_cast<int32_t>(kMaxBlockingDegree)) {
    return 1;
  }
  // The sign of height gives the row order. INT32_MIN is refused because std::abs of it would
  // overflow.
  if (info.width <= 0 || info.height == 0 || info.height == INT32_MIN) return 1;

  // Grey pictures, or any picture of 8 bits per pixel or fewer, have 1 channel, colour with alpha
  // has 4, and other colour has 3. For example, 24-bit colour without alpha gets 3.
  uint32_t channels = 3;
  if (kind == kPXLFormatGrey || info.bitsPerPixel <= 8) {
    channels = 1;
  } else if (info.formatType & kPXLFormatWithAlpha) {
    channels = 4;
  }
  // For example, degree 4 gives side 16, area 256 and 768 samples for 3 channels. A width of 100
  // then gives (100 + 15) >> 4 = 7 blocks across.
  blockDegree_ = static_cast<uint32_t>(info.blockingDegree);
  blockSide_ = 1u << blockDegree_;
  blockArea_ = blockSide_ * blockSide_;
  blockSamples_ = blockArea_ * channels;
  const uint32_t height = static_cast<uint32_t>(std::abs(info.height));
  blocksAcross_ = (static_cast<uint32_t>(info.width) + blockSide_ - 1) >> blockDegree_;
  blocksDown_ = (height + blockSide_ - 1) >> blockDegree_;

  // The products are formed in 64 bits, so an overflow is caught here before they are narrowed to
  // the 32-bit sizes Allocate takes.
  const uint64_t blocks = uint64_t{blocksAcross_} * blocksDown_;
  const uint64_t topSize = uint64_t{channels} * blockSide_ * blocksAcross_;
  if (blocks > UINT32_MAX || topSize > UINT32_MAX) return 1;
  operationTable_ = static_cast<uint8_t*>(Allocate(static_cast<uint32_t>(blocks)));
  leftBuffer_ = static_cast<uint8_t*>(Allocate(channels * blockSide_));
  topBuffer_ = static_cast<uint8_t*>(Allocate(static_cast<uint32_t>(topSize)));
  blockBuffer_ =
      static_cast<uint8_t*>(Allocate(std::max(channels, kWriterPlanes) * blockArea_));
  symbolBuffer_ = static_cast<int8_t*>(Allocate(blockSamples_));
  // One check covers all five allocations, and Delete releases whichever of them succeeded.
  if (!operationTable_ || !leftBuffer_ || !topBuffer_ || !blockBuffer_ || !symbolBuffer_) {
    Delete();
    return 1;
  }
  // There is one index table per scan order a = 0..3, each with blockSamples_ entries for this
  // side and channel count.
  for (uint32_t a = 0; a < 4; a++) {
    arrangement_[a] = static_cast<uint32_t*>(Allocate(blockSamples_ * sizeof(uint32_t)));
    if (!arrangement_[a]) {
      Delete();
      return 1;
    }
    BuildArrangementTable(arrangement_[a], a, blockSide_, channels);
  }
  // The operation tree and the probability model exist only for version 2 with their own coding.
  // Both start zero-filled.
  if (version2 && info.architecture == kQVIArchHuffman) {
    operationTree_ = static_cast<QUVRAHuffmanTree*>(Allocate(sizeof(QUVRAHuffmanTree)));
    if (!operationTree_) {
      Delete();
      return 1;
    }
  }
  if (version2 && info.architecture == kQVIArchArithmetic) {
    operationModel_ = static_cast<QUVRAProbModel*>(Allocate(sizeof(QUVRAProbModel)));
    if (!operationModel_) {
      Delete();
      return 1;
    }
  }
  // channels_ is set last, so a non-zero value means every allocation above succeeded.
  channels_ = channels;
  return 0;
}

// The base ignores progress and returns 0, so decoding always runs to the end.
int QUVRADecoder::OnDecodedBlock(int32_t, int32_t, const QUVRAProgress&) { return 0; }

LosslessRestoreFunc QUVRADecoder::GetRestoreFunc(uint32_t formatType, int32_t bitsPerPixel,
                                                 uint32_t flags) {
  return SelectLosslessRestoreFunc(formatType, bitsPerPixel, flags);
}

QUVRABlockOutputFunc QUVRADecoder::GetBlockOutputFunc(uint32_t formatType, int32_t bitsPerPixel,
                                                      uint32_t flags) {
  return SelectBlockOutputFunc(formatType, bitsPerPixel, flags);
}

int QUVRADecoder::DecodeImage(PXLImageInfo* image, QUVRADecodeContext* context, uint32_t flags) {
  // channels_ of 0 means Initialize has not run or has failed.
  if (!image || !context || channels_ == 0 || !image->pixels) return 1;
  uint8_t* pixels = image->pixels;
  int32_t stride = image->bytesPerLine;
  const bool codedTopFirst = info_.height < 0;
  // When the coded row order and the order the flag asks for differ, writing starts at the last
  // row and steps backwards. For example, height -200 without kDecodeBottomUp gives true != false,
  // so the rows are written upwards.
  if (codedTopFirst != ((flags & kDecodeBottomUp) != 0)) {
    // The product is formed in intptr_t, so it does not overflow int for tall pictures.
    pixels += static_cast<intptr_t>(image->height - 1) * stride;
    stride = -stride;
  }
  if (info_.transformation == kQVILosslessTransform) {
    // The picture must hold what the frame writes.
    const bool reduced = (flags & kDecodeReducedImage) != 0;
    // A reduced image needs only blocksAcross_ by blocksDown_ pixels, for example 7 by 7 for 100
    // by 100 with 16-pixel blocks.
    const int64_t needWidth = reduced ? blocksAcross_ : info_.width;
    const int64_t needHeight = reduced ? blocksDown_ : std::abs(int64_t{info_.height});
    if (image->width < needWidth || image->height < needHeight) return 1;
    return DecodeLossless(pixels, stride, image->formatType, image->bitsPerPixel, context, flags);
  }
  // Any other transformation decodes only when blockWork_ is set, and otherwise returns 1.
  if (blockWork_ != nullptr) {
    if (image->width < info_.width || image->height < std::abs(int64_t{info_.height})) return 1;
    return DecodeBlockTransform(pixels, stride, *image, context, flags);
  }
  return 1;
}
