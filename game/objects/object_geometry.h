#pragma once
// The geometry every object shares. Positions are 32-bit fixed point with
// 8 fraction bits (1 pixel = 256); angles run modulo 512 per turn, 0 along
// +x and 128 down the screen. Directions, distances and speeds are worked
// out in double precision and truncated toward zero, so that every object
// lands on the same integers on every machine.
#include <cstdint>

inline constexpr int32_t kAngleSteps = 512;
inline constexpr int32_t kAngleMask = kAngleSteps - 1;
inline constexpr int32_t kQuarterTurn = 128;
inline constexpr int32_t kHalfTurn = 256;

struct CFixedVector {
  int32_t x = 0;
  int32_t y = 0;
};

namespace geometry {

// The angle reduced to 0 .. 511 (negative angles wrap as well).
inline int32_t ReduceAngle(int32_t angle) { return angle & kAngleMask; }

// T[i] = trunc(cos(i * pi / 256) * 65536), 512 entries, built on first use.
const int32_t* CosineTable();
// T[a mod 512] and T[(a - 128) mod 512].
int32_t Cosine(int32_t angle);
int32_t Sine(int32_t angle);

// Multiplies with 32-bit wrap-around, as the fixed-point products do.
inline int32_t WrapMultiply(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSubtract(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Pixels to fixed point (wrapping) and back (arithmetic shift).
inline int32_t ToFixed(int32_t pixels) {
  return static_cast<int32_t>(static_cast<uint32_t>(pixels) << 8);
}
inline int32_t ToPixels(int32_t fixed) { return fixed >> 8; }

// The vector of length s at angle a: ((T[a]·s) >> 16, (T[a - 128]·s) >> 16)
// with 32-bit products.
CFixedVector Vector(int32_t length, int32_t angle);

// Point form: the direction from P to Q, trunc(atan2(dy, dx) * 256 /
// 3.1415926535), from -256 to 256 (a point straight left gives 256).
int32_t PointDirection(int32_t px, int32_t py, int32_t qx, int32_t qy);
// Velocity form: trunc(atan2(vy, vx) * 256.0 * (1 / 3.1415926535)), two
// multiplications in that order.
int32_t VelocityDirection(int32_t vx, int32_t vy);
// trunc(sqrt(x² + y²)), the length of a velocity.
int32_t Speed(int32_t vx, int32_t vy);
// The distance between two fixed-point points in whole pixels:
// trunc(sqrt(dx² + dy²)) >> 8.
int32_t Distance(int32_t px, int32_t py, int32_t qx, int32_t qy);

}  // namespace geometry
