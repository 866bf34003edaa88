#include "engine/graphics/transform_matrix.h"

#include <cmath>
#include <numbers>

int32_t PXLNearest(double value) {
  // The default rounding mode rounds halves to even.
  const double rounded = std::nearbyint(value);
  if (!(rounded > -2147483648.0)) return INT32_MIN;  // also NaN
  if (rounded > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(rounded);
}

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

struct Turn {
  double cosine;
  double sine;
};

// Most drawings are upright with the usual axis: their cosines and sines
// are worked out once, by the same functions.
const Turn& UprightAxis() {
  static const Turn turn{std::cos(0.0 + 90.0 * kDegrees), std::sin(0.0 + 90.0 * kDegrees)};
  return turn;
}

}  // namespace

void MakeTransformMatrix(float matrix[4], float zoomX, float zoomY, double angle,
                         double axisAngle, bool radians) {
  // cos(0) = 1 and sin(+-0) = +-0 exactly.
  double cosA = 1.0, sinA = angle, cosB, sinB;
  if (angle == 0.0 && axisAngle == 90.0 && !radians) {
    cosB = UprightAxis().cosine;
    sinB = UprightAxis().sine;
  } else {
    const double toRadians = radians ? 1.0 : kDegrees;
    const double a = angle * toRadians;
    const double b = a + axisAngle * toRadians;
    cosA = std::cos(a);
    sinA = std::sin(a);
    cosB = std::cos(b);
    sinB = std::sin(b);
  }
  matrix[0] = static_cast<float>(cosA * zoomX);
  matrix[1] = static_cast<float>(sinA * zoomX);
  matrix[2] = static_cast<float>(cosB * zoomY);
  matrix[3] = static_cast<float>(sinB * zoomY);
}

void MakeTransformMatrix(float matrix[4], float zoomX, float zoomY, double angle,
                         double axisAngle, int32_t* x, int32_t* y, double hotX, double hotY,
                         bool radians) {
  MakeTransformMatrix(matrix, zoomX, zoomY, angle, axisAngle, radians);
  *x = PXLNearest(*x - matrix[0] * hotX - matrix[2] * hotY);
  *y = PXLNearest(*y - matrix[1] * hotX - matrix[3] * hotY);
}
