#pragma once
// A small stage with its eight pools filled from the type files under
// tests/data/objects/pools, the motions and the sprite of that folder, a
// parameter record and a player status. The folder is the current
// directory while a test runs; message boxes are collected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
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
#include "platform/file.h"
#include "platform/message_box.h"

// Hit classes the type files give.
inline constexpr int kPlayerClass = 0;
inline constexpr int kShotClass = 1;
inline constexpr int kEnemyClass = 2;
// Motions of the folder.
inline constexpr int kIdleMotion = 0;
inline constexpr int kEventsMotion = 1;
inline constexpr int kCounterMotion = 2;

// The camera stays at its default: centre (480, 12000) px, a camera box of
// 800 x 960 px and an active area of 640 x 480 px.
inline constexpr int kCentreX = 480;
inline constexpr int kCentreY = 12000;

class PoolsStage : public CObjectStage {
 public:
  PoolsStage() {
    for (int family = 0; family < kFamilyCount; ++family) {
      pools_[family].SetStage(this);
      pools_[family].SetDrawList(&drawList);
      pools_[family].SetFamilyFlags(kFamilyPoolFlags[family]);
    }
  }
  CObjectManager* GetObjectManager(int family) override {
    return family >= 0 && family < kFamilyCount ? &pools_[family] : nullptr;
  }
  CObjectManager& Pool(ObjectFamily family) { return pools_[family]; }

  void LoadTypes() {
    static const char* const kFiles[kFamilyCount] = {
        "Object\\Obj_SC.txt", "Object\\Obj_SB.txt", "Object\\Obj_EC.txt", "Object\\Obj_EB.txt",
        "Object\\Obj_EA.txt", "Object\\Obj_MO.txt", "Object\\Obj_IT.txt", "Object\\Obj_EF.txt"};
    for (int family = 0; family < kFamilyCount; ++family) pools_[family].LoadTypes(kFiles[family]);
  }
  void UpdateAreaFlags() {
    for (CObjectManager& pool : pools_) pool.UpdateAreaFlags();
  }

  CDrawList drawList;  // before the pools, so that the objects go first

 private:
  CObjectManager pools_[kFamilyCount];
};

// An effect as the tests compare them: type number and pixel position.
struct EffectSeen {
  int32_t type;
  int32_t x;
  int32_t y;
  bool operator==(const EffectSeen&) const = default;
};

inline void PrintTo(const EffectSeen& effect, std::ostream* out) {
  *out << "{" << effect.type << " at " << effect.x << ", " << effect.y << "}";
}

class ObjectPoolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    const char* data = std::getenv("HALVO_TEST_DATA");
    ASSERT_NE(data, nullptr);
    std::filesystem::current_path(std::filesystem::path(data) / "objects" / "pools");
    platform::FlushPathCache();
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      texts_.push_back(box.textUtf8);
      captions_.push_back(box.captionUtf8);
      return static_cast<int>(platform::kIdOk);
    });
    motions_.Define("Motion\\DefineMotion.txt");
    sprites_.Define("Sprite\\DefineSprite.txt");
    status_.Initialize(&parameters_);
    // A sound table without sounds: hits and motions play nothing.
    services_.emplace(GameServices{.soundTable = &sounds_,
                                   .spriteTable = &sprites_,
                                   .motionTable = &motions_,
                                   .gameParameters = &parameters_,
                                   .playerStatus = &status_});
    stage_.LoadTypes();
    ASSERT_EQ(texts_, std::vector<std::string>{});
  }

  void TearDown() override {
    services_.reset();
    platform::SetMessageBoxHook({});
    std::filesystem::current_path(previous_);
    platform::FlushPathCache();
  }

  // Creates an object at map pixel (x, y); fails the test when the pool
  // refuses.
  CGameObject& Make(ObjectFamily family, int32_t type, int32_t x, int32_t y, int32_t angle = 0) {
    CObjectManager& pool = stage_.Pool(family);
    const int32_t slot = pool.Create(type, x, y, angle, 0);
    EXPECT_GE(slot, 0);
    return *pool.GetObject(slot >= 0 ? slot : 0);
  }

  // The alive effects in slot order.
  std::vector<EffectSeen> Effects() {
    std::vector<EffectSeen> seen;
    CObjectManager& pool = stage_.Pool(kFamilyEf);
    for (int32_t slot = 0; slot < pool.GetCapacity(); ++slot) {
      const CGameObject& effect = *pool.GetObject(slot);
      if (effect.alive != 0) seen.push_back({effect.GetTypeNumber(), effect.x >> 8, effect.y >> 8});
    }
    return seen;
  }

  std::filesystem::path previous_;
  std::vector<std::string> texts_;
  std::vector<std::string> captions_;
  std::optional<ScopedGameServices> services_;
  CSoundTable sounds_;
  CMotionTable motions_;
  CSpriteTable sprites_;
  CGameParameters parameters_;
  CPlayerStatus status_;
  PoolsStage stage_;
};
