#pragma once
// The continue screen (9002), pushed over a defeated stage with continues
// left: yes (left) uses up a continue and lets the stage restart itself, no
// (right, or the second button) goes to the title.
#include "game/frame/draw_list.h"
#include "game/menus/choice_scene.h"
#include "game/scene/scene_catalogue.h"

class CContinueScene : public CChoiceScene {
 public:
  explicit CContinueScene(const char* objectSettingFile);

  int Initialize() override;
  // The effects and, from frame 10 on, the continues left.
  int Draw() override;
  int Update(bool uncovered, const InputRecord& input) override;

  int32_t GetCursor() const { return cursor_; }
  uint8_t IsChosen() const { return chosen_; }
  uint8_t IsRefused() const { return refused_; }

 private:
  uint8_t refused_ = 0;
  CDrawRect digits_[10];
};

CScene* CreateContinueScene(const SceneCatalogueEntry& entry);
