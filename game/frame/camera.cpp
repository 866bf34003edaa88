/*
 * Keeps a camera centre inside a world, with every length in 1/256-pixel fixed point. SetGeometry
 * converts pixel sizes, SetCamera and FollowCamera pass every new centre through ClampX and
 * ClampY, and the two area tests measure from the centre. All sums and differences wrap in 32
 * bits.
 */
#include "game/frame/camera.h"

namespace {

// 32-bit arithmetic that wraps instead of overflowing, as the fixed-point
// geometry does everywhere.
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t PixelsToFixed(int32_t pixels) {
  // Shifted as unsigned so that negative pixel values stay defined: 640 becomes 163840.
  return static_cast<int32_t>(static_cast<uint32_t>(pixels) << 8);
}

constexpr int32_t kActiveMarginX = 200 << 8;
constexpr int32_t kActiveMarginY = 100 << 8;

}  // namespace

CCamera::CCamera()
    : worldWidth_(960 << 8),
      worldHeight_(24000 << 8),
      boxWidth_(800 << 8),
      boxHeight_(960 << 8),
      activeWidth_(640 << 8),
      activeHeight_(480 << 8),
      cameraX_(480 << 8),
      cameraY_(12000 << 8) {}

void CCamera::SetGeometry(int32_t boxWidth, int32_t boxHeight, int32_t activeWidth,
                          int32_t activeHeight, int32_t worldWidth, int32_t worldHeight) {
  boxWidth_ = PixelsToFixed(boxWidth);
  boxHeight_ = PixelsToFixed(boxHeight);
  activeWidth_ = PixelsToFixed(activeWidth);
  activeHeight_ = PixelsToFixed(activeHeight);
  // Compared in whole pixels before any conversion: a 640 x 480 world with a 640 x 480 box is
  // taken, and the camera is centred at (320, 240) px.
  if (worldWidth >= boxWidth && worldHeight >= boxHeight) {
    worldWidth_ = PixelsToFixed(worldWidth);
    worldHeight_ = PixelsToFixed(worldHeight);
    cameraX_ = worldWidth_ / 2;
    cameraY_ = worldHeight_ / 2;
  }
}

// Both bounds are always tested, the lower one first, so when the box is
// wider than the world (the range is empty) the upper bound wins.
int32_t CCamera::ClampToRange(int32_t value, int32_t low, int32_t high) {
  if (value < low) value = low;
  if (value > high) value = high;
  return value;
}

int32_t CCamera::ClampX(int32_t x) const {
  const int32_t half = boxWidth_ / 2;
  // With the default 960 px world and 800 px box, the centre stays between 400 and 560 px.
  return ClampToRange(x, half, WrapSub(worldWidth_, half));
}

int32_t CCamera::ClampY(int32_t y) const {
  const int32_t half = boxHeight_ / 2;
  return ClampToRange(y, half, WrapSub(worldHeight_, half));
}

void CCamera::SetCamera(int32_t x, int32_t y) {
  cameraX_ = ClampX(x);
  cameraY_ = ClampY(y);
}

int32_t CCamera::StepToward(int32_t from, int32_t to, int32_t divisor) {
  const int32_t distance = WrapSub(to, from);
  if (distance == 0) return from;
  // A divisor of 0 would stop the game; it snaps like a divisor of 1.
  const int64_t divide = divisor == 0 ? 1 : divisor;
  int32_t step = static_cast<int32_t>(static_cast<int64_t>(distance) / divide);
  // Division truncates toward zero, and a step that rounds to 0 becomes one unit: with divisor 8,
  // a distance of 1000 moves 125 and a distance of 5 moves 1.
  if (step == 0) step = distance > 0 ? 1 : -1;
  return WrapAdd(from, step);
}

void CCamera::FollowCamera(int32_t x, int32_t y, int32_t divisor) {
  // Clamped after the step, so a target beyond the range pulls the centre only as far as its edge.
  cameraX_ = ClampX(StepToward(cameraX_, x, divisor));
  cameraY_ = ClampY(StepToward(cameraY_, y, divisor));
}

bool CCamera::IsInActiveArea(int32_t x, int32_t y) const {
  // With a 640 x 480 active area, the reach is 520 px sideways and 340 px up and down from the
  // centre.
  const int32_t reachX = WrapAdd(activeWidth_ / 2, kActiveMarginX);
  const int32_t reachY = WrapAdd(activeHeight_ / 2, kActiveMarginY);
  return x >= WrapSub(cameraX_, reachX) && x <= WrapAdd(cameraX_, reachX) &&
         y >= WrapSub(cameraY_, reachY) && y <= WrapAdd(cameraY_, reachY);
}

bool CCamera::IsInView(int32_t x, int32_t y) const {
  const int32_t halfWidth = boxWidth_ / 2;
  const int32_t halfHeight = boxHeight_ / 2;
  return x >= WrapSub(cameraX_, halfWidth) && x <= WrapAdd(cameraX_, halfWidth) &&
         y >= WrapSub(cameraY_, halfHeight) && y <= WrapAdd(cameraY_, halfHeight);
}
