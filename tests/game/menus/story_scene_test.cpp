#include "game/menus/story_scene.h"

#include <gtest/gtest.h>

#include <string>

#include "game/objects/game_object.h"
#include "tests/game/menus/screen_scene_fixture.h"

namespace {

// An event that ends itself after g_eventLength updates.
int g_eventLength = 0;

class TimedEvent : public CScene {
 public:
  int Initialize() override { return 0; }
  int Release() override { return 0; }
  int Draw() override { return 0; }
  int Update(bool, const InputRecord&) override {
    if (++frameCounter_ == static_cast<uint32_t>(g_eventLength))
      Services().sceneManager->EndScene(this);
    return 0;
  }
};

class StorySceneTest : public ScreenSceneTest {
 protected:
  void SetUp() override {
    ScreenSceneTest::SetUp();
    RegisterSceneFactory(SceneKind::Story, &CreateStoryScene);
    RegisterSceneFactory(SceneKind::Finale, &CreateFinaleScene);
    RegisterSceneFactory(SceneKind::Event,
                         [](const SceneCatalogueEntry&) -> CScene* { return new TimedEvent; });
    std::filesystem::create_directories("DataC");
    g_eventLength = 0;
  }

  // Starts the story scene of number on the setting text and runs the
  // loading scene it puts on top until the story is current again.
  CStoryScene* StartStory(int32_t number, const std::string& file, const std::string& setting) {
    scratch.WriteFile("DataC/" + file, setting);
    auto* story = static_cast<CStoryScene*>(Start(number));
    EXPECT_EQ(manager.GetCurrentNumber(), 9999);
    Idle(2);  // the loading scene initialises, finds nothing to load and ends
    EXPECT_EQ(manager.GetCurrentScene(), story);
    EXPECT_EQ(story->GetFrameCounter(), 0u);
    return story;
  }
};

TEST_F(StorySceneTest, WithoutAnEventThePictureStays60FramesThenFades125More) {
  CStoryScene* story =
      StartStory(1001, "90_Scene.txt", "#setnextscene:1101;\r\n#setbgimage:30;\r\n");
  EXPECT_EQ(story->GetBackgroundImage(), 30);
  Idle(60);
  EXPECT_FALSE(story->IsEnding());
  Idle(61);  // the frame at 60 starts the ending; the fade comes at 60
  const CGameObject* fade = story->GetObjectManager(kFamilyEf)->GetObject(0);
  ASSERT_NE(fade, nullptr);
  EXPECT_NE(fade->alive, 0);
  EXPECT_EQ(fade->GetTypeNumber(), 8);
  Idle(64);
  EXPECT_EQ(manager.GetCurrentScene(), story);
  Idle(1);
  EXPECT_EQ(manager.GetCurrentNumber(), 1101);
}

TEST_F(StorySceneTest, TheEventIsPushedAtFrame20AndInitialisedInTheSameStep) {
  g_eventLength = 50;
  CStoryScene* story = StartStory(2001, "92_Scene.txt", "#seteventscene:2901;\r\n");
  Idle(20);
  EXPECT_EQ(manager.GetCurrentScene(), story);
  Idle(1);
  CScene* event = manager.GetCurrentScene();
  ASSERT_NE(event, story);
  EXPECT_EQ(event->GetNumber(), 2901);
  EXPECT_EQ(event->IsInitialized(), 1);
  EXPECT_EQ(story->GetFrameCounter(), 21u);
  EXPECT_EQ(story->IsVisible(), 1);  // drawn, frozen, under the event
  Idle(50);                          // the event ends on its 50th update
  EXPECT_EQ(manager.GetCurrentScene(), story);
  EXPECT_EQ(story->GetFrameCounter(), 21u);
  Idle(39);
  EXPECT_FALSE(story->IsEnding());
  Idle(1);
  EXPECT_TRUE(story->IsEnding());
}

// The finale steps under its event and shows the closing picture only once
// the event has ended, however long it ran past frame 60.
TEST_F(StorySceneTest, TheFinaleShowsItsClosingPictureOnlyAfterItsEvent) {
  g_eventLength = 200;
  auto* finale = static_cast<CFinaleScene*>(
      StartStory(3001, "94_Scene.txt", "#seteventscene:3991;\r\n#setnextscene:0;\r\n"));
  Idle(21);
  ASSERT_NE(manager.GetCurrentScene(), finale);
  Idle(150);
  EXPECT_GT(finale->GetFrameCounter(), 150u);  // still stepping under the event
  EXPECT_FALSE(finale->IsEnding());
  EXPECT_EQ(finale->GetBackgroundImage(), 28);
  Idle(50);  // the event has ended
  EXPECT_EQ(manager.GetCurrentScene(), finale);
  Idle(1);
  EXPECT_TRUE(finale->IsEnding());
  EXPECT_EQ(finale->GetBackgroundImage(), kFinaleClosingImage);
  Idle(60);
  const CGameObject* closing =
      finale->GetObjectManager(kFamilyEf)->GetObject(finale->GetClosingEffect());
  ASSERT_NE(closing, nullptr);
  EXPECT_EQ(closing->channel, 4);
  EXPECT_EQ(closing->layer, 500);
  EXPECT_EQ(closing->lifetime, -1);
  Idle(139);
  EXPECT_EQ(closing->channel, 5);
  Idle(59);
  EXPECT_EQ(manager.GetCurrentScene(), finale);
  Idle(1);
  EXPECT_EQ(manager.GetCurrentNumber(), 0);
}

TEST_F(StorySceneTest, SettingKeywordsAreReadAndUnknownOnesReported) {
  CStoryScene* story = StartStory(
      1002, "91_Scene.txt",
      "#SETBGIMAGE:31;\r\n#seteventscene:-1;\r\n#setfoo:1;\r\n#setnextscene:1102;\r\n");
  EXPECT_EQ(story->GetBackgroundImage(), 31);
  EXPECT_EQ(story->GetNextScene(), 1102);
  // The ":-" statement and the unknown keyword (then the type files this
  // scratch folder lacks).
  ASSERT_GE(messages.size(), 2u);
  EXPECT_NE(messages[0].find("91_Scene.txt"), std::string::npos);
  EXPECT_NE(messages[1].find("そんなコマンドないです"), std::string::npos);
}

}  // namespace
