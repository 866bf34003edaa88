#include "game/objects/object_geometry.h"

#include <cmath>

namespace geometry {
namespace {

// 256 / 3.1415926535: pi cut to ten decimals makes the factor slightly
// larger than 256/pi, so a point straight to the left gives 256, not 255.
constexpr double kPointDirectionFactor = 81.48733086537949;
// 1 / 3.1415926535, applied after the factor 256.
constexpr double kInversePi = 0.31830988619288864;

struct CosineTableData {
  int32_t values[kAngleSteps];
  CosineTableData() {
    for (int32_t i = 0; i < kAngleSteps; ++i) {
      values[i] = static_cast<int32_t>(std::cos(i * 3.141592653589793 * (1.0 / 256.0)) * 65536.0);
    }
  }
};

int32_t TruncateToInt(double value) {
  // Values outside the 32-bit range do not arise from 32-bit inputs except
  // for the extreme speeds; clamp those instead of leaving them undefined.
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (!(value < 2147483648.0)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

const int32_t* CosineTable() {
  static const CosineTableData table;
  return table.values;
}

int32_t Cosine(int32_t angle) { return CosineTable()[ReduceAngle(angle)]; }

int32_t Sine(int32_t angle) { return CosineTable()[ReduceAngle(WrapSubtract(angle, kQuarterTurn))]; }

CFixedVector Vector(int32_t length, int32_t angle) {
  return {WrapMultiply(Cosine(angle), length) >> 16, WrapMultiply(Sine(angle), length) >> 16};
}

int32_t PointDirection(int32_t px, int32_t py, int32_t qx, int32_t qy) {
  const double dx = static_cast<double>(qx) - static_cast<double>(px);
  const double dy = static_cast<double>(qy) - static_cast<double>(py);
  return TruncateToInt(std::atan2(dy, dx) * kPointDirectionFactor);
}

int32_t VelocityDirection(int32_t vx, int32_t vy) {
  double value = std::atan2(static_cast<double>(vy), static_cast<double>(vx)) * 256.0;
  value *= kInversePi;
  return TruncateToInt(value);
}

int32_t Speed(int32_t vx, int32_t vy) {
  const double x = vx;
  const double y = vy;
  return TruncateToInt(std::sqrt(x * x + y * y));
}

int32_t Distance(int32_t px, int32_t py, int32_t qx, int32_t qy) {
  const double dx = static_cast<double>(qx) - static_cast<double>(px);
  const double dy = static_cast<double>(qy) - static_cast<double>(py);
  return TruncateToInt(std::sqrt(dx * dx + dy * dy)) >> 8;
}

}  // namespace geometry
