#include "engine/media/block_transform_quick.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/media/block_transform_encoder_rdo.h"
#include "engine/media/block_transform_quantiser.h"
#include "engine/media/colour_convert.h"
#include "engine/media/dct_transform.h"
#include "engine/media/image_info.h"

namespace {

// The 16×16 samples of every channel of one macroblock, and the 8×8 means
// of the colour differences.
struct MacroblockSamples {
  float full[4][256];
  float half[2][64];
};

void ReadMacroblock(const BlockTransformSource& picture, uint32_t channels, bool bottomUp,
                    uint32_t i, uint32_t j, MacroblockSamples* mb) {
  const uint32_t bytes = static_cast<uint32_t>(picture.bitsPerPixel) / 8;
  for (uint32_t y = 0; y < 16; y++) {
    const int32_t sourceY = std::min<int32_t>(static_cast<int32_t>(16 * i + y), picture.height - 1);
    const int32_t row = bottomUp ? picture.height - 1 - sourceY : sourceY;
    const uint8_t* line = picture.pixels + static_cast<intptr_t>(row) * picture.bytesPerLine;
    for (uint32_t x = 0; x < 16; x++) {
      const uint8_t* p =
          line + bytes * std::min<uint32_t>(16 * j + x, static_cast<uint32_t>(picture.width) - 1);
      const uint32_t at = 16 * y + x;
      if (channels == 1) {
        mb->full[0][at] = p[0];
        continue;
      }
      ConvertFromColour(p[0], p[1], p[2], &mb->full[0][at], &mb->full[1][at], &mb->full[2][at]);
      if (channels == 4) mb->full[3][at] = p[3];
    }
  }
  if (channels < 3) return;
  for (int c = 0; c < 2; c++) {
    const float* full = mb->full[1 + c];
    for (uint32_t y = 0; y < 8; y++) {
      for (uint32_t x = 0; x < 8; x++) {
        const float* q = full + 32 * y + 2 * x;
        mb->half[c][8 * y + x] = 0.25f * (q[0] + q[1] + q[16] + q[17]);
      }
    }
  }
}

}  // namespace

void EncodeCosineFrameQuickly(const BlockTransformSource& picture,
                              const BlockTransformOptions& options, const MacroblockLayout& layout,
                              BlockTransformFrame* frame) {
  const uint32_t across = (static_cast<uint32_t>(picture.width) + 15) >> 4;
  const uint32_t down = (static_cast<uint32_t>(picture.height) + 15) >> 4;
  const uint32_t B = layout.blocks;
  const QuantiserTables tables = BuildQuantiserTables(options.quality, kBlockTransformDct,
                                                      options.sampling == kChromaHalf);
  std::memcpy(frame->tables, tables.entries, sizeof(frame->tables));
  frame->scales.assign(2 * across * down, 0);
  frame->coefficients.assign(static_cast<size_t>(64) * B * across * down, 0);
  // Both rounding-down passes of the inverse transform lose on average
  // half a unit of the frequency-0 term and half a sample, so the samples
  // are aimed that much higher. A block that comes back flat loses
  // nothing, though: a colour-difference block left with its DC alone
  // takes the level of its plain mean, or grey would come back tinted.
  const float rounding = 0.5f + 0.5f * 16385.0f / std::ldexp(1.0f, kDctSecondShift);
  float flat[64], flatCoefficients[64];
  std::fill(flat, flat + 64, rounding);
  ForwardCosineTransform(flat, kDctFirstShift, kDctSecondShift, flatCoefficients);
  const float roundingDc = flatCoefficients[0];

  MacroblockSamples mb;
  float samples[64], natural[64];
  std::vector<float> zigzag(64 * B);
  std::vector<int8_t> levels(64 * B), bytes;
  int8_t values[16 * 64];
  for (uint32_t i = 0; i < down; i++) {
    for (uint32_t j = 0; j < across; j++) {
      ReadMacroblock(picture, layout.channels, options.bottomUp, i, j, &mb);
      for (uint32_t b = 0; b < B; b++) {
        const BlockPlace& place = layout.place[b];
        const bool halved = layout.blocksPerSide[place.channel] == 1;
        for (uint32_t y = 0; y < 8; y++) {
          for (uint32_t x = 0; x < 8; x++) {
            samples[8 * y + x] =
                (halved ? mb.half[place.channel - 1][8 * y + x]
                        : mb.full[place.channel][16 * (8 * place.row + y) + 8 * place.column + x]) +
                rounding;
          }
        }
        ForwardCosineTransform(samples, kDctFirstShift, kDctSecondShift, natural);
        for (int k = 0; k < 64; k++) zigzag[64 * b + k] = natural[kZigzag[k]];
      }
      const uint32_t n = i * across + j;
      for (uint8_t table = 0; table < 2; table++) {
        const float* blocks[16];
        uint32_t members[16];
        uint32_t count = 0;
        for (uint32_t b = 0; b < B; b++) {
          if (layout.place[b].table != table) continue;
          members[count] = b;
          blocks[count++] = &zigzag[64 * b];
        }
        if (count == 0) continue;
        const int8_t scale = QuantiseBlocksQuickly(blocks, count, tables.entries[table],
                                                   tables.baseScale[table], values);
        frame->scales[2 * n + table] = scale;
        if (table == 1) {
          uint16_t multipliers[64];
          ComputeMultipliers(tables.entries[1], scale, multipliers);
          const float reciprocal = 8.0f / static_cast<float>(std::max<int32_t>(multipliers[0], 1));
          for (uint32_t c = 0; c < count; c++) {
            int8_t* block = &values[64 * c];
            if (std::any_of(block + 1, block + 64, [](int8_t v) { return v != 0; })) continue;
            const float level = std::nearbyint((blocks[c][0] - roundingDc) * reciprocal);
            block[0] = static_cast<int8_t>(std::clamp(level, -128.0f, 127.0f));
          }
        }
        for (uint32_t c = 0; c < count; c++) {
          for (uint32_t k = 0; k < 64; k++) levels[k * B + members[c]] = values[64 * c + k];
        }
      }
      PredictDcLevels(layout, true, levels, &bytes);
      std::copy(bytes.begin(), bytes.end(),
                frame->coefficients.begin() + static_cast<ptrdiff_t>(n) * 64 * B);
    }
  }
}
