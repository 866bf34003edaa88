#pragma once
// The base of the two small screens pushed over a stage, the pause and the
// continue screen: two choices side by side (left item 0, right item 1), a
// title object and a menu object whose channel shows the cursor, a menu
// that opens after 21 frames, and a leave counter once a choice is made.
#include <cstdint>

#include "game/scene/scene.h"

class CChoiceScene : public CScene {
 public:
  int Release() override { return 0; }
  // The effects, flushed.
  int Draw() override;

 protected:
  // cursor: the item the cursor starts on.
  CChoiceScene(const char* objectSettingFile, int32_t cursor);

  // Geometry and camera of a 640 x 480 screen, the effect pool and its type
  // file, the title object at (170, 240).
  void SetUpScreen();
  // Frame 10: the menu object at (240, 240).
  void CreateMenuObject();
  // Menu enabled from frame 21 until a choice, frame counter + 1, effects
  // advanced.
  void AdvanceFrame();
  // Moves the cursor by the pressed directions (right, down, left, up; a
  // later one overrides). True when the cursor changed.
  bool MoveCursor(uint16_t pressed);
  // Plays sound 21 after a change and shows the cursor in the menu object.
  void ShowCursor(bool changed);
  void SwitchTitle(int32_t channel);
  void GoToTitle();
  // One frame after a choice, then the leave counter + 1. Toward the title:
  // a fade effect at 15, the title at 55. Back to the stage: the title
  // object's leaving channel at 15, the scene ended at 33.
  void StepLeaving(bool toTitle);
  static void PlaySound(int32_t id);

  EString objectSettingFile_;
  uint8_t menuEnabled_ = 0;
  uint8_t chosen_ = 0;
  int32_t leaveCounter_ = 0;
  int32_t cursor_ = 0;
  int32_t titleObject_ = -1;
  int32_t menuObject_ = -1;
};

// Items 0 and 1: right, down, left, up.
inline constexpr int32_t kChoiceLinks[2][4] = {{1, 0, 0, 0}, {1, 1, 0, 1}};
