#pragma once
// The camera every scene stands on: the size of the scene's world, the box
// the camera centre keeps away from the world edges, the area shown on
// screen, and the camera centre itself.
//
// Every length is fixed point with 8 fraction bits (1/256 pixel), except the
// arguments of SetGeometry, which are whole pixels.
#include <cstdint>

class CCamera {
 public:
  // A 960 x 24000 px world, an 800 x 960 px camera box, a 640 x 480 px
  // active area, the camera at (480, 12000) px.
  CCamera();

  // Stores the box and active sizes. Only when the world is at least as
  // large as the box in both directions does it take the world size and put
  // the camera at the world centre; otherwise world and camera stay.
  void SetGeometry(int32_t boxWidth, int32_t boxHeight, int32_t activeWidth, int32_t activeHeight,
                   int32_t worldWidth, int32_t worldHeight);
  // Puts the camera centre at (x, y), clamped so that the box stays inside
  // the world.
  void SetCamera(int32_t x, int32_t y);
  // Moves the camera a divisor-th of the way to (x, y), at least 1/256 px
  // on each axis that is off target, then clamps as SetCamera does.
  void FollowCamera(int32_t x, int32_t y, int32_t divisor);

  // The active area widened by 200 px left and right and 100 px above and
  // below; bounds included.
  bool IsInActiveArea(int32_t x, int32_t y) const;
  // The camera box around the camera centre; bounds included.
  bool IsInView(int32_t x, int32_t y) const;

  int32_t GetWorldWidth() const { return worldWidth_; }
  int32_t GetWorldHeight() const { return worldHeight_; }
  int32_t GetBoxWidth() const { return boxWidth_; }
  int32_t GetBoxHeight() const { return boxHeight_; }
  int32_t GetActiveWidth() const { return activeWidth_; }
  int32_t GetActiveHeight() const { return activeHeight_; }
  int32_t GetCameraX() const { return cameraX_; }
  int32_t GetCameraY() const { return cameraY_; }

 private:
  static int32_t ClampToRange(int32_t value, int32_t low, int32_t high);
  static int32_t StepToward(int32_t from, int32_t to, int32_t divisor);
  int32_t ClampX(int32_t x) const;
  int32_t ClampY(int32_t y) const;

  int32_t worldWidth_;
  int32_t worldHeight_;
  int32_t boxWidth_;
  int32_t boxHeight_;
  int32_t activeWidth_;
  int32_t activeHeight_;
  int32_t cameraX_;
  int32_t cameraY_;
};
