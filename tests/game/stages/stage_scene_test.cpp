/*
 * These tests drive a CStageScene through the StageTest fixture. Start builds a stage from setting
 * text and map bytes, Frame and Frames step it with the given button bits, and FramesUntilLeaving
 * steps until the scene is left and returns how many frames that took. They check set-up from the
 * setting file and map, the messages for bad input, the clear and defeat paths with their bonuses
 * and next scenes, replay endings, the event-before and pause scenes, and the continue path.
 * Results are read through the stage's getters and the fixture's shared status, parameters and
 * messages.
 */
#include "game/stages/stage_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/stages/stage_fixture.h"

namespace {

constexpr uint16_t kConfirm = 1u << kButtonConfirm;

TEST_F(StageTest, SettingFileAndMapSetTheStageUp) {
  // Cells: a map chip of type 2, an enemy of family code 3 (kind 3), an
  // item, and family code 2, which creates nothing.
  scratch.WriteFile("ec.txt", "#setobjectmax:4;\r\n#setpatternmax:8;\r\n#setparam:5,0,1,1;\r\n");
  scratch.WriteFile("it.txt", "#setobjectmax:4;\r\n#setpatternmax:8;\r\n#setparam:4,0,1,1;\r\n");
  scratch.WriteFile("mo.txt", "#setobjectmax:4;\r\n#setpatternmax:8;\r\n#setparam:2,0,1,1;\r\n");
  CStageScene& s = Start(
      "#setobjm_ec:ec.txt;\r\n#setobjm_it:it.txt;\r\n#setmcspriteid:77;\r\n"
      "#setstartpoint:100,200;\r\n#setcharacter:5;\r\n#bogus:1;\r\n",
      MapBytes(10, {{0, 2}, {11, 0x030005}, {12, 0x040004}, {13, 0x020001}}));
  EXPECT_EQ(s.GetMapLength(), 10u);
  // 10 map lines of 48 px plus 480 px, in 1/256 px units: (480 + 480) << 8 = 245760.
  EXPECT_EQ(s.GetWorldHeight(), (48 * 10 + 480) << 8);
  EXPECT_EQ(s.GetCell(1, 1), 0x030005);
  const CGameObject* chip = s.GetObjectManager(kFamilyMo)->GetObject(0);
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->inUse, 1);
  EXPECT_EQ(chip->spriteId, 77);
  EXPECT_EQ(chip->channel, 2);
  // Cell 0's centre is the 60 px and 240 px offsets plus half of a 48 px cell.
  EXPECT_EQ(chip->x >> 8, 60 + 24);
  EXPECT_EQ(chip->y >> 8, 240 + 24);
  const CGameObject* enemy = s.GetObjectManager(kFamilyEc)->GetObject(0);
  EXPECT_EQ(enemy->GetTypeNumber(), 5);
  EXPECT_EQ(enemy->kind, 3);
  // Cell 11 is one cell right of and one cell below cell 0, so 60 + 24 + 48 = 132 across and 240 +
  // 24 + 48 = 312 down.
  EXPECT_EQ(enemy->x >> 8, 60 + 24 + 48);
  EXPECT_EQ(enemy->y >> 8, 240 + 24 + 48);
  EXPECT_EQ(s.GetObjectManager(kFamilyIt)->GetObject(0)->inUse, 1);
  EXPECT_EQ(s.GetObjectManager(kFamilyEc)->GetObject(1)->inUse, 0);  // code 2: nothing
  // The scene's own character wins over setcharacter.
  EXPECT_EQ(s.GetCharacter(), 0);
  EXPECT_EQ(status.player, s.GetPlayer());
  EXPECT_EQ(s.GetPlayer()->life, parameters.table[0]);
  ASSERT_EQ(messages.size(), 1u);
  // The report starts with the setting file's path and two spaces; the #bogus line is reported by
  // its line number and an unknown-command text.
  EXPECT_EQ(messages[0].rfind("DataA\\01_StageSetting.txt  ", 0), 0u);
  EXPECT_NE(messages[0].find("行目 そんなコマンドないです"), std::string::npos);
}

TEST_F(StageTest, BadMapsAreReportedAndTheStageGoesOn) {
  struct Case {
    const char* name;
    std::string map;
    std::vector<std::string> messages;
    uint32_t length;
  };
  const std::string sizeMessage = "　なんかサイズ合わないんですけど平気ですか？";
  const std::string lengthMessage = "stage.mapにおいて、マップ長の取得に失敗しました。";
  // "\x01\x00" is too short to hold a length. The short and long maps keep the length they state
  // and only warn. A line count of 0xFFFF fails the length check, and the length is then 0.
  const Case cases[] = {
      {"no length", std::string("\x01\x00", 2), {lengthMessage}, 0},
      {"short", MapBytes(3, {}, -8), {sizeMessage}, 3},
      {"long", MapBytes(1, {}, 40), {sizeMessage}, 1},
      {"too many lines", MapBytes(0).replace(0, 4, std::string("\xFF\xFF\x00\x00", 4)),
       {lengthMessage}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty manager that is registered again in the service table before Start,
    // so the previous case's stage is gone.
    manager.Reset();
    services.Table().sceneManager = &manager;
    messages.clear();
    CStageScene& s = Start("", c.map);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(s.GetMapLength(), c.length);
    Frames(3);
    EXPECT_EQ(manager.GetCurrentScene(), &s);
  }
}

// The clear test runs from the first frame: a start point within 4.8 px of
// line 0's top clears at once.
TEST_F(StageTest, StartingAtTheTopClearsOnTheFirstFrame) {
  for (auto [y, cleared] : {std::pair{244, 1}, std::pair{245, 0}}) {
    SCOPED_TRACE(y);
    manager.Reset();
    services.Table().sceneManager = &manager;
    CStageScene& s = Start("#setstartpoint:300," + std::to_string(y) + ";\r\n", FloorMap());
    Frame();
    EXPECT_EQ(s.IsCleared(), cleared);
    if (cleared) {
      EXPECT_EQ(parameters.GetStageVariables()[90], 1);
    }
  }
}

TEST_F(StageTest, TimeAndLifeBonusesAtTheClear) {
  struct Case {
    int32_t threshold;
    int32_t life;
    int32_t timeBonus;
    int32_t lifeBonus;
  };
  // Cleared on frame 0: T = (threshold / 2) * 15, less its last digit.
  for (const Case& c : {Case{1, 1, 0, 30}, Case{101, 10, 750, 30}, Case{7200, 6000, 54000, 18000},
                        Case{1, 11, 0, 60}}) {
    SCOPED_TRACE(c.threshold);
    manager.Reset();
    services.Table().sceneManager = &manager;
    CStageScene& s = Start("#setstartpoint:300,240;\r\n#settimethreshold:" +
                               std::to_string(c.threshold) + ";\r\n",
                           FloorMap());
    s.GetPlayer()->life = c.life;
    Frame();
    ASSERT_EQ(s.IsCleared(), 1);
    EXPECT_EQ(s.GetTally().timeBonus, c.timeBonus);
    EXPECT_EQ(s.GetTally().lifeBonus, c.lifeBonus);
  }
}

TEST_F(StageTest, TwoSkipsPayAtOnceAndTheNextSceneFollows99FramesLater) {
  CStageScene& s = Start("#setstartpoint:300,240;\r\n", FloorMap());
  Frame();
  ASSERT_EQ(s.IsCleared(), 1);
  const int32_t bonus = s.GetTally().timeBonus + s.GetTally().lifeBonus;
  const int32_t score = status.score;
  // The 185 idle frames let the tally start before Confirm is pressed; each Confirm is released on
  // the next frame before the next press.
  Frames(185);
  Frame(kConfirm);  // skip the tally
  Frame();
  Frame(kConfirm);  // skip the payout
  Frame();
  EXPECT_EQ(s.GetTally().flags[kPayoutDone], 1);
  EXPECT_EQ(status.score, score + bonus);
  const int32_t doneFrame = s.GetTally().payoutDoneFrame;
  const int32_t sequence = s.GetSequenceCounter();
  const int frames = FramesUntilLeaving(200);
  // The sequence counter read before the loop, plus the frames stepped less one, is the counter's
  // value on the frame the stage was left; that must be exactly 99 after the payout ended. With no
  // setnextscene, the next scene is 9999.
  EXPECT_EQ(sequence + frames - 1, doneFrame + 99);
  EXPECT_EQ(CurrentNumber(), 9999);
}

// With no continues left, the stage goes straight to the title 610 frames after the defeat; stage
// variable 90 is set to 2.
TEST_F(StageTest, DefeatWithoutContinuesGoesToTheTitle610FramesLater) {
  CStageScene& s = Start(kStartOnFloor, FloorMap());
  status.continues = 0;
  s.GetPlayer()->life = 0;
  Frame();
  ASSERT_EQ(s.IsDefeated(), 1);
  EXPECT_EQ(parameters.GetStageVariables()[90], 2);
  EXPECT_EQ(FramesUntilLeaving(1000), 610);
  EXPECT_EQ(CurrentNumber(), kTitleScene);
}

// With continues left, the stage leaves sooner, after 565 frames, for the continue scene and marks
// the continue as shown.
TEST_F(StageTest, DefeatWithContinuesShowsTheContinueSceneThenRestarts) {
  CStageScene& s = Start(kStartOnFloor, FloorMap());
  s.GetPlayer()->life = 0;
  Frame();
  ASSERT_EQ(s.IsDefeated(), 1);
  EXPECT_EQ(FramesUntilLeaving(1000), 565);
  EXPECT_EQ(CurrentNumber(), kContinueScene);
  EXPECT_EQ(s.IsContinueShown(), 1);
}

// A replaying stage leaves after the same 565 frames as one that offers a continue, but it goes to
// the title instead.
TEST_F(StageTest, AReplayingStageThatIsDefeatedGoesToTheTitle) {
  scratch.WriteFile("empty.rpy", std::string(8 * 600, '\0'));
  CStageScene& s = Start(std::string(kStartOnFloor) + "#loadreplay:empty.rpy;\r\n#setreplaytime:600;\r\n",
                         FloorMap());
  s.GetPlayer()->life = 0;
  Frame();
  ASSERT_EQ(s.IsDefeated(), 1);
  EXPECT_EQ(FramesUntilLeaving(1000), 565);
  EXPECT_EQ(CurrentNumber(), kTitleScene);
}

// An event of -1 pushes nothing. kPauseScene is pushed on frame 411, the frame right after the
// first 410, and the stage stays visible underneath.
TEST_F(StageTest, TheEventBeforeIsPushedAtFrame410Only) {
  for (auto [event, expected] : {std::pair{-1, kStageNumber}, std::pair{kPauseScene, kPauseScene}}) {
    SCOPED_TRACE(event);
    manager.Reset();
    services.Table().sceneManager = &manager;
    CStageScene& s = Start(std::string(kStartOnFloor) + "#seteventbefore:" +
                               std::to_string(event) + ";\r\n",
                           FloorMap());
    Frames(410);
    EXPECT_EQ(CurrentNumber(), kStageNumber);
    Frame();
    EXPECT_EQ(CurrentNumber(), expected);
    EXPECT_EQ(s.IsVisible(), 1);
  }
}

TEST_F(StageTest, ThePauseButtonPushesThePauseSceneAndThePauseIgnoresInputAtFirst) {
  CStageScene& s = Start(kStartOnFloor, FloorMap());
  Frames(5);
  Frame(1u << kButtonPause);
  ASSERT_EQ(CurrentNumber(), kPauseScene);
  EXPECT_EQ(s.IsVisible(), 1);
  // The stage's frame counter is kept so the check at the end can show that the stage runs again
  // after the resume.
  const uint32_t stageFrame = s.GetFrameCounter();
  // Releasing the pause button within the first 21 frames does nothing.
  Frames(25);
  EXPECT_EQ(CurrentNumber(), kPauseScene);
  Frame(1u << kButtonPause);
  Frame();  // released while the menu is open: resume
  Frames(40);
  EXPECT_EQ(CurrentNumber(), kStageNumber);
  EXPECT_EQ(manager.GetCurrentScene(), &s);
  EXPECT_GT(s.GetFrameCounter(), stageFrame);
}

}  // namespace

namespace {

// Yes on the continue screen uses up the last continue; the restarted
// stage's next defeat goes to the title without asking.
TEST_F(StageTest, TheLastContinueIsUsedUpAndTheNextDefeatGoesToTheTitle) {
  // With one continue, choosing yes brings continues to 0. About 100 frames later a new
  // CStageScene replaces the old one, and its defeat takes the 610-frame path to the title, as
  // with no continues.
  status.continues = 1;
  CStageScene& s = Start(kStartOnFloor, FloorMap());
  s.GetPlayer()->life = 0;
  Frame();
  FramesUntilLeaving(1000);
  ASSERT_EQ(CurrentNumber(), kContinueScene);
  Frames(30);
  Frame(kConfirm);
  Frame();  // released on yes
  Frames(40);
  EXPECT_EQ(status.continues, 0);
  Frames(100);  // the stage reaches its restart
  ASSERT_EQ(CurrentNumber(), kStageNumber);
  auto* restarted = static_cast<CStageScene*>(manager.GetCurrentScene());
  ASSERT_NE(restarted, &s);
  Frames(3);  // set-up and the loading scene
  restarted->GetPlayer()->life = 0;
  Frame();
  ASSERT_EQ(restarted->IsDefeated(), 1);
  EXPECT_EQ(FramesUntilLeaving(1000), 610);
  EXPECT_EQ(CurrentNumber(), kTitleScene);
}

}  // namespace
