// The player control's rules: direction votes, the sub-weapon search and
// the player status record's per-frame step.
#include "game/stages/player_control.h"

#include <gtest/gtest.h>

#include "game/objects/game_object.h"
#include "game/resources/game_parameters.h"
#include "game/play/player_status.h"
#include "game/play/random_generator.h"

namespace {

constexpr uint16_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;

// Each case calls VoteDirection with a heading, a mask of held buttons and a lock flag, then
// checks the chosen target and its vote count; with nothing held, or with the lock set, the result
// is the heading itself with 1 vote.
TEST(DirectionVotes, HeldDirectionsPickTheirBin) {
  struct Case {
    int32_t heading;
    uint16_t held;
    bool locked;
    int32_t target;
    int32_t votes;
  };
  const Case cases[] = {
      {100, 0, false, 100, 1},                // nothing held: the heading
      {100, kRight | kDown, false, 32, 14},   // the diagonal between
      {100, kLeft | kRight, false, 0, 10},    // a tie: the lower bin
      {128, kLeft | kRight, false, 128, 11},  // the heading decides
      {0, kLeft | kRight, false, 0, 11},
      {100, kUp, false, 192, 10},
      {100, kUp, true, 100, 1},               // locked: held directions give nothing
      {224, kUp | kRight, false, 224, 15},
  };
  for (const Case& c : cases) {
    // The trace key joins the heading and the held mask, e.g. heading 100 with right and down (10)
    // gives 10010, so a failing row can be found.
    SCOPED_TRACE(c.heading * 100 + c.held);
    const DirectionVote vote = VoteDirection(c.heading, c.held, c.locked);
    EXPECT_EQ(vote.target, c.target);
    EXPECT_EQ(vote.votes, c.votes);
  }
}

class PlayerStepTest : public ::testing::Test {
 protected:
  // The parameters get their defaults before the status is initialized with a pointer to them.
  void SetUp() override {
    parameters.SetDefaults();
    status.Initialize(&parameters);
  }
  CGameParameters parameters;
  CPlayerStatus status;
};

// With only sub-weapon 0 available, the search from 0 returns 0 in both directions. Once slot 2
// has a level, both directions reach it. With slots 2 and 3, a backward search from 0 finds 3, and
// a forward search from 3 wraps round to 0.
TEST_F(PlayerStepTest, TheSubWeaponSearchSkipsUnavailableOnes) {
  EXPECT_EQ(FindSubWeapon(status, 0, 1), 0);  // only the first: it stays
  EXPECT_EQ(FindSubWeapon(status, 0, -1), 0);
  status.subWeaponLevels[2] = 1;
  EXPECT_EQ(FindSubWeapon(status, 0, 1), 2);
  EXPECT_EQ(FindSubWeapon(status, 0, -1), 2);
  status.subWeaponLevels[3] = 1;
  EXPECT_EQ(FindSubWeapon(status, 0, -1), 3);
  EXPECT_EQ(FindSubWeapon(status, 3, 1), 0);
}

TEST_F(PlayerStepTest, TheMainWeaponAdvancesOneStageAFrameAndStaysAt9) {
  status.mainWeaponValue = 6;  // enough for state 2, but one stage a step
  status.Step(false);
  EXPECT_EQ(status.mainWeaponState, 1);
  status.mainWeaponValue = 9;
  status.Step(false);
  EXPECT_EQ(status.mainWeaponState, 2);
  status.mainWeaponValue = 10;
  status.Step(false);
  EXPECT_EQ(status.mainWeaponValue, 9);
  status.mainWeaponValue = 12;
  status.Step(false);
  EXPECT_EQ(status.mainWeaponValue, 9);
}

TEST_F(PlayerStepTest, AScoreOverTwoBoundsRaisesTheLevelOnTwoFrames) {
  // One Step raises the level by one only, so the score needs two frames to reach level 2, and a
  // third frame leaves it there.
  status.score = parameters.table[62] + 1;  // past the bounds of levels 0 and 1
  status.Step(false);
  EXPECT_EQ(status.level, 1);
  EXPECT_EQ(status.lowerBound, parameters.table[61]);
  status.Step(false);
  EXPECT_EQ(status.level, 2);
  EXPECT_EQ(status.lifeCopy, parameters.table[2]);
  status.Step(false);
  EXPECT_EQ(status.level, 2);
}

TEST_F(PlayerStepTest, LifeAboveTheLevelsTurnsIntoScoreInWholeTens) {
  CGameObject player;
  status.player = &player;
  // Only whole tens of surplus life become score: a surplus of 25 gives 20 points and 9 gives
  // none. The life is cut to the level's life either way.
  for (auto [excess, points] : {std::pair{25, 20}, std::pair{9, 0}, std::pair{0, 0}}) {
    SCOPED_TRACE(excess);
    const int32_t score = status.score;
    player.life = status.LevelLife() + excess;
    status.Step(false);
    EXPECT_EQ(status.score - score, points);
    EXPECT_EQ(player.life, status.LevelLife());
    EXPECT_EQ(status.lifeCopy, player.life);
  }
}

TEST_F(PlayerStepTest, TimersGaugeAndChain) {
  status.shotCooldown = 1;
  // A negative lock is brought to 0 in one step, not counted up.
  status.inputLock = -3;
  status.gauge = 0;
  status.chainValue = 100;
  status.chainCount = 4;
  status.Step(false);
  EXPECT_EQ(status.shotCooldown, 0);
  EXPECT_EQ(status.inputLock, 0);
  EXPECT_EQ(status.gauge, parameters.table[game_table::kGaugeRefill]);
  // The chain drops by value * 20 / 1000 + 1, so 100 loses 3 and ends at 97.
  EXPECT_EQ(status.chainValue, 100 - (100 * 20 / 1000 + 1));
  status.holdCounters[1] = 1;  // holding the shot button: no refill
  status.chainValue = 1;
  status.Step(false);
  EXPECT_EQ(status.gauge, parameters.table[game_table::kGaugeRefill]);
  EXPECT_EQ(status.chainValue, 0);
  EXPECT_EQ(status.chainCount, 0);
}

}  // namespace
