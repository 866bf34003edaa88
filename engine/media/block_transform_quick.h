#pragma once
// The fast effort of the block-transform encoders: the picture is read,
// converted, transformed and quantised one macroblock at a time, so that
// nothing larger than the coefficient bytes of the frame is held (large
// working planes cost more in fresh memory than the arithmetic does).
// Halved colour differences are means weighed like the decoder's
// enlargement (no least squares); every level is the quantiser's nearest.
#include "engine/media/block_transform_encoder.h"

// The tables, scales and coefficients of a transformation 1 frame (header
// as constructed) for a picture the caller has checked, in the layout of
// its channels and sampling.
void EncodeCosineFrameQuickly(const BlockTransformSource& picture,
                              const BlockTransformOptions& options, const MacroblockLayout& layout,
                              BlockTransformFrame* frame);

// The same for a transformation 5 (lapped transform) frame. A coded block
// takes in its right and lower neighbours, so the picture goes through one
// macroblock row at a time with the stages' results of two rows per
// channel kept.
void EncodeLappedFrameQuickly(const BlockTransformSource& picture,
                              const BlockTransformOptions& options, const MacroblockLayout& layout,
                              BlockTransformFrame* frame);
