#pragma once
// The key assignment screen (9001), pushed over the title: five rows show
// the joystick button of a game function; confirming a row waits for the
// next button release and takes that button (the function that had it gets
// the row's old one), a sixth row restores the defaults and the seventh
// applies the assignment, writes DataE\UserKey.dat and returns.
#include <cstdint>

#include "game/scene/scene_catalogue.h"
#include "game/menus/screen_scene.h"

inline constexpr const char* kUserKeyPath = "DataE\\UserKey.dat";

class CKeyAssignScene : public CScreenScene {
 public:
  static constexpr int kRowCount = 7;
  static constexpr int kButtonRowCount = 5;
  static constexpr int32_t kRestoreRow = 5;
  static constexpr int32_t kSaveRow = 6;

  // Binds the key table to the fixed defaults for as long as the scene runs.
  CKeyAssignScene();

  int Initialize() override;
  int Release() override { return 0; }
  int Draw() override;
  int Update(bool uncovered, const InputRecord& input) override;

  int32_t GetCursor() const { return cursor_; }
  uint8_t IsWaiting() const { return waiting_; }
  // The slot of the joystick inputs a button row edits.
  static int32_t SlotOfRow(int32_t row);

 private:
  void TakeButton(uint16_t released);
  void MoveAndChoose(const InputRecord& input);
  void GlideCursor();

  int32_t backgroundImage_ = 243;
  uint8_t menuEnabled_ = 0;
  uint8_t waiting_ = 0;
  uint8_t leaving_ = 0;
  int32_t leaveCounter_ = 0;
  int32_t cursor_ = 0;
  int32_t cursorObject_ = -1;
};

CScene* CreateKeyAssignScene(const SceneCatalogueEntry& entry);
