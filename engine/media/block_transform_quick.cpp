/*
 * Encodes a transformation 1 frame one macroblock at a time, in raster order. Each block's samples
 * go through the forward cosine transform and are reordered to zigzag order. The frame's prepared
 * quantisers then give the macroblock's two scales and its levels, which DC prediction turns into
 * coefficient bytes. Those bytes are copied to the macroblock's place in the frame.
 */
#include "engine/media/block_transform_quick.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/media/block_transform_encoder_rdo.h"
#include "engine/media/block_transform_quantiser.h"
#include "engine/media/block_transform_quick_steps.h"
#include "engine/media/dct_transform.h"

void EncodeCosineFrameQuickly(const BlockTransformSource& picture,
                              const BlockTransformOptions& options, const MacroblockLayout& layout,
                              BlockTransformFrame* frame) {
  // Rounds up to whole macroblocks: a width of 33 gives 3.
  const uint32_t across = (static_cast<uint32_t>(picture.width) + 15) >> 4;
  const uint32_t down = (static_cast<uint32_t>(picture.height) + 15) >> 4;
  const uint32_t B = layout.blocks;
  const QuantiserTables tables = BuildQuantiserTables(options.quality, kBlockTransformDct,
                                                      options.sampling == kChromaHalf);
  std::memcpy(frame->tables, tables.entries, sizeof(frame->tables));
  frame->scales.assign(2 * across * down, 0);
  frame->coefficients.assign(static_cast<size_t>(64) * B * across * down, 0);
  // A block that comes back flat loses nothing to the inverse transform's
  // rounding, though: a colour-difference block left with its DC alone
  // takes the level of its plain mean, or grey would come back tinted.
  const float aim = RoundingAim(kDctSecondShift);
  // aimDc is the coded DC of a block whose samples all equal aim.
  float flat[64], flatCoefficients[64];
  std::fill(flat, flat + 64, aim);
  ForwardCosineTransform(flat, kDctFirstShift, kDctSecondShift, flatCoefficients);
  const float aimDc = flatCoefficients[0];

  // Both quantisers are prepared once, and every macroblock shares their per-scale reciprocals.
  const QuickQuantiser quantisers[2] = {{tables.entries[0], tables.baseScale[0]},
                                        {tables.entries[1], tables.baseScale[1]}};
  MacroblockSamples mb;
  float samples[64], natural[64];
  // Reused for every macroblock: it holds B blocks of 64 zigzag coefficients.
  std::vector<float> zigzag(64 * B);
  std::vector<int8_t> levels(64 * B), bytes;
  for (uint32_t i = 0; i < down; i++) {
    for (uint32_t j = 0; j < across; j++) {
      ReadMacroblock(picture, layout.channels, options.bottomUp, i, j, &mb);
      for (uint32_t b = 0; b < B; b++) {
        TakeBlockSamples(mb, layout, b, aim, samples);
        ForwardCosineTransform(samples, kDctFirstShift, kDctSecondShift, natural);
        for (int k = 0; k < 64; k++) zigzag[64 * b + k] = natural[kZigzag[k]];
      }
      // Macroblock n, counted row by row, owns scale bytes 2n and 2n + 1 and 64 × B coefficient
      // bytes from offset 64 × B × n.
      const uint32_t n = i * across + j;
      QuantiseMacroblockQuickly(layout, tables, quantisers, zigzag.data(), &aimDc,
                                &frame->scales[2 * n], levels.data());
      PredictDcLevels(layout, true, levels, &bytes);
      std::copy(bytes.begin(), bytes.end(),
                frame->coefficients.begin() + static_cast<ptrdiff_t>(n) * 64 * B);
    }
  }
}
