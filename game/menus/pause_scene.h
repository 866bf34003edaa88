#pragma once
// The pause screen (9003), pushed over a stage by the pause button: give up
// (left, back to the title) or resume (right, back to the stage). Releasing
// the pause button resumes as well.
#include "game/menus/choice_scene.h"
#include "game/scene/scene_catalogue.h"

class CPauseScene : public CChoiceScene {
 public:
  explicit CPauseScene(const char* objectSettingFile);

  int Initialize() override;
  int Update(bool uncovered, const InputRecord& input) override;

  int32_t GetCursor() const { return cursor_; }
  uint8_t IsMenuEnabled() const { return menuEnabled_; }
  uint8_t IsChosen() const { return chosen_; }
  uint8_t GivesUp() const { return giveUp_; }

 private:
  uint8_t giveUp_ = 0;
};

CScene* CreatePauseScene(const SceneCatalogueEntry& entry);
