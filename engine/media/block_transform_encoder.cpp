#include "engine/media/block_transform_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/media/block_transform_frame.h"
#include "engine/media/block_transform_quantiser.h"
#include "engine/media/colour_reduction.h"
#include "engine/media/block_transform_smoothing_choice.h"
#include "engine/media/colour_convert.h"
#include "engine/media/dct_transform.h"
#include "engine/media/image_info.h"
#include "engine/media/lapped_transform.h"

namespace {

constexpr int32_t kMaxSide = 0x8000;

struct Plane {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<float> values;
  float At(uint32_t x, uint32_t y) const { return values[static_cast<size_t>(y) * width + x]; }
  float& At(uint32_t x, uint32_t y) { return values[static_cast<size_t>(y) * width + x]; }
};

struct Geometry {
  uint32_t pictureAcross, pictureDown;
  uint32_t codedAcross, codedDown;
  bool lapped;
};

// The colour differences at half resolution: per macroblock the 8×8 block
// whose enlargement comes closest to the 16×16 values (least squares).
Plane Halve(const Plane& full) {
  const ColourDifferenceReduction& reduction = GetColourDifferenceReduction();
  Plane half{full.width / 2, full.height / 2, {}};
  half.values.resize(static_cast<size_t>(half.width) * half.height);
  float area[256], block[64];
  for (uint32_t by = 0; by < half.height / 8; by++) {
    for (uint32_t bx = 0; bx < half.width / 8; bx++) {
      for (uint32_t y = 0; y < 16; y++) {
        for (uint32_t x = 0; x < 16; x++) area[16 * y + x] = full.At(16 * bx + x, 16 * by + y);
      }
      reduction.Reduce(area, block);
      for (uint32_t y = 0; y < 8; y++) {
        for (uint32_t x = 0; x < 8; x++) half.At(8 * bx + x, 8 * by + y) = block[8 * y + x];
      }
    }
  }
  return half;
}

// The channels in coded row order, padded to whole macroblocks by
// repeating the last column and row.
void BuildPlanes(const BlockTransformSource& picture, uint32_t channels, bool bottomUp,
                 bool halfChroma, const Geometry& g, Plane planes[4]) {
  const uint32_t width = g.pictureAcross * 16, height = g.pictureDown * 16;
  for (uint32_t c = 0; c < channels; c++) {
    planes[c] = Plane{width, height, std::vector<float>(static_cast<size_t>(width) * height)};
  }
  const uint32_t bytes = static_cast<uint32_t>(picture.bitsPerPixel) / 8;
  for (uint32_t y = 0; y < height; y++) {
    const int32_t sourceY = std::min<int32_t>(static_cast<int32_t>(y), picture.height - 1);
    const int32_t row = bottomUp ? picture.height - 1 - sourceY : sourceY;
    const uint8_t* line = picture.pixels + static_cast<intptr_t>(row) * picture.bytesPerLine;
    for (uint32_t x = 0; x < width; x++) {
      const uint8_t* p = line + bytes * std::min<uint32_t>(x, picture.width - 1);
      if (channels == 1) {
        planes[0].At(x, y) = p[0];
        continue;
      }
      ConvertFromColour(p[0], p[1], p[2], &planes[0].At(x, y), &planes[1].At(x, y),
                        &planes[2].At(x, y));
      if (channels == 4) planes[3].At(x, y) = p[3];
    }
  }
  if (halfChroma && channels >= 3) {
    planes[1] = Halve(planes[1]);
    planes[2] = Halve(planes[2]);
  }
}

// The coded blocks of one channel, natural order, coded block rows of
// codedBlocksAcross blocks.
std::vector<float> TransformPlane(const Plane& plane, uint32_t side, const Geometry& g) {
  const uint32_t pictureAcross = g.pictureAcross * side, pictureDown = g.pictureDown * side;
  const uint32_t extra = g.lapped ? side : 0;
  const uint32_t across = pictureAcross + extra, down = pictureDown + extra;
  std::vector<float> wanted(static_cast<size_t>(across) * down * 64, 0.0f);
  const int firstShift = g.lapped ? kLappedFirstShift : kDctFirstShift;
  const int secondShift = g.lapped ? kLappedSecondShift : kDctSecondShift;
  // Both passes of the inverse transform round down: on average the first
  // loses half a unit of the frequency-0 term (16385 / 2^secondShift of a
  // sample), the second half a sample.
  const float rounding = 0.5f + 0.5f * 16385.0f / std::ldexp(1.0f, secondShift);
  float samples[64];
  for (uint32_t n = 0; n < pictureDown; n++) {
    for (uint32_t m = 0; m < pictureAcross; m++) {
      for (uint32_t y = 0; y < 8; y++) {
        for (uint32_t x = 0; x < 8; x++) {
          samples[8 * y + x] = plane.At(8 * m + x, 8 * n + y) + rounding;
        }
      }
      const size_t block = static_cast<size_t>(n + extra) * across + m + extra;
      ForwardCosineTransform(samples, firstShift, secondShift, &wanted[64 * block]);
    }
  }
  if (!g.lapped) return wanted;
  // Undo the horizontal stages along every block row, then the vertical
  // ones down every block column: each block's difference part comes from
  // its own wanted result, its sum part from the next block's.
  std::vector<float> overlapped(wanted.size());
  for (uint32_t n = 0; n < down; n++) {
    for (uint32_t m = 0; m < across; m++) {
      const size_t block = static_cast<size_t>(n) * across + m;
      LappedForwardHorizontal(&wanted[64 * block], m + 1 < across ? &wanted[64 * (block + 1)] : nullptr,
                              &overlapped[64 * block]);
    }
  }
  std::vector<float> coded(wanted.size());
  for (uint32_t n = 0; n < down; n++) {
    for (uint32_t m = 0; m < across; m++) {
      const size_t block = static_cast<size_t>(n) * across + m;
      LappedForwardVertical(&overlapped[64 * block],
                            n + 1 < down ? &overlapped[64 * (block + across)] : nullptr,
                            &coded[64 * block]);
    }
  }
  return coded;
}

// Scales and coefficient bytes of every coded macroblock.
void QuantiseMacroblocks(const MacroblockLayout& layout, const Geometry& g,
                         const std::vector<float> transformed[4], const QuantiserTables& tables,
                         BlockTransformFrame* frame) {
  const uint32_t B = layout.blocks;
  const uint32_t macroblocks = g.codedAcross * g.codedDown;
  frame->scales.assign(2 * macroblocks, 0);
  frame->coefficients.assign(static_cast<size_t>(64) * B * macroblocks, 0);
  std::vector<float> zigzag(64 * B);
  std::vector<int8_t> quantised(64 * B);
  for (uint32_t i = 0; i < g.codedDown; i++) {
    for (uint32_t j = 0; j < g.codedAcross; j++) {
      const uint32_t n = i * g.codedAcross + j;
      for (uint32_t b = 0; b < B; b++) {
        const BlockPlace& place = layout.place[b];
        const uint32_t side = layout.blocksPerSide[place.channel];
        const size_t blockRow = i * side + place.row, blockColumn = j * side + place.column;
        const float* source =
            &transformed[place.channel][64 * (blockRow * g.codedAcross * side + blockColumn)];
        for (int k = 0; k < 64; k++) zigzag[64 * b + k] = source[kZigzag[k]];
      }
      for (uint8_t t = 0; t < 2; t++) {
        const float* blocks[16];
        uint32_t members[16];
        uint32_t count = 0;
        for (uint32_t b = 0; b < B; b++) {
          if (layout.place[b].table != t) continue;
          members[count] = b;
          blocks[count++] = &zigzag[64 * b];
        }
        if (count == 0) continue;
        int8_t values[16 * 64];
        frame->scales[2 * n + t] = QuantiseBlocks(blocks, count, tables.entries[t], tables.baseScale[t], values);
        for (uint32_t c = 0; c < count; c++) std::memcpy(&quantised[64 * members[c]], &values[64 * c], 64);
      }
      int8_t* out = &frame->coefficients[static_cast<size_t>(n) * 64 * B];
      for (uint32_t b = 0; b < B; b++) {
        const BlockPlace& place = layout.place[b];
        for (uint32_t k = 0; k < 64; k++) out[k * B + b] = quantised[64 * b + k];
        if (!g.lapped && place.predicted) {
          const uint32_t lead = b - (2u * place.row + place.column);
          out[b] = static_cast<int8_t>(static_cast<uint8_t>(quantised[64 * b]) -
                                       static_cast<uint8_t>(quantised[64 * lead]));
        }
      }
    }
  }
}

}  // namespace

int EncodeBlockTransformImage(const BlockTransformSource& picture,
                              const BlockTransformOptions& options, QVIImageInfo* info,
                              std::vector<uint8_t>* frameBytes) {
  if (!picture.pixels || picture.width <= 0 || picture.height <= 0 || picture.width > kMaxSide ||
      picture.height > kMaxSide) {
    return 1;
  }
  if (options.transformation != kBlockTransformDct &&
      options.transformation != kBlockTransformLapped) {
    return 1;
  }
  uint32_t channels;
  int32_t infoBits;
  if (picture.formatType == kPXLFormatGrey && picture.bitsPerPixel == 8) {
    channels = 1;
    infoBits = 8;
  } else if (picture.formatType == kPXLFormatColor &&
             (picture.bitsPerPixel == 24 || picture.bitsPerPixel == 32)) {
    channels = 3;
    infoBits = 24;
  } else if (picture.formatType == kPXLFormatRGBA && picture.bitsPerPixel == 32) {
    channels = 4;
    infoBits = 32;
  } else {
    return 1;
  }
  MacroblockLayout layout;
  if (!BuildMacroblockLayout(channels, options.sampling, &layout)) return 1;

  Geometry g{};
  g.pictureAcross = (static_cast<uint32_t>(picture.width) + 15) >> 4;
  g.pictureDown = (static_cast<uint32_t>(picture.height) + 15) >> 4;
  g.lapped = options.transformation == kBlockTransformLapped;
  g.codedAcross = g.pictureAcross + (g.lapped ? 1 : 0);
  g.codedDown = g.pictureDown + (g.lapped ? 1 : 0);

  Plane planes[4];
  BuildPlanes(picture, channels, options.bottomUp, layout.halfChroma, g, planes);
  std::vector<float> transformed[4];
  for (uint32_t c = 0; c < channels; c++) {
    transformed[c] = TransformPlane(planes[c], layout.blocksPerSide[c], g);
  }
  const QuantiserTables tables = BuildQuantiserTables(options.quality);
  BlockTransformFrame frame;
  std::memcpy(frame.tables, tables.entries, sizeof(frame.tables));
  QuantiseMacroblocks(layout, g, transformed, tables, &frame);

  QVIImageInfo out{};
  out.codecVersion = kQVICodecVersion2;
  out.transformation = options.transformation;
  out.architecture = kQVIArchHuffman;
  out.formatType = picture.formatType;
  out.width = picture.width;
  out.height = options.bottomUp ? picture.height : -picture.height;
  out.bitsPerPixel = infoBits;
  out.chromaSampling = options.sampling;
  out.blockingDegree = kBlockTransformDegree;

  std::vector<uint8_t> bytes = WriteBlockTransformFrame(frame);
  if (options.filter && channels > 1) {
    std::vector<int8_t> filterTable;
    if (ChooseSmoothing(picture, out, bytes, options.bottomUp, &filterTable)) {
      frame.header[1] = kFrameHasTables | kFrameSmoothing;
      frame.filterTable = std::move(filterTable);
      frame.differenceTable.assign(4 * frame.filterTable.size(), 0);
      bytes = WriteBlockTransformFrame(frame);
    }
  }
  *info = out;
  *frameBytes = std::move(bytes);
  return 0;
}
