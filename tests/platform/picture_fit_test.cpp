// Where the picture lands for each scaling mode: whole multiples stay
// sharp and centred, the aspect is kept, odd outputs round sensibly.
#include "platform/picture_fit.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct FitCase {
  const char* name;
  int32_t outputWidth, outputHeight;
  ScalingMode mode;
  PictureFit expected;
};

class PictureFitCases : public testing::TestWithParam<FitCase> {};

TEST_P(PictureFitCases, PlacesThe640By480Picture) {
  const FitCase& c = GetParam();
  const PictureFit fit = FitPicture(640, 480, c.outputWidth, c.outputHeight, c.mode);
  EXPECT_EQ(fit.x, c.expected.x);
  EXPECT_EQ(fit.y, c.expected.y);
  EXPECT_EQ(fit.width, c.expected.width);
  EXPECT_EQ(fit.height, c.expected.height);
  EXPECT_EQ(fit.wholeFactor, c.expected.wholeFactor);
  EXPECT_EQ(fit.smoothLastStep, c.expected.smoothLastStep);
}

constexpr ScalingMode kInt = ScalingMode::kInteger;
constexpr ScalingMode kSharp = ScalingMode::kSharpBilinear;
constexpr ScalingMode kSmooth = ScalingMode::kSmooth;

INSTANTIATE_TEST_SUITE_P(
    Modes, PictureFitCases,
    testing::Values(
        FitCase{"IntegerExactWindow", 640, 480, kInt, {0, 0, 640, 480, 1, false}},
        FitCase{"IntegerTwice", 1280, 960, kInt, {0, 0, 1280, 960, 2, false}},
        // 1080p: 2x (1280x960) with borders, not a blurry 2.25x.
        FitCase{"IntegerFullHdBorders", 1920, 1080, kInt, {320, 60, 1280, 960, 2, false}},
        FitCase{"Integer4kTimesFour", 3840, 2160, kInt, {640, 120, 2560, 1920, 4, false}},
        // Wider than tall by less than one multiple still gives one.
        FitCase{"IntegerJustBelowTwice", 1279, 959, kInt, {319, 239, 640, 480, 1, false}},
        // Smaller than the picture: shrunk with its shape, never cut.
        FitCase{"IntegerSmallerOutputShrinks", 320, 300, kInt, {0, 30, 320, 240, 1, true}},
        FitCase{"SharpFullHd", 1920, 1080, kSharp, {240, 0, 1440, 1080, 2, true}},
        FitCase{"SharpExactMultipleNeedsNoFilter", 1280, 960, kSharp, {0, 0, 1280, 960, 2, false}},
        FitCase{"SharpUltraWide", 3440, 1440, kSharp, {760, 0, 1920, 1440, 3, false}},
        FitCase{"SmoothFullHd", 1920, 1080, kSmooth, {240, 0, 1440, 1080, 1, true}},
        FitCase{"SmoothExactMultipleStillFilters", 1280, 960, kSmooth, {0, 0, 1280, 960, 1, true}},
        FitCase{"SmoothOneToOneDoesNot", 640, 480, kSmooth, {0, 0, 640, 480, 1, false}},
        // A tall output: bars above and below, height rounded to nearest.
        FitCase{"SmoothPortrait", 1080, 1920, kSmooth, {0, 555, 1080, 810, 1, true}},
        FitCase{"SmoothRoundsToNearest", 1001, 2000, kSmooth, {0, 624, 1001, 751, 1, true}}),
    [](const testing::TestParamInfo<FitCase>& param) { return std::string(param.param.name); });

TEST(PictureFit, EmptySizesGiveAnEmptyFit) {
  for (const auto& [pw, ph, ow, oh] :
       {std::tuple{0, 480, 640, 480}, {640, 480, 0, 480}, {640, 480, 640, -1}}) {
    const PictureFit fit = FitPicture(pw, ph, ow, oh, ScalingMode::kInteger);
    EXPECT_EQ(fit.width, 0);
    EXPECT_EQ(fit.height, 0);
  }
}

TEST(PictureFit, ModeNamesReadBack) {
  for (ScalingMode mode : {kInt, kSharp, kSmooth})
    EXPECT_EQ(ParseScalingMode(ScalingModeName(mode)), mode);
  EXPECT_FALSE(ParseScalingMode("Integer").has_value());
  EXPECT_FALSE(ParseScalingMode("").has_value());
}

}  // namespace
}  // namespace platform
