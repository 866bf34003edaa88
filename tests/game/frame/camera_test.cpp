/*
 * Checks the camera's geometry and movement in fixed point, where one pixel is 256 units: the
 * defaults, how SetGeometry takes a new box and world, how SetCamera clamps the centre so the box
 * stays inside the world, how FollowCamera steps toward a target, and the bounds of the two hit
 * tests. Each test builds a fresh CCamera, so the default state (a 960 x 24000 px world with the
 * centre at its middle) is where the expected numbers come from. SetGeometry takes plain pixels,
 * while every getter and SetCamera work in fixed point.
 */
#include "game/frame/camera.h"

#include <gtest/gtest.h>

namespace {

// Converts whole pixels to the camera's fixed point, e.g. Px(960) = 245760.
constexpr int32_t Px(int32_t pixels) { return pixels * 256; }

TEST(CameraTest, DefaultsAreInFixedPoint) {
  CCamera camera;
  EXPECT_EQ(camera.GetWorldWidth(), Px(960));
  EXPECT_EQ(camera.GetWorldHeight(), Px(24000));
  EXPECT_EQ(camera.GetBoxWidth(), Px(800));
  EXPECT_EQ(camera.GetBoxHeight(), Px(960));
  EXPECT_EQ(camera.GetActiveWidth(), Px(640));
  EXPECT_EQ(camera.GetActiveHeight(), Px(480));
  EXPECT_EQ(camera.GetCameraX(), Px(480));
  EXPECT_EQ(camera.GetCameraY(), Px(12000));
}

TEST(CameraTest, SetGeometryTakesAWorldAtLeastAsLargeAsTheBox) {
  CCamera camera;
  // The 640 x 4801 px world is at least as large as the 640 x 480 px box both ways, so it is taken
  // and the centre moves to its middle: x = 640 / 2 = 320 px, and y = Px(4801) / 2 = 614528 units,
  // which keeps the odd half pixel.
  camera.SetGeometry(640, 480, 600, 400, 640, 4801);
  EXPECT_EQ(camera.GetBoxWidth(), Px(640));
  EXPECT_EQ(camera.GetBoxHeight(), Px(480));
  EXPECT_EQ(camera.GetActiveWidth(), Px(600));
  EXPECT_EQ(camera.GetActiveHeight(), Px(400));
  EXPECT_EQ(camera.GetWorldWidth(), Px(640));
  EXPECT_EQ(camera.GetWorldHeight(), Px(4801));
  EXPECT_EQ(camera.GetCameraX(), Px(320));
  EXPECT_EQ(camera.GetCameraY(), Px(4801) / 2);
}

struct SmallWorldCase {
  const char* name;
  int32_t worldWidth;
  int32_t worldHeight;
};

class CameraSmallWorldTest : public testing::TestWithParam<SmallWorldCase> {};

// Whenever either world side is smaller than the new 700 x 500 px box, the box and active area
// still change, but the old world is kept and the centre stays where SetCamera put it.
TEST_P(CameraSmallWorldTest, KeepsWorldAndCameraButTakesTheBox) {
  CCamera camera;
  camera.SetCamera(Px(400), Px(5000));
  camera.SetGeometry(700, 500, 320, 240, GetParam().worldWidth, GetParam().worldHeight);
  EXPECT_EQ(camera.GetBoxWidth(), Px(700));
  EXPECT_EQ(camera.GetBoxHeight(), Px(500));
  EXPECT_EQ(camera.GetActiveWidth(), Px(320));
  EXPECT_EQ(camera.GetActiveHeight(), Px(240));
  EXPECT_EQ(camera.GetWorldWidth(), Px(960));
  EXPECT_EQ(camera.GetWorldHeight(), Px(24000));
  EXPECT_EQ(camera.GetCameraX(), Px(400));
  EXPECT_EQ(camera.GetCameraY(), Px(5000));
}

// One case for each short side, and one with both sides short.
INSTANTIATE_TEST_SUITE_P(Cases, CameraSmallWorldTest,
                         testing::Values(SmallWorldCase{"NarrowWorld", 699, 5000},
                                         SmallWorldCase{"ShortWorld", 2000, 499},
                                         SmallWorldCase{"SmallerBothWays", 100, 100}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// With the default geometry the camera centre may range over
// x in [400, 560] px and y in [480, 23520] px.
struct ClampCase {
  const char* name;
  int32_t x, y;
  int32_t expectedX, expectedY;
};

class CameraClampTest : public testing::TestWithParam<ClampCase> {};

// The default box is 800 x 960 px, so x runs from 800 / 2 = 400 to 960 - 400 = 560 px and y from
// 960 / 2 = 480 to 24000 - 480 = 23520 px.
TEST_P(CameraClampTest, SetCameraClampsToTheBoxInsideTheWorld) {
  const ClampCase& c = GetParam();
  CCamera camera;
  camera.SetCamera(c.x, c.y);
  EXPECT_EQ(camera.GetCameraX(), c.expectedX);
  EXPECT_EQ(camera.GetCameraY(), c.expectedY);
}

// A value on a bound is kept, and a value one unit or far beyond it lands exactly on the bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraClampTest,
    testing::Values(ClampCase{"Inside", Px(500), Px(1000), Px(500), Px(1000)},
                    ClampCase{"AtLowerBounds", Px(400), Px(480), Px(400), Px(480)},
                    ClampCase{"AtUpperBounds", Px(560), Px(23520), Px(560), Px(23520)},
                    ClampCase{"BelowLowerBounds", Px(400) - 1, -Px(5), Px(400), Px(480)},
                    ClampCase{"AboveUpperBounds", Px(560) + 1, Px(30000), Px(560), Px(23520)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CameraTest, ClampTestsTheLowerBoundFirstSoTheUpperWinsInAnEmptyRange) {
  CCamera camera;
  // A 1000 x 30000 px box in the kept 960 x 24000 px world: the lower bounds
  // (500, 15000) px lie above the upper ones (460, 9000) px.
  camera.SetGeometry(1000, 30000, 640, 480, 900, 900);
  // Whether the target is far below (0, 0) or far above, the result is the upper bounds, because
  // the upper bound is applied after the lower one.
  camera.SetCamera(0, 0);
  EXPECT_EQ(camera.GetCameraX(), Px(460));
  EXPECT_EQ(camera.GetCameraY(), Px(9000));
  camera.SetCamera(Px(2000), Px(50000));
  EXPECT_EQ(camera.GetCameraX(), Px(460));
  EXPECT_EQ(camera.GetCameraY(), Px(9000));
}

struct FollowCase {
  const char* name;
  int32_t targetDx, targetDy;  // relative to the start (480, 12000) px
  // The camera moves the distance divided by this, truncated toward zero, but at least one unit
  // while it is not yet on the target.
  int32_t divisor;
  int32_t movedX, movedY;      // relative to the start
};

class CameraFollowTest : public testing::TestWithParam<FollowCase> {};

TEST_P(CameraFollowTest, MovesAFractionOfTheWayAtLeastOneStep) {
  const FollowCase& c = GetParam();
  CCamera camera;
  const int32_t startX = camera.GetCameraX();
  const int32_t startY = camera.GetCameraY();
  // The step is worked out from the unclamped target and the new centre is clamped afterwards. In
  // StepIsClamped the step is 400 px / 4 = 100 px, which is cut to the 80 px left before x = 560
  // px. In TruncatesTowardZero 7 / 4 gives 1, and in MinimumStepBothDirections 3 / 4 gives 0,
  // which is raised to 1.
  camera.FollowCamera(startX + c.targetDx, startY + c.targetDy, c.divisor);
  EXPECT_EQ(camera.GetCameraX() - startX, c.movedX);
  EXPECT_EQ(camera.GetCameraY() - startY, c.movedY);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraFollowTest,
    testing::Values(FollowCase{"DivisorOneSnaps", 40, -Px(300), 1, 40, -Px(300)},
                    FollowCase{"DivisorOneSnapsToTheClampedTarget", Px(500), -Px(20000), 1,
                               Px(80), -Px(11520)},
                    FollowCase{"DivisorFourQuarter", 400, -400, 4, 100, -100},
                    FollowCase{"TruncatesTowardZero", 7, -7, 4, 1, -1},
                    FollowCase{"MinimumStepBothDirections", 3, -3, 4, 1, -1},
                    FollowCase{"MinimumStepWithLargeDivisor", Px(1), -Px(1), 1000, 1, -1},
                    FollowCase{"OnTargetStays", 0, 0, 4, 0, 0},
                    FollowCase{"StepIsClamped", Px(400), Px(100000), 4, Px(80), Px(11520)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CameraTest, IsInActiveAreaIncludesItsBounds) {
  CCamera camera;  // centre (480, 12000) px, active 640 x 480 px
  // The accepted range reaches 200 px beyond half the active width on each side and 100 px beyond
  // half its height, so x runs from -40 to 1000 px, both ends included.
  const int32_t left = Px(480 - 320 - 200), right = Px(480 + 320 + 200);
  const int32_t top = Px(12000 - 240 - 100), bottom = Px(12000 + 240 + 100);
  const int32_t midX = Px(480), midY = Px(12000);
  EXPECT_TRUE(camera.IsInActiveArea(left, midY));
  EXPECT_TRUE(camera.IsInActiveArea(right, midY));
  EXPECT_TRUE(camera.IsInActiveArea(midX, top));
  EXPECT_TRUE(camera.IsInActiveArea(midX, bottom));
  EXPECT_TRUE(camera.IsInActiveArea(left, bottom));
  EXPECT_FALSE(camera.IsInActiveArea(left - 1, midY));
  EXPECT_FALSE(camera.IsInActiveArea(right + 1, midY));
  EXPECT_FALSE(camera.IsInActiveArea(midX, top - 1));
  EXPECT_FALSE(camera.IsInActiveArea(midX, bottom + 1));
}

TEST(CameraTest, IsInViewIsTheBoxAroundTheCameraBoundsIncluded) {
  CCamera camera;  // centre (480, 12000) px, box 800 x 960 px
  // Half the box, 400 by 480 px around the centre, gives x from 80 to 880 px and y from 11520 to
  // 12480 px, with no margin added.
  const int32_t left = Px(80), right = Px(880);
  const int32_t top = Px(11520), bottom = Px(12480);
  const int32_t midX = Px(480), midY = Px(12000);
  EXPECT_TRUE(camera.IsInView(left, top));
  EXPECT_TRUE(camera.IsInView(right, bottom));
  EXPECT_FALSE(camera.IsInView(left - 1, midY));
  EXPECT_FALSE(camera.IsInView(right + 1, midY));
  EXPECT_FALSE(camera.IsInView(midX, top - 1));
  EXPECT_FALSE(camera.IsInView(midX, bottom + 1));
}

}  // namespace
