#pragma once
// The smoothing filter of the block-transform codecs, run on a decoded
// 32-bit picture. In every row of macroblocks, each run of macroblocks whose
// filter-table byte is 0 forms a rectangle that is smoothed by itself:
// horizontally p' = avg(p, avg(left, right)) inside each line (the first and
// last pixel kept), then vertically the same on the horizontal results (the
// first and last line kept). Macroblocks with a non-zero byte stay as they
// are.
#include <cstdint>

struct SmoothingPicture {
  uint8_t* pixels;     // the first line in decoding order
  int32_t stride;      // signed distance between lines
  uint32_t width;
  uint32_t height;
};

// avg rounds up when the picture width is even, down when it is odd.
// scratch holds at least 16 × width 4-byte pixels. Pictures narrower or
// lower than 2 pixels are left alone.
void SmoothPicture(const SmoothingPicture& picture, const uint8_t* filterTable,
                   uint32_t macroblocksAcross, uint8_t* scratch);
