#pragma once
// The encoder of the block-transform codecs: produces the image info and
// the coded frame (the body of "ImageFrm") that QUVRADecoder decodes with
// transformation 1 (cosine transform) or 5 (lapped transform).
//
// Colour pictures are turned into luminance and two colour differences
// (optionally halved both ways), alpha becomes a fourth channel; every
// channel is transformed in 8×8 blocks, quantised with tables derived from
// the quality setting and a per-macroblock scale, thinned where bits cost
// more than the error they save, and Huffman coded. Halved colour
// differences are chosen for the colours the decoder makes of them. A
// lapped picture may, when asked, get a frame coded with the cosine
// transform (H2 = 1) when that weighs less in error and bits. With the filter option the
// decoder's smoothing is switched on for the macroblocks it brings closer
// to the picture (typically flat ones).
#include <cstdint>
#include <vector>

#include "engine/media/block_transform_frame.h"
#include "engine/media/block_transform_tables.h"
#include "engine/media/encode_effort.h"
#include "engine/media/qvi_file.h"

// The picture to code, top row first.
struct BlockTransformSource {
  // kPXLFormatGrey (8 bits), kPXLFormatColor (24 or 32 bits: blue, green,
  // red) or kPXLFormatRGBA (32 bits, alpha in the fourth byte).
  uint32_t formatType = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  const uint8_t* pixels = nullptr;
  int32_t bytesPerLine = 0;
};

struct BlockTransformOptions {
  uint32_t transformation = kBlockTransformDct;  // or kBlockTransformLapped
  int32_t quality = 75;                          // 1 to 100
  uint32_t sampling = kChromaHalf;               // or kChromaFull
  bool filter = false;     // smoothing where it helps (32-bit decoding only)
  bool bottomUp = false;   // rows coded bottom row first (positive height)
  // With the lapped transformation: also code the picture with the cosine
  // transform and keep that frame (H2 = 1) when it weighs less in error and
  // bits. Off, a lapped picture always gets a lapped frame.
  bool cosineFrameAllowed = false;
  // kFast: one macroblock (row) at a time from the pixels, halved colour
  // differences as weighed means, levels straight from the quantiser, no
  // rate pass, no coarser scales, no aimed luminance. kMax: everything
  // above.
  EncodeEffort effort = EncodeEffort::kMax;
};

// 0 on success; 1 for a picture or options the codecs do not take.
int EncodeBlockTransformImage(const BlockTransformSource& picture,
                              const BlockTransformOptions& options, QVIImageInfo* info,
                              std::vector<uint8_t>* frame);

// The coded frame as its parts, always with the options' transformation
// and without the smoothing choice (the filter option is not looked at).
int EncodeBlockTransformFrame(const BlockTransformSource& picture,
                              const BlockTransformOptions& options, QVIImageInfo* info,
                              BlockTransformFrame* frame);
