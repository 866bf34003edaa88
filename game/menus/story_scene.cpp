/*
 * Plays a story screen. The setting file names the event scene, the next scene, the load lists and
 * the background, and LoadSetting fills the object pools and pushes the loading scene. Update
 * pushes the event on frame 20 and starts the ending on frame 60, and the ending's own counter
 * times a fade and the switch to the next scene. CFinaleScene shares the setup and StepFrame but
 * runs its own ending with a closing picture and a held fade effect.
 */
#include "game/menus/story_scene.h"

#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/resources/image_table.h"
#include "game/resources/sound_table.h"
#include "game/scene/loading_scene.h"
#include "game/scene/scene_manager.h"

namespace {

constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
// From this frame on, StepFrame allows input until the ending begins.
constexpr uint32_t kFirstInputFrame = 31;
constexpr int32_t kFadeEffect = 8;
constexpr int32_t kCentreX = 320;
constexpr int32_t kCentreY = 240;
constexpr int32_t kStoryFadeFrame = 60;
constexpr int32_t kStoryLeaveFrame = 125;
constexpr int32_t kFinaleFadeChannel = 4;
constexpr int32_t kFinaleOutChannel = 5;
constexpr int32_t kFinaleOutFrame = 199;
constexpr int32_t kFinaleLeaveFrame = 259;
constexpr int16_t kFinaleEffectLayer = 500;

// The pools and the type file each is filled from, in loading order.
struct FamilyTypeFile {
  int family;
  const char* path;
};
// LoadSetting walks these entries in this order, binding each pool to this scene's draw list
// before its types load.
constexpr FamilyTypeFile kTypeFiles[] = {
    {kFamilyEc, "Object\\Obj_EC.txt"}, {kFamilyEb, "Object\\Obj_EB.txt"},
    {kFamilySc, "Object\\Obj_SC.txt"}, {kFamilySb, "Object\\Obj_SB.txt"},
    {kFamilyMo, "Object\\Obj_MO.txt"}, {kFamilyEf, "Object\\Obj_EF.txt"},
    {kFamilyIt, "Object\\Obj_IT.txt"}, {kFamilyEa, "Object\\Obj_EA.txt"},
};

}  // namespace

CStoryScene::CStoryScene(const char* settingPath) : settingPath_(settingPath) {
  // Each helper returns a handler bound to one field, so the keyword table below writes straight
  // into this object's members while the file is read.
  auto readInteger = [](int32_t* target) {
    return [target](EStreamWideString& arguments, CommandFileContext&) {
      *target = arguments.GetInteger32(0);
    };
  };
  auto readName = [](EString* target) {
    return [target](EStreamWideString& arguments, CommandFileContext&) {
      *target = EString(arguments.GetWord());
    };
  };
  keywords_[0] = {"seteventscene", readInteger(&eventScene_)};
  keywords_[1] = {"setnextscene", readInteger(&nextScene_)};
  keywords_[2] = {"setimageload", readName(&imageLoadListName_)};
  keywords_[3] = {"setsoundload", readName(&soundLoadListName_)};
  keywords_[4] = {"setbgimage", readInteger(&backgroundImage_)};
}

std::span<const CommandKeyword> CStoryScene::SettingKeywords() { return keywords_; }

int CStoryScene::Initialize() {
  LoadSetting(settingPath_.GetText());
  return 0;
}

void CStoryScene::ReadSetting(YAMFileObject& file, const char* path) {
  CommandFileReader(SettingKeywords()).ReadFile(file, path);
}

void CStoryScene::LoadSetting(const char* path) {
  // The keywords are read first, so the list names checked below are the ones the file set.
  CommandFileReader(SettingKeywords()).ReadFile(path);
  // The story sees the screen as a 640x480 world, as the event over it does.
  SetGeometry(kScreenWidth, kScreenHeight, kScreenWidth, kScreenHeight, kScreenWidth,
              kScreenHeight);
  for (const FamilyTypeFile& entry : kTypeFiles) {
    CObjectManager& pool = objectManagers_[entry.family];
    pool.SetDrawList(&drawList_);
    pool.SetStage(this);
    pool.SetFamilyFlags(kFamilyPoolFlags[entry.family]);
    pool.LoadTypes(entry.path);
  }
  // A setting that names no list has nothing of that kind to load.
  CSoundTable* sounds = Services().soundTable;
  if (sounds != nullptr && !soundLoadListName_.IsEmpty())
    sounds->LoadList(soundLoadListName_.GetText());
  CImageTable* images = Services().imageTable;
  if (images != nullptr && !imageLoadListName_.IsEmpty())
    images->ReserveList(imageLoadListName_.GetText());
  if (CSceneManager* scenes = Services().sceneManager)
    scenes->PushSubScene(kLoadingSceneNumber, this);
}

void CStoryScene::DrawBackground() { DrawBackground(backgroundImage_); }

int CStoryScene::Draw() {
  DrawBackground();
  Effects().DrawAll();
  drawList_.DrawAll();
  return 0;
}

bool CStoryScene::PushEvent() {
  // eventScene_ stays -1 unless the file sets it, so a setting without seteventscene pushes
  // nothing.
  if (eventScene_ <= 0) return false;
  CSceneManager* scenes = Services().sceneManager;
  if (scenes == nullptr || scenes->PushSubScene(eventScene_, this) != 0) return false;
  visible_ = 1;  // stays drawn, frozen, under the event
  return true;
}

void CStoryScene::StepFrame(const InputRecord& input) {
  // This is computed before the hook sees the input, so the hook reads this frame's permission:
  // from frame 31 on, and never once ending_ is set.
  inputAllowed_ = frameCounter_ >= kFirstInputFrame && ending_ == 0 ? 1 : 0;
  InputHook(input);
  ++frameCounter_;
  AdvanceEffects();
}

int CStoryScene::Update(bool, const InputRecord& input) {
  if (frameCounter_ == kStoryEventFrame) PushEvent();
  if (frameCounter_ == kStoryEndingFrame) ending_ = 1;
  StepFrame(input);
  if (ending_ != 0) {
    // leaveCounter_ is 0 on the frame ending_ is set, so the fade comes 60 frames into the ending
    // and the scene change at 125 frames, leaving 65 frames for the fade to play.
    if (leaveCounter_ == kStoryFadeFrame) CreateEffect(kFadeEffect, kCentreX, kCentreY);
    if (leaveCounter_ == kStoryLeaveFrame) {
      if (CSceneManager* scenes = Services().sceneManager) {
        scenes->PushScene(nextScene_);
        scenes->EndScene(this);
      }
    }
    ++leaveCounter_;
  }
  RemoveDeadEffects();
  return 0;
}

int CFinaleScene::Update(bool, const InputRecord& input) {
  if (frameCounter_ == kStoryEventFrame && PushEvent()) active_ = 1;  // steps under the event
  // This is checked on every frame past 60: the ending begins on the first frame with above_ null,
  // and the closing picture replaces the background at that moment.
  if (frameCounter_ > kStoryEndingFrame && above_ == nullptr) {
    backgroundImage_ = kFinaleClosingImage;
    ending_ = 1;
  }
  StepFrame(input);
  if (ending_ != 0) {
    // The finale's ending runs longer than the story's: the fade is created at 60, switched to its
    // out channel at 199, and the scene changes at 259.
    if (leaveCounter_ == kStoryFadeFrame) {
      closingEffect_ = Effects().Create(kFadeEffect, kCentreX, kCentreY, 0, kFinaleFadeChannel);
      // Keeping the handle in closingEffect_ lets frame 199 find the same object. When GetObject
      // gives null, either step is skipped.
      if (CGameObject* effect = Effects().GetObject(closingEffect_)) {
        effect->lifetime = -1;
        effect->layer = kFinaleEffectLayer;
      }
    }
    if (leaveCounter_ == kFinaleOutFrame) {
      if (CGameObject* effect = Effects().GetObject(closingEffect_))
        effect->SwitchChannel(kFinaleOutChannel);
    }
    if (leaveCounter_ == kFinaleLeaveFrame) {
      if (CSceneManager* scenes = Services().sceneManager) {
        scenes->PushScene(nextScene_);
        scenes->EndScene(this);
      }
    }
    ++leaveCounter_;
  }
  RemoveDeadEffects();
  return 0;
}

CScene* CreateStoryScene(const SceneCatalogueEntry& entry) {
  return new CStoryScene(entry.dataFile.c_str());
}

CScene* CreateFinaleScene(const SceneCatalogueEntry& entry) {
  return new CFinaleScene(entry.dataFile.c_str());
}
