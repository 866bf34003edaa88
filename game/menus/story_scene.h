#pragma once
// The story scenes: a background picture with an event scene pushed on top
// of it after 20 frames, then a fade and the next scene. The finale keeps
// stepping under its event and, once the event has ended, shows the
// closing picture before it moves on.
#include <cstdint>

#include <span>

#include "engine/core/command_file.h"
#include "game/menus/screen_scene.h"
#include "game/scene/scene_catalogue.h"

class YAMFileObject;

// The frame at which the event scene is pushed.
inline constexpr uint32_t kStoryEventFrame = 20;
// The frame at which a story scene starts to leave (the finale: after it,
// once the event has ended).
inline constexpr uint32_t kStoryEndingFrame = 60;
// The picture the finale shows when its event has ended.
inline constexpr int32_t kFinaleClosingImage = 257;

class CStoryScene : public CScreenScene {
 public:
  explicit CStoryScene(const char* settingPath);

  int Initialize() override;
  int Release() override { return 0; }
  int Draw() override;
  int Update(bool uncovered, const InputRecord& input) override;

  // Reads the setting file, fills the eight pools, loads the sounds,
  // reserves the pictures and puts the loading scene on top.
  virtual void LoadSetting(const char* path);
  virtual void DrawBackground();
  // Sees the frame's input; does nothing in the story scenes.
  virtual void InputHook(const InputRecord&) {}

  // Reads only the setting keywords from a file object (no pools, no
  // loading): what the loader takes from a setting file.
  void ReadSetting(YAMFileObject& file, const char* path);

  int32_t GetBackgroundImage() const { return backgroundImage_; }
  int32_t GetEventScene() const { return eventScene_; }
  uint8_t IsEnding() const { return ending_; }
  uint8_t IsInputAllowed() const { return inputAllowed_; }
  int32_t GetLeaveCounter() const { return leaveCounter_; }

 protected:
  using CScreenScene::DrawBackground;
  // Input allowed, the hook, the frame counter and the effects' first half.
  void StepFrame(const InputRecord& input);
  // Pushes the event on top; false when there is none or it failed.
  bool PushEvent();
  std::span<const CommandKeyword> SettingKeywords();

  EString settingPath_;
  int32_t backgroundImage_ = 28;
  int32_t eventScene_ = -1;
  uint8_t ending_ = 0;
  uint8_t inputAllowed_ = 0;
  int32_t leaveCounter_ = 0;

 private:
  CommandKeyword keywords_[5];
};

class CFinaleScene : public CStoryScene {
 public:
  using CStoryScene::CStoryScene;

  int Update(bool uncovered, const InputRecord& input) override;

  int32_t GetClosingEffect() const { return closingEffect_; }

 private:
  int32_t closingEffect_ = -1;
};

CScene* CreateStoryScene(const SceneCatalogueEntry& entry);
CScene* CreateFinaleScene(const SceneCatalogueEntry& entry);
