#pragma once
// The encoder's copy of the decoder's reconstruction of one channel: from
// the coded coefficient bytes and scales of a frame to the samples that the
// decoder stores for that channel before the colour conversion. The encoder
// codes the colour differences first and then aims the luminance at what
// the decoder will really make of them.
#include <cstdint>
#include <vector>

#include "engine/media/block_transform_frame.h"
#include "engine/media/block_transform_tables.h"

struct ReconstructedPlane {
  uint32_t width = 0;   // 16 × picture macroblocks across
  uint32_t height = 0;  // 16 × picture macroblocks down
  std::vector<int16_t> samples;  // luminance and alpha 0..255, differences -128..127
};

// Channel 0 to 3 of a frame coded with the layout; lapped selects
// transformation 5 (one more coded macroblock row and column). Colour
// differences at half resolution come out enlarged like the decoder's.
ReconstructedPlane ReconstructChannel(const BlockTransformFrame& frame,
                                      const MacroblockLayout& layout, uint32_t channel,
                                      bool lapped, uint32_t codedAcross, uint32_t codedDown);
