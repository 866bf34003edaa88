#pragma once
// The lapped transform's stages in front of the inverse cosine transform
// (transformation 5). A block is rotated and overlapped vertically against
// the block above it, then horizontally against the block to its left; the
// overlap states carry the sums of the previous block along.
//
// Products and sums are 32-bit (wrapping around); only the values stored
// back into the block and the states are cut to 16 bits.
#include <cstdint>

// Steps 1-4 on a dequantised block X[v][u] (row v = vertical frequency):
// vertical rotations, vertical overlap with verticalState, horizontal
// rotations, horizontal overlap with horizontalState. The vertical state
// is laid out like a block (row r, column c at 8r + c); the horizontal
// state column by column (row v, column c at 8c + v), which lets the vector
// routine work on whole columns.
void LappedInverseStages(int16_t block[64], int16_t horizontalState[64],
                         int16_t verticalState[64]);
void LappedInverseStagesPlain(int16_t block[64], int16_t horizontalState[64],
                              int16_t verticalState[64]);
// Steps 3 and 4 alone (the plain route of the vector routine).
void LappedHorizontalStagesPlain(int16_t block[64], int16_t horizontalState[64]);
// False when the build has no vector routine (nothing touched). The vector
// routine gives the plain one's values; blocks whose intermediate values
// leave 16 bits take the plain route.
bool LappedInverseStagesVector(int16_t block[64], int16_t horizontalState[64],
                               int16_t verticalState[64]);

using LappedInverseStagesFunc = void (*)(int16_t block[64], int16_t horizontalState[64],
                                        int16_t verticalState[64]);
// The 256-bit routine (same values, the same plain route for blocks whose
// sums leave 16 bits), or null when the build or the processor has none.
LappedInverseStagesFunc LappedInverseStagesAvx2();
// The fastest routine this processor runs.
LappedInverseStagesFunc SelectLappedInverseStages();

// The encoder's side, in floating point. The decoder's stages are linear
// up to rounding:
//   vertical:   per column, rows 1, 3, 5, 7 rotated (and scaled by 4), then
//               s = 4 X[2r] + X[2r+1], d = 4 X[2r] - X[2r+1], and the block
//               gets s of the block above ± its own d;
//   horizontal: per row, columns 1, 3, 5, 7 rotated, then
//               s = X[2k] + X[2k+1], d = X[2k] - X[2k+1], and the block gets
//               (s of the block to the left ± its own d) / 2.
// A block's own d comes from the result wanted for it, its s from the
// result wanted for the next block; these undo one direction given both.
// wanted and next hold the results of the stage (next may be null: zero).
void LappedForwardHorizontal(const float wanted[64], const float* next, float coded[64]);
void LappedForwardVertical(const float wanted[64], const float* next, float coded[64]);
