#pragma once
// The encoder's choice of half-resolution colour differences. Least squares
// on the colour differences themselves (colour_reduction.h) is the best
// start, but what counts is the blue, green and red that the decoder makes
// of them: after its enlargement, with the luminance chosen afterwards for
// every pixel, and with its clamping at 0 and 255. Saturated colours next
// to black show the difference most: a colour difference smeared into a
// black pixel can only be hidden where the clamp swallows it.
#include <cstdint>

// The squared colour error of one pixel whose decoder colour differences
// are u and v, with the best luminance for it (0..255) and the decoder's
// clamping; wanted holds blue, green and red.
float ColourErrorWithBestLuminance(const float wanted[3], float u, float v);

// Refines the 8×8 colour differences u and v (-128..127) of one macroblock
// against its 16×16 wanted colours (blue, green, red planes, row by row) so
// that the error above, summed over the enlarged macroblock, goes down; it
// never goes up. Returns the error after refining.
float RefineColourDifferences(const float blue[256], const float green[256], const float red[256],
                              float u[64], float v[64]);
