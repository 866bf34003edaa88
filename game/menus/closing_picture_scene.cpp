/*
 * The closing picture scene. Initialize loads its image and sound lists, picks the picture and
 * music, starts a new player state and stops all sounds. Update starts a fade-in and the music on
 * its first frame. After the guard frames it takes a confirm release, then counts leave frames to
 * fade out and push the title. Draw lays the picture, then the effects, then flushes the draw
 * list.
 */
#include "game/menus/closing_picture_scene.h"

#include "game/frame/services.h"
#include "game/resources/image_table.h"
#include "game/resources/sound_table.h"
#include "game/scene/scene_manager.h"
#include "game/menus/title_scene.h"
#include "game/play/player_status.h"

namespace {
constexpr const char* kEffectTypeFile = "Object\\Obj_EF.txt";
constexpr const char* kImageList = "DataD\\ExpEnd_ImageLoad.txt";
constexpr const char* kSoundList = "DataD\\ExpEnd_SoundLoad.txt";
constexpr int32_t kPicture = 7;
constexpr int32_t kMusic = 18;
constexpr int32_t kFadeEffect = 8;
constexpr int32_t kFadeInChannel = 6;
constexpr int32_t kFadeInLifetime = 140;
constexpr int32_t kSoundChoose = 20;
constexpr uint16_t kConfirmBit = 1u << 4;
}  // namespace

int CExpEndScene::Initialize() {
  SetUpScreen(kEffectTypeFile);
  if (Services().imageTable != nullptr) Services().imageTable->LoadList(kImageList);
  if (Services().soundTable != nullptr) Services().soundTable->LoadList(kSoundList);
  musicId_ = kMusic;
  backgroundImage_ = kPicture;
  if (Services().playerStatus != nullptr) Services().playerStatus->NewGame();
  if (Services().soundTable != nullptr) Services().soundTable->StopAll();
  return 0;
}

int CExpEndScene::Draw() {
  // The picture is skipped while the frame counter is still 0.
  if (frameCounter_ >= 1) DrawBackground(backgroundImage_);
  Effects().DrawAll();
  drawList_.DrawAll();
  return 0;
}

int CExpEndScene::Update(bool, const InputRecord& input) {
  if (frameCounter_ == 0) {
    if (CGameObject* fadeIn = CreateEffect(kFadeEffect, 320, 240, kFadeInChannel))
      fadeIn->lifetime = kFadeInLifetime;
    StartMusic();
  }
  // The flag is recomputed every frame before the counter rises, so the 31st update (counter 31)
  // is the first that can accept a confirm.
  inputAllowed_ = frameCounter_ > kClosingPictureGuardFrames && leaving_ == 0;
  // The confirm acts on the button's release, not its press, and leaving_ makes it count only
  // once.
  if (inputAllowed_ != 0 && (input.released & kConfirmBit) != 0) {
    leaving_ = 1;
    inputAllowed_ = 0;
    if (Services().soundTable != nullptr) Services().soundTable->Play(kSoundChoose, 0);
  }
  ++frameCounter_;
  AdvanceEffects();
  if (leaving_ != 0) {
    if (leaveCounter_ == 60) CreateEffect(kFadeEffect, 320, 240);
    // The title is pushed before this scene ends, so the manager already has the next scene queued
    // when this one goes.
    if (leaveCounter_ == kClosingPictureLeaveFrames) {
      StopMusic();
      if (CSceneManager* scenes = Services().sceneManager) {
        scenes->PushScene(kTitleSceneNumber);
        scenes->EndScene(this);
      }
    }
    // The music keeps fading on every leaving frame, including the frames after the title was
    // pushed.
    FadeMusic();
    ++leaveCounter_;
  }
  RemoveDeadEffects();
  return 0;
}

CScene* CreateExpEndScene(const SceneCatalogueEntry&) { return new CExpEndScene; }
