#pragma once
// The pixel writers of the lossless codec: they put the planes of one
// decoded block into the picture. Planes are channel after channel, each
// side × side bytes row by row (P0 blue or grey or palette index, P1 green,
// P2 red, P3 alpha).
#include <cstdint>

struct LosslessBlockOutput {
  const uint8_t* planes;  // block buffer
  uint32_t side;          // plane stride
  uint32_t area;          // side × side: distance between planes
  uint8_t* destination;   // first pixel of the block in the picture
  int32_t stride;         // bytes from one picture row to the next (signed)
  uint32_t bytesPerPixel; // distance between pixels of a row
  uint32_t rows;          // block rows inside the picture
  uint32_t columns;       // block columns inside the picture
};

using LosslessRestoreFunc = void (*)(const LosslessBlockOutput& block);

// DecodeImage flags.
inline constexpr uint32_t kDecodeBottomUp = 0x0001;      // reverses the row order
inline constexpr uint32_t kDecodeAddToImage = 0x0002;    // adds to the pixels already there
inline constexpr uint32_t kDecodeReducedImage = 0x1000;  // one pixel per block

// The writer for a picture of this format and depth, or null when there is
// none (only 8, 16, 24 and 32 bits have writers).
LosslessRestoreFunc SelectLosslessRestoreFunc(uint32_t formatType, int32_t bitsPerPixel,
                                              uint32_t flags);
