#pragma once
// The fast effort of the cosine-transform encoder: the picture is read,
// converted, transformed and quantised one macroblock at a time, so that
// nothing larger than the coefficient bytes of the frame is held (large
// working planes cost more in fresh memory than the arithmetic does).
// Halved colour differences are plain 2×2 means; every level is the
// quantiser's nearest.
#include "engine/media/block_transform_encoder.h"

// The tables, scales and coefficients of a transformation 1 frame (header
// as constructed) for a picture the caller has checked, in the layout of
// its channels and sampling.
void EncodeCosineFrameQuickly(const BlockTransformSource& picture,
                              const BlockTransformOptions& options, const MacroblockLayout& layout,
                              BlockTransformFrame* frame);
