#pragma once
// The image decoder: turns the coded picture of an "ImageFrm" record into
// the pixels of an image buffer record. Initialize checks the codes of the
// image info and allocates the work buffers; DecodeImage then decodes block
// by block through a decoding context and reports each finished block to
// OnDecodedBlock, which a derived decoder overrides for progress display.
//
// The lossless codec (transformation kQVILosslessTransform) codes square
// blocks: per block one byte per sample, scattered into per-channel planes
// in one of four scan orders, an inter-channel difference, and horizontal
// and vertical differences against the neighbouring blocks.
#include <cstdint>

#include "engine/core/yam_object.h"
#include "engine/media/image_info.h"
#include "engine/media/lossless_pixel_writers.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/quvra_huffman_tree.h"
#include "engine/media/quvra_prob_model.h"
#include "engine/media/qvi_file.h"

// Where decoding stands when a block is finished.
struct QUVRAProgress {
  uint32_t blocksDone;   // including the block just finished
  uint32_t blocksTotal;
};

// The writer of a finished row of macroblocks of the block-transform codecs
// (transformations 1 and 5, decoded in block_transform_decode.cpp).
struct QUVRABlockRowOutput;
using QUVRABlockOutputFunc = void (*)(const QUVRABlockRowOutput& row);
struct BlockTransformWork;

class QUVRADecoder : public YAMObject {
  YAM_RUNTIME_CLASS(QUVRADecoder, YAMObject)

 public:
  QUVRADecoder() = default;
  ~QUVRADecoder() override;
  QUVRADecoder(const QUVRADecoder&) = delete;
  QUVRADecoder& operator=(const QUVRADecoder&) = delete;

  // 0, or 1 for an unsupported combination of codes or a failed allocation.
  virtual int Initialize(const QVIImageInfo& info);
  // Frees every work buffer.
  virtual void Delete();
  // Decodes one coded picture (read through context) into image, which has
  // the info's width and |height|. flags: kDecodeBottomUp, kDecodeAddToImage,
  // kDecodeReducedImage. 0, 1 on failure, or OnDecodedBlock's non-zero
  // result.
  virtual int DecodeImage(PXLImageInfo* image, QUVRADecodeContext* context, uint32_t flags);
  // Called after every block; non-zero stops decoding. The base returns 0.
  virtual int OnDecodedBlock(int32_t blockRow, int32_t blockColumn, const QUVRAProgress& progress);
  // The pixel writer of the lossless codec, or null.
  virtual LosslessRestoreFunc GetRestoreFunc(uint32_t formatType, int32_t bitsPerPixel,
                                             uint32_t flags);
  // The macroblock row writer of the block-transform codecs, or null.
  virtual QUVRABlockOutputFunc GetBlockOutputFunc(uint32_t formatType, int32_t bitsPerPixel,
                                                  uint32_t flags);

  const QVIImageInfo& GetInfo() const { return info_; }
  uint32_t GetChannels() const { return channels_; }
  uint32_t GetBlockSide() const { return blockSide_; }
  uint32_t GetBlocksAcross() const { return blocksAcross_; }
  uint32_t GetBlocksDown() const { return blocksDown_; }

 private:
  // pixels and stride already give the coded row order.
  int DecodeLossless(uint8_t* pixels, int32_t stride, uint32_t formatType, int32_t bitsPerPixel,
                     QUVRADecodeContext* context, uint32_t flags);
  // The operation codes of all blocks, read ahead of the symbols; false
  // when the data runs out.
  bool ReadOperationTable(QUVRADecodeContext* context);
  // The operation code of a block read between the symbols; -1 when the
  // data runs out.
  int ReadBlockOperation(QUVRADecodeContext* context);
  // Undoes the block's coding steps on the symbols, into the planes.
  void RestoreBlock(uint32_t operation, uint8_t* topSlice);
  void* Allocate(uint32_t size);

  // The block-transform codecs: macroblocks count as the blocks above.
  int InitializeBlockTransform();
  void DeleteBlockTransform();
  int DecodeBlockTransform(uint8_t* pixels, int32_t stride, const PXLImageInfo& image,
                           QUVRADecodeContext* context, uint32_t flags);

  QVIImageInfo info_{};
  uint32_t blockDegree_ = 0;
  uint32_t blockSide_ = 0;
  uint32_t blockArea_ = 0;
  uint32_t blockSamples_ = 0;
  uint32_t channels_ = 0;
  uint32_t blocksAcross_ = 0;
  uint32_t blocksDown_ = 0;

  uint8_t* operationTable_ = nullptr;  // one code per block
  uint8_t* leftBuffer_ = nullptr;      // channels × side
  uint8_t* topBuffer_ = nullptr;       // channels × side × blocks across
  uint8_t* blockBuffer_ = nullptr;     // block samples: the planes
  int8_t* symbolBuffer_ = nullptr;     // block samples: the decoded symbols
  uint32_t* arrangement_[4] = {};      // block samples indexes each
  QUVRAHuffmanTree* operationTree_ = nullptr;
  QUVRAProbModel* operationModel_ = nullptr;
  BlockTransformWork* blockWork_ = nullptr;
};
