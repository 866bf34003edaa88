#pragma once
// A small world for object and motion tests: a stage whose camera box is
// 600 px wide with a 480 x 480 px active area (so objects wrap between 60
// and 540 px), its eight pools, motions compiled from text, the parameter
// record with its stage variables and a player status, all published
// through a services guard for the test's duration, with a sound table
// that has no sounds.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/frame/draw_list.h"
#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/objects/motion_table.h"
#include "game/objects/object_manager.h"
#include "game/objects/object_stage.h"
#include "game/objects/sprite_table.h"
#include "game/play/player_status.h"
#include "game/resources/game_parameters.h"
#include "game/resources/sound_table.h"
#include "motion_files.h"

class TestStage : public CObjectStage {
 public:
  // Camera at the world centre: (300, 12000) px.
  TestStage() { SetGeometry(600, 480, 480, 480, 600, 24000); }
  CObjectManager* GetObjectManager(int family) override {
    return family >= 0 && family < kFamilyCount ? &pools[family] : nullptr;
  }
  CObjectManager pools[kFamilyCount];
};

inline constexpr int32_t kStageCentreX = 300;
inline constexpr int32_t kStageCentreY = 12000;

class ObjectWorldTest : public MotionFilesTest {
 protected:
  void SetUp() override {
    MotionFilesTest::SetUp();
    parameters_.SetDefaults();
    status_.Initialize(&parameters_);
    services_.emplace(GameServices{.soundTable = &sounds_,
                                   .motionTable = &motions_,
                                   .gameParameters = &parameters_,
                                   .playerStatus = &status_});
  }
  void TearDown() override {
    services_.reset();
    MotionFilesTest::TearDown();
  }

  // Compiles the texts as motions 0, 1, 2, ... (replacing any before).
  void DefineMotions(std::initializer_list<std::string_view> texts) {
    motions_.Create(static_cast<int32_t>(texts.size()));
    int32_t id = 0;
    for (std::string_view text : texts) {
      const std::string file = "m" + std::to_string(id) + ".txt";
      WriteFile("Motion/" + file, text);
      CMotionTable::Compile(*motions_.GetProgram(id), ("Motion\\" + file).c_str());
      ++id;
    }
    ASSERT_TRUE(boxes_.empty()) << boxes_.front().textUtf8;
  }

  // An object alone (in no pool) on the stage at pixel (x, y), running
  // motion motionId, in the enemy character family.
  CGameObject& Spawn(int16_t motionId, int32_t x = kStageCentreX, int32_t y = kStageCentreY) {
    loose_.push_back(std::make_unique<CGameObject>());
    CGameObject& object = *loose_.back();
    object.Reset();
    object.stage = &stage_;
    object.drawList = &drawList_;
    object.inUse = 1;
    object.alive = 1;
    object.motionEnabled = 1;
    object.motionId = motionId;
    object.flags = kFamilyPoolFlags[kFamilyEc];
    object.x = object.newX = x * 256;
    object.y = object.newY = y * 256;
    return object;
  }

  // Readies a family's pool with capacity slots and typeCount types (all
  // defaults: motion 0, sprite 0, kind 0).
  CObjectManager& Pool(int family, int32_t capacity, int32_t typeCount) {
    CObjectManager& pool = stage_.pools[family];
    pool.SetStage(&stage_);
    pool.SetDrawList(&drawList_);
    pool.SetFamilyFlags(kFamilyPoolFlags[family]);
    pool.InitializeList(capacity);
    pool.CreateTypes(typeCount);
    return pool;
  }

  // One frame of an object on its own: move, no contacts, commit.
  static void Step(CGameObject& object) {
    object.Update();
    object.BeginFrame();
    object.EndFrame();
  }

  // Requests queued in the draw list, in order.
  std::vector<CDrawRequest> Requests() const {
    std::vector<CDrawRequest> requests;
    for (CDrawRequest* r = drawList_.GetFirst(); r != nullptr; r = drawList_.GetNext(r)) {
      requests.push_back(*r);
      requests.back().points = nullptr;
    }
    return requests;
  }

  std::optional<ScopedGameServices> services_;
  CSoundTable sounds_;
  CMotionTable motions_;
  CGameParameters parameters_;
  CPlayerStatus status_;
  CDrawList drawList_;
  TestStage stage_;
  std::vector<std::unique_ptr<CGameObject>> loose_;
};
