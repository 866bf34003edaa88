#pragma once
// The work data of the block-transform codecs inside the image decoder:
// allocated by Initialize for one picture geometry, reused by every frame.
#include <cstdint>

#include "engine/media/block_transform_tables.h"
#include "engine/media/quvra_huffman_tree.h"

struct BlockTransformWork {
  MacroblockLayout layout;
  uint32_t pictureAcross = 0;  // picture macroblocks
  uint32_t pictureDown = 0;
  uint32_t codedAcross = 0;    // macroblocks the info's transformation codes
  uint32_t codedDown = 0;

  uint8_t tables[2][64] = {};     // quantisation tables in zigzag order
  int8_t* scales = nullptr;       // m0, m1 per coded macroblock
  uint8_t* filterTable = nullptr;       // one byte per picture macroblock; kept between frames
  int8_t* differenceTable = nullptr;    // four bytes per picture macroblock
  int8_t* coefficients = nullptr;       // 64 × B per coded macroblock, coefficient-major
  uint8_t* rowBuffer = nullptr;         // planes Y, U, V, alpha: 16 lines of rowStride bytes each
  uint32_t rowStride = 0;               // 16 × coded macroblocks across
  int16_t* horizontalStates = nullptr;  // per channel: blocks per side × 64
  int16_t* verticalStates = nullptr;    // per channel: coded across × blocks per side × 64
  uint32_t horizontalOffset[4] = {};    // first state of each channel, in blocks
  uint32_t verticalOffset[4] = {};
  uint32_t horizontalBlocks = 0;
  uint32_t verticalBlocks = 0;
  QUVRAHuffmanTree tableTree;           // the quantisation tables' own tree
};
