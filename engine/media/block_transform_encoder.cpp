#include "engine/media/block_transform_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/media/block_transform_encoder_chroma.h"
#include "engine/media/block_transform_encoder_choice.h"
#include "engine/media/block_transform_encoder_rdo.h"
#include "engine/media/block_transform_frame.h"
#include "engine/media/block_transform_quantiser.h"
#include "engine/media/block_transform_quick.h"
#include "engine/media/block_transform_quick_steps.h"
#include "engine/media/block_transform_reconstruction.h"
#include "engine/media/colour_reduction.h"
#include "engine/media/block_transform_smoothing_choice.h"
#include "engine/media/colour_convert.h"
#include "engine/media/dct_transform.h"
#include "engine/media/image_info.h"
#include "engine/media/lapped_transform.h"

namespace {

constexpr int32_t kMaxSide = 0x8000;

// Colour error per unit of colour-difference error once the luminance has
// been aimed, and how far a halved difference spreads.
constexpr float kDifferenceWeight = 2.6f;
constexpr float kLuminanceColours = 3.0f;  // a luminance error reaches blue, green and red
constexpr float kHalfSpread = 3.5f;

// The worth of a bit in squared luminance steps (the quality's typical
// step): a little above the 2 ln 2 / 12 that a fine uniform quantiser
// trades at, since the pass only ever removes bits.
constexpr float kRateWeight = 0.15f;

constexpr int kRelaxRounds = 3;

// The rate pass may give a macroblock's table up to this many scales
// coarser than the finest that fits its values; further ones are seldom
// chosen.
constexpr int32_t kCoarserScales = 4;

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

// The colour differences at half resolution: per macroblock the 8×8 blocks
// whose enlargement comes closest to the 16×16 values (least squares),
// then refined against the colours the decoder makes of them.
void HalveColourDifferences(const Plane colours[3], Plane* u, Plane* v) {
  const ColourDifferenceReduction& reduction = GetColourDifferenceReduction();
  Plane halves[2];
  Plane* fulls[2] = {u, v};
  for (Plane& half : halves) {
    half = Plane{u->width / 2, u->height / 2, {}};
    half.values.resize(static_cast<size_t>(half.width) * half.height);
  }
  float area[256], blocks[2][64], wanted[3][256];
  for (uint32_t by = 0; by < halves[0].height / 8; by++) {
    for (uint32_t bx = 0; bx < halves[0].width / 8; bx++) {
      for (int c = 0; c < 2; c++) {
        for (uint32_t y = 0; y < 16; y++) {
          for (uint32_t x = 0; x < 16; x++) area[16 * y + x] = fulls[c]->At(16 * bx + x, 16 * by + y);
        }
        reduction.Reduce(area, blocks[c]);
      }
      for (int c = 0; c < 3; c++) {
        for (uint32_t y = 0; y < 16; y++) {
          for (uint32_t x = 0; x < 16; x++) wanted[c][16 * y + x] = colours[c].At(16 * bx + x, 16 * by + y);
        }
      }
      RefineColourDifferences(wanted[0], wanted[1], wanted[2], blocks[0], blocks[1]);
      for (int c = 0; c < 2; c++) {
        for (uint32_t y = 0; y < 8; y++) {
          for (uint32_t x = 0; x < 8; x++) halves[c].At(8 * bx + x, 8 * by + y) = blocks[c][8 * y + x];
        }
      }
    }
  }
  *u = std::move(halves[0]);
  *v = std::move(halves[1]);
}

// The channels in coded row order, padded to whole macroblocks by
// repeating the last column and row. Colour pictures also keep blue, green
// and red for aiming the luminance later.
void BuildPlanes(const BlockTransformSource& picture, uint32_t channels, bool bottomUp,
                 bool halfChroma, const Geometry& g, Plane planes[4],
                 Plane colours[3]) {
  const uint32_t width = g.pictureAcross * 16, height = g.pictureDown * 16;
  for (uint32_t c = 0; c < channels; c++) {
    planes[c] = Plane{width, height, std::vector<float>(static_cast<size_t>(width) * height)};
    if (channels > 1 && c < 3) colours[c] = planes[c];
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
      for (uint32_t c = 0; c < 3; c++) colours[c].At(x, y) = p[c];
      ConvertFromColour(p[0], p[1], p[2], &planes[0].At(x, y), &planes[1].At(x, y),
                        &planes[2].At(x, y));
      if (channels == 4) planes[3].At(x, y) = p[3];
    }
  }
  if (halfChroma && channels >= 3) {
    HalveColourDifferences(colours, &planes[1], &planes[2]);
  }
}

// The luminance that makes the most of the colour differences the decoder
// will really have.
void AimLuminancePlane(const Plane colours[3], const ReconstructedPlane& u,
                       const ReconstructedPlane& v, Plane* luminance) {
  for (uint32_t y = 0; y < luminance->height; y++) {
    for (uint32_t x = 0; x < luminance->width; x++) {
      const size_t p = static_cast<size_t>(y) * luminance->width + x;
      luminance->values[p] = AimLuminance(colours[0].values[p], colours[1].values[p],
                                          colours[2].values[p], u.samples[p], v.samples[p]);
    }
  }
}

// The coded blocks of one channel, natural order, coded block rows of
// codedBlocksAcross blocks.
std::vector<float> TransformPlane(const Plane& plane, uint32_t side, const Geometry& g,
                                  bool difference) {
  const uint32_t pictureAcross = g.pictureAcross * side, pictureDown = g.pictureDown * side;
  const uint32_t extra = g.lapped ? side : 0;
  const uint32_t across = pictureAcross + extra, down = pictureDown + extra;
  std::vector<float> wanted(static_cast<size_t>(across) * down * 64, 0.0f);
  const int firstShift = g.lapped ? kLappedFirstShift : kDctFirstShift;
  const int secondShift = g.lapped ? kLappedSecondShift : kDctSecondShift;
  // The cosine transform chooses its colour differences' DC levels on the
  // real reconstruction; the lapped one aims them lower.
  const float rounding = difference && g.lapped ? kLappedDifferenceAim : RoundingAim(secondShift);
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

// The DC level of a cosine block whose decoded samples come closest to the
// wanted ones. The sample offset of the transform is right on average, but
// a block whose reconstruction comes out whole (a flat block, above all)
// loses nothing to the decoder's rounding; trying the levels around shows.
int8_t RefineDc(const int8_t levels[64], const uint16_t multipliers[64], const float wanted[64],
                bool difference) {
  alignas(16) int16_t dequantised[64] = {};
  for (int k = 1; k < 64; k++) {
    const int32_t value = (static_cast<int32_t>(levels[k]) * multipliers[k]) >> 3;
    dequantised[kZigzag[k]] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
  }
  const int32_t low = difference ? -128 : 0, high = difference ? 127 : 255;
  int8_t best = levels[0];
  float bestError = INFINITY;
  for (int32_t level = levels[0] - 1; level <= levels[0] + 1; level++) {
    if (level < -128 || level > 127) continue;
    alignas(16) int16_t block[64];
    std::copy(dequantised, dequantised + 64, block);
    block[0] = static_cast<int16_t>(std::clamp((level * multipliers[0]) >> 3, -32768, 32767));
    InverseCosineTransform(block, kDctFirstShift, kDctSecondShift);
    float error = 0;
    for (int p = 0; p < 64; p++) {
      const float d = static_cast<float>(std::clamp<int32_t>(block[p], low, high)) - wanted[p];
      error += d * d;
    }
    if (error < bestError) {
      bestError = error;
      best = static_cast<int8_t>(level);
    }
  }
  return best;
}

// Where the picture is black or white, the decoder's clamp swallows any
// undershoot or overshoot: a cosine block whose reconstruction goes below 0
// where 0 is wanted (or above 255 where 255 is) is as good there, and
// aiming at what it gives instead of at the bound spares the levels that
// would only pull it back. A few rounds of reconstructing, taking over the
// samples beyond the bounds, transforming and quantising again at the
// macroblock's scale; wanted (zigzag) follows.
void RelaxClampedSamples(int8_t levels[64], const uint16_t multipliers[64], float samples[64],
                         float wanted[64], const uint8_t table[64], int8_t scale,
                         const float gains[64]) {
  bool atBound = false;
  for (int p = 0; p < 64; p++) atBound |= samples[p] <= 0.0f || samples[p] >= 255.0f;
  if (!atBound) return;
  const float rounding = RoundingAim(kDctSecondShift);
  for (int round = 0; round < kRelaxRounds; round++) {
    alignas(16) int16_t block[64] = {};
    for (int k = 0; k < 64; k++) {
      const int32_t value = (static_cast<int32_t>(levels[k]) * multipliers[k]) >> 3;
      block[kZigzag[k]] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    }
    InverseCosineTransform(block, kDctFirstShift, kDctSecondShift);
    bool moved = false;
    for (int p = 0; p < 64; p++) {
      const float r = block[p];
      if ((samples[p] <= 0.0f && r < samples[p]) || (samples[p] >= 255.0f && r > samples[p])) {
        samples[p] = r;
        moved = true;
      }
    }
    if (!moved) return;
    float shifted[64], natural[64];
    for (int p = 0; p < 64; p++) shifted[p] = samples[p] + rounding;
    ForwardCosineTransform(shifted, kDctFirstShift, kDctSecondShift, natural);
    float zigzag[64];
    for (int k = 0; k < 64; k++) zigzag[k] = natural[kZigzag[k]];
    const float* one[1] = {zigzag};
    int8_t requantised[64];
    if (QuantiseBlocks(one, 1, table, scale, gains, requantised) != scale) return;
    std::copy(zigzag, zigzag + 64, wanted);
    std::copy(requantised, requantised + 64, levels);
  }
}

// Scales and levels of the blocks of one quantisation table in every coded
// macroblock (DC levels not predicted yet), with the wanted coded values.
void QuantiseMacroblocks(const MacroblockLayout& layout, const Geometry& g, const Plane planes[4],
                         const std::vector<float> transformed[4], const QuantiserTables& tables,
                         uint8_t table, BlockTransformFrame* frame, std::vector<int8_t>* levels,
                         std::vector<float>* wanted) {
  const uint32_t B = layout.blocks;
  std::vector<float> zigzag(64 * B);
  for (uint32_t i = 0; i < g.codedDown; i++) {
    for (uint32_t j = 0; j < g.codedAcross; j++) {
      const uint32_t n = i * g.codedAcross + j;
      const float* blocks[16];
      uint32_t members[16];
      uint32_t count = 0;
      for (uint32_t b = 0; b < B; b++) {
        const BlockPlace& place = layout.place[b];
        if (place.table != table) continue;
        const uint32_t side = layout.blocksPerSide[place.channel];
        const size_t blockRow = i * side + place.row, blockColumn = j * side + place.column;
        const float* source =
            &transformed[place.channel][64 * (blockRow * g.codedAcross * side + blockColumn)];
        for (int k = 0; k < 64; k++) zigzag[64 * b + k] = source[kZigzag[k]];
        members[count] = b;
        blocks[count++] = &zigzag[64 * b];
      }
      if (count == 0) continue;
      int8_t values[16 * 64];
      int8_t* out = &(*levels)[static_cast<size_t>(n) * 64 * B];
      frame->scales[2 * n + table] =
          QuantiseBlocks(blocks, count, tables.entries[table], tables.baseScale[table],
                         tables.gains, values);
      float* wantedOut = &(*wanted)[static_cast<size_t>(n) * 64 * B];
      uint16_t multipliers[64];
      ComputeMultipliers(tables.entries[table], frame->scales[2 * n + table], multipliers);
      for (uint32_t c = 0; c < count; c++) {
        const uint32_t b = members[c];
        const BlockPlace& place = layout.place[b];
        if (!g.lapped) {
          const uint32_t side = layout.blocksPerSide[place.channel];
          const uint32_t x0 = 8 * (j * side + place.column), y0 = 8 * (i * side + place.row);
          float samples[64];
          for (uint32_t y = 0; y < 8; y++) {
            for (uint32_t x = 0; x < 8; x++) samples[8 * y + x] = planes[place.channel].At(x0 + x, y0 + y);
          }
          const bool difference = place.channel == 1 || place.channel == 2;
          if (!difference) {
            RelaxClampedSamples(&values[64 * c], multipliers, samples, &zigzag[64 * b],
                                tables.entries[table], frame->scales[2 * n + table], tables.gains);
          }
          values[64 * c] = RefineDc(&values[64 * c], multipliers, samples, difference);
        }
        for (uint32_t k = 0; k < 64; k++) {
          out[k * B + b] = values[64 * c + k];
          wantedOut[k * B + b] = zigzag[64 * b + k];
        }
      }
    }
  }
}

// The colour squared error that one bit is worth: a share of the squared
// luminance step typical of the quality (the geometric mean over the
// frequencies other than 0), luminanceWeight colours per luminance unit.
float BitWorth(const QuantiserTables& tables, float luminanceWeight) {
  uint16_t multipliers[64];
  ComputeMultipliers(tables.entries[0], tables.baseScale[0], multipliers);
  double logSum = 0;
  for (int k = 1; k < 64; k++) {
    const double step = multipliers[k] / 8.0 * std::sqrt(static_cast<double>(tables.gains[k]));
    logSum += std::log(std::max(step, 1e-3));
  }
  const float step = static_cast<float>(std::exp(logSum / 63.0));
  return kRateWeight * luminanceWeight * step * step;
}

// What the rate pass needs besides the levels: the frame's tables and
// scales (which it may make coarser), the weights of the channels in the
// colour error, and the worth of a bit tied to the quality's luminance
// steps.
LevelRefinement MakeRefinement(const MacroblockLayout& layout, const Geometry& g,
                               const QuantiserTables& tables, BlockTransformFrame* frame) {
  LevelRefinement r;
  r.layout = &layout;
  r.macroblocks = g.codedAcross * g.codedDown;
  r.predictDc = !g.lapped;
  r.tables = frame->tables;
  r.scales = frame->scales.data();
  r.gains = tables.gains;
  if (layout.channels == 1) {
    r.channelWeight[0] = 1.0f;
  } else {
    // A luminance error reaches all three colours; a colour-difference
    // error, after the luminance has made up what it can, about as much;
    // halved, it covers four pixels (less at its edges).
    const float difference = layout.halfChroma ? kDifferenceWeight * kHalfSpread : kDifferenceWeight;
    r.channelWeight[0] = kLuminanceColours;
    r.channelWeight[1] = r.channelWeight[2] = difference;
    r.channelWeight[3] = 1.0f;
  }
  r.lambda = BitWorth(tables, r.channelWeight[0]);
  r.coarserScales = kCoarserScales;
  r.chosenScales = frame->scales.data();
  return r;
}

}  // namespace

int EncodeBlockTransformFrame(const BlockTransformSource& picture,
                              const BlockTransformOptions& options, QVIImageInfo* info,
                              BlockTransformFrame* coded) {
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

  QVIImageInfo& out = *info;
  out = QVIImageInfo{};
  out.codecVersion = kQVICodecVersion2;
  out.transformation = options.transformation;
  out.architecture = kQVIArchHuffman;
  out.formatType = picture.formatType;
  out.width = picture.width;
  out.height = options.bottomUp ? picture.height : -picture.height;
  out.bitsPerPixel = infoBits;
  out.chromaSampling = options.sampling;
  out.blockingDegree = kBlockTransformDegree;

  if (options.effort == EncodeEffort::kFast) {
    *coded = BlockTransformFrame{};
    if (options.transformation == kBlockTransformDct) {
      EncodeCosineFrameQuickly(picture, options, layout, coded);
    } else {
      EncodeLappedFrameQuickly(picture, options, layout, coded);
    }
    return 0;
  }

  Geometry g{};
  g.pictureAcross = (static_cast<uint32_t>(picture.width) + 15) >> 4;
  g.pictureDown = (static_cast<uint32_t>(picture.height) + 15) >> 4;
  g.lapped = options.transformation == kBlockTransformLapped;
  g.codedAcross = g.pictureAcross + (g.lapped ? 1 : 0);
  g.codedDown = g.pictureDown + (g.lapped ? 1 : 0);

  Plane planes[4];
  Plane colours[3];
  BuildPlanes(picture, channels, options.bottomUp, layout.halfChroma, g, planes, colours);
  const QuantiserTables tables = BuildQuantiserTables(options.quality, options.transformation,
                                                      options.sampling == kChromaHalf);
  BlockTransformFrame& frame = *coded;
  frame = BlockTransformFrame{};
  std::memcpy(frame.tables, tables.entries, sizeof(frame.tables));
  const uint32_t macroblocks = g.codedAcross * g.codedDown;
  frame.scales.assign(2 * macroblocks, 0);
  frame.coefficients.assign(static_cast<size_t>(64) * layout.blocks * macroblocks, 0);
  std::vector<float> transformed[4];
  std::vector<int8_t> levels(frame.coefficients.size(), 0);
  std::vector<float> wanted(frame.coefficients.size(), 0.0f);
  LevelRefinement refinement = MakeRefinement(layout, g, tables, &frame);
  refinement.wanted = wanted.data();
  // The luminance and alpha from the planes; colour pictures aim the
  // luminance at the colours the decoder makes of the coded differences.
  auto codeTableZero = [&] {
    if (channels >= 3) {
      PredictDcLevels(layout, !g.lapped, levels, &frame.coefficients);
      const ReconstructedPlane u =
          ReconstructChannel(frame, layout, 1, g.lapped, g.codedAcross, g.codedDown);
      const ReconstructedPlane v =
          ReconstructChannel(frame, layout, 2, g.lapped, g.codedAcross, g.codedDown);
      AimLuminancePlane(colours, u, v, &planes[0]);
    }
    for (uint32_t c = 0; c < channels; c++) {
      if (c == 1 || c == 2) continue;
      transformed[c] = TransformPlane(planes[c], layout.blocksPerSide[c], g, false);
    }
    QuantiseMacroblocks(layout, g, planes, transformed, tables, 0, &frame, &levels, &wanted);
  };
  if (channels >= 3) {
    for (uint32_t c = 1; c <= 2; c++) {
      transformed[c] = TransformPlane(planes[c], layout.blocksPerSide[c], g, true);
    }
    QuantiseMacroblocks(layout, g, planes, transformed, tables, 1, &frame, &levels, &wanted);
  }
  codeTableZero();
  // Rates depend on everything coded before, so both tables are refined
  // together; changed colour differences then get their luminance aimed
  // and coded again.
  const std::vector<int8_t> before = levels;
  RefineLevelsForRate(refinement, &levels);
  if (channels >= 3 && levels != before) {
    codeTableZero();
    refinement.tableMask = 1;
    RefineLevelsForRate(refinement, &levels);
  }
  PredictDcLevels(layout, !g.lapped, levels, &frame.coefficients);
  return 0;
}

int EncodeBlockTransformImage(const BlockTransformSource& picture,
                              const BlockTransformOptions& options, QVIImageInfo* info,
                              std::vector<uint8_t>* frameBytes) {
  QVIImageInfo out{};
  BlockTransformFrame frame;
  if (EncodeBlockTransformFrame(picture, options, &out, &frame) != 0) return 1;
  std::vector<uint8_t> bytes = WriteBlockTransformFrame(frame);
  if (options.transformation == kBlockTransformLapped && options.cosineFrameAllowed) {
    // The same picture coded with the cosine transform, marked by H2 = 1,
    // wins when its error and bits weigh less.
    BlockTransformOptions cosine = options;
    cosine.transformation = kBlockTransformDct;
    QVIImageInfo cosineInfo{};
    BlockTransformFrame cosineFrame;
    if (EncodeBlockTransformFrame(picture, cosine, &cosineInfo, &cosineFrame) == 0) {
      cosineFrame.header[2] = 1;
      std::vector<uint8_t> cosineBytes = WriteBlockTransformFrame(cosineFrame);
      const double lappedError = DecodedSquaredError(picture, out, bytes);
      const double cosineError = DecodedSquaredError(picture, out, cosineBytes);
      const double worth = BitWorth(BuildQuantiserTables(options.quality, options.transformation,
                                                         options.sampling == kChromaHalf),
                                    out.bitsPerPixel > 8 ? kLuminanceColours : 1.0f);
      if (lappedError >= 0 && cosineError >= 0 &&
          cosineError + worth * 8.0 * static_cast<double>(cosineBytes.size()) <
              lappedError + worth * 8.0 * static_cast<double>(bytes.size())) {
        frame = std::move(cosineFrame);
        bytes = std::move(cosineBytes);
      }
    }
  }
  if (options.filter && out.bitsPerPixel > 8) {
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
