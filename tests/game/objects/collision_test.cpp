/*
 * Checks the collision code on the object pools of the ObjectPoolsTest fixture. HitTest is tested
 * directly for box contact and attraction, ContactSegment for the side a touch lies on, and
 * AdvanceStageObjects for landing on a floor. RunCollisionPass goes through the family pairs of
 * kCollisionPairs, and Hit, called directly, covers damage, points, chains, stun and reaction
 * codes; Knockback is tested on its own. Each case makes fresh objects with Make and clears and
 * reloads the touched pools afterwards, because pool slots are not reused between cases. The last
 * test checks that the pass agrees with CollidePairPlain on random scenes.
 */
#include "game/objects/collision.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/objects/object_frame.h"
#include "tests/game/objects/object_pools_fixture.h"

namespace {

using CollisionTest = ObjectPoolsTest;

// Motion id given to a third of the random objects in FillRandomScene; the rest get kEventsMotion.
constexpr int kShoveMotion = 3;

// Puts an object at a fixed-point position, current and next alike.
void Place(CGameObject& object, int32_t x, int32_t y) {
  // HitTest reads the next positions as well, so setting both keeps the object standing still.
  object.x = object.newX = x;
  object.y = object.newY = y;
}

// Fixed point with 8 fraction bits: Px(16) is 4096.
constexpr int32_t Px(int32_t pixels) { return pixels * 256; }

TEST_F(CollisionTest, BoxesThatShareAnEdgeTouch) {
  struct Case {
    int32_t dx;  // fixed point; both boxes are 16 px wide and high
    int32_t dy;
    bool contact;
  };
  // Boxes exactly 16 px apart share an edge and touch, also diagonally at a corner, but one
  // fixed-point unit further they miss.
  const Case cases[] = {
      {Px(16), 0, true},           {Px(16) + 1, 0, false},  {-Px(16), 0, true},
      {0, Px(16), true},           {0, -Px(16) - 1, false}, {Px(16), Px(16), true},
      {Px(16), Px(16) + 1, false},
  };
  CGameObject& p = Make(kFamilyEc, 0, kCentreX, kCentreY);
  CGameObject& q = Make(kFamilyEc, 0, kCentreX, kCentreY);
  for (const Case& c : cases) {
    Place(q, p.x + c.dx, p.y + c.dy);
    CContactSegment segment;
    EXPECT_EQ(HitTest(p, q, true, true, &segment), c.contact) << c.dx << ", " << c.dy;
  }
  // The test looks at the next positions.
  Place(q, p.x, p.y);
  // Current positions coincide, but q's next x lies 17 px off, so there is no contact.
  q.newX = p.x + Px(17);
  CContactSegment segment;
  EXPECT_FALSE(HitTest(p, q, true, true, &segment));
}

TEST_F(CollisionTest, ObjectsWithoutShapeNeitherTouchNorAttract) {
  CGameObject& p = Make(kFamilyEc, 0, kCentreX, kCentreY);
  CGameObject& q = Make(kFamilyEc, 0, kCentreX + 4, kCentreY);
  p.attracts = 1;
  q.attractable = 1;
  p.registers[0] = 1000;
  p.registers[1] = 1000;
  CContactSegment segment;
  // Shape kinds 0 and 2 never touch in either argument order, and even with attraction set up no
  // pull reaches q.
  for (int32_t kind : {0, 2}) {
    p.shapeKind = kind;
    EXPECT_FALSE(HitTest(p, q, true, true, &segment)) << kind;
    EXPECT_FALSE(HitTest(q, p, true, true, &segment)) << kind;
  }
  EXPECT_EQ(q.dvx, 0);
  EXPECT_EQ(q.dvy, 0);
}

TEST_F(CollisionTest, AttractionPullsWithTheSquareOfTheDistance) {
  struct Case {
    int32_t distance;  // px to the right of the attracting object
    int32_t radius;
    bool mayReact;
    int16_t pull;  // q's dvx afterwards, toward p (to the left)
  };
  // Strength 5000 and cap 30: 5000 / 1600 = 3 at 40 px; capped at 10 px.
  const Case cases[] = {
      {40, 60, true, -3}, {10, 60, true, -30}, {40, 60, false, 0},
      {40, 40, true, 0},  {0, 60, true, 30},  // at distance 0 d² counts as 1; direction 0
      // 65536² wraps to 0 in 32 bits: d² counts as 1 there too.
      {65536, 100000, true, -30},
  };
  // Make allocates a fresh slot each time, so the pool is cleared and its types reloaded at the
  // end of each case.
  for (const Case& c : cases) {
    CGameObject& p = Make(kFamilyEc, 0, kCentreX, kCentreY);
    CGameObject& q = Make(kFamilyEc, 0, kCentreX + c.distance, kCentreY);
    p.attracts = 1;
    p.attractRadius = c.radius;
    p.registers[0] = 5000;
    p.registers[1] = 30;
    q.attractable = 1;
    CContactSegment segment;
    // Only the first reaction flag is allowed, so only p's pull on q can act here.
    HitTest(p, q, c.mayReact, false, &segment);
    EXPECT_EQ(q.dvx, c.pull) << c.distance;
    EXPECT_EQ(q.dvy, 0) << c.distance;
    EXPECT_EQ(p.dvx, 0) << c.distance;
    // The second object pulls the first only when it may react itself.
    q.attracts = 1;
    q.registers[0] = 5000;
    q.registers[1] = 30;
    q.attractRadius = c.radius;
    p.attractable = 1;
    q.dvx = 0;
    // Roles swapped: q attracts and p may be pulled, but only through the second flag. At distance
    // 0 the direction is again 0, which pushes p right by the cap of 30 instead of mirroring the
    // first pull.
    HitTest(p, q, false, c.mayReact, &segment);
    EXPECT_EQ(p.dvx, c.distance == 0 ? 30 : -c.pull) << c.distance;
    EXPECT_EQ(q.dvx, 0) << c.distance;
    stage_.Pool(kFamilyEc).Clear();
    stage_.Pool(kFamilyEc).LoadTypes("Object\\Obj_EC.txt");
  }
}

TEST_F(CollisionTest, ContactSegmentRunsAlongTheSideTheOtherLiesBeyond) {
  struct Case {
    const char* name;
    int32_t qx;  // px; p stands at the centre, both boxes 16 x 16
    int32_t qy;
    int16_t blockSides;
    CContactSegment expected;  // px
  };
  const int32_t x = kCentreX;
  const int32_t y = kCentreY;
  // blockSides bits are 1 left, 2 right, 4 bottom and 8 top, and a side counts only if its bit is
  // set. The ends are the overlap of the two boxes along that side: for above, q spans x-4 to x+12
  // against p's x-8 to x+8, giving x-4 to x+8. For a diagonal neighbour the segment runs from p's
  // corner out to the other box's near edge, and with left and top both blocking (9) the top side
  // is used. Overlapping boxes give an empty segment.
  const Case cases[] = {
      {"above", x + 4, y - 20, 8, {x - 4, y - 8, x + 8, y - 8}},
      {"left", x - 20, y + 4, 1, {x - 8, y - 4, x - 8, y + 8}},
      {"below", x - 4, y + 20, 4, {x + 4, y + 8, x - 8, y + 8}},
      {"right", x + 20, y - 4, 2, {x + 8, y + 4, x + 8, y - 8}},
      {"above, top not blocking", x + 4, y - 20, 7, {}},
      {"above left, left blocking", x - 20, y - 20, 1, {x - 8, y - 8, x - 8, y - 12}},
      {"above left, both blocking", x - 20, y - 20, 9, {x - 8, y - 8, x - 12, y - 8}},
      {"overlapping", x + 2, y + 2, 15, {}},
  };
  CGameObject& p = Make(kFamilyEc, 0, x, y);
  CGameObject& q = Make(kFamilyEc, 0, x, y);
  for (const Case& c : cases) {
    Place(q, Px(c.qx), Px(c.qy));
    p.blockSides = c.blockSides;
    const CContactSegment segment = ContactSegment(p, q);
    EXPECT_EQ(segment.x1, Px(c.expected.x1)) << c.name;
    EXPECT_EQ(segment.y1, Px(c.expected.y1)) << c.name;
    EXPECT_EQ(segment.x2, Px(c.expected.x2)) << c.name;
    EXPECT_EQ(segment.y2, Px(c.expected.y2)) << c.name;
  }
}

TEST_F(CollisionTest, FloorHoldsThePlayerOnItsTop) {
  // The floor's top is at 12012 px, the player's bottom at 11998 px; the
  // player falls 20 px a frame.
  CGameObject& floor = Make(kFamilyMo, 0, kCentreX, kCentreY + 20);
  CGameObject& player = Make(kFamilySc, 0, kCentreX, kCentreY - 10);
  player.vy = Px(20);
  // One frame: gravity adds 64 / 4 = 16 to vy, and the 20 px step would carry the bottom past the
  // floor's top, so the player is held where it was and marked as standing.
  AdvanceStageObjects(stage_, true);
  EXPECT_EQ(player.y, Px(kCentreY - 10));
  EXPECT_EQ(player.blockedDown, 1);
  EXPECT_EQ(player.onGround, 1);
  EXPECT_EQ(player.vy, Px(20) + 16);  // gravity 64 / 4 before it landed
  for (int frame = 0; frame < 3; ++frame) AdvanceStageObjects(stage_, true);
  EXPECT_EQ(player.y, Px(kCentreY - 10));
  EXPECT_EQ(player.onGround, 1);
  EXPECT_EQ(player.vy, Px(20) + 16);  // no gravity while standing

  // Without the floor it falls.
  floor.x = floor.newX = Px(kCentreX + 300);
  // Nothing under it: the player moves by its stored vy, 20 px plus 16, from kCentreY - 10 to
  // kCentreY + 10 px plus 16, and is no longer on the ground.
  AdvanceStageObjects(stage_, true);
  EXPECT_EQ(player.y, Px(kCentreY + 10) + 16);
  EXPECT_EQ(player.onGround, 0);
}

TEST_F(CollisionTest, ShotAgainstEnemyByDefense) {
  struct Case {
    int16_t defense;
    int32_t life;
    bool destroyed;
  };
  // With the same shot, defense 3 brings the enemy's life to 0 and defense 4 leaves 1.
  const Case cases[] = {{3, 0, true}, {4, 1, false}};
  for (const Case& c : cases) {
    status_.score = 0;
    CGameObject& enemy = Make(kFamilyEc, 0, kCentreX, kCentreY);
    CGameObject& shot = Make(kFamilySb, 0, kCentreX + 3, kCentreY);
    enemy.defense = c.defense;
    // The pass takes part only for objects the area flags mark, so they are refreshed after
    // placing.
    stage_.UpdateAreaFlags();
    RunCollisionPass(stage_);
    EXPECT_EQ(enemy.life, c.life) << c.defense;
    EXPECT_EQ(enemy.blinkTimer, 12) << c.defense;
    EXPECT_EQ(shot.life, 1) << c.defense;  // the enemy has no reaction toward shots
    const int32_t x = kCentreX;
    const int32_t y = kCentreY;
    if (c.destroyed) {
      // The shot-down effect, then the points: no multiplier with no chain.
      EXPECT_EQ(Effects(),
                (std::vector<EffectSeen>{
                    {1, x, y}, {20, x, y}, {20, x - 13, y}, {20, x - 26, y}, {21, x - 39, y}}));
      const CGameObject& item = *stage_.Pool(kFamilyIt).GetObject(0);
      EXPECT_EQ(item.alive, 1);
      EXPECT_EQ(item.GetTypeNumber(), 5);
      EXPECT_EQ(status_.score, 1000);
    } else {
      EXPECT_EQ(Effects(), std::vector<EffectSeen>{});
      EXPECT_EQ(stage_.Pool(kFamilyIt).GetObject(0)->alive, 0);
      EXPECT_EQ(status_.score, 0);
    }
    for (ObjectFamily family : {kFamilyEc, kFamilySb, kFamilyIt, kFamilyEf}) {
      stage_.Pool(family).Clear();
    }
    stage_.LoadTypes();
  }
}

TEST_F(CollisionTest, ChainMultipliesThePointsAndShowsItsDigits) {
  parameters_.table[game_table::kNormalChainMaximum] = 800;
  parameters_.table[game_table::kBurstChainMaximum] = 1200;
  for (uint8_t burst : {0, 1}) {
    status_.score = 0;
    status_.chainCount = 2;
    status_.chainValue = 500;
    status_.burst = burst;
    CGameObject& enemy = Make(kFamilyEc, 0, kCentreX, kCentreY);
    CGameObject& shot = Make(kFamilySb, 0, kCentreX, kCentreY);
    enemy.life = 1;
    shot.Hit(&enemy, CContactSegment{});
    const int32_t x = kCentreX;
    const int32_t y = kCentreY;
    // 25 * 2 + 500 / 10 + 100 = 200.
    EXPECT_EQ(Effects(), (std::vector<EffectSeen>{{1, x, y},
                                                  {180, x, y - 32},
                                                  {170, x - 11, y - 32},
                                                  {170, x - 22, y - 32},
                                                  {172, x - 33, y - 32},
                                                  {20, x, y},
                                                  {20, x - 13, y},
                                                  {20, x - 26, y},
                                                  {22, x - 39, y}}));
    EXPECT_EQ(status_.score, 2000);
    EXPECT_EQ(status_.chainCount, 3);
    EXPECT_EQ(status_.chainValue, burst ? 1200 : 800);

    // A second hit on the destroyed enemy scores nothing more.
    shot.Hit(&enemy, CContactSegment{});
    EXPECT_EQ(status_.score, 2000);
    EXPECT_EQ(status_.chainCount, 3);
    stage_.Pool(kFamilyEf).Clear();
    stage_.Pool(kFamilyEf).LoadTypes("Object\\Obj_EF.txt");
  }
}

// A multiplier other than 100 always shows its mark; 0 shows the digit 0
// and a negative one no digits.
TEST_F(CollisionTest, UnusualMultipliersShowTheirMark) {
  struct Case {
    int32_t chainCount;
    int32_t chainValue;
    std::vector<EffectSeen> marks;  // after the enemy's own effect
    int32_t score;
  };
  const int32_t x = kCentreX;
  const int32_t y = kCentreY;
  // The first case gives multiplier 0: the mark and digit 0, and no points. The second gives -100:
  // the mark only, no point digits, and the score falls by 1000.
  const Case cases[] = {
      {0, -1000, {{180, x, y - 32}, {170, x - 11, y - 32}}, 0},  // 0 - 100 + 100
      // -100: the enemy's 1000 points become -1000, which are taken off.
      {0, -2000, {{180, x, y - 32}}, -1000},
      // 25 · 2147483647 wraps to 2147483623; plus 100: -2147483573. The
      // points 1000 · m / 100 = -21474835730 in 64 bits are 750 in 32.
      {2147483647, 0, {{180, x, y - 32}, {20, x, y}, {25, x - 13, y}, {27, x - 26, y}}, 750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chainCount << " " << c.chainValue);
    status_.score = 0;
    status_.chainCount = c.chainCount;
    status_.chainValue = c.chainValue;
    CGameObject& enemy = Make(kFamilyEc, 0, kCentreX, kCentreY);
    CGameObject& shot = Make(kFamilySb, 0, kCentreX, kCentreY);
    enemy.life = 1;
    shot.Hit(&enemy, CContactSegment{});
    std::vector<EffectSeen> expected{{1, x, y}};
    expected.insert(expected.end(), c.marks.begin(), c.marks.end());
    EXPECT_EQ(Effects(), expected);
    EXPECT_EQ(status_.score, c.score);
    stage_.Pool(kFamilyEf).Clear();
    stage_.Pool(kFamilyEf).LoadTypes("Object\\Obj_EF.txt");
  }
}

// The stun is the 16-bit difference of shock and endurance, not below 0;
// it freezes only an object whose counter is 0.
TEST_F(CollisionTest, StunIsTheSixteenBitDifferenceOfShockAndEndurance) {
  struct Case {
    int16_t shock;
    int16_t endurance;
    int16_t frozen;  // the other's counter before
    int16_t after;
  };
  // 10 - 3 stuns for 7; 3 - 10 is clamped to 0; a running counter of 2 is left as it is. 32767 -
  // (-1) is 32768, which is -32768 in 16 bits and clamps to 0, and -32768 - 1 wraps to 32767.
  const Case cases[] = {
      {10, 3, 0, 7},     {3, 10, 0, 0},        {10, 3, 2, 2},
      {32767, -1, 0, 0},  // 32768 is -32768 in 16 bits: no stun, no negative counter
      {-32768, 1, 0, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shock << " - " << c.endurance);
    CGameObject& enemy = Make(kFamilyEc, 0, kCentreX, kCentreY);
    CGameObject& shot = Make(kFamilySb, 0, kCentreX, kCentreY);
    enemy.life = 100;
    enemy.endurance = c.endurance;
    enemy.freezeCounter = c.frozen;
    shot.shock = c.shock;
    shot.reactions[kEnemyClass] = 0x04;
    shot.Hit(&enemy, CContactSegment{});
    EXPECT_EQ(enemy.freezeCounter, c.after);
    stage_.Pool(kFamilyEc).Clear();
    stage_.Pool(kFamilySb).Clear();
    stage_.LoadTypes();
  }
}

TEST_F(CollisionTest, ScoreStopsAtItsCap) {
  CGameObject& enemy = Make(kFamilyEc, 0, kCentreX, kCentreY);
  CGameObject& shot = Make(kFamilySb, 0, kCentreX, kCentreY);
  // 999999500 plus the enemy's 1000 would be 1000000500, so the score is held at 999999999.
  status_.score = 999999500;
  shot.Hit(&enemy, CContactSegment{});
  EXPECT_EQ(status_.score, 999999999);
}

TEST_F(CollisionTest, ReactionCodesRunTheOthersRoutines) {
  struct Case {
    int16_t code;
    int32_t life;     // of the enemy, which starts with 100
    int32_t damage;   // register 8 of the enemy's routine
    int32_t routine;  // register 9: 1 hit, 2 no hit, 0 none
  };
  // Code bit 0x04 harms the other, and 0x10 runs the other's routine: register 9 is 1 if it was
  // harmed and 2 if not. Adding 0x01 to 0x10 takes the life to 0 and records 99999999 as the
  // damage. Code 4 harms without running a routine, and 0 does nothing.
  const Case cases[] = {
      {20, 95, 5, 1},  // attack and the other's event: harm 8 - 3
      {16, 100, 0, 2}, {17, 0, 99999999, 1}, {4, 95, 0, 0}, {0, 100, 0, 0},
  };
  for (const Case& c : cases) {
    CGameObject& enemy = Make(kFamilyEc, 0, kCentreX, kCentreY);
    CGameObject& shot = Make(kFamilySb, 0, kCentreX, kCentreY);
    enemy.life = 100;
    shot.reactions[kEnemyClass] = c.code;
    shot.Hit(&enemy, CContactSegment{});
    EXPECT_EQ(enemy.life, c.life) << c.code;
    EXPECT_EQ(enemy.registers[8], c.damage) << c.code;
    EXPECT_EQ(enemy.registers[9], c.routine) << c.code;
    for (ObjectFamily family : {kFamilyEc, kFamilySb, kFamilyIt, kFamilyEf})
      stage_.Pool(family).Clear();
    stage_.LoadTypes();
  }

  // Own event: the reacting object's damage or no-damage routine.
  CGameObject& enemy = Make(kFamilyEc, 0, kCentreX, kCentreY);
  CGameObject& shot = Make(kFamilySb, 0, kCentreX, kCentreY);
  shot.life = 100;
  // 0x08 runs the reacting object's own routine: with attack 0 it is the no-damage one (4), and
  // with attack 3 the damage one (3), recording 3 in register 8 and taking 3 off the shot's 100.
  enemy.reactions[kShotClass] = 0x08 | 0x04;
  enemy.Hit(&shot, CContactSegment{});
  EXPECT_EQ(enemy.registers[9], 4);  // attack 0 does no harm
  enemy.attack = 3;
  enemy.Hit(&shot, CContactSegment{});
  EXPECT_EQ(enemy.registers[9], 3);
  EXPECT_EQ(enemy.registers[8], 3);
  EXPECT_EQ(shot.life, 97);
}

TEST_F(CollisionTest, InvincibleObjectsTakeNoHarmButAreStillPushed) {
  CGameObject& enemy = Make(kFamilyEc, 0, kCentreX, kCentreY);
  CGameObject& shot = Make(kFamilySb, 0, kCentreX - 10, kCentreY);
  // A running invincibility blocks harm and the blink, but stun (9 - 4 = 5) and knockback by the
  // full impact of 50 still apply, and the timer itself is left alone.
  enemy.invincibleTimer = 5;
  shot.impact = 50;
  shot.shock = 9;
  enemy.endurance = 4;
  shot.Hit(&enemy, CContactSegment{});
  EXPECT_EQ(enemy.life, 5);
  EXPECT_EQ(enemy.blinkTimer, 0);
  EXPECT_EQ(enemy.freezeCounter, 5);  // stun 9 - 4
  EXPECT_EQ(enemy.kvx, 50);
  EXPECT_EQ(enemy.invincibleTimer, 5);
}

TEST_F(CollisionTest, ItemPickupByType) {
  // Table entry 0 is the level 0 life that type 1 heals a fifth of: 1000 / 5 = 200, so 500 becomes
  // 700.
  parameters_.table[0] = 1000;  // life of level 0
  parameters_.table[game_table::kNormalChainMaximum] = 800;
  struct Case {
    int32_t type;
    int32_t chainCount;
    int32_t life;         // the player's, from 500
    int32_t weaponValue;  // from 0
    int32_t chainValue;   // from 300
    int32_t score;
  };
  // Type 1 is worth 100 points and, while a chain runs, resets the chain value to the normal
  // maximum 800 without changing the count. Type 5 raises the main weapon value by one and scores
  // nothing.
  const Case cases[] = {
      {1, 0, 700, 0, 300, 100},  // a fifth of the level life; worth 100 points
      {1, 1, 700, 0, 800, 100},  // a running chain is refreshed
      {5, 0, 500, 1, 300, 0},
  };
  for (const Case& c : cases) {
    status_.score = 0;
    status_.mainWeaponValue = 0;
    status_.chainCount = c.chainCount;
    status_.chainValue = 300;
    CGameObject& player = Make(kFamilySc, 0, kCentreX, kCentreY);
    CGameObject& item = Make(kFamilyIt, c.type, kCentreX + 5, kCentreY);
    player.life = 500;
    stage_.UpdateAreaFlags();
    RunCollisionPass(stage_);
    EXPECT_EQ(item.life, 0) << c.type;
    EXPECT_EQ(player.life, c.life) << c.type;
    EXPECT_EQ(status_.mainWeaponValue, c.weaponValue) << c.type;
    EXPECT_EQ(status_.chainValue, c.chainValue) << c.type;
    EXPECT_EQ(status_.chainCount, c.chainCount) << c.type;
    EXPECT_EQ(status_.score, c.score) << c.type;
    for (ObjectFamily family : {kFamilySc, kFamilyIt, kFamilyEf}) stage_.Pool(family).Clear();
    stage_.LoadTypes();
  }
}

TEST_F(CollisionTest, KnockbackBySputter) {
  struct Case {
    int16_t sputter;
    int32_t otherDx;  // px from self
    int32_t otherDy;
    int16_t weight;
    int16_t kvx;
    int16_t kvy;
  };
  // Impact 100, self facing down (128).
  const Case cases[] = {
      {-1, 0, 10, 30, 0, 70},    // toward the other
      {-2, -10, 3, 30, -70, 0},  // toward it, snapped to left
      {-2, 10, -3, 30, 70, 0},   // -23 reduces to 489: snapped to right
      {-3, 10, 0, 30, 0, 70},    // self's facing
      {640, 10, 0, 30, 0, 70},   // 640 mod 512
      {-1, 0, 10, 120, 0, 0},    // too heavy to push
      {-20, 0, 10, 30, 0, 0},    // knockback replaced by a velocity
  };
  for (const Case& c : cases) {
    CGameObject& self = Make(kFamilyEc, 0, kCentreX, kCentreY, 128);
    CGameObject& other = Make(kFamilyEc, 0, kCentreX + c.otherDx, kCentreY + c.otherDy);
    self.sputter = c.sputter;
    self.impact = 100;
    self.defeat = 15;
    other.weight = c.weight;
    Knockback(self, other);
    EXPECT_EQ(other.kvx, c.kvx) << c.sputter << " " << c.otherDx;
    EXPECT_EQ(other.kvy, c.kvy) << c.sputter << " " << c.otherDx;
    // The defeat time of 15 becomes the other's invincibility when none is running.
    EXPECT_EQ(other.invincibleTimer, 15) << c.sputter;
    if (c.sputter < -10) {
      EXPECT_EQ(other.vx, 0);
      EXPECT_EQ(other.vy, 100);
      EXPECT_EQ(other.evy, 100);
    }
    stage_.Pool(kFamilyEc).Clear();
    stage_.Pool(kFamilyEc).LoadTypes("Object\\Obj_EC.txt");
  }
  // A running invincibility is not shortened or lengthened.
  CGameObject& self = Make(kFamilyEc, 0, kCentreX, kCentreY);
  CGameObject& other = Make(kFamilyEc, 0, kCentreX, kCentreY);
  self.defeat = 15;
  other.invincibleTimer = 3;
  Knockback(self, other);
  EXPECT_EQ(other.invincibleTimer, 3);
}

// The bullet deals 20 and the enemy 10 to the player, and the player's 50 reaches only the bullet,
// since the enemy is on the non-reacting side of its pair. The enemy keeps its starting life of 5.
TEST_F(CollisionTest, PairsDecideWhichSideReacts) {
  // Enemy and player overlap: only the enemy reacts (pair ec, sc). Enemy
  // bullet and player: both react (pair eb, sc).
  CGameObject& player = Make(kFamilySc, 0, kCentreX, kCentreY);
  CGameObject& enemy = Make(kFamilyEc, 0, kCentreX, kCentreY);
  CGameObject& bullet = Make(kFamilyEb, 1, kCentreX, kCentreY);
  bullet.shapeKind = 1;
  bullet.points[2] = {4, 4};
  player.life = 100;
  player.reactions[kEnemyClass] = 0x04;
  player.reactions[4] = 0x04;  // enemy bullets
  player.attack = 50;
  enemy.reactions[kPlayerClass] = 0x04;
  enemy.attack = 10;
  bullet.reactions[kPlayerClass] = 0x04;
  bullet.attack = 20;
  bullet.life = 100;
  // A shot on the player is no pair at all.
  CGameObject& shot = Make(kFamilySb, 0, kCentreX, kCentreY);
  shot.reactions[kPlayerClass] = 0x01;
  shot.reactions[kEnemyClass] = 0;

  stage_.UpdateAreaFlags();
  RunCollisionPass(stage_);
  EXPECT_EQ(player.life, 100 - 20 - 10);
  EXPECT_EQ(enemy.life, 5);
  EXPECT_EQ(bullet.life, 100 - 50);
  EXPECT_EQ(shot.life, 1);

  // Objects out of view take no part.
  player.life = 100;
  // 481 px below the centre lies outside the area the flags mark, so neither object is tested.
  Place(enemy, Px(kCentreX), Px(kCentreY + 481));
  Place(player, Px(kCentreX), Px(kCentreY + 481));
  stage_.UpdateAreaFlags();
  RunCollisionPass(stage_);
  EXPECT_EQ(player.life, 100);
}

// A crowded random scene: every family, random boxes, reactions, blocking
// sides, attraction and routines, some of which move the object they run
// on. The pass must come out the same as testing every pair one by one.
void FillRandomScene(PoolsStage& stage, uint32_t seed) {
  // A fixed seed makes both stages receive the identical scene.
  std::mt19937 random(seed);
  auto between = [&random](int32_t low, int32_t high) {
    // Inclusive range by modulo: between(-60, 60) draws from 121 values.
    return low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1));
  };
  const ObjectFamily families[] = {kFamilySc, kFamilySb, kFamilyEc, kFamilyEb,
                                   kFamilyEa, kFamilyMo, kFamilyIt};
  for (ObjectFamily family : families) {
    CObjectManager& pool = stage.Pool(family);
    pool.Clear();
    pool.InitializeList(24);
    pool.CreateTypes(1);
    ObjectType& type = *pool.GetType(0);
    type.kind = 3;
    type.shapeKind = 1;
    type.life = 40;
    type.score = 100;
    // Each family's only type carries its own family number as hit class, so the reaction codes
    // index by family.
    type.hitClass = static_cast<int16_t>(family);
    for (int32_t n = 0; n < 24; ++n) {
      const int32_t slot = pool.Create(0, kCentreX + between(-60, 60), kCentreY + between(-60, 60),
                                       between(0, 511), 0);
      CGameObject& object = *pool.GetObject(slot);
      // A random fraction of a pixel, so boxes do not always sit on whole pixels.
      object.x += between(0, 255);
      object.newX = object.x + between(-600, 600);
      object.newY = object.y + between(-600, 600);
      const int32_t half = between(2, 12);
      object.points[0] = {-half, -between(2, 12)};
      object.points[2] = {half, between(2, 12)};
      object.shapeKind = between(0, 9) == 0 ? 0 : 1;
      object.blockSides = static_cast<int16_t>(between(0, 15));
      // Bit 0x01 is cleared from every code and then set on one random class for about one object
      // in 21, so outright destruction stays rare enough for the scene to go on hitting.
      for (int16_t& code : object.reactions) code = static_cast<int16_t>(between(0, 31) & ~0x01);
      if (between(0, 20) == 0) object.reactions[between(0, 7)] |= 0x01;
      object.attack = static_cast<int16_t>(between(0, 3));
      object.impact = static_cast<int16_t>(between(0, 40));
      object.sputter = static_cast<int16_t>(between(-3, 511));
      object.attracts = between(0, 5) == 0 ? 1 : 0;
      object.attractable = between(0, 2) == 0 ? 1 : 0;
      object.attractRadius = between(0, 80);
      object.registers[0] = between(0, 100000);
      object.registers[1] = between(0, 50);
      object.motionId = static_cast<int16_t>(between(0, 2) == 0 ? kShoveMotion : kEventsMotion);
      object.life = between(1, 40);
    }
  }
}

TEST_F(CollisionTest, PassAgreesWithTestingEveryPairInTurn) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    PoolsStage plain;
    PoolsStage fast;
    plain.LoadTypes();
    fast.LoadTypes();
    FillRandomScene(plain, seed);
    FillRandomScene(fast, seed);
    plain.UpdateAreaFlags();
    fast.UpdateAreaFlags();

    // Both runs score into the same status_, so it is zeroed before each run and the plain totals
    // are saved in between.
    auto resetStatus = [this] {
      status_.score = 0;
      status_.chainCount = 0;
      status_.chainValue = 0;
    };
    resetStatus();
    // Reference: every pair of kCollisionPairs is tested object by object in table order, with the
    // same reaction sides the pass uses.
    for (const CollisionPair& pair : kCollisionPairs)
      CollidePairPlain(plain.Pool(pair.first), plain.Pool(pair.second), pair.firstReacts,
                       pair.secondReacts);
    const int32_t plainScore = status_.score;
    const int32_t plainChain = status_.chainCount;
    resetStatus();
    RunCollisionPass(fast);
    EXPECT_EQ(status_.score, plainScore) << seed;
    EXPECT_EQ(status_.chainCount, plainChain) << seed;
    // A scene with no points or no blocking would make the comparison empty, so both are required
    // to be non-zero.
    EXPECT_GT(plainScore, 0) << seed;

    int32_t contacts = 0;
    for (int family = 0; family < kFamilyCount; ++family) {
      CObjectManager& a = plain.Pool(static_cast<ObjectFamily>(family));
      CObjectManager& b = fast.Pool(static_cast<ObjectFamily>(family));
      ASSERT_EQ(a.GetCapacity(), b.GetCapacity());
      for (int32_t slot = 0; slot < a.GetCapacity(); ++slot) {
        const CGameObject& p = *a.GetObject(slot);
        const CGameObject& q = *b.GetObject(slot);
        const std::string where = std::to_string(seed) + ": family " + std::to_string(family) +
                                  " slot " + std::to_string(slot);
        // Besides life and blocking, the comparison covers positions, pulls, knockback, routine
        // registers and type, which routines and reactions may change.
        EXPECT_EQ(p.alive, q.alive) << where;
        EXPECT_EQ(p.life, q.life) << where;
        EXPECT_EQ(p.x, q.x) << where;
        EXPECT_EQ(p.newY, q.newY) << where;
        EXPECT_EQ(p.blockedLeft, q.blockedLeft) << where;
        EXPECT_EQ(p.blockedRight, q.blockedRight) << where;
        EXPECT_EQ(p.blockedUp, q.blockedUp) << where;
        EXPECT_EQ(p.blockedDown, q.blockedDown) << where;
        EXPECT_EQ(p.dvx, q.dvx) << where;
        EXPECT_EQ(p.dvy, q.dvy) << where;
        EXPECT_EQ(p.kvx, q.kvx) << where;
        EXPECT_EQ(p.kvy, q.kvy) << where;
        EXPECT_EQ(p.registers[8], q.registers[8]) << where;
        EXPECT_EQ(p.registers[9], q.registers[9]) << where;
        EXPECT_EQ(p.GetTypeNumber(), q.GetTypeNumber()) << where;
        contacts += p.blockedLeft + p.blockedRight + p.blockedUp + p.blockedDown;
      }
    }
    EXPECT_GT(contacts, 0) << seed;
  }
}

}  // namespace
