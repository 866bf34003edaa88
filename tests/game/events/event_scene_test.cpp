#include "game/events/event_scene.h"

#include <gtest/gtest.h>

#include <string>

#include "game/objects/game_object.h"
#include "tests/game/menus/screen_scene_fixture.h"

namespace {

constexpr int32_t kEventNumber = 1901;  // DataC\01_Script.txt
constexpr uint16_t kHurry = 1u << 5;

// Effect types 0 to 12 without motion or sprite, alive until ended.
std::string ThirteenEffectTypes() {
  std::string text = "#setobjectmax:32;\r\n#setpatternmax:13;\r\n";
  for (int type = 0; type < 13; ++type)
    text += "#setbase:" + std::to_string(type) + ",-1,-1,10,0,0,0,0,0,0,0,0,4;\r\n" +
            "#setparam:" + std::to_string(type) + ",0,1,1,0,0,0,0,0,0,0,0,0,0,0;\r\n";
  return text;
}

class EventSceneTest : public ScreenSceneTest {
 protected:
  void SetUp() override {
    ScreenSceneTest::SetUp();
    RegisterSceneFactory(SceneKind::Event, &CreateEventScene);
    std::filesystem::create_directories("DataC");
    scratch.WriteFile("Object/Obj_EF.txt", ThirteenEffectTypes());
  }

  // Starts scene 1901 on the script; its first step only initialises.
  CEventScene* StartScript(const std::string& script) {
    scratch.WriteFile("DataC/01_Script.txt", script);
    event = static_cast<CEventScene*>(Start(kEventNumber));
    return event;
  }
  // One frame as the game runs it: the update, then the drawing.
  void Step(const InputRecord& input = {}) {
    manager.UpdateScenes(input);
    if (manager.GetCurrentScene() == event) event->Draw();
  }
  void Steps(int frames) {
    for (int i = 0; i < frames; ++i) Step();
  }
  void StepReleasing(uint16_t bits) {
    InputRecord record;
    record.changed = record.released = bits;
    Step(record);
  }
  bool EventRuns() const { return manager.GetCurrentScene() == event && event->IsAlive() != 0; }

  CEventScene* event = nullptr;
};

// waittime n reads on exactly n frames after the frame that read it; 0
// does not stop reading at all.
TEST_F(EventSceneTest, WaitTimeResumesReadingExactlyItsFramesLater) {
  StartScript("#waittime:0;#setfontsize:30;#waittime:1;#setfontsize:40;#waittime:3;"
              "#setfontsize:50;#waitinput:;");
  Step();
  EXPECT_EQ(event->GetFontSize(), 30);
  Step();
  EXPECT_EQ(event->GetFontSize(), 40);
  Steps(2);
  EXPECT_EQ(event->GetFontSize(), 40);
  Step();
  EXPECT_EQ(event->GetFontSize(), 50);
}

TEST_F(EventSceneTest, AMessageKeepsItsSpacesAndTurnsBackslashNIntoALineBreak) {
  StartScript("#message:one two\\nthree;\r\n#waitinput:;");
  Step();
  EXPECT_TRUE(event->GetMessage().GetText() == EWideString(u"one two\nthree"));
}

// Text speed 2: ten characters are shown after 20 frames and the message
// is complete 10 frames later.
TEST_F(EventSceneTest, TextSpeedTwoTypesTwoFramesPerCharacterThenSettles) {
  StartScript("#message:abcdefghij;#waitinput:;");
  Step();  // reads the message: clock 0
  Steps(19);
  EXPECT_EQ(event->GetMessage().VisibleGlyphs(), 9);
  Step();
  EXPECT_EQ(event->GetMessage().VisibleGlyphs(), 10);
  Steps(9);
  EXPECT_FALSE(event->GetMessage().IsComplete());
  Step();
  EXPECT_TRUE(event->GetMessage().IsComplete());
}

TEST_F(EventSceneTest, APressCompletesTheMessageThenANextPressEndsTheInputWait) {
  StartScript("#message:abcdefghij;#waitinput:;#setfontsize:40;#waitinput:;");
  Steps(5);
  EXPECT_EQ(event->GetMessage().VisibleGlyphs(), 2);
  StepReleasing(kConfirm);
  EXPECT_TRUE(event->GetMessage().IsComplete());
  EXPECT_GE(event->GetMessage().VisibleGlyphs(), 10);
  EXPECT_TRUE(event->IsWaitingForInput());
  StepReleasing(kConfirm);
  EXPECT_EQ(event->GetFontSize(), 40);
}

// Holding the second button runs through messages and waits, one step a
// frame; a running waittime is not cut short.
TEST_F(EventSceneTest, HoldingTheSecondButtonStepsEveryFrameButNotThroughAWait) {
  StartScript("#message:abcdefghij;#waitinput:;#waittime:5;#setfontsize:40;#waitinput:;");
  Steps(2);
  InputRecord hold;
  hold.held = kHurry;
  Step(hold);  // completes the message
  Step(hold);  // ends the input wait; the wait of 5 is read
  EXPECT_EQ(event->GetWaitCounter(), 4);
  for (int i = 0; i < 4; ++i) Step(hold);
  EXPECT_EQ(event->GetFontSize(), 24);
  Step(hold);
  EXPECT_EQ(event->GetFontSize(), 40);
}

TEST_F(EventSceneTest, ConfirmsInTheFirstTwoFramesAreIgnored) {
  StartScript("#message:abcdefghij;#waitinput:;");
  StepReleasing(kConfirm);
  StepReleasing(kConfirm);
  EXPECT_FALSE(event->GetMessage().IsComplete());
  StepReleasing(kConfirm);
  EXPECT_TRUE(event->GetMessage().IsComplete());
}

TEST_F(EventSceneTest, SlotsResizeAndTheirObjectsFollowTheObjectCommands) {
  StartScript(
      "#setobjectmax:4;#objectcreate:0,12,320,240;#objectcreate:4,1,0,0;"
      "#waitinput:;#objectpriority:0,7;#objectmove:0,100,50,999;#waitinput:;"
      "#objectdelete:0;#waitinput:;");
  Step();
  EXPECT_EQ(event->GetSlotCount(), 4u);
  const CGameObject* object = event->GetSlotObject(0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetTypeNumber(), 12);
  EXPECT_EQ(object->x, 320 * 256);
  EXPECT_EQ(object->y, 240 * 256);
  EXPECT_EQ(event->GetSlotObject(4), nullptr);  // outside the four slots: ignored
  Steps(20);
  StepReleasing(kConfirm);  // the empty message is complete: ends the wait
  EXPECT_EQ(object->layer, 7);
  EXPECT_EQ(object->x, 100 * 256);
  EXPECT_EQ(object->newY, 50 * 256);
  StepReleasing(kConfirm);
  EXPECT_EQ(object->alive, 0);
  EXPECT_EQ(event->GetSlotObject(0), nullptr);  // removed: later commands ignore it
}

TEST_F(EventSceneTest, SetObjectMaxDropsTheSlotsBeyondIt) {
  StartScript("#setobjectmax:3;#objectcreate:2,1,10,10;#setobjectmax:2;#setobjectmax:3;"
              "#objectmove:2,5,5,0;#waitinput:;");
  Step();
  EXPECT_EQ(event->GetSlotObject(2), nullptr);
}

// Angle 128 is straight down the screen: speed 512 is 2 px a frame, on
// frames + 1 frames; the ended script waits for the move to finish.
TEST_F(EventSceneTest, ASlowMoveRunsOnFramesPlusOneAndTheEndWaitsForIt) {
  StartScript("#setobjectmax:1;#objectcreate:0,0,320,100;#objectmoveslow:0,30,512,128;"
              "#endscript:;");
  Step();
  const CGameObject* object = event->GetSlotObject(0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->y, 100 * 256 + 512);
  Steps(30);
  EXPECT_EQ(object->y, 100 * 256 + 31 * 512);
  EXPECT_EQ(object->x, 320 * 256);
  EXPECT_EQ(event->GetTweenCount(), 0u);
  EXPECT_TRUE(EventRuns());
  Step();
  EXPECT_FALSE(EventRuns());
  EXPECT_EQ(manager.GetCurrentNumber(), -1);  // nothing below, nothing queued
}

TEST_F(EventSceneTest, AVolumeChangeLowersOnFramesPlusOneAndNeverBelowZero) {
  std::filesystem::create_directories("Sound");
  scratch.WriteFile("Sound/DefineSound.txt", "#setsoundmax:8;\r\n");
  CSoundTable table;  // gone before the fixture takes the backend away
  table.Define("Sound\\DefineSound.txt");
  services->Table().soundTable = &table;
  StartScript("#setvolume:5,30;#setvolumechange:5,50,-2;#waitinput:;");
  Step();
  EXPECT_NEAR(table.GetVolume(5), 0.28f, 1e-5f);
  Steps(13);
  EXPECT_NEAR(table.GetVolume(5), 0.02f, 1e-5f);
  Step();
  EXPECT_NEAR(table.GetVolume(5), 0.0f, 1e-5f);
  Step();
  EXPECT_EQ(table.GetVolume(5), 0.0f);
  Steps(34);  // 51 frames in all
  EXPECT_EQ(event->GetTweenCount(), 1u);
  Step();
  EXPECT_EQ(event->GetTweenCount(), 0u);
  EXPECT_EQ(table.GetVolume(5), 0.0f);
  manager.Reset();
  services->Table().soundTable = &sounds;
}

TEST_F(EventSceneTest, SkipClearApplicaEndsAtTheFirstReleaseOnceTheGameWasCleared) {
  for (uint8_t cleared : {0, 1}) {
    SCOPED_TRACE(cleared);
    parameters.firstClearFlag = cleared;
    StartScript("#skipclearapplica:;#waittime:100;#waitinput:;");
    Steps(3);
    StepReleasing(kConfirm);
    EXPECT_EQ(event->IsEnded(), cleared);
    Step();
    EXPECT_EQ(EventRuns(), cleared == 0);
    manager.Reset();
  }
  EXPECT_TRUE(std::filesystem::exists("DataE/SaveData.dat"));
}

TEST_F(EventSceneTest, UnknownCommandsAreReportedAndTheScriptGoesOn) {
  StartScript("#bogus:1;#setfontsize 20;#SetFontSize:36;hello;#waitinput:;");
  Step();
  EXPECT_EQ(messages, (std::vector<std::string>{"Command = bogus", "Command = setfontsize"}));
  EXPECT_EQ(event->GetFontSize(), 36);
  EXPECT_TRUE(event->IsWaitingForInput());
}

TEST_F(EventSceneTest, AMissingScriptIsReportedAndTheSceneStays) {
  event = static_cast<CEventScene*>(Start(kEventNumber));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("01_Script.txt"), std::string::npos);
  Steps(100);
  EXPECT_TRUE(EventRuns());
}

TEST_F(EventSceneTest, EndingResumesTheSceneBelow) {
  CScene* below = Start(9000);
  scratch.WriteFile("DataC/01_Script.txt", "#endscript:;");
  ASSERT_EQ(manager.PushSubScene(kEventNumber, below), 0);
  event = static_cast<CEventScene*>(manager.GetCurrentScene());
  Steps(2);  // initialises, reads the end
  EXPECT_TRUE(EventRuns());
  Step();
  EXPECT_EQ(manager.GetCurrentScene(), below);
  EXPECT_EQ(below->IsActive(), 1);
}

}  // namespace
