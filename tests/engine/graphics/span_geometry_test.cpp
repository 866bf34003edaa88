/*
 * Checks the inverse mapping and span walker against a pixel-by-pixel brute-force test, the
 * floor-quotient stepper against long double division, and the cases where the mapping setup
 * refuses. The first test builds random transforms with MakeTransformMatrix and sets up a
 * PXLInverseMapping from them. It then walks the rows in order with PXLSpanWalker. For each row it
 * works out every pixel's 16.16 sample from the mapping's u0, v0 and i00..i11 terms and compares
 * the result with the span the walker returned.
 */
#include "engine/graphics/span_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/graphics/transform_matrix.h"

namespace {

// A pixel is covered exactly when its sample, stepped from the row start,
// lies inside the clipped source rectangle: checked pixel by pixel.
TEST(SpanGeometry, SpansAreExactlyThePixelsSampledInsideTheSource) {
  // The fixed seed 17 makes every run draw the same 300 rounds, so the round number in a failure
  // message can be replayed.
  std::mt19937 random(17);
  const PXLImageRect clip{0, 0, 199, 149};
  int checkedRows = 0;
  for (int round = 0; round < 300; ++round) {
    float m[4];
    // Zoom size runs from 0.2 to 4.19 in steps of 0.01, and the random sign also covers mirrored
    // axes.
    const float zoomX = (random() % 2 ? -1.0f : 1.0f) * (0.2f + static_cast<float>(random() % 400) / 100.0f);
    const float zoomY = (random() % 2 ? -1.0f : 1.0f) * (0.2f + static_cast<float>(random() % 400) / 100.0f);
    MakeTransformMatrix(m, zoomX, zoomY, static_cast<double>(random() % 3600) / 10.0,
                        60.0 + static_cast<double>(random() % 60));
    // Origins from -5 to 14 put some rectangles left of or above 0, so the max with 0 below really
    // clips them.
    const PXLImageRect origin{static_cast<int32_t>(random() % 20) - 5,
                              static_cast<int32_t>(random() % 20) - 5, 0, 0};
    PXLImageRect rect = origin;
    rect.right = origin.left + static_cast<int32_t>(random() % 40);
    rect.bottom = origin.top + static_cast<int32_t>(random() % 40);
    const PXLImageRect clipped{std::max(rect.left, 0), std::max(rect.top, 0), rect.right,
                               rect.bottom};
    // Skipped when clipping leaves nothing, e.g. left -5 and right -3 give clipped.left 0, which
    // is beyond right.
    if (clipped.left > clipped.right || clipped.top > clipped.bottom) continue;
    const int32_t x = static_cast<int32_t>(random() % 260) - 30;
    const int32_t y = static_cast<int32_t>(random() % 210) - 30;

    PXLInverseMapping mapping;
    // Rounds the setup refuses are skipped; only mappings it accepts are checked.
    if (!PXLSetupInverseMapping(m, rect, clipped, x, y, clip, &mapping)) continue;
    // Source bounds in 16.16 fixed point, half-open: columns left..right cover [left*65536,
    // (right+1)*65536), e.g. 0..9 gives [0, 655360).
    const int64_t uLow = int64_t{clipped.left} * 65536, uHigh = (int64_t{clipped.right} + 1) * 65536;
    const int64_t vLow = int64_t{clipped.top} * 65536, vHigh = (int64_t{clipped.bottom} + 1) * 65536;
    PXLSpanWalker spans(mapping, clip);
    for (int32_t row = clip.top; row <= clip.bottom; ++row) {
      int32_t first = 0, count = 0, walked = 0;
      int64_t u = 0, v = 0;
      // Next is called only for rows from firstRow to lastRow, and in row order, so the row it
      // reports must equal the loop row.
      const bool inRows = row >= mapping.firstRow && row <= mapping.lastRow;
      const bool any = inRows && spans.Next(&walked, &first, &count, &u, &v);
      if (inRows) {
        ASSERT_EQ(walked, row);
      }
      // u0 and v0 are the sample at pixel (x, y); each row below y adds i01 and i11, and each
      // column to the right adds i00 and i10.
      const int64_t rowU = mapping.u0 + mapping.i01 * (row - y);
      const int64_t rowV = mapping.v0 + mapping.i11 * (row - y);
      for (int32_t px = clip.left; px <= clip.right; ++px) {
        const int64_t su = rowU + mapping.i00 * (px - x);
        const int64_t sv = rowV + mapping.i10 * (px - x);
        const bool inside = su >= uLow && su < uHigh && sv >= vLow && sv < vHigh;
        // The span is half-open: it covers pixels first to first + count - 1.
        const bool spanned = any && px >= first && px < first + count;
        ASSERT_EQ(inside, spanned) << "round " << round << ", pixel " << px << "," << row;
      }
      if (any) {
        // The u and v the walker returns must be the sample at its first pixel, so stepping can
        // start from there.
        EXPECT_EQ(u, rowU + mapping.i00 * (first - x));
        EXPECT_EQ(v, rowV + mapping.i10 * (first - x));
        ++checkedRows;
      }
    }
  }
  // Ensures enough rows were really compared, so a run where most rounds are refused or empty
  // cannot pass unnoticed.
  EXPECT_GT(checkedRows, 1000);
}

// After k Steps, PXLFloorWalk(a, c, b) must hold floor((a + k*c) / b) for negative numerators,
// steps and divisors and a zero step. For example, {-7, 3, 4} gives floor(-1.75) = -2, then
// floor(-1) = -1.
TEST(SpanGeometry, FloorWalkAddsUpToTheQuotients) {
  struct Case {
    int64_t a, c, b;
  };
  const Case cases[] = {{7, 3, 4}, {-7, 3, 4}, {7, -3, 4}, {7, 3, -4}, {-7, -5, -4},
                        {0, 65536, 65535}, {-1000000007, 123457, 98765}, {5, 0, 2}};
  for (const Case& c : cases) {
    PXLFloorWalk walk(c.a, c.c, c.b);
    for (int64_t k = 0; k < 50; ++k) {
      // std::floor is used because a plain integer cast truncates toward zero and would give -1
      // for -1.75.
      const long double exact = static_cast<long double>(c.a + k * c.c) / c.b;
      ASSERT_EQ(walk.Value(), static_cast<int64_t>(std::floor(exact)))
          << c.a << " + " << k << " x " << c.c << " / " << c.b;
      walk.Step();
    }
  }
}

// Setup returns false for a singular matrix and for one whose inverse steps are too large. The
// mirrored matrix placed at x 500, beyond the clip's right edge of 99, is refused too, yet the
// same matrix at 50,50 is accepted.
TEST(SpanGeometry, UnplaceableTransformsAreRefused) {
  const PXLImageRect rect{0, 0, 9, 9};
  const PXLImageRect clip{0, 0, 99, 99};
  PXLInverseMapping mapping;
  const float flat[4] = {1.0f, 1.0f, 1.0f, 1.0f};       // determinant 0
  const float tiny[4] = {0.00001f, 0, 0, 100000.0f};  // steps beyond 2^30
  const float far[4] = {1.0f, 0, 0, -1.0f};
  EXPECT_FALSE(PXLSetupInverseMapping(flat, rect, rect, 10, 10, clip, &mapping));
  EXPECT_FALSE(PXLSetupInverseMapping(tiny, rect, rect, 10, 10, clip, &mapping));
  EXPECT_FALSE(PXLSetupInverseMapping(far, rect, rect, 500, 10, clip, &mapping));
  EXPECT_TRUE(PXLSetupInverseMapping(far, rect, rect, 50, 50, clip, &mapping));
}

}  // namespace
