#pragma once
// The title (9000): the title picture, the record scores and a menu of five
// items (first route, second route, key assignment, instructions, quit).
// Idle long enough, it hands over to the demonstration.
#include <cstdint>

#include "game/scene/scene_catalogue.h"
#include "game/menus/screen_scene.h"

inline constexpr int32_t kTitleSceneNumber = 9000;
inline constexpr int32_t kDemonstrationSceneNumber = 9991;
inline constexpr int32_t kKeyAssignSceneNumber = 9001;
inline constexpr int32_t kInstructionsSceneNumber = 9004;
inline constexpr int32_t kFirstRouteSceneNumber = 1001;
inline constexpr int32_t kSecondRouteSceneNumber = 2001;
// The idle frame count that starts the demonstration, and where a cursor
// move sets the count back to.
inline constexpr uint32_t kTitleIdleFrames = 1200;
inline constexpr uint32_t kTitleCursorMoveFrame = 15;

class CTitleScene : public CScreenScene {
 public:
  static constexpr int kItemCount = 5;
  enum Item : int32_t { kFirstRoute, kSecondRoute, kKeyAssign, kInstructions, kQuit };

  int Initialize() override;
  int Release() override { return 0; }
  int Draw() override;
  int Update(bool uncovered, const InputRecord& input) override;

  int32_t GetCursor() const { return cursor_; }
  uint8_t IsItemEnabled(int item) const { return itemEnabled_[item]; }
  int32_t GetItemY(int item) const { return itemY_[item]; }
  int32_t GetBackgroundImage() const { return backgroundImage_; }
  uint8_t IsMenuEnabled() const { return menuEnabled_; }

 private:
  void BuildMenu();
  void DrawRecordScores();
  void MoveCursor(uint16_t pressed);
  void Confirm();
  void Leave();

  int32_t backgroundImage_ = 240;
  uint8_t menuEnabled_ = 0;
  uint8_t chosen_ = 0;
  int32_t leaveCounter_ = 0;
  int32_t cursor_ = 0;
  uint8_t itemEnabled_[kItemCount] = {};
  int32_t itemY_[kItemCount] = {};
  int32_t itemObjects_[kItemCount] = {-1, -1, -1, -1, -1};
  int32_t cursorObjects_[2] = {-1, -1};
};

CScene* CreateTitleScene(const SceneCatalogueEntry& entry);
