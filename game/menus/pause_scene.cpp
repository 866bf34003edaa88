/*
 * Runs the pause screen on the frame counter of the choice-scene base: a sound on frame 0, the
 * menu objects with the cursor hidden on frame 10, and a title switch on frame 18. Once the menu
 * is enabled, a release of pause or confirm makes the choice, and from then on each frame takes a
 * leaving step with the give-up flag.
 */
#include "game/menus/pause_scene.h"

#include "game/frame/services.h"
#include "game/objects/object_frame.h"
#include "game/scene/scene_manager.h"

namespace {
constexpr uint16_t kConfirmBit = 1u << kButtonConfirm;
constexpr uint16_t kPauseBit = 1u << kButtonPause;
constexpr int32_t kGiveUp = 0;
constexpr int32_t kResume = 1;
}  // namespace

CPauseScene::CPauseScene(const char* objectSettingFile)
    : CChoiceScene(objectSettingFile, kResume) {}

int CPauseScene::Initialize() {
  SetUpScreen();
  return 0;
}

int CPauseScene::Update(bool, const InputRecord& input) {
  if (frameCounter_ == 0) PlaySound(13);
  if (frameCounter_ == 10) {
    CreateMenuObject();
    ShowCursor(false);
  }
  if (frameCounter_ == 18) SwitchTitle(1);
  AdvanceFrame();

  // The menu ignores input for its first frames, so the press that opened
  // the pause cannot close it.
  if (menuEnabled_ != 0) {
    ShowCursor(MoveCursor(input.pressed));
    if ((input.released & kPauseBit) != 0) {
      chosen_ = 1;
      giveUp_ = 0;
      PlaySound(14);
    }
    // This is tested after the pause release, so when both buttons are released in one frame, the
    // cursor decides.
    if ((input.released & kConfirmBit) != 0) {
      chosen_ = 1;
      giveUp_ = cursor_ == kGiveUp ? 1 : 0;
      PlaySound(giveUp_ != 0 ? 20 : 14);
    }
  }

  if (chosen_ != 0) StepLeaving(giveUp_ != 0);
  RemoveDeadEffects(*this);
  return 0;
}

CScene* CreatePauseScene(const SceneCatalogueEntry& entry) {
  return new CPauseScene(entry.dataFile.c_str());
}
