#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/app/entry.h"
#include "game/app/frame_buffer.h"
#include "game/app/game_app.h"
#include "game/app/services.h"
#include "game/scenes/scene.h"
#include "game/scenes/scene_catalogue.h"
#include "platform/backend.h"
#include "platform/file.h"
#include "platform/headless/headless_window_system.h"
#include "platform/message_box.h"

namespace {

namespace fs = std::filesystem;

// A title stand-in: paints a colour that changes with its frame counter and
// keeps the input it was given.
class PaintingScene : public CScene {
 public:
  static std::vector<InputRecord> inputs;
  static int updates;
  int Initialize() override { return 0; }
  int Release() override { return 0; }
  int Draw() override {
    uint32_t* pixels = GetFrameBuffer()->Pixels();
    pixels[0] = 0xFF000000u | GetFrameCounter();
    return 0;
  }
  int Update(bool, const InputRecord& input) override {
    inputs.push_back(input);
    ++updates;
    SetFrameCounter(GetFrameCounter() + 1);
    return 0;
  }
};
std::vector<InputRecord> PaintingScene::inputs;
int PaintingScene::updates = 0;

CScene* MakePaintingScene(const SceneCatalogueEntry&) { return new PaintingScene; }

class GameProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startDir = fs::current_path();
    dir = fs::temp_directory_path() / ("halvo_program_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    platform::HeadlessOptions headless;
    headless.virtualClock = true;
    platform::Backend::Install(platform::CreateHeadlessBackend(headless));
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      boxes.push_back(box);
      return static_cast<int>(platform::kIdOk);
    });
    options.headless = true;
    options.fast = true;
    options.dataDir = dir.string();
    PaintingScene::inputs.clear();
    PaintingScene::updates = 0;
  }
  void TearDown() override {
    UnregisterSceneFactory(SceneKind::Title);
    platform::SetMessageBoxHook(nullptr);
    platform::Backend::Install(nullptr);
    fs::current_path(startDir);
    fs::remove_all(dir);
  }

  fs::path startDir;
  fs::path dir;
  RunOptions options;
  std::vector<platform::MessageBoxRequest> boxes;
};

TEST_F(GameProgramTest, WithoutATitleSceneTheGameReportsItAndEnds) {
  options.frameLimit = 5;
  EXPECT_EQ(RunGameProgram(options), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].textUtf8, "9000番のシーンは存在しません");
  EXPECT_EQ(boxes[0].captionUtf8, "error");
}

TEST_F(GameProgramTest, RunsTheStartSceneForTheFrameLimitWithReplacedInput) {
  RegisterSceneFactory(SceneKind::Title, &MakePaintingScene);
  const fs::path input = dir / "input.bin";
  {
    std::ofstream out(input, std::ios::binary);
    const unsigned char records[] = {0x10, 0, 0x10, 0, 0x10, 0, 0, 0,   // confirm pressed
                                     0x10, 0, 0, 0, 0, 0, 0, 0,         // held
                                     0, 0, 0x10, 0, 0, 0, 0x10, 0};     // released
    out.write(reinterpret_cast<const char*>(records), sizeof records);
  }
  options.frameLimit = 6;
  options.inputFile = input.string();
  options.screenshots.push_back({4, (dir / "shot.png").string()});
  EXPECT_EQ(RunGameProgram(options), 0);
  EXPECT_TRUE(boxes.empty());

  // The first update step initialises the scene; the other five update it.
  EXPECT_EQ(PaintingScene::updates, 5);
  ASSERT_EQ(PaintingScene::inputs.size(), 5u);
  EXPECT_EQ(PaintingScene::inputs[0].held, 0x10);   // frame 2's record
  EXPECT_EQ(PaintingScene::inputs[1].released, 0x10);
  EXPECT_EQ(PaintingScene::inputs[2].held, 0);      // after the end: no input
  EXPECT_TRUE(fs::exists(dir / "shot.png"));
  EXPECT_GT(fs::file_size(dir / "shot.png"), 0u);
}

// Presses F7 on its second update and notes the display's width on every
// update after it.
class FullScreenProbeScene : public PaintingScene {
 public:
  static std::vector<uint32_t> widths;
  int Update(bool uncovered, const InputRecord& input) override {
    auto& windows = static_cast<platform::HeadlessWindowSystem&>(platform::Backend::Get().Windows());
    widths.push_back(windows.CurrentDisplayMode().width);
    if (GetFrameCounter() == 1) windows.InjectKeyDown(118);
    return PaintingScene::Update(uncovered, input);
  }
};
std::vector<uint32_t> FullScreenProbeScene::widths;

TEST_F(GameProgramTest, F7SwitchesToFullScreenAtTheEndOfTheNextPass) {
  RegisterSceneFactory(SceneKind::Title, [](const SceneCatalogueEntry&) -> CScene* {
    return new FullScreenProbeScene;
  });
  FullScreenProbeScene::widths.clear();
  options.frameLimit = 6;
  EXPECT_EQ(RunGameProgram(options), 0);
  const auto& widths = FullScreenProbeScene::widths;
  ASSERT_EQ(widths.size(), 5u);
  EXPECT_EQ(widths[0], platform::HeadlessWindowSystem::kDesktopMode.width);
  EXPECT_EQ(widths[1], platform::HeadlessWindowSystem::kDesktopMode.width);
  // The key is handled while the game thread waits on the window thread in
  // the next pass; that pass ends by applying full screen.
  EXPECT_EQ(widths[3], 640u);
  EXPECT_EQ(widths[4], 640u);
}

TEST_F(GameProgramTest, FullscreenOptionStartsInFullScreen) {
  RegisterSceneFactory(SceneKind::Title, [](const SceneCatalogueEntry&) -> CScene* {
    return new FullScreenProbeScene;
  });
  FullScreenProbeScene::widths.clear();
  options.frameLimit = 3;
  options.windowMode = WindowModeOverride::kFullScreen;
  EXPECT_EQ(RunGameProgram(options), 0);
  ASSERT_GE(FullScreenProbeScene::widths.size(), 2u);
  EXPECT_EQ(FullScreenProbeScene::widths[1], 640u);
}

TEST_F(GameProgramTest, AMissingInputFileFailsBeforeAnythingRuns) {
  options.inputFile = (dir / "missing.bin").string();
  EXPECT_EQ(RunGameProgram(options), 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(GameProgramTest, AMissingDataFolderFails) {
  options.dataDir = (dir / "nope").string();
  EXPECT_EQ(RunGameProgram(options), 1);
}

}  // namespace
