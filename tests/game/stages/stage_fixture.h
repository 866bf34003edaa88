#pragma once
// A small stage in a scratch folder: a setting file, a map of a few lines,
// a player type with a box and a floor under the start point. The scene
// manager creates it from the catalogue (1101) with the loading, pause and
// continue scenes; a stand-in scene answers for the title (9000). Frames
// are driven by input records; message boxes are collected.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/input_record.h"
#include "game/app/register_scenes.h"
#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/objects/motion_table.h"
#include "game/objects/sprite_table.h"
#include "game/play/player_status.h"
#include "game/resources/game_parameters.h"
#include "game/resources/image_table.h"
#include "game/resources/sound_table.h"
#include "game/scene/scene_catalogue.h"
#include "game/scene/scene_manager.h"
#include "game/stages/stage_scene.h"
#include "platform/message_box.h"
#include "tests/engine/core/scratch_directory.h"

inline constexpr int32_t kStageNumber = 1101;

// The title as the stage sees it: a scene that stays.
class StandInTitle : public CScene {
 public:
  int Initialize() override { return 0; }
  int Release() override { return 0; }
  int Draw() override { return 0; }
  int Update(bool, const InputRecord&) override { return 0; }
};

// A map: L lines of 10 cells, every cell 0 unless given.
inline std::string MapBytes(uint32_t lines, const std::vector<std::pair<uint32_t, uint32_t>>& cells = {},
                            int64_t extraBytes = 0) {
  std::vector<uint32_t> words(1 + 10 * static_cast<size_t>(lines), 0);
  words[0] = lines;
  for (auto [index, value] : cells) words[1 + index] = value;
  std::string bytes;
  for (uint32_t word : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(word >> (8 * i)));
  if (extraBytes < 0) bytes.resize(bytes.size() + static_cast<size_t>(extraBytes));
  bytes.append(static_cast<size_t>(extraBytes > 0 ? extraBytes : 0), '\0');
  return bytes;
}

class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      messages.push_back(box.textUtf8);
      return static_cast<int>(platform::kIdOk);
    });
    parameters.SetDefaults();
    status.Initialize(&parameters);
    services.Table().gameParameters = &parameters;
    services.Table().playerStatus = &status;
    services.Table().sceneManager = &manager;
    // Tables never defined: nothing to load, no motion programs.
    services.Table().imageTable = &images;
    services.Table().soundTable = &sounds;
    services.Table().spriteTable = &sprites;
    services.Table().motionTable = &motions;
    RegisterGameScenes();
    RegisterSceneFactory(SceneKind::Title,
                         [](const SceneCatalogueEntry&) -> CScene* { return new StandInTitle; });
    // The player: type 0, a 20 x 20 box, life from the level; a floor
    // (map chip type 1) holds it.
    scratch.WriteFile("sc.txt",
                      "#setobjectmax:2;\r\n#setpatternmax:1;\r\n#setparam:0,0,1,1;\r\n"
                      "#settype:0,0;\r\n#setshape:0,1,0,1,60,-10,10,-10,10;\r\n");
    scratch.WriteFile("ef.txt", "#setobjectmax:64;\r\n#setpatternmax:200;\r\n");
    scratch.WriteFile("mo.txt",
                      "#setobjectmax:64;\r\n#setpatternmax:2;\r\n#setparam:1,0,1,1;\r\n"
                      "#settype:1,5,2;\r\n#setshape:1,1,8,1,60,-24,24,-8,8;\r\n");
    setting = "#setmapdata:stage.map;\r\n#setobjm_sc:sc.txt;\r\n#setobjm_ef:ef.txt;\r\n"
              "#setobjm_mo:mo.txt;\r\n#setnextscene:9999;\r\n";
  }

  void TearDown() override {
    manager.Reset();
    for (SceneKind kind : {SceneKind::Title, SceneKind::Stage, SceneKind::Loading,
                           SceneKind::Pause, SceneKind::Continue})
      UnregisterSceneFactory(kind);
    platform::SetMessageBoxHook({});
  }

  // Writes the setting file (the fixture's lines plus extra) and the map,
  // creates the stage and runs its set-up and the loading scene's frame.
  CStageScene& Start(const std::string& extra, const std::string& map) {
    std::filesystem::create_directories(scratch.Path() / "DataA");
    scratch.WriteFile("DataA/01_StageSetting.txt", setting + extra);
    scratch.WriteFile("stage.map", map);
    manager.PushScene(kStageNumber);
    manager.CreateNextScene();
    stage = static_cast<CStageScene*>(manager.GetCurrentScene());
    manager.UpdateScenes({});  // Initialize: set-up, loading scene on top
    manager.UpdateScenes({});  // the loading scene's Initialize
    manager.UpdateScenes({});  // it finds nothing to load and ends
    EXPECT_EQ(manager.GetCurrentScene(), stage);
    return *stage;
  }

  // One logical frame with the buttons of held (pressed: those not held in
  // the frame before).
  void Frame(uint16_t held = 0) {
    const uint16_t changed = held ^ previous_;
    manager.UpdateScenes({held, changed, static_cast<uint16_t>(changed & held),
                          static_cast<uint16_t>(changed & previous_)});
    previous_ = held;
  }
  void Frames(int count, uint16_t held = 0) {
    for (int i = 0; i < count; ++i) Frame(held);
  }
  // The number of the current scene (the manager's own number stays that of
  // an ended sub-scene); -1 without one.
  int32_t CurrentNumber() const {
    const CScene* scene = manager.GetCurrentScene();
    return scene != nullptr ? scene->GetNumber() : -1;
  }
  // Frames until the current scene number is not the stage's, at most limit;
  // the number of frames run.
  int FramesUntilLeaving(int limit) {
    int frames = 0;
    while (CurrentNumber() == kStageNumber && frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }

  ScopedGameServices services;
  CImageTable images;
  CSoundTable sounds;
  CSpriteTable sprites;
  CMotionTable motions;
  ScratchDirectory scratch;
  CGameParameters parameters;
  CPlayerStatus status;
  CSceneManager manager;
  CStageScene* stage = nullptr;
  std::string setting;
  std::vector<std::string> messages;

 private:
  uint16_t previous_ = 0;
};

// A 10-line map with a floor (map chip type 1) on its last line: the world
// is 960 px tall, the floor's top at 240 + 9 * 48 + 16 = 688 px.
inline std::string FloorMap() {
  std::vector<std::pair<uint32_t, uint32_t>> cells;
  for (uint32_t position = 0; position < 10; ++position) cells.push_back({90 + position, 1});
  return MapBytes(10, cells);
}
// A start point standing on that floor, far from the top.
inline constexpr const char* kStartOnFloor = "#setstartpoint:300,678;\r\n";
