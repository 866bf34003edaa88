#pragma once
// The closing picture (scene 0): one full-screen picture with its music
// until the player confirms, then a fade-out and the title. It also starts
// a fresh game state.
#include <cstdint>

#include "game/scene/scene_catalogue.h"
#include "game/menus/screen_scene.h"

inline constexpr int32_t kClosingPictureSceneNumber = 0;
// Confirms are ignored while the frame counter is at most this.
inline constexpr uint32_t kClosingPictureGuardFrames = 30;
// Leave-counter value at which the title is pushed.
inline constexpr int32_t kClosingPictureLeaveFrames = 125;

class CExpEndScene : public CScreenScene {
 public:
  int Initialize() override;
  int Release() override { return 0; }
  int Draw() override;
  int Update(bool uncovered, const InputRecord& input) override;

  uint8_t IsLeaving() const { return leaving_; }

 private:
  int32_t backgroundImage_ = -1;
  uint8_t inputAllowed_ = 0;
  uint8_t leaving_ = 0;
  int32_t leaveCounter_ = 0;
};

CScene* CreateExpEndScene(const SceneCatalogueEntry& entry);
