#pragma once
// The lossless image encoder: produces the image info and the coded picture
// (the body of "ImageFrm") that QUVRADecoder decodes back to the same
// pixels. Per block it picks the arrangement, the inter-channel operation
// and the difference flags that code the block smallest: every choice
// counted exactly for the gamma code; for the adaptive codes the three that
// an estimate ranks best, and for colour pictures a few steady choices
// besides, are coded in full and the smallest is kept. The fast effort
// only ranks a few common choices by the size of their residuals.
#include <cstdint>
#include <vector>

#include "engine/media/encode_effort.h"
#include "engine/media/qvi_file.h"

// The picture to code, top row first.
struct LosslessSourcePicture {
  // kPXLFormatGrey, kPXLFormatColor | kPXLFormatWithPalette (8-bit indexes),
  // kPXLFormatColor (24 or 32 bits) or kPXLFormatRGBA (32 bits).
  uint32_t formatType = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;  // 8, 24 (blue, green, red) or 32 (blue, green, red, alpha)
  const uint8_t* pixels = nullptr;
  int32_t bytesPerLine = 0;
};

struct LosslessEncodeOptions {
  int32_t architecture = kQVIArchHuffman;      // kQVIArchGamma, kQVIArchHuffman, kQVIArchArithmetic
  uint32_t codecVersion = kQVICodecVersion2;  // kQVICodecVersion1 only with kQVIArchGamma
  int32_t blockingDegree = 4;                 // 3 to 6
  bool bottomUp = true;         // rows coded bottom row first (positive height)
  bool operationTable = false;  // every operation code ahead of the symbols
  // kFast: per block the difference and inter-channel choice whose
  // residuals look smallest, in the first arrangement, coded once. kMax:
  // the search above.
  EncodeEffort effort = EncodeEffort::kMax;
};

// 0 on success; 1 for a picture or a combination of options the decoder
// does not accept (the arithmetic code has no operation table for pictures
// of three or four channels).
int EncodeLosslessImage(const LosslessSourcePicture& picture, const LosslessEncodeOptions& options,
                        QVIImageInfo* info, std::vector<uint8_t>* frame);
