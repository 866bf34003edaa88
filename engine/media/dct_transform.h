#pragma once
// The integer inverse cosine transform of the block-transform codecs, on
// one 8×8 block of signed 16-bit values (row v = vertical frequency):
//   T[x][v]   = (Σ_u X[v][u] K[x][u]) >> firstShift, saturated to 16 bits
//   out[y][x] = (Σ_v T[x][v] K[y][v]) >> secondShift, saturated to 16 bits
// The sums are 32-bit and wrap around like the vector unit's. The cosine
// transform uses the shifts 14 and 16, the lapped transform 16 and 17.
#include <cstdint>

inline constexpr int kDctFirstShift = 14;
inline constexpr int kDctSecondShift = 16;
inline constexpr int kLappedFirstShift = 16;
inline constexpr int kLappedSecondShift = 17;

// Picks the vector routine when the build has one; both give the same values.
void InverseCosineTransform(int16_t block[64], int firstShift, int secondShift);
void InverseCosineTransformPlain(int16_t block[64], int firstShift, int secondShift);
// False when the build has no vector routine (block untouched).
bool InverseCosineTransformVector(int16_t block[64], int firstShift, int secondShift);

using InverseCosineTransformFunc = void (*)(int16_t block[64], int firstShift, int secondShift);
// The 256-bit routine (same values), or null when the build or the
// processor has none.
InverseCosineTransformFunc InverseCosineTransformAvx2();
// The fastest routine this processor runs.
InverseCosineTransformFunc SelectInverseCosineTransform();

// Forward transform of the encoders, in floating point: the coefficients
// that the inverse above (with these shifts) turns back into the samples.
void ForwardCosineTransform(const float samples[64], int firstShift, int secondShift,
                            float coefficients[64]);
