#pragma once
// A scene manager with the services the screen scenes use (parameters,
// player status, user keys), the game's scene kinds registered and every
// scene a screen hands over to (routes, demonstration, instructions)
// answered by a scene that only waits. Runs in a scratch data folder.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/joystick_manager.h"
#include "game/app/register_scenes.h"
#include "game/frame/services.h"
#include "game/objects/motion_table.h"
#include "game/objects/sprite_table.h"
#include "game/play/player_status.h"
#include "game/resources/game_parameters.h"
#include "game/resources/image_table.h"
#include "game/resources/sound_table.h"
#include "game/resources/user_key_assignment.h"
#include "game/scene/scene_catalogue.h"
#include "game/scene/scene_manager.h"
#include "platform/backend.h"
#include "platform/headless/headless_pads.h"
#include "platform/message_box.h"
#include "tests/engine/core/scratch_directory.h"

class WaitingScene : public CScene {
 public:
  int Initialize() override { return 0; }
  int Release() override { return 0; }
  int Draw() override { return 0; }
  int Update(bool, const InputRecord&) override { return 0; }
};

// The effect types every screen creates (0 to 8): no motion, no sprite,
// alive until something ends them.
inline std::string EffectTypeFile() {
  std::string text = "#setobjectmax:32;\r\n#setpatternmax:9;\r\n";
  for (int type = 0; type < 9; ++type)
    text += "#setbase:" + std::to_string(type) + ",-1,-1,10,0,0,0,0,0,0,0,0,4;\r\n" +
            "#setparam:" + std::to_string(type) + ",0,1,1,0,0,0,0,0,0,0,0,0,0,0;\r\n";
  return text;
}

class ScreenSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Backend::Install(platform::CreateHeadlessBackend({}));
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      messages.push_back(box.textUtf8);
      return static_cast<int>(platform::kIdOk);
    });
    std::filesystem::create_directories("DataD");
    std::filesystem::create_directories("DataE");
    std::filesystem::create_directories("Object");
    for (const char* file : {"DataD/Title_ObjectSetting.txt", "DataD/KeyAssign_ObjectSetting.txt",
                             "Object/Obj_EF.txt"})
      scratch.WriteFile(file, EffectTypeFile());
    parameters.SetDefaults();
    status.Initialize(&parameters);
    // Tables never defined: nothing to load, no motion programs.
    services.emplace(GameServices{.sceneManager = &manager,
                                  .imageTable = &images,
                                  .soundTable = &sounds,
                                  .spriteTable = &sprites,
                                  .motionTable = &motions,
                                  .gameParameters = &parameters,
                                  .playerStatus = &status,
                                  .userKeyAssignment = &keys});
    OpenInput(false);
    RegisterGameScenes();
    for (SceneKind kind : {SceneKind::Story, SceneKind::Stage, SceneKind::Event})
      RegisterSceneFactory(kind, [](const SceneCatalogueEntry&) -> CScene* {
        return new WaitingScene;
      });
  }
  void TearDown() override {
    manager.Reset();
    for (int kind = 0; kind < kSceneKindCount; ++kind)
      UnregisterSceneFactory(static_cast<SceneKind>(kind));
    services.reset();
    joysticks.reset();
    pad.reset();
    platform::SetMessageBoxHook({});
    platform::Backend::Install(nullptr);
  }

  // Opens the input devices, with or without a joystick attached (the
  // count of joysticks found is the last opening's).
  void OpenInput(bool withJoystick) {
    joysticks.reset();
    pad.reset();
    if (withJoystick) {
      pad = std::make_unique<platform::HeadlessPad>();
      ASSERT_TRUE(pad->IsPlugged());
    }
    joysticks = std::make_unique<JoyStickManager>();
    ASSERT_EQ(joysticks->Open(1000, 100), kJoyStickOpened);
    ASSERT_EQ(JoyStickManager::GetJoystickCount(), withJoystick ? 1 : 0);
  }

  // Creates the scene of number and runs its initialising step.
  CScene* Start(int32_t number) {
    manager.PushScene(number);
    manager.CreateNextScene();
    CScene* scene = manager.GetCurrentScene();
    manager.UpdateScenes(InputRecord{});
    return scene;
  }
  void Idle(int frames) {
    for (int i = 0; i < frames; ++i) manager.UpdateScenes(InputRecord{});
  }
  // One frame with the buttons going down.
  void Press(uint16_t bits) {
    InputRecord record;
    record.held = record.changed = record.pressed = bits;
    manager.UpdateScenes(record);
  }
  // One frame with the buttons coming up.
  void Release(uint16_t bits) {
    InputRecord record;
    record.changed = record.released = bits;
    manager.UpdateScenes(record);
  }
  void Tap(uint16_t bits) {
    Press(bits);
    Release(bits);
  }

  ScratchDirectory scratch;
  std::vector<std::string> messages;
  std::optional<ScopedGameServices> services;
  CImageTable images;
  CSoundTable sounds;
  CSpriteTable sprites;
  CMotionTable motions;
  CSceneManager manager;
  CGameParameters parameters;
  CPlayerStatus status;
  CUserKeyAssignment keys;
  std::unique_ptr<platform::HeadlessPad> pad;
  std::unique_ptr<JoyStickManager> joysticks;
};

inline constexpr uint16_t kUp = 1u << 0;
inline constexpr uint16_t kDown = 1u << 1;
inline constexpr uint16_t kLeft = 1u << 2;
inline constexpr uint16_t kRight = 1u << 3;
inline constexpr uint16_t kConfirm = 1u << 4;
inline constexpr uint16_t kDemonstration = 1u << 14;
