#pragma once
// Writing one coded frame of the block-transform codecs, from its parts:
// the four header bytes, a zero bit, the two quantisation tables through
// their own Huffman tree, the scales (gamma run-length symbols), the
// optional filter and difference tables, and the coefficients through the
// Huffman symbol coder with one shared tree.
#include <cstdint>
#include <vector>

struct BlockTransformFrame {
  uint8_t header[4] = {40, 0, 0, 0};  // H0 (40), H1 flags, H2 (1: transformation 1), H3
  uint8_t tables[2][64] = {};         // zigzag order
  std::vector<int8_t> scales;         // m0, m1 per coded macroblock
  std::vector<int8_t> filterTable;    // with H1 bit 0: one byte per picture macroblock
  std::vector<int8_t> differenceTable;  // with H1 bit 0: four bytes per picture macroblock
  std::vector<int8_t> coefficients;   // 64 × B per coded macroblock, coefficient-major
};

// The bytes of the frame (the body of "ImageFrm").
std::vector<uint8_t> WriteBlockTransformFrame(const BlockTransformFrame& frame);
