/*
 * Tests the four-element matrix from MakeTransformMatrix for zoom, rotation and axis angle, in
 * degrees and in radians. It checks that upright cases match the full cos/sin formula bit for bit,
 * that the anchor form moves x and y by the transformed hot spot, and how PXLNearest rounds.
 */
#include "engine/graphics/transform_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

TEST(TransformMatrix, ZoomRotationAndAxis) {
  struct Case {
    const char* name;
    float zoomX, zoomY;
    double angle, axis;
    bool radians;
    float expected[4];
  };
  // In the thirty-degree case, m0 = cos30*2 = 1.732 and m1 = sin30*2 = 1, while m2 and m3 are cos
  // and sin of angle + axis (120) times zoomY: -0.5 and 0.866. Axis 45 likewise gives 0.707 for
  // both.
  const Case cases[] = {
      {"identity", 1, 1, 0, 90, false, {1, 0, 0, 1}},
      {"quarter turn", 1, 1, 90, 90, false, {0, 1, -1, 0}},
      {"zoom and mirror", -2, 0.5f, 0, 90, false, {-2, 0, 0, 0.5f}},
      {"thirty degrees", 2, 1, 30, 90, false, {1.7320508f, 1.0f, -0.5f, 0.8660254f}},
      {"shear axis", 1, 1, 0, 45, false, {1, 0, 0.70710678f, 0.70710678f}},
      {"radians", 1, 1, std::numbers::pi / 2, std::numbers::pi / 2, true, {0, 1, -1, 0}},
  };
  for (const Case& c : cases) {
    float m[4];
    MakeTransformMatrix(m, c.zoomX, c.zoomY, c.angle, c.axis, c.radians);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i], c.expected[i], 1e-6) << c.name << " m" << i;
  }
}

TEST(TransformMatrix, UprightDrawingsGiveTheBitsOfTheFullFormula) {
  // Both signs of zero and negative zooms are compared with memcmp, so an upright drawing must
  // give exactly the float bits of the full formula, signed zeros included.
  for (double angle : {0.0, -0.0}) {
    for (float zoom : {1.0f, -1.0f, 2.5f}) {
      const double a = angle * (std::numbers::pi / 180.0);
      const double b = a + 90.0 * (std::numbers::pi / 180.0);
      const float expected[4] = {static_cast<float>(std::cos(a) * zoom),
                                 static_cast<float>(std::sin(a) * zoom),
                                 static_cast<float>(std::cos(b) * -zoom),
                                 static_cast<float>(std::sin(b) * -zoom)};
      float m[4];
      MakeTransformMatrix(m, zoom, -zoom, angle, 90.0);
      EXPECT_EQ(std::memcmp(m, expected, sizeof m), 0) << angle << " " << zoom;
    }
  }
}

// Traced from x = y = 10. Plain: 10-3 = 7, 10-4 = 6. Mirrored: 10+3 = 13. Quarter turn: hot spot
// (3,4) becomes (-4,3), so x is 14 and y is 7. For the halves, 10-0.5 = 9.5 rounds to even 10.
TEST(TransformMatrix, AnchorMovesByTheTransformedHotSpot) {
  struct Case {
    const char* name;
    float zoomX;
    double angle;
    double hotX, hotY;
    int32_t x, y;
  };
  const Case cases[] = {
      {"plain", 1, 0, 3, 4, 7, 6},
      {"mirrored", -1, 0, 3, 4, 13, 6},
      {"quarter turn", 1, 90, 3, 4, 14, 7},
      {"half to even, down", 1, 0, 0.5, 0, 10, 10},   // 9.5 -> 10
      {"half to even, up", 1, 0, 1.5, 0, 8, 10},      // 8.5 -> 8
  };
  for (const Case& c : cases) {
    float m[4];
    int32_t x = 10;
    int32_t y = 10;
    MakeTransformMatrix(m, c.zoomX, 1.0f, c.angle, 90.0, &x, &y, c.hotX, c.hotY);
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
  }
}

// Values too large for int32_t, such as 1e12, saturate at INT32_MAX instead of wrapping.
TEST(TransformMatrix, NearestRoundsHalvesToEven) {
  EXPECT_EQ(PXLNearest(2.5), 2);
  EXPECT_EQ(PXLNearest(3.5), 4);
  EXPECT_EQ(PXLNearest(-2.5), -2);
  EXPECT_EQ(PXLNearest(-2.6), -3);
  EXPECT_EQ(PXLNearest(1e12), INT32_MAX);
}

}  // namespace
