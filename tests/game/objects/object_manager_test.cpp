/*
 * Exercises the object pools of the fixture's stage. Create fills fixed-capacity slots from type
 * records. Death takes two steps: KillDead clears alive, and Recycle later frees the slot. A slot
 * stays held while a dead mother still has children or while keepSlot is set. UpdateAll and
 * DrawAll choose objects by area flags and type kind, ShiftAll moves positions, the frame helpers
 * step whole stages, and type files are read despite errors. Tests needing a fresh pool for each
 * case build their own PoolsStage and load the same type files.
 */
#include "game/objects/object_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/object_frame.h"
#include "tests/game/objects/object_pools_fixture.h"

namespace {

using ObjectManagerTest = ObjectPoolsTest;

// Enemy bullet types: 0 has kind 0 (only starts in view), 1 has kind 3.
constexpr int kViewBullet = 0;
// Kind 3 bullets are created wherever they are asked for.
constexpr int kFreeBullet = 1;

// The capacity of 3 comes from the enemy bullet type file. GetTop is the number of free slots
// minus one, so it is 2 when all are free and -1 when none are.
TEST_F(ObjectManagerTest, PoolOfThreeRecyclesTheSlotThatDied) {
  CObjectManager& bullets = stage_.Pool(kFamilyEb);
  ASSERT_EQ(bullets.GetCapacity(), 3);
  EXPECT_EQ(bullets.Create(kFreeBullet, 100, 100, 0, 0), 0);
  EXPECT_EQ(bullets.Create(kFreeBullet, 110, 100, 0, 0), 1);
  EXPECT_EQ(bullets.Create(kFreeBullet, 120, 100, 0, 0), 2);
  // With every slot in use, Create answers -1 instead of taking a slot.
  EXPECT_EQ(bullets.Create(kFreeBullet, 130, 100, 0, 0), -1);
  EXPECT_EQ(bullets.GetTop(), -1);

  // The constructor routine ran, and its register stays.
  EXPECT_EQ(bullets.GetObject(1)->registers[10], 7);

  // Life 0 lets KillDead clear alive but not inUse, so the slot cannot be handed out again before
  // Recycle runs.
  bullets.GetObject(1)->life = 0;
  bullets.KillDead();
  EXPECT_EQ(bullets.GetObject(1)->alive, 0);
  EXPECT_EQ(bullets.GetObject(1)->inUse, 1);  // until Recycle
  EXPECT_EQ(bullets.Create(kFreeBullet, 130, 100, 0, 0), -1);
  bullets.Recycle();
  EXPECT_EQ(bullets.GetObject(1)->inUse, 0);
  // Recycle freed slot 1 and Create took it again. Positions are stored in 1/256 px, so 140 px
  // becomes 140 * 256.
  EXPECT_EQ(bullets.Create(kFreeBullet, 140, 100, 0, 0), 1);
  EXPECT_EQ(bullets.GetObject(1)->x, 140 * 256);

  // The destructor routine left its effect where the bullet died.
  EXPECT_EQ(Effects(), (std::vector<EffectSeen>{{1, 110, 100}}));
}

TEST_F(ObjectManagerTest, BulletsOfLowKindStartOnlyInView) {
  struct Case {
    int type;
    int32_t dx;  // from the camera centre; the camera box is 800 px wide
    int32_t dy;
    bool created;
  };
  // Kind 0 bullets need to start inside the camera box, whose half-sizes are 400 px across and 480
  // px down, with the edge counted as inside. So dx 401 and dy -481 are refused, while kind 3
  // ignores the box.
  const Case cases[] = {
      {kViewBullet, 0, 0, true},    {kViewBullet, 400, 0, true},  // bounds included
      {kViewBullet, 401, 0, false}, {kViewBullet, 0, -481, false},
      {kFreeBullet, 401, 0, true},  {kFreeBullet, 5000, 9000, true},
  };
  for (const Case& c : cases) {
    PoolsStage stage;
    stage.LoadTypes();
    CObjectManager& bullets = stage.Pool(kFamilyEb);
    const int32_t slot = bullets.Create(c.type, kCentreX + c.dx, kCentreY + c.dy, 0, 0);
    EXPECT_EQ(slot >= 0, c.created) << c.type << " at " << c.dx << ", " << c.dy;
    // Each case starts from 3 free slots, so a creation leaves GetTop at 1 and a refusal leaves it
    // at 2.
    EXPECT_EQ(bullets.GetTop(), c.created ? 1 : 2);
  }
  // Other families are never held back.
  EXPECT_GE(stage_.Pool(kFamilyEc).Create(0, kCentreX + 5000, 0, 0, 0), 0);
}

TEST_F(ObjectManagerTest, CreationSetsTheObjectUpFromItsType) {
  CObjectManager& enemies = stage_.Pool(kFamilyEc);
  // The last two arguments are the angle and the channel. An angle of -1 is stored as 511 because
  // angles wrap modulo 512.
  const int32_t slot = enemies.Create(0, 100, -200, -1, 3);
  ASSERT_EQ(slot, 0);
  const CGameObject& enemy = *enemies.GetObject(slot);
  EXPECT_EQ(enemy.alive, 1);
  EXPECT_EQ(enemy.inUse, 1);
  EXPECT_EQ(enemy.motionEnabled, 1);
  EXPECT_EQ(enemy.manager, &enemies);
  EXPECT_EQ(enemy.stage, &stage_);
  EXPECT_EQ(enemy.drawList, &stage_.drawList);
  EXPECT_EQ(enemy.slotIndex, 0);
  EXPECT_EQ(enemy.mother, nullptr);
  EXPECT_EQ(enemy.flags, 0x420000);
  EXPECT_EQ(enemy.x, 100 * 256);
  EXPECT_EQ(enemy.newX, 100 * 256);
  EXPECT_EQ(enemy.y, -200 * 256);
  EXPECT_EQ(enemy.newY, -200 * 256);
  EXPECT_EQ(enemy.angle, 511);
  EXPECT_EQ(enemy.channel, 3);
  EXPECT_EQ(enemy.motionId, kEventsMotion);
  EXPECT_EQ(enemy.layer, 30);
  EXPECT_EQ(enemy.life, 5);
  EXPECT_EQ(enemy.maxLife, 5);
  EXPECT_EQ(enemy.defense, 3);
  EXPECT_EQ(enemy.hitClass, kEnemyClass);
  EXPECT_EQ(enemy.score, 1000);
  EXPECT_EQ(enemy.itemType, 5);
  EXPECT_EQ(enemy.shotDownEffect, 1);
  EXPECT_EQ(enemy.vanishEffect, -1);
  EXPECT_EQ(enemy.shapeKind, 1);
  EXPECT_EQ(enemy.pointCount, 4);
  EXPECT_EQ(enemy.directions, 1);
  // The square hit shape from the type file, given as corner offsets from the object's position.
  const int32_t corners[4][2] = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(enemy.points[i].x, corners[i][0]) << i;
    EXPECT_EQ(enemy.points[i].y, corners[i][1]) << i;
  }

  // A type with no shape and no settype keeps the defaults of a type.
  const CGameObject& item = Make(kFamilyIt, 0, 10, 10);
  EXPECT_EQ(item.flags, 0x100000);
  EXPECT_EQ(item.pointCount, 0);
  EXPECT_EQ(item.hitClass, -1);
  EXPECT_EQ(item.itemType, -1);
  EXPECT_EQ(item.attractRadius, 0);

  // Type numbers beyond the table make nothing.
  EXPECT_EQ(enemies.Create(1, 100, 100, 0, 0), -1);
  EXPECT_EQ(enemies.Create(-1, 100, 100, 0, 0), -1);
}

// Generate links each child to its mother and counts it in her childCount. A dead mother keeps
// inUse until the Recycle that frees her last child, which frees her in the same pass. That is why
// GetTop returns to 2 with all three slots free.
TEST_F(ObjectManagerTest, MotherKeepsHerSlotUntilHerLastChildDied) {
  CObjectManager& bullets = stage_.Pool(kFamilyEb);
  CGameObject& mother = *bullets.GetObject(bullets.Create(kFreeBullet, 100, 100, 0, 0));
  CGameObject& first = *bullets.GetObject(bullets.Generate(&mother, kFreeBullet, 100, 100, 0, 0));
  CGameObject& second = *bullets.GetObject(bullets.Generate(&mother, kFreeBullet, 100, 100, 0, 0));
  EXPECT_EQ(mother.childCount, 2);
  EXPECT_EQ(first.mother, &mother);

  auto frameEnd = [&bullets] {
    bullets.KillDead();
    bullets.Recycle();
  };
  mother.life = 0;
  frameEnd();
  EXPECT_EQ(mother.alive, 0);
  EXPECT_EQ(mother.inUse, 1);

  first.life = 0;
  frameEnd();
  EXPECT_EQ(first.inUse, 0);
  EXPECT_EQ(mother.childCount, 1);
  EXPECT_EQ(mother.inUse, 1);

  second.life = 0;
  frameEnd();
  EXPECT_EQ(mother.childCount, 0);
  EXPECT_EQ(mother.inUse, 0);
  EXPECT_EQ(second.inUse, 0);
  EXPECT_EQ(bullets.GetTop(), 2);

  // A slot held by keepSlot is not recycled either.
  CGameObject& kept = *bullets.GetObject(bullets.Create(kFreeBullet, 100, 100, 0, 0));
  // keepSlot holds the slot through Recycle even though the object died.
  kept.keepSlot = 1;
  kept.life = 0;
  frameEnd();
  EXPECT_EQ(kept.inUse, 1);
}

// Setting childCount to 0 makes the count disagree with the living child. Kill then reports the
// mismatch with an Error caption and leaves the child alive.
TEST_F(ObjectManagerTest, ChildOfMotherWithNoChildrenLeftIsReportedAndStays) {
  CObjectManager& bullets = stage_.Pool(kFamilyEb);
  CGameObject& mother = *bullets.GetObject(bullets.Create(kFreeBullet, 100, 100, 0, 0));
  const int32_t child = bullets.Generate(&mother, kFreeBullet, 100, 100, 0, 0);
  mother.childCount = 0;
  bullets.Kill(child);
  EXPECT_EQ(bullets.GetObject(child)->alive, 1);
  EXPECT_EQ(texts_, std::vector<std::string>{"CObjectManager::Kill() 子供の数が足りない"});
  EXPECT_EQ(captions_, std::vector<std::string>{"Error"});
}

// KillDead leaves a player character with life 0 alive; its removal is left to the stage.
TEST_F(ObjectManagerTest, PlayerCharacterIsLeftToTheStage) {
  CGameObject& player = Make(kFamilySc, 0, kCentreX, kCentreY);
  player.life = 0;
  stage_.Pool(kFamilySc).KillDead();
  EXPECT_EQ(player.alive, 1);
}

TEST_F(ObjectManagerTest, UpdateAndDrawChooseByAreaAndKind) {
  // The active area reaches 520 px left and right of the centre and 340 px
  // up and down; the camera box 400 and 480.
  struct Case {
    int16_t kind;
    int32_t dx;
    int32_t dy;
    bool updated;
    bool drawn;
  };
  // dy 400 lies inside the camera box but outside the active area. This separates kind 0 (updated
  // and drawn only in the active area) from kind 2 (updated in the camera box but not drawn
  // there). Kind 3 updates anywhere but is not drawn far away, and kind 4 is both updated and
  // drawn anywhere.
  const Case cases[] = {
      {0, 520, 340, true, true},                             // active area, bounds included
      {0, 0, 400, false, false},                             // in view but not active
      {2, 0, 400, true, false},                              // kind 2 runs in view
      {2, 0, 481, false, false}, {3, 0, 5000, true, false},  // kind 3 runs anywhere
      {4, 0, 5000, true, true},                              // kind 4 is drawn anywhere
  };
  for (const Case& c : cases) {
    PoolsStage stage;
    stage.LoadTypes();
    CObjectManager& enemies = stage.Pool(kFamilyEc);
    enemies.GetType(0)->kind = c.kind;
    enemies.GetType(0)->motion = kCounterMotion;
    CGameObject& enemy =
        *enemies.GetObject(enemies.Create(0, kCentreX + c.dx, kCentreY + c.dy, 0, 0));
    // The area flags are refreshed from the object's position first, because UpdateAll and DrawAll
    // choose their objects from those flags.
    enemies.UpdateAreaFlags();
    enemies.UpdateAll();
    // The counter motion increments register 11 once for each update the object gets.
    EXPECT_EQ(enemy.registers[11], c.updated ? 1 : 0) << c.kind << " at " << c.dx << ", " << c.dy;
    enemies.DrawAll();
    EXPECT_EQ(stage.drawList.GetCount(), c.drawn ? 1 : 0)
        << c.kind << " at " << c.dx << ", " << c.dy;
  }
}

TEST_F(ObjectManagerTest, ShiftMovesTheAliveOnly) {
  CObjectManager& bullets = stage_.Pool(kFamilyEb);
  CGameObject& moving = *bullets.GetObject(bullets.Create(kFreeBullet, 100, 100, 0, 0));
  CGameObject& dead = *bullets.GetObject(bullets.Create(kFreeBullet, 100, 100, 0, 0));
  moving.newY = 101 * 256;
  dead.alive = 0;
  // The shift is in 1/256 px: -256 moves 1 px left and 512 moves 2 px down. It is added to both
  // the current and the new position, so newY goes from 101 to 103 px, while the object with alive
  // cleared stays where it was.
  bullets.ShiftAll(-256, 512);
  EXPECT_EQ(moving.x, 99 * 256);
  EXPECT_EQ(moving.newX, 99 * 256);
  EXPECT_EQ(moving.y, 102 * 256);
  EXPECT_EQ(moving.newY, 103 * 256);
  EXPECT_EQ(dead.x, 100 * 256);
}

TEST_F(ObjectManagerTest, PlayHeldMovesOnlyEffectsAndStillClearsTheDead) {
  CObjectManager& enemies = stage_.Pool(kFamilyEc);
  enemies.GetType(0)->motion = kCounterMotion;
  stage_.Pool(kFamilyEf).GetType(2)->motion = kCounterMotion;
  CGameObject& enemy = Make(kFamilyEc, 0, kCentreX, kCentreY);
  CGameObject& effect = Make(kFamilyEf, 2, kCentreX, kCentreY);
  effect.life = 1;
  CGameObject& doomed = Make(kFamilyEc, 0, kCentreX, kCentreY);
  doomed.life = 0;

  // With false, only the effect is updated, yet the dead enemy is still removed and EndFrame still
  // ages the living one. With true, enemies run as well.
  AdvanceStageObjects(stage_, false);
  EXPECT_EQ(enemy.registers[11], 0);
  EXPECT_EQ(effect.registers[11], 1);
  EXPECT_EQ(doomed.inUse, 0);
  EXPECT_EQ(enemy.age, 1);  // EndFrame ran

  AdvanceStageObjects(stage_, true);
  EXPECT_EQ(enemy.registers[11], 1);
  EXPECT_EQ(effect.registers[11], 2);

  // Scenes without a stage only step their effects.
  AdvanceEffects(stage_);
  RemoveDeadEffects(stage_);
  EXPECT_EQ(enemy.registers[11], 1);
  EXPECT_EQ(effect.registers[11], 3);
}

TEST_F(ObjectManagerTest, TypeFileErrorsAreReportedAndReadingGoesOn) {
  CObjectManager pool;
  pool.SetStage(&stage_);
  pool.LoadTypes("Object\\Bad.txt");
  // An unknown command and a malformed statement are each reported with the same caption, and
  // reading continues past them. The capacity and both types are still set, and the malformed
  // statement leaves its field at the default.
  EXPECT_EQ(texts_, (std::vector<std::string>{
                        "Object\\Bad.txt  B行目  setfoo  そんなコマンドないです",
                        "Object\\Bad.txt  C行目",
                    }));
  EXPECT_EQ(captions_, (std::vector<std::string>{"文法エラー", "文法エラー"}));
  EXPECT_EQ(pool.GetCapacity(), 2);
  ASSERT_EQ(pool.GetTypeCount(), 2);
  // The statement after the errors was read; the malformed one was not.
  EXPECT_EQ(pool.GetType(0)->shapeKind, 1);
  EXPECT_EQ(pool.GetType(0)->motion, 0);
  EXPECT_EQ(pool.GetType(1)->layer, 2);

  texts_.clear();
  CObjectManager missing;
  missing.LoadTypes("Object\\Missing.txt");
  // A type file that cannot be opened is reported once, and the pool creates nothing afterwards.
  EXPECT_EQ(texts_, std::vector<std::string>{"Object\\Missing.txtを開けませんでした。"});
  EXPECT_EQ(missing.Create(0, 0, 0, 0, 0), -1);
}

TEST_F(ObjectManagerTest, SetObjectMaxStartsThePoolAfresh) {
  CObjectManager& enemies = stage_.Pool(kFamilyEc);
  Make(kFamilyEc, 0, 100, 100);
  // Clear drops the slots and the type records together, so Create fails until types are loaded
  // again.
  enemies.Clear();
  EXPECT_EQ(enemies.GetCapacity(), 0);
  EXPECT_EQ(enemies.GetTypeCount(), 0);
  EXPECT_EQ(enemies.GetTop(), -1);
  EXPECT_EQ(enemies.Create(0, 100, 100, 0, 0), -1);

  enemies.LoadTypes("Object\\Obj_EC.txt");
  // Reloading the enemy type file gives four free slots again (GetTop 3), and creation succeeds.
  EXPECT_EQ(enemies.GetTop(), 3);
  EXPECT_EQ(enemies.Create(0, 100, 100, 0, 0), 0);
}

}  // namespace
