#include "game/stages/boss_stage_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/game/stages/stage_fixture.h"

namespace {

constexpr uint16_t kConfirm = 1u << kButtonConfirm;
constexpr uint16_t kPause = 1u << kButtonPause;

// The stage fixture with boss stages: player types for the three
// characters, a boss type file (types 0 to 3 with life 500/400, 300, 200
// and 100; 44 the time-up hunter), the boss stage 1201 and the last battle
// 3201 created from the catalogue.
class BossStageTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    scratch.WriteFile("sc.txt",
                      "#setobjectmax:2;\r\n#setpatternmax:3;\r\n#setparam:0,0,1,1;\r\n"
                      "#settype:0,0;\r\n#setshape:0,1,0,1,60,-10,10,-10,10;\r\n"
                      "#setparam:1,0,1,1;\r\n#setparam:2,0,1,1;\r\n");
    scratch.WriteFile("ec.txt",
                      "#setobjectmax:8;\r\n#setpatternmax:45;\r\n#setparam:0,0,500,400;\r\n"
                      "#setparam:1,0,300,300;\r\n#setparam:2,0,200,200;\r\n#setparam:3,0,100,100;\r\n"
                      "#setparam:44,0,1,1;\r\n");
    setting += "#setobjm_ec:ec.txt;\r\n";
  }

  // Writes the setting file of scene `number` and runs its set-up and the
  // loading scene's frames, as StageTest::Start does for 1101.
  template <typename Scene>
  Scene& StartBoss(int32_t number, const char* file, const std::string& extra) {
    std::filesystem::create_directories(scratch.Path() / "DataB");
    scratch.WriteFile(file, setting + extra);
    scratch.WriteFile("stage.map", FloorMap());
    manager.PushScene(number);
    manager.CreateNextScene();
    auto* scene = dynamic_cast<Scene*>(manager.GetCurrentScene());
    EXPECT_NE(scene, nullptr);
    for (int i = 0; i < 3; ++i) manager.UpdateScenes({});
    EXPECT_EQ(manager.GetCurrentScene(), scene);
    number_ = number;
    return *scene;
  }
  CBossStageScene& Start1201(const std::string& extra) {
    return StartBoss<CBossStageScene>(1201, "DataB/01_StageSetting.txt",
                                      std::string(kStartOnFloor) + extra);
  }
  CLastBattleScene& StartLastBattle(const std::string& extra) {
    return StartBoss<CLastBattleScene>(3201, "DataB/LastBattle.txt", extra);
  }

  // Frames until the current scene is no longer the boss stage.
  int FramesUntilLeavingBoss(int limit) {
    int frames = 0;
    while (CurrentNumber() == number_ && frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }
  // Draws the stage (the boss gauges read the bosses' lives).
  void Draw() { manager.DrawScenes(); }

  int32_t number_ = 0;
};

TEST_F(BossStageTest, WithoutAddbossTheStageIsClearedOnItsFirstFrame) {
  CBossStageScene& s = Start1201("");
  EXPECT_EQ(s.GetBossCount(), 0);
  EXPECT_EQ(s.BossLifeSum(), 0);
  Frame();
  EXPECT_EQ(s.IsCleared(), 1);
  EXPECT_EQ(parameters.GetStageVariables()[90], 1);
}

TEST_F(BossStageTest, AFourthAddbossIsIgnoredAndEachBossKeepsItsSlot) {
  CBossStageScene& s = Start1201(
      "#addboss:0,50,100,300;\r\n#addboss:1,51,200,310;\r\n#addboss:2,52,300,320;\r\n"
      "#addboss:3,53,400,330;\r\n");
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(s.GetBossCount(), 3);
  const int32_t lives[3][2] = {{400, 500}, {300, 300}, {200, 200}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const BossRecord& boss = s.GetBoss(i);
    EXPECT_EQ(boss.type, i);
    EXPECT_EQ(boss.label, 50 + i);
    EXPECT_EQ(boss.life, lives[i][0]);
    EXPECT_EQ(boss.maxLife, lives[i][1]);
    const CGameObject* object = s.GetObjectManager(kFamilyEc)->GetObject(boss.index);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetTypeNumber(), i);
    EXPECT_EQ(object->keepSlot, 1);
    EXPECT_EQ(object->x >> 8, 100 + 100 * i);
    EXPECT_EQ(object->y >> 8, 300 + 10 * i);
  }
  EXPECT_EQ(s.BossLifeSum(), 900);
  EXPECT_EQ(s.GetPlayTimeStart(), 480);
  EXPECT_EQ(s.GetCharacter(), 0);
}

// The frame step uses the lives the gauges read at the last drawing: a boss
// brought to 0 counts only once it has been drawn, and a dead boss's slot
// is not handed to another object meanwhile.
TEST_F(BossStageTest, TheClearWaitsForTheGaugesToReadTheBossesLives) {
  CBossStageScene& s = Start1201("#addboss:1,50,300,300;\r\n");
  Frame();
  CGameObject* boss = s.GetObjectManager(kFamilyEc)->GetObject(s.GetBoss(0).index);
  boss->life = -5;
  Frames(3);
  EXPECT_EQ(s.IsCleared(), 0);
  EXPECT_EQ(s.GetBoss(0).life, 300);
  EXPECT_EQ(s.GetObjectManager(kFamilyEc)->GetObject(s.GetBoss(0).index), boss);
  EXPECT_EQ(boss->keepSlot, 1);
  Draw();
  EXPECT_EQ(s.GetBoss(0).life, 0);
  Frame();
  EXPECT_EQ(s.IsCleared(), 1);
}

// A type may give a boss a maximum life of -1: the gauge's quotient
// (life * 400, which wraps to -2^31 for a life of 2^27, over -1) must not
// overflow.
TEST_F(BossStageTest, AGaugeOverAMaximumOfMinusOneIsDrawn) {
  scratch.WriteFile("ec.txt", "#setobjectmax:8;\r\n#setpatternmax:1;\r\n#setparam:0,0,-1,134217728;\r\n");
  CBossStageScene& s = Start1201("#addboss:0,50,300,300;\r\n");
  Frame();
  Draw();
  EXPECT_EQ(s.GetBoss(0).life, 134217728);
  EXPECT_EQ(s.GetBoss(0).maxLife, -1);
}

TEST_F(BossStageTest, TheTimeLimitRunsOnlyWhilePlayIsActiveAndNoSceneIsOnTop) {
  CBossStageScene& s = Start1201("#addboss:1,50,300,300;\r\n#settimelimit:100;\r\n");
  Frames(480);
  EXPECT_EQ(s.GetTimeLimit(), 100);  // the start sequence does not count
  Frames(10);
  EXPECT_EQ(s.IsPlayActive(), 1);
  EXPECT_EQ(s.GetTimeLimit(), 90);
  Frame(kPause);
  ASSERT_EQ(CurrentNumber(), kPauseScene);
  const int32_t paused = s.GetTimeLimit();
  Frames(30);
  Frame(kPause);  // the pause menu resumes, after its closing
  for (int i = 0; i < 100 && CurrentNumber() != 1201; ++i) Frame();
  ASSERT_EQ(CurrentNumber(), 1201);
  EXPECT_EQ(s.GetTimeLimit(), paused);
  Frames(s.GetTimeLimit() - 1);
  EXPECT_EQ(s.GetTimeLimit(), 1);
  EXPECT_EQ(s.IsTimeUp(), 0);
  Frame();
  EXPECT_EQ(s.IsTimeUp(), 1);
  // Time up sends the hunter from the start point, and the limit stops.
  const CObjectManager& enemies = *s.GetObjectManager(kFamilyEc);
  bool hunter = false;
  for (int32_t slot = 0; slot < enemies.GetCapacity(); ++slot) {
    const CGameObject* object = enemies.GetObject(slot);
    if (object->alive != 0 && object->GetTypeNumber() == 44) {
      hunter = true;
      EXPECT_EQ(object->x >> 8, 300);
      EXPECT_EQ(object->y >> 8, 678);
    }
  }
  EXPECT_TRUE(hunter);
  const int32_t left = s.GetTimeLimit();
  Frames(5);
  EXPECT_EQ(s.GetTimeLimit(), left);
}

TEST_F(BossStageTest, AClearAddsOneContinueAndGoesOnToTheNextScene) {
  struct Case {
    int32_t before;
    int32_t after;
  };
  // A count already above 9 becomes 9.
  for (const Case& c : {Case{0, 1}, Case{9, 10}, Case{12, 9}}) {
    SCOPED_TRACE(c.before);
    manager.Reset();
    services.Table().sceneManager = &manager;
    CBossStageScene& s = Start1201("#settimelimit:1000;\r\n");
    status.continues = c.before;
    Frame();
    ASSERT_EQ(s.IsCleared(), 1);
    // Time bonus: (1000 / 2) * 15, less its last digit.
    EXPECT_EQ(s.GetTally().timeBonus, 7500);
    Frames(445);
    EXPECT_EQ(status.continues, c.before);
    Frame(kConfirm);  // skip the tally
    Frame();
    Frame(kConfirm);  // skip the payout
    Frame();
    EXPECT_EQ(s.GetTally().flags[kPayoutDone], 1);
    EXPECT_EQ(status.continues, c.after);
    const int32_t sequence = s.GetSequenceCounter();
    const int frames = FramesUntilLeavingBoss(200);
    EXPECT_EQ(sequence + frames - 1, s.GetTally().payoutDoneFrame + 99);
    EXPECT_EQ(CurrentNumber(), 9999);
  }
}

TEST_F(BossStageTest, EachBossSceneFixesItsCharacter) {
  struct Case {
    int32_t number;
    const char* file;
    int32_t character;
  };
  for (const Case& c : {Case{1201, "DataB/01_StageSetting.txt", 0},
                        Case{1206, "DataB/06_StageSetting.txt", 0},
                        Case{2201, "DataB/11_StageSetting.txt", 1},
                        Case{2206, "DataB/16_StageSetting.txt", 1}}) {
    SCOPED_TRACE(c.number);
    manager.Reset();
    services.Table().sceneManager = &manager;
    CBossStageScene& s = StartBoss<CBossStageScene>(
        c.number, c.file, std::string(kStartOnFloor) + "#setcharacter:2;\r\n");
    EXPECT_EQ(s.GetCharacter(), c.character);
    EXPECT_EQ(status.character, c.character);
  }
}

TEST_F(BossStageTest, TheLastBattleKnowsOnlyItsKeywordsAndStartsArmed) {
  CLastBattleScene& s = StartLastBattle(
      "#addboss:2,52,320,400;\r\n#addboss:3,53,100,100;\r\n#seteventmiddle:3902;\r\n"
      "#setstartpoint:10,10;\r\n");
  // setmapdata and setstartpoint (and setcharacter) are not last battle
  // keywords.
  ASSERT_EQ(messages.size(), 2u);
  for (const std::string& message : messages)
    EXPECT_NE(message.find("行目 そんなコマンドないです"), std::string::npos);
  EXPECT_EQ(s.GetEventAfter(), 3902);
  EXPECT_EQ(s.GetMapLength(), 0u);
  EXPECT_EQ(s.GetWorldHeight(), 10000 << 8);
  EXPECT_EQ(s.GetCharacter(), 2);
  const CGameObject* player = s.GetPlayer();
  EXPECT_EQ(player->x >> 8, 300);
  EXPECT_EQ(player->y >> 8, 200);
  // Only the first boss is there, and it waits.
  ASSERT_EQ(s.GetBossCount(), 2);
  EXPECT_EQ(s.GetBoss(1).index, -1);
  const CGameObject* first = s.GetObjectManager(kFamilyEc)->GetObject(s.GetBoss(0).index);
  EXPECT_EQ(first->motionEnabled, 0);
  EXPECT_EQ(status.mainWeaponState, 3);
  EXPECT_EQ(status.mainWeaponValue, 9);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(status.subWeaponLevels[j], j < 2 ? 1 : 0);
    EXPECT_EQ(status.subWeaponStates[j], j < 2 ? 1 : 0);
  }
  Frames(60);
  EXPECT_EQ(first->motionEnabled, 0);
  Frame();
  EXPECT_EQ(first->motionEnabled, 1);
  EXPECT_EQ(s.IsPlayActive(), 1);
}

TEST_F(BossStageTest, TheLastBattlesBossesComeInTurnWhereTheLastOneFell) {
  CLastBattleScene& s = StartLastBattle("#addboss:2,52,320,400;\r\n#addboss:3,53,100,100;\r\n");
  Frames(70);
  CGameObject* first = s.GetObjectManager(kFamilyEc)->GetObject(s.GetBoss(0).index);
  first->life = 0;
  Draw();
  Frame();
  ASSERT_EQ(s.GetCurrentBoss(), 1);
  ASSERT_GE(s.GetBoss(1).index, 0);
  const CGameObject* second = s.GetObjectManager(kFamilyEc)->GetObject(s.GetBoss(1).index);
  EXPECT_EQ(second->GetTypeNumber(), 3);
  EXPECT_EQ(second->keepSlot, 1);
  EXPECT_EQ(s.GetBoss(1).life, 100);
  // Created where the first one's move of that frame took it.
  EXPECT_EQ(second->x >> 8, first->newX >> 8);
  EXPECT_EQ(second->y >> 8, first->newY >> 8);
  EXPECT_EQ(s.IsCleared(), 0);
  s.GetObjectManager(kFamilyEc)->GetObject(s.GetBoss(1).index)->life = 0;
  Draw();
  Frame();
  EXPECT_EQ(s.IsCleared(), 1);
}

// The world streams past the falling player: after frame 20 the player
// keeps its height while the objects around it rise by its fall.
TEST_F(BossStageTest, TheLastBattleKeepsThePlayerInPlaceAndStreamsTheWorld) {
  CLastBattleScene& s = StartLastBattle("#addboss:2,52,320,400;\r\n");
  Frames(25);
  const CGameObject* player = s.GetPlayer();
  const int32_t y = player->y;
  const CGameObject* boss = s.GetObjectManager(kFamilyEc)->GetObject(s.GetBoss(0).index);
  const int32_t bossY = boss->y;
  Frames(5);
  EXPECT_EQ(player->y, y);
  EXPECT_LT(boss->y, bossY);
  // The streak timers have fired and been reloaded.
  for (int k = 0; k < 3; ++k) EXPECT_GT(s.GetStreakTimers()[k], 0);
}

TEST_F(BossStageTest, ABurstThatRunsDryAtTheSecondBossShowsTheMiddleEventOnce) {
  CLastBattleScene& s =
      StartLastBattle("#addboss:2,52,320,400;\r\n#addboss:3,53,100,100;\r\n#seteventmiddle:9003;\r\n");
  Frames(70);
  s.GetObjectManager(kFamilyEc)->GetObject(s.GetBoss(0).index)->life = 0;
  Draw();
  Frame();
  ASSERT_EQ(s.GetCurrentBoss(), 1);
  status.burst = 1;
  s.GetPlayer()->life = 0;
  Frame();
  EXPECT_EQ(s.IsDefeated(), 0);
  EXPECT_EQ(s.IsMiddleEventShown(), 1);
  EXPECT_EQ(status.burstEnding, 1);
  EXPECT_EQ(CurrentNumber(), kPauseScene);
}

TEST_F(BossStageTest, TheLastBattleIsLostWhenTheTimeRunsOut) {
  CLastBattleScene& s = StartLastBattle("#addboss:2,52,320,400;\r\n#settimelimit:5;\r\n");
  Frames(64);
  EXPECT_EQ(s.IsDefeated(), 0);
  Frame();
  EXPECT_EQ(s.IsTimeUp(), 1);
  EXPECT_EQ(s.IsDefeated(), 1);
  EXPECT_EQ(parameters.GetStageVariables()[90], 2);
}

}  // namespace
