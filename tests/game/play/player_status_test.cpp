/*
 * Checks how the player status resets between games and stages, using a default parameter record
 * that Initialize links to before each test. NewGame resets progress and then also performs the
 * per-stage reset. NewStage clears the stage counters, sets life, gauge and score bounds from the
 * level, copies progress into stageStart and previous, and reseeds the shared game generator.
 * RestoreStageStart puts that copy back after a lost stage. Each test dirties fields by hand,
 * calls one method and compares the fields with values taken from the default table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/resources/game_parameters.h"
#include "game/play/player_status.h"
#include "game/play/random_generator.h"

namespace {

class PlayerStatusTest : public ::testing::Test {
 protected:
  // Defaults must be set first because Initialize takes the record's address; parameters is
  // declared before status, so it is built earlier and destroyed later.
  void SetUp() override {
    parameters.SetDefaults();
    status.Initialize(&parameters);
  }

  // Dirties every counter, timer and flag NewStage clears.
  void DirtyStageState() {
    // Every value here is nonzero, so a field that NewStage failed to clear would fail its
    // comparison with 0.
    status.directionHoldCounter = 4;
    for (int i = 0; i < 4; ++i) {
      status.holdCounters[i] = 7;
      status.pressTimers[i] = 40;
    }
    status.shotCooldown = status.meleeCooldown = status.directionLock = status.inputLock = 9;
    status.chainValue = 300;
    status.chainCount = 12;
    status.burst = status.burstEnded = status.burstEnding = 1;
    status.bothButtonsCounter = 50;
    status.endingClock = 190;
    status.gauge = 5;
    status.lifeCopy = 1;
  }

  CGameParameters parameters;
  CPlayerStatus status;
};

TEST_F(PlayerStatusTest, NewGameStartsAtLevelZeroWithTheFirstSubWeapon) {
  status.level = 7;
  status.score = 123456;
  status.mainWeaponState = 3;
  status.mainWeaponValue = 9;
  status.selectedSubWeapon = 2;
  status.subWeaponLevels[2] = 6;
  status.subWeaponStates[2] = 3;
  status.continues = 0;
  status.route = 1;
  status.newRecord = 1;
  DirtyStageState();

  status.NewGame();
  EXPECT_EQ(status.level, 0);
  EXPECT_EQ(status.score, 0);
  EXPECT_EQ(status.lowerBound, 0);
  // At level 0 the bounds run from 0 to 50000, which is default table entry 61.
  EXPECT_EQ(status.upperBound, 50000);
  EXPECT_EQ(status.mainWeaponState, 0);
  EXPECT_EQ(status.mainWeaponValue, 0);
  EXPECT_EQ(status.selectedSubWeapon, 0);
  EXPECT_EQ(std::vector<int>(status.subWeaponLevels, status.subWeaponLevels + 4),
            (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(status.subWeaponStates, status.subWeaponStates + 4),
            (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(status.continues, 3);
  EXPECT_EQ(status.route, -1);
  EXPECT_EQ(status.newRecord, 0);
  // NewStage ran too.
  EXPECT_EQ(status.lifeCopy, 6000);
  EXPECT_EQ(status.gauge, 10000);
  EXPECT_EQ(status.chainValue, 0);
}

TEST_F(PlayerStatusTest, NewStageClearsTheStageStateAndKeepsProgress) {
  status.level = 5;
  status.score = 300000;
  status.mainWeaponValue = 4;
  status.subWeaponLevels[1] = 2;
  status.continues = 1;
  status.route = 0;
  DirtyStageState();

  status.NewStage();
  EXPECT_EQ(status.directionHoldCounter, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(status.holdCounters[i], 0);
    EXPECT_EQ(status.pressTimers[i], 0);
  }
  EXPECT_EQ(status.shotCooldown, 0);
  EXPECT_EQ(status.meleeCooldown, 0);
  EXPECT_EQ(status.directionLock, 0);
  EXPECT_EQ(status.inputLock, 0);
  EXPECT_EQ(status.chainValue, 0);
  EXPECT_EQ(status.chainCount, 0);
  EXPECT_EQ(status.burst, 0);
  EXPECT_EQ(status.burstEnded, 0);
  EXPECT_EQ(status.burstEnding, 0);
  EXPECT_EQ(status.bothButtonsCounter, 0);
  EXPECT_EQ(status.endingClock, 0);

  EXPECT_EQ(status.lifeCopy, 8200);  // life of level 5
  EXPECT_EQ(status.gauge, 10000);
  EXPECT_EQ(status.lowerBound, 290000);  // upper bound of level 4
  EXPECT_EQ(status.upperBound, 360000);
  // Progress, continues and route are the game's, not the stage's.
  EXPECT_EQ(status.score, 300000);
  EXPECT_EQ(status.mainWeaponValue, 4);
  EXPECT_EQ(status.continues, 1);
  EXPECT_EQ(status.route, 0);

  // NewStage copies progress before clearing the stage, so both the stage-start copy and previous
  // hold level 5, score 300000 and sub-weapon level 2.
  EXPECT_EQ(status.stageStart.level, 5);
  EXPECT_EQ(status.stageStart.score, 300000);
  EXPECT_EQ(status.stageStart.subWeaponLevels[1], 2);
  EXPECT_EQ(status.previous.mainWeaponValue, 4);
  EXPECT_EQ(status.previous.subWeaponLevels[1], 2);
}

TEST_F(PlayerStatusTest, NewStageReseedsTheGameGeneratorWithZero) {
  GameRandom().Seed(4357);
  // A nonzero draw first shows the generator was not already all zero, so the zeros below can only
  // come from NewStage.
  ASSERT_NE(GameRandom().Next(), 0u);
  status.NewStage();
  // Seed 0 leaves the 1998 generator's state all zero.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GameRandom().Next(), 0u);

  // Comparing with a fresh generator seeded with 0 ties the reseed to Seed(0) itself, whatever
  // that produces.
  CRandomGenerator seededWithZero;
  seededWithZero.Seed(0);
  GameRandom().Seed(4357);
  status.NewStage();
  EXPECT_EQ(GameRandom().Next(), seededWithZero.Next());
}

TEST_F(PlayerStatusTest, RestoreStageStartPutsBackTheSnapshotAndTheBounds) {
  status.level = 1;
  status.score = 60000;
  status.mainWeaponState = 1;
  status.mainWeaponValue = 3;
  status.subWeaponLevels[3] = 1;
  status.subWeaponStates[3] = 1;
  // The stage-start copy is taken here, at level 1 with score 60000.
  status.NewStage();

  // The stage is lost after some progress.
  status.level = 3;
  status.score = 250000;
  // The bounds now follow level 3, so the expected 50000 and 100000 below can only come from
  // RestoreStageStart setting them again for level 1.
  status.UpdateBounds();
  status.mainWeaponState = 2;
  status.mainWeaponValue = 7;
  status.subWeaponLevels[3] = 4;
  status.subWeaponStates[3] = 2;
  status.chainValue = 77;

  status.RestoreStageStart();
  EXPECT_EQ(status.level, 1);
  EXPECT_EQ(status.score, 60000);
  EXPECT_EQ(status.lowerBound, 50000);
  EXPECT_EQ(status.upperBound, 100000);
  EXPECT_EQ(status.mainWeaponState, 1);
  EXPECT_EQ(status.mainWeaponValue, 3);
  EXPECT_EQ(status.subWeaponLevels[3], 1);
  EXPECT_EQ(status.subWeaponStates[3], 1);
  EXPECT_EQ(status.chainValue, 77);  // not part of the snapshot
}

}  // namespace
