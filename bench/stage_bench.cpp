// A busy frame of the sample stage 1101: the stage's whole update (player
// status, input handling, the object passes and the collision pass, the
// sequences) and its drawing (background, every object, the side panel)
// into the 640 x 480 frame buffer, with 1000 live objects: 700 enemies
// drifting across the playfield and 300 items, spread over the view, on top
// of the map's own objects. Nothing dies, so every frame is as busy as the
// first. Runs on the built sample data (HALVO_SAMPLE_DATA).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>

#include "game/frame/frame_buffer.h"
#include "game/frame/services.h"
#include "game/objects/motion_table.h"
#include "game/objects/sprite_table.h"
#include "game/resources/game_parameters.h"
#include "game/resources/image_table.h"
#include "game/app/register_scenes.h"
#include "game/scene/scene_manager.h"
#include "game/play/player_status.h"
#include "game/stages/stage_scene.h"
#include "engine/core/library.h"
#include "platform/file.h"
#include "platform/message_box.h"

namespace {

constexpr int32_t kEnemies = 700;
constexpr int32_t kItems = 300;

// The library as the game starts it: without it no processor features are
// enabled and the renderer takes its plain per-pixel path.
struct LibraryScope {
  LibraryScope() { nuvInitializeLibrary(); }
  ~LibraryScope() { nuvCloseLibrary(); }
};

class SampleStage {
 public:
  SampleStage() {
    std::filesystem::current_path(HALVO_SAMPLE_DATA);
    platform::FlushPathCache();
    platform::SetMessageBoxHook(
        [](const platform::MessageBoxRequest&) { return static_cast<int>(platform::kIdOk); });
    frameBuffer_.Create(640, 480);
    frameBuffer_.BeginFrame();
    images_.Define(kImageListPath);
    sprites_.Define(kSpriteListPath);
    motions_.Define(kMotionListPath);
    parameters_.SetDefaults();
    status_.Initialize(&parameters_);
    services_.Table().imageTable = &images_;
    services_.Table().spriteTable = &sprites_;
    services_.Table().motionTable = &motions_;
    services_.Table().gameParameters = &parameters_;
    services_.Table().playerStatus = &status_;
    services_.Table().sceneManager = &manager_;
    manager_.SetFrameBuffer(&frameBuffer_);
    RegisterGameScenes();

    manager_.PushScene(1101);
    manager_.CreateNextScene();
    stage_ = static_cast<CStageScene*>(manager_.GetCurrentScene());
    // Set-up, then the loading scene until every picture is in.
    for (int i = 0; i < 100 && (manager_.GetCurrentScene() != stage_ || i < 3); ++i)
      manager_.UpdateScenes({});
    stage_->SetFrameCounter(1000);  // past the countdown

    std::mt19937 random(7);
    const int32_t cameraY = stage_->GetCameraY() >> 8;
    auto spread = [&](int family, int32_t count, int32_t type) {
      CObjectManager* pool = stage_->GetObjectManager(family);
      pool->InitializeList(count + 64);
      for (int32_t i = 0; i < count; ++i)
        pool->Create(type, 60 + static_cast<int32_t>(random() % 480),
                     cameraY - 240 + static_cast<int32_t>(random() % 440), 0, 0);
    };
    spread(kFamilyEc, kEnemies, 0);
    spread(kFamilyIt, kItems, 5);
  }
  ~SampleStage() {
    manager_.Reset();
    platform::SetMessageBoxHook({});
  }

  void Frame() {
    manager_.UpdateScenes({});
    manager_.DrawScenes();
    frameBuffer_.BeginFrame();
  }
  int32_t LiveObjects() {
    int32_t live = 0;
    for (int family = 0; family < kFamilyCount; ++family) {
      const CObjectManager* pool = stage_->GetObjectManager(family);
      for (int32_t slot = 0; slot < pool->GetCapacity(); ++slot)
        live += pool->GetObject(slot)->alive;
    }
    return live;
  }

 private:
  LibraryScope library_;
  CGameFrameBuffer frameBuffer_;
  CImageTable images_;
  CSpriteTable sprites_;
  CMotionTable motions_;
  CGameParameters parameters_;
  CPlayerStatus status_;
  CSceneManager manager_;
  ScopedGameServices services_;
  CStageScene* stage_ = nullptr;
};

void BM_BusyStageFrame(benchmark::State& state) {
  SampleStage stage;
  for (auto _ : state) stage.Frame();
  state.counters["live_objects"] = stage.LiveObjects();
}
BENCHMARK(BM_BusyStageFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
