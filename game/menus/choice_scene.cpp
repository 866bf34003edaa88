/*
 * Shared steps of the two-choice screens. SetUpScreen readies the effect pool and the title
 * object. A subclass's Update then calls AdvanceFrame each frame, MoveCursor and ShowCursor while
 * menuEnabled_ is set, and StepLeaving once chosen_ is set. StepLeaving times its actions by
 * leaveCounter_.
 */
#include "game/menus/choice_scene.h"

#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/objects/object_frame.h"
#include "game/resources/sound_table.h"
#include "game/scene/scene_manager.h"

namespace {
constexpr int32_t kTitleSceneNumber = 9000;
constexpr uint32_t kMenuFrame = 21;
}  // namespace

CChoiceScene::CChoiceScene(const char* objectSettingFile, int32_t cursor)
    : objectSettingFile_(objectSettingFile), cursor_(cursor) {}

void CChoiceScene::SetUpScreen() {
  SetGeometry(640, 480, 640, 480, 640, 480);
  // Camera coordinates are in 1/256 pixel: 320 << 8 = 81920 puts the camera at the centre of the
  // 640 × 480 screen.
  SetCamera(320 << 8, 240 << 8);
  CObjectManager& effects = objectManagers_[kFamilyEf];
  effects.SetDrawList(&drawList_);
  effects.SetStage(this);
  effects.SetFamilyFlags(kFamilyPoolFlags[kFamilyEf]);
  effects.LoadTypes(objectSettingFile_.GetText());
  titleObject_ = effects.Create(2, 170, 240, 0, 0);
}

void CChoiceScene::CreateMenuObject() {
  menuObject_ = objectManagers_[kFamilyEf].Create(0, 240, 240, 0, 0);
}

void CChoiceScene::AdvanceFrame() {
  // This is tested before the counter rises, so the update that sees 21 is the first one with the
  // menu on. A choice turns the menu off for good.
  menuEnabled_ = frameCounter_ >= kMenuFrame && chosen_ == 0 ? 1 : 0;
  ++frameCounter_;
  AdvanceEffects(*this);
}

bool CChoiceScene::MoveCursor(uint16_t pressed) {
  // Right, down, left, up: the buttons 3, 1, 2, 0 and their link columns.
  constexpr int kButtons[4] = {3, 1, 2, 0};
  int32_t next = cursor_;
  for (int i = 0; i < 4; ++i)
    if ((pressed & (1u << kButtons[i])) != 0) next = kChoiceLinks[cursor_ & 1][i];
  const bool changed = next != cursor_;
  cursor_ = next;
  return changed;
}

void CChoiceScene::ShowCursor(bool changed) {
  if (changed) PlaySound(21);
  if (CGameObject* menu = objectManagers_[kFamilyEf].GetObject(menuObject_))
    menu->SwitchChannel(cursor_);
}

void CChoiceScene::SwitchTitle(int32_t channel) {
  if (CGameObject* title = objectManagers_[kFamilyEf].GetObject(titleObject_))
    title->SwitchChannel(channel);
}

void CChoiceScene::GoToTitle() {
  CSceneManager* scenes = Services().sceneManager;
  if (scenes == nullptr) return;
  // Every scene and the queue are cleared before the title is pushed and created at once; without
  // a scene manager nothing happens.
  scenes->EndAllScenes();
  scenes->ClearQueue();
  scenes->PushScene(kTitleSceneNumber);
  scenes->CreateNextScene();
}

void CChoiceScene::StepLeaving(bool toTitle) {
  if (toTitle) {
    // The counter is tested before it rises, so the first call sees 0 and the fade appears on the
    // sixteenth leaving frame.
    if (leaveCounter_ == 15) objectManagers_[kFamilyEf].Create(1, 320, 240, 0, 0);
    if (leaveCounter_ == 55) GoToTitle();
  } else {
    if (leaveCounter_ == 15) SwitchTitle(2);
    if (leaveCounter_ == 33 && Services().sceneManager != nullptr)
      Services().sceneManager->EndScene(this);
  }
  ++leaveCounter_;
}

void CChoiceScene::PlaySound(int32_t id) {
  if (Services().soundTable != nullptr) Services().soundTable->Play(id, 0);
}

int CChoiceScene::Draw() {
  DrawEffects(*this);
  drawList_.DrawAll();
  return 0;
}
