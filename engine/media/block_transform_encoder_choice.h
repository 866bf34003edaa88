#pragma once
// The encoder's measure of a coded frame: decoded by the real decoder and
// compared with the picture it was made from. The lapped encoder uses it to
// choose, per picture, between its own frame and a frame coded with the
// cosine transform (header byte H2 = 1), which every lapped picture may
// hold: smooth ramps and hard edges often cost fewer bits that way.
#include <cstdint>
#include <vector>

#include "engine/media/block_transform_encoder.h"

// The squared error summed over the pixels and their blue, green and red
// (and alpha for RGBA pictures; the luminance for grey ones), or a negative
// value when the frame does not decode.
double DecodedSquaredError(const BlockTransformSource& picture, const QVIImageInfo& info,
                           const std::vector<uint8_t>& frame);
