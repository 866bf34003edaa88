#pragma once
// The encoder's rate–distortion pass over the quantised levels of a frame.
// The coefficient bytes share one adaptive Huffman tree that stops adapting
// once it has counted about 16 000 symbols, so what a level costs depends on
// what came before it: a value the tree has not seen costs an escape and
// eight raw bits, a lone non-zero level breaks a zero run into two. The pass
// follows the coder macroblock by macroblock and moves a level towards zero
// (or a DC level to a neighbour) when the bits it saves are worth more than
// the error it adds. It may also give a macroblock a coarser scale than the
// one that fits its values best, where fewer bits make up for the error.
#include <cstdint>
#include <vector>

#include "engine/media/block_transform_tables.h"

struct LevelRefinement {
  const MacroblockLayout* layout = nullptr;
  uint32_t macroblocks = 0;            // coded macroblocks, in coding order
  bool predictDc = false;              // transformation 1: DC bytes add the group lead's
  const uint8_t (*tables)[64] = nullptr;  // the frame's two tables (zigzag order)
  const int8_t* scales = nullptr;      // m0, m1 per macroblock
  // How many coarser scales than the given one to try per macroblock and
  // table: the levels are quantised again at each, refined, and the scale
  // whose error plus bits weighs least goes to chosenScales (which may be
  // scales itself), its levels to the levels.
  int32_t coarserScales = 0;
  int8_t* chosenScales = nullptr;
  // The wanted (unquantised) coded values, laid out like the levels: per
  // macroblock 64 × B, coefficient k of block b at k × B + b.
  const float* wanted = nullptr;
  const float* gains = nullptr;        // picture energy per squared coded value, zigzag
  float channelWeight[4] = {};         // colour error per unit of each channel's error
  float lambda = 0;                    // colour squared error that one bit is worth
  uint32_t tableMask = 3;              // bit t: refine the blocks of table t
};

// Refines levels (per macroblock 64 × B, DC levels not predicted) in place.
void RefineLevelsForRate(const LevelRefinement& refinement, std::vector<int8_t>* levels);

// The coefficient bytes of the frame from the levels: under transformation
// 1 the DC bytes of the predicted blocks become differences to their group
// lead's (modulo 256).
void PredictDcLevels(const MacroblockLayout& layout, bool predictDc, const std::vector<int8_t>& levels,
                     std::vector<int8_t>* bytes);
