#pragma once
// The steps that both fast-effort encoders (cosine and lapped transform)
// take on one macroblock: reading its samples straight from the picture,
// where each transform wants its samples aimed, and quantising its blocks
// at the fast effort's scales.
#include <cstdint>

#include "engine/media/block_transform_encoder.h"
#include "engine/media/block_transform_quantiser.h"
#include "engine/media/block_transform_tables.h"

// The 16×16 samples of every channel of one macroblock (luminance, blue and
// red differences, alpha), and the colour differences at half resolution.
struct MacroblockSamples {
  float full[4][256];
  float half[2][64];
};

// Macroblock (row i, column j) of the picture, the last column and row
// repeated past the edges; colour pictures converted to luminance and
// differences (halved ones as plain means).
void ReadMacroblock(const BlockTransformSource& picture, uint32_t channels, bool bottomUp,
                    uint32_t i, uint32_t j, MacroblockSamples* mb);

// The 64 samples of block b of the macroblock (layout order), each raised
// by aim.
void TakeBlockSamples(const MacroblockSamples& mb, const MacroblockLayout& layout, uint32_t b,
                      float aim, float samples[64]);

// How much higher than wanted the samples are aimed: both rounding-down
// passes of the inverse transform lose on average half a unit of the
// frequency-0 term (16385 / 2^secondShift of a sample) and half a sample.
float RoundingAim(int secondShift);

// The lapped transform aims its colour differences lower than that: a flat
// area comes back whole, and grey (differences near 0) would otherwise land
// on 1 and come back tinted.
inline constexpr float kLappedDifferenceAim = 0.375f;

// The levels of one macroblock: blocks holds its 64 × B coefficients (zigzag
// order, block after block in layout order); each table's blocks are
// quantised at their own fast-effort scale (to scales[table]) and the
// levels go to levels[k × B + b]. With flatDifferenceDc, a colour-difference
// block left with its DC alone takes the level of its plain mean (its DC
// less flatDifferenceDc), since a flat block loses nothing to rounding.
void QuantiseMacroblockQuickly(const MacroblockLayout& layout, const QuantiserTables& tables,
                               const QuickQuantiser quantisers[2], const float* blocks,
                               const float* flatDifferenceDc, int8_t scales[2], int8_t* levels);
