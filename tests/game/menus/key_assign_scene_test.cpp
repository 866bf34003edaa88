/*
 * Drives the key assignment sub-scene pushed over a running title scene. Each of its five rows
 * names a joystick button slot, and confirming a row makes the scene wait for the release of a
 * button, which is swapped with whichever slot already held it. The fixture starts the title
 * first, and Open pushes the sub-scene and waits out its first frame and the 31 frames in which
 * input is ignored. Two further rows restore the defaults or save to DataE/UserKey.dat, and saving
 * lets the title resume.
 */
#include "game/menus/key_assign_scene.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "game/menus/title_scene.h"
#include "tests/game/menus/screen_scene_fixture.h"

namespace {

class KeyAssignSceneTest : public ScreenSceneTest {
 protected:
  void SetUp() override {
    ScreenSceneTest::SetUp();
    RegisterSceneFactory(SceneKind::Title,
                         [](const SceneCatalogueEntry&) -> CScene* { return new WaitingScene; });
    manager.PushScene(kTitleSceneNumber);
    manager.CreateNextScene();
    title = manager.GetCurrentScene();
    // One empty frame runs the title once before any sub-scene is pushed over it.
    manager.UpdateScenes(InputRecord{});
  }
  // Pushed over the title as the title does; past the 31 quiet frames.
  CKeyAssignScene* Open() {
    EXPECT_EQ(manager.PushSubScene(kKeyAssignSceneNumber, title), 0);
    auto* scene = static_cast<CKeyAssignScene*>(manager.GetCurrentScene());
    Idle(1 + 31);  // initialised, then 31 frames
    return scene;
  }
  // The joystick inputs of the five rows.
  std::array<int, 5> Rows() const {
    std::array<int, 5> rows{};
    // The rows map to slots through SlotOfRow rather than by their own index.
    for (int row = 0; row < 5; ++row) rows[row] = keys.joystickInputs[CKeyAssignScene::SlotOfRow(row)];
    return rows;
  }
  void MoveTo(CKeyAssignScene* scene, int32_t row) {
    while (scene->GetCursor() != row) Press(kDown);
  }

  CScene* title = nullptr;
};

constexpr std::array<int, 5> kDefaultRows = {4, 5, 6, 7, 15};

TEST_F(KeyAssignSceneTest, AButtonTakenByAnotherRowSwapsTheTwo) {
  CKeyAssignScene* scene = Open();
  ASSERT_EQ(Rows(), kDefaultRows);
  MoveTo(scene, 1);
  Release(kConfirm);
  EXPECT_TRUE(scene->IsWaiting());
  // Row 0 holds button 4, so row 1 takes 4 and row 0 gets row 1's old 5.
  Release(1u << 4);  // the button row 0 has
  EXPECT_FALSE(scene->IsWaiting());
  EXPECT_EQ(Rows(), (std::array<int, 5>{5, 4, 6, 7, 15}));
  // A button nobody of the rows has (but slot 4 does) swaps with that slot.
  Release(kConfirm);
  // Button 8 belongs to slot 4, which is not a row, so slot 4 takes row 1's 4.
  Release(1u << 8);
  EXPECT_EQ(Rows(), (std::array<int, 5>{5, 8, 6, 7, 15}));
  EXPECT_EQ(keys.joystickInputs[4], 4);
}

TEST_F(KeyAssignSceneTest, WhileWaitingOnlyReleasesOfButtons4To15Count) {
  CKeyAssignScene* scene = Open();
  Release(kConfirm);
  ASSERT_TRUE(scene->IsWaiting());
  for (uint16_t direction : {kUp, kDown, kLeft, kRight}) {
    Press(direction);
    Release(direction);
  }
  EXPECT_TRUE(scene->IsWaiting());
  EXPECT_EQ(scene->GetCursor(), 0);
  EXPECT_EQ(Rows(), kDefaultRows);
  Press(1u << 9);  // a press is not a release
  EXPECT_TRUE(scene->IsWaiting());
  // Of several released at once, the lowest counts.
  Release((1u << 15) | (1u << 11) | kUp);
  EXPECT_FALSE(scene->IsWaiting());
  EXPECT_EQ(Rows()[0], 11);
}

TEST_F(KeyAssignSceneTest, UpFromTheFirstRowGoesToTheLastAndDownWrapsBack) {
  CKeyAssignScene* scene = Open();
  Press(kUp);
  EXPECT_EQ(scene->GetCursor(), CKeyAssignScene::kSaveRow);
  Press(kDown);
  EXPECT_EQ(scene->GetCursor(), 0);
}

TEST_F(KeyAssignSceneTest, RestoringTheDefaultsDoesNotSaveOnlyTheLastRowDoes) {
  CKeyAssignScene* scene = Open();
  Release(kConfirm);
  Release(1u << 10);
  ASSERT_EQ(Rows()[0], 10);
  MoveTo(scene, CKeyAssignScene::kRestoreRow);
  Release(kConfirm);
  EXPECT_EQ(Rows(), kDefaultRows);
  EXPECT_FALSE(std::filesystem::exists("DataE/UserKey.dat"));

  MoveTo(scene, 0);
  Release(kConfirm);
  // In the defaults button 12 belongs to slot 8, so slot 8 receives row 0's 4.
  Release(1u << 12);
  MoveTo(scene, CKeyAssignScene::kSaveRow);
  Release(kConfirm);
  ASSERT_TRUE(std::filesystem::exists("DataE/UserKey.dat"));
  const std::string file = scratch.ReadFile("DataE/UserKey.dat");
  ASSERT_EQ(file.size(), kUserKeyFileSize);
  EXPECT_EQ(file[2 + kUserKeySlotCount], 12);  // slot 0 of the joystick half
  EXPECT_EQ(file[2 + kUserKeySlotCount + 8], 4);  // slot 8 had button 12
}

TEST_F(KeyAssignSceneTest, InputIsIgnoredForThe31FirstFramesAndTheTitleResumes15FramesAfterSaving) {
  EXPECT_EQ(manager.PushSubScene(kKeyAssignSceneNumber, title), 0);
  auto* scene = static_cast<CKeyAssignScene*>(manager.GetCurrentScene());
  Idle(1 + 30);
  // This press falls in the last of the 31 ignored frames, so the cursor does not move.
  Press(kUp);
  EXPECT_EQ(scene->GetCursor(), 0);
  Press(kUp);
  ASSERT_EQ(scene->GetCursor(), CKeyAssignScene::kSaveRow);
  Release(kConfirm);  // leave counter 0
  // Of the frames after the confirm, 14 keep the sub-scene and the 15th returns to the title.
  Idle(14);
  EXPECT_EQ(manager.GetCurrentScene(), scene);
  Idle(1);
  EXPECT_EQ(manager.GetCurrentScene(), title);
  EXPECT_FALSE(scene->IsAlive());
}

}  // namespace
