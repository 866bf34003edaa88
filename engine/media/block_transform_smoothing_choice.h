#pragma once
// The encoder's choice of the smoothing filter table: the coded frame is
// decoded, smoothed as a whole, and every macroblock that the smoothing
// brings closer to the source picture gets filter byte 0 (smoothed), the
// others 1.
#include <cstdint>
#include <vector>

#include "engine/media/block_transform_encoder.h"

// One byte per picture macroblock (decoding order) into table; false when
// no macroblock gains or the frame cannot be decoded.
bool ChooseSmoothing(const BlockTransformSource& picture, const QVIImageInfo& info,
                     const std::vector<uint8_t>& frame, bool bottomUp, std::vector<int8_t>* table);
