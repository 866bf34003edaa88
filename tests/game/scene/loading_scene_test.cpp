/*
 * Drives the loading scene through a scene manager whose title kind is a scene that only counts
 * its updates, over an image table of five solid-colour pictures. Pushed as a sub-scene over that
 * stage, the loading scene loads its own picture when constructed, draws it, loads one reserved
 * picture per update and then ends so the stage resumes. Without its picture, it reports the
 * failure when created and again when drawn.
 */
#include "game/scene/loading_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frame/frame_buffer.h"
#include "game/frame/services.h"
#include "game/resources/image_table.h"
#include "game/scene/scene_manager.h"
#include "platform/message_box.h"
#include "tests/engine/core/scratch_directory.h"
#include "tests/game/resources/image_table_files.h"

namespace {

// The scene a stage would be: it only counts its updates.
class WaitingScene : public CScene {
 public:
  int Initialize() override { return 0; }
  int Release() override { return 0; }
  int Draw() override { return 0; }
  // The count shows whether the stage is stepped while covered and after it resumes.
  int Update(bool, const InputRecord&) override {
    ++updates;
    return 0;
  }
  int updates = 0;
};

class LoadingSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      texts_.push_back(box.textUtf8);
      return static_cast<int>(platform::kIdOk);
    });
    // Each picture is 8 by 6, the frame buffer's size, filled with (id + 1) * 0x111111 under
    // opaque alpha, so a pixel tells which one was drawn: id 4 gives 0x555555.
    std::string definition = "#setimagemax:5;\r\n";
    for (int id = 0; id < 5; ++id) {
      const std::string name = "Image/i" + std::to_string(id) + ".qvi";
      ASSERT_TRUE(WriteImageFile(name, kPXLFormatColor, 8, 6, 0xFF000000u | (id + 1) * 0x111111u));
      definition += "#setimage:" + name + ";\r\n";
    }
    WriteDataFile("Image/DefineImage.txt", definition);
    // The stage file reserves images 0 and 2, in that order.
    WriteDataFile("stage.txt", "#loadimage:0;\r\n#loadimage:2;\r\n");
    table_.Define(kImageListPath);
    ASSERT_EQ(frameBuffer_.Create(8, 6), 0);
    frameBuffer_.BeginFrame();
    manager_.SetFrameBuffer(&frameBuffer_);
    services_.Table().imageTable = &table_;
    services_.Table().sceneManager = &manager_;
    RegisterSceneFactory(SceneKind::Loading, &CreateLoadingScene);
    RegisterSceneFactory(SceneKind::Title,
                         [](const SceneCatalogueEntry&) -> CScene* { return new WaitingScene; });
  }
  void TearDown() override {
    manager_.Reset();
    UnregisterSceneFactory(SceneKind::Title);
    UnregisterSceneFactory(SceneKind::Loading);
    platform::SetMessageBoxHook({});
  }

  // Declared first, so it is built before and torn down after every member that touches its files.
  ScratchDirectory scratch_;
  std::vector<std::string> texts_;
  CImageTable table_;
  CGameFrameBuffer frameBuffer_;
  CSceneManager manager_;
  ScopedGameServices services_;
  InputRecord input_{};
};

TEST_F(LoadingSceneTest, LoadsTheReservedSetOnePicturePerFrameThenResumes) {
  manager_.PushScene(9000);
  manager_.CreateNextScene();
  auto* stage = static_cast<WaitingScene*>(manager_.GetCurrentScene());
  manager_.UpdateScenes(input_);  // the stage's first step
  ASSERT_EQ(table_.ReserveList("stage.txt"), 0);

  ASSERT_EQ(manager_.PushSubScene(kLoadingSceneNumber, stage), 0);
  CScene* loading = manager_.GetCurrentScene();
  EXPECT_NE(loading, stage);
  // Its constructor has loaded the loading picture.
  EXPECT_TRUE(table_.IsResident(kLoadingImageId));
  EXPECT_TRUE(table_.HasPixels(kLoadingImageId));

  // This update only initialises the loading scene; the stage below is inactive and is not
  // stepped.
  manager_.UpdateScenes(input_);  // initialised
  manager_.DrawScenes();
  // 0x555555 is image 4, so the loading picture is the fifth one defined.
  EXPECT_EQ(frameBuffer_.Pixels()[0] & 0xFFFFFFu, 0x555555u);

  manager_.UpdateScenes(input_);
  EXPECT_TRUE(table_.HasPixels(0));
  EXPECT_FALSE(table_.HasPixels(2));
  manager_.UpdateScenes(input_);
  EXPECT_TRUE(table_.HasPixels(2));
  EXPECT_EQ(manager_.GetCurrentScene(), loading);

  // The set is complete: the scene ends and the stage goes on.
  manager_.UpdateScenes(input_);
  EXPECT_EQ(manager_.GetCurrentScene(), stage);
  EXPECT_FALSE(loading->IsAlive());
  EXPECT_EQ(stage->updates, 0);
  manager_.UpdateScenes(input_);
  EXPECT_EQ(stage->updates, 1);
  EXPECT_TRUE(texts_.empty());
}

TEST_F(LoadingSceneTest, WithoutTheLoadingPictureItReportsItAtDrawTime) {
  std::filesystem::remove("Image/i4.qvi");
  platform::FlushPathCache();
  manager_.PushScene(kLoadingSceneNumber);
  manager_.CreateNextScene();
  ASSERT_EQ(texts_, std::vector<std::string>{"Image/i4.qviを開けませんでした。"});
  manager_.UpdateScenes(input_);
  manager_.DrawScenes();
  // The text checked second concerns image 4; pixel 0 stays 0 because nothing was drawn.
  ASSERT_EQ(texts_.size(), 3u);
  EXPECT_EQ(texts_[1], "4番の画像は読み込まれていません");
  EXPECT_EQ(frameBuffer_.Pixels()[0], 0u);
}

}  // namespace
