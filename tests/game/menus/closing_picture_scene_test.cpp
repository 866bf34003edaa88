/*
 * Runs the closing picture scene through the shared screen scene fixture, with the title scene
 * kind registered to build a WaitingScene. Starting the scene resets the score. A confirm is
 * ignored during the first 31 frames, the title follows 125 frames after a confirm that counts,
 * and the fade-in effect in family kFamilyEf lives 140 frames.
 */
#include "game/menus/closing_picture_scene.h"

#include <gtest/gtest.h>

#include "game/menus/title_scene.h"
#include "tests/game/menus/screen_scene_fixture.h"

namespace {

class ClosingPictureSceneTest : public ScreenSceneTest {
 protected:
  void SetUp() override {
    ScreenSceneTest::SetUp();
    RegisterSceneFactory(SceneKind::Title,
                         [](const SceneCatalogueEntry&) -> CScene* { return new WaitingScene; });
  }
};

TEST_F(ClosingPictureSceneTest, AConfirmInTheFirst31FramesIsIgnored) {
  auto* scene = static_cast<CExpEndScene*>(Start(kClosingPictureSceneNumber));
  for (int frame = 0; frame < 31; ++frame) Release(kConfirm);
  EXPECT_FALSE(scene->IsLeaving());
  Release(kConfirm);
  EXPECT_TRUE(scene->IsLeaving());
}

TEST_F(ClosingPictureSceneTest, TheTitleComes125FramesAfterTheConfirm) {
  status.score = 500;
  auto* scene = static_cast<CExpEndScene*>(Start(kClosingPictureSceneNumber));
  EXPECT_EQ(status.score, 0);  // a fresh game
  Idle(31);
  Release(kConfirm);  // leave counter 0
  // Of the frames after the confirm, the first 124 keep this scene and the 125th replaces it with
  // the title.
  Idle(124);
  EXPECT_EQ(manager.GetCurrentScene(), scene);
  Idle(1);
  EXPECT_EQ(manager.GetCurrentNumber(), kTitleSceneNumber);
  EXPECT_FALSE(scene->IsAlive());
}

// The fade-in lives 140 frames whatever its type says.
TEST_F(ClosingPictureSceneTest, TheFadeInEffectEndsAfter140Frames) {
  auto* scene = static_cast<CExpEndScene*>(Start(kClosingPictureSceneNumber));
  // The fade effect exists after the first update.
  Idle(1);
  const CGameObject* fade = scene->GetObjectManager(kFamilyEf)->GetObject(0);
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->GetTypeNumber(), 8);
  EXPECT_EQ(fade->channel, 6);
  // Together with the first frame, the fade is still alive after 139 frames and dead after 140.
  Idle(138);
  EXPECT_NE(fade->alive, 0);
  Idle(1);
  EXPECT_EQ(fade->alive, 0);
}

}  // namespace
