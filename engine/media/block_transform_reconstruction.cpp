/*
 * Rebuilds one channel the way the decoder does. For each coded macroblock in raster order, it
 * dequantises that channel's blocks from the interleaved coefficient bytes and undoes the zigzag
 * order. It then runs the lapped stages when asked, then the inverse cosine transform, and writes
 * the clamped or enlarged samples into the plane. The lapped stages carry state between
 * neighbours, in horizontal for the macroblock row and in vertical for each macroblock column, so
 * macroblocks must be visited in this order.
 */
#include "engine/media/block_transform_reconstruction.h"

#include <algorithm>
#include <cstring>

#include "engine/media/colour_convert.h"
#include "engine/media/dct_transform.h"
#include "engine/media/lapped_transform.h"

ReconstructedPlane ReconstructChannel(const BlockTransformFrame& frame,
                                      const MacroblockLayout& layout, uint32_t channel,
                                      bool lapped, uint32_t codedAcross, uint32_t codedDown) {
  const uint32_t B = layout.blocks;
  const uint32_t side = layout.blocksPerSide[channel];
  const uint32_t extra = lapped ? 1 : 0;
  ReconstructedPlane plane;
  plane.width = 16 * (codedAcross - extra);
  plane.height = 16 * (codedDown - extra);
  plane.samples.assign(static_cast<size_t>(plane.width) * plane.height, 0);
  const bool difference = channel == 1 || channel == 2;
  const int firstShift = lapped ? kLappedFirstShift : kDctFirstShift;
  const int secondShift = lapped ? kLappedSecondShift : kDctSecondShift;
  std::vector<int16_t> horizontal(static_cast<size_t>(side) * 64);
  std::vector<int16_t> vertical(static_cast<size_t>(codedAcross) * side * 64, 0);
  alignas(16) int16_t block[64];
  uint16_t multipliers[64];
  for (uint32_t i = 0; i < codedDown; i++) {
    // Horizontal state starts fresh on each macroblock row, while vertical keeps each column's
    // blocks from the row above.
    std::fill(horizontal.begin(), horizontal.end(), 0);
    for (uint32_t j = 0; j < codedAcross; j++) {
      const uint32_t n = i * codedAcross + j;
      const int8_t* coefficients = frame.coefficients.data() + static_cast<size_t>(n) * 64 * B;
      bool haveMultipliers = false;
      for (uint32_t b = 0; b < B; b++) {
        const BlockPlace& place = layout.place[b];
        if (place.channel != channel) continue;
        // The multipliers come from the first block of this channel in the macroblock and are
        // reused for its other blocks.
        if (!haveMultipliers) {
          ComputeMultipliers(frame.tables[place.table], frame.scales[2 * n + place.table],
                             multipliers);
          haveMultipliers = true;
        }
        std::memset(block, 0, sizeof(block));
        for (uint32_t k = 0; k < 64; k++) {
          int8_t coefficient = coefficients[k * B + b];
          if (k == 0 && !lapped && place.predicted) {
            // A predicted DC is stored relative to the block 2 × row + column places earlier in
            // layout order, added with 8-bit wraparound: block 3 at row 1, column 1 leads back to
            // block 0.
            const uint32_t lead = b - (2u * place.row + place.column);
            coefficient = static_cast<int8_t>(static_cast<uint8_t>(coefficient) +
                                              static_cast<uint8_t>(coefficients[lead]));
          }
          // The level times the multiplier over 8, rounded down: level -3 with multiplier 20 gives
          // -60 >> 3 = -8.
          const int32_t value = (static_cast<int32_t>(coefficient) * multipliers[k]) >> 3;
          block[kZigzag[k]] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
        }
        if (lapped) {
          LappedInverseStages(block, &horizontal[64 * place.row],
                              &vertical[64 * (static_cast<size_t>(j) * side + place.column)]);
        }
        InverseCosineTransform(block, firstShift, secondShift);
        // Outputs of the first coded row and column are dropped; every other macroblock lands one
        // macroblock up and left, through extra.
        if (lapped && (i == 0 || j == 0)) continue;
        const size_t x0 = 16 * (j - extra), y0 = 16 * (i - extra);
        auto at = [&](size_t x, size_t y) -> int16_t& {
          return plane.samples[(y0 + y) * plane.width + x0 + x];
        };
        if (difference && layout.halfChroma) {
          uint8_t enlarged[256];
          EnlargeColourDifferenceBlock(block, enlarged, 16);
          for (size_t y = 0; y < 16; y++) {
            // The enlarged bytes are read back as signed differences.
            for (size_t x = 0; x < 16; x++) at(x, y) = static_cast<int8_t>(enlarged[16 * y + x]);
          }
          continue;
        }
        const int16_t low = difference ? -128 : 0, high = difference ? 127 : 255;
        for (size_t y = 0; y < 8; y++) {
          for (size_t x = 0; x < 8; x++) {
            at(8 * place.column + x, 8 * place.row + y) = std::clamp(block[8 * y + x], low, high);
          }
        }
      }
    }
  }
  return plane;
}
