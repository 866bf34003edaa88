/*
 * Tests the fixed-point geometry helpers and the game object record. The geometry tests cover the
 * cosine table and the vector, direction and distance functions. The record tests cover Reset, the
 * velocity helpers, whole frames and drawing. Frame tests spawn objects through the
 * ObjectWorldTest fixture and drive them with Step or with the explicit order Update, BeginFrame,
 * contact flags, EndFrame, which is where movement, gravity, wrapping and timers take effect.
 * Drawing tests install a one-cell sprite table and read back the requests Draw adds to the draw
 * list. Positions are in 1/256 pixel and a full turn is 512 angle steps.
 */
#include "game/objects/game_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/objects/object_geometry.h"
#include "motion_interpreter_fixture.h"

namespace {

// ---- geometry -----------------------------------------------------------

TEST(ObjectGeometryTest, CosineTableTruncatesTowardZero) {
  // The table holds cosines scaled by 65536 over 512 steps per turn, so index 64 is 45°, 128 is
  // 90° and 256 is 180°; each entry is truncated toward zero, not rounded.
  const int32_t* t = geometry::CosineTable();
  EXPECT_EQ(t[0], 65536);
  EXPECT_EQ(t[64], 46340);  // cos 45° · 65536 = 46340.95
  EXPECT_EQ(t[128], 0);     // a rounding error of either sign truncates to 0
  EXPECT_EQ(t[256], -65536);
  EXPECT_EQ(t[384], 0);
  EXPECT_EQ(t[448], 46340);
  EXPECT_EQ(t[192], -46340);
}

TEST(ObjectGeometryTest, VectorsUseTheCosineAndSineColumns) {
  struct Case {
    int32_t length, angle, x, y;
  };
  // Angles wrap modulo 512, so 512 + 128 acts as 128 and -128 as 384. For length 100 at 64, 100 ·
  // 46340 / 65536 = 70.7 gives 70, while at 192 the x product -70.7 comes out as -71, so the
  // scaled product is floored rather than truncated.
  const Case cases[] = {
      {512, 0, 512, 0},       {512, 128, 0, 512},     {512, 256, -512, 0},
      {512, 384, 0, -512},    {512, 512 + 128, 0, 512}, {512, -128, 0, -512},
      {100, 64, 70, 70},      {100, 192, -71, 70},    {32767, 0, 32767, 0},
  };
  for (const Case& c : cases) {
    const CFixedVector v = geometry::Vector(c.length, c.angle);
    EXPECT_EQ(v.x, c.x) << c.length << "@" << c.angle;
    EXPECT_EQ(v.y, c.y) << c.length << "@" << c.angle;
  }
}

TEST(ObjectGeometryTest, DirectionsAndDistances) {
  // A point straight to the left gives 256 in the point form, not 255.
  EXPECT_EQ(geometry::PointDirection(0, 0, -10, 0), 256);
  // y grows downward, so straight down is 128, straight up comes out negative as -128, and a
  // diagonal down-right is 64; two equal points give 0.
  EXPECT_EQ(geometry::PointDirection(0, 0, 0, 10), 128);
  EXPECT_EQ(geometry::PointDirection(0, 0, 0, -10), -128);
  EXPECT_EQ(geometry::PointDirection(0, 0, 10, 10), 64);
  EXPECT_EQ(geometry::PointDirection(5, 5, 5, 5), 0);
  EXPECT_EQ(geometry::VelocityDirection(-300, 0), 256);
  EXPECT_EQ(geometry::VelocityDirection(0, -1), -128);
  EXPECT_EQ(geometry::VelocityDirection(-1, -1), -192);
  // Speed is the truncated length of the velocity: 300, 400 gives 500, and 1, 1 gives √2 ≈ 1.41,
  // truncated to 1.
  EXPECT_EQ(geometry::Speed(300, 400), 500);
  EXPECT_EQ(geometry::Speed(1, 1), 1);
  // 3-4-5 in fixed point, then whole pixels; 1.9 px truncates to 1.
  EXPECT_EQ(geometry::Distance(0, 0, 3 * 256, 4 * 256), 5);
  EXPECT_EQ(geometry::Distance(0, 0, 486, 0), 1);
}

// ---- the record -----------------------------------------------------------

TEST(GameObjectTest, ResetReturnsEveryPartToItsIdleState) {
  // Every field set below is moved away from its Reset value so the checks after the call show
  // that Reset restored it; mother even points at the object itself.
  CGameObject object;
  object.x = 5;
  object.life = 3;
  object.itemType = 4;
  object.lifetime = 7;
  object.registers[11] = 9;
  object.motionId = 2;
  object.previousPc = 3;
  object.spriteId = 1;
  object.addColour = 0;
  object.points[2] = {4, 4};
  object.reactions[15] = 6;
  object.hitClass = 2;
  object.directions = 8;
  object.slotIndex = 4;
  object.mother = &object;
  object.flags = 0x420001;
  // Reset returns 0. It puts identifiers and indices at -1, addColour at 0xFFFFFF, pointCount and
  // directions at 1 and attractRadius at 60, and it leaves the remaining checked fields at 0.
  EXPECT_EQ(object.Reset(), 0);

  EXPECT_EQ(object.x, 0);
  EXPECT_EQ(object.life, 0);
  EXPECT_EQ(object.lifetime, 0);
  EXPECT_EQ(object.itemType, -1);
  EXPECT_EQ(object.shotDownEffect, -1);
  EXPECT_EQ(object.vanishEffect, -1);
  EXPECT_EQ(object.registers[11], 0);
  EXPECT_EQ(object.motionId, -1);
  EXPECT_EQ(object.previousPc, -1);
  EXPECT_EQ(object.pc, 0);
  EXPECT_EQ(object.spriteId, -1);
  EXPECT_EQ(object.addColour, 0xFFFFFFu);
  EXPECT_EQ(object.points[2].x, 0);
  EXPECT_EQ(object.reactions[15], 0);
  EXPECT_EQ(object.hitClass, -1);
  EXPECT_EQ(object.pointCount, 1);
  EXPECT_EQ(object.attractRadius, 60);
  EXPECT_EQ(object.directions, 1);
  EXPECT_EQ(object.slotIndex, -1);
  EXPECT_EQ(object.mother, nullptr);
  EXPECT_EQ(object.flags, 0);
}

TEST(GameObjectTest, BrakeOnTheDelta) {
  struct Case {
    int16_t vx, vy, dvx, dvy;
    int32_t fx, fy;
    int16_t wantX, wantY;
  };
  // Brake adds the velocity times the factor over 256 to the delta, with the sign reversed: 300 ·
  // 128 / 256 = 150 gives dvx -150, and -300 with a delta of 10 gives 10 + 150 = 160. When that
  // product is 0, one unit against the fallback sign is added, so a delta of 5 becomes 4 and -5
  // becomes -4.
  const Case cases[] = {
      {300, 0, 0, 0, 128, 128, -150, 0},
      // k is 0 on both axes: x falls back on vx's sign, y on dvy's (0).
      {1, 1, 0, 0, 128, 128, -1, 0},
      {-1, 0, 0, 0, 128, 128, 1, 0},
      {0, 1, 0, 5, 128, 128, 0, 4},
      {0, 1, 0, -5, 128, 128, 0, -4},
      {-300, -300, 10, 10, 128, 128, 160, 160},
      // A factor of 0 leaves that axis alone.
      {300, 300, 0, 0, 0, 0, 0, 0},
      // Factors are 16-bit: 65536 + 128 acts as 128.
      {300, 0, 0, 0, 65536 + 128, 0, -150, 0},
  };
  for (const Case& c : cases) {
    CGameObject object;
    object.vx = c.vx;
    object.vy = c.vy;
    object.dvx = c.dvx;
    object.dvy = c.dvy;
    object.Brake(c.fx, c.fy);
    EXPECT_EQ(object.dvx, c.wantX) << c.vx << "," << c.vy;
    EXPECT_EQ(object.dvy, c.wantY) << c.vx << "," << c.vy;
  }
}

TEST(GameObjectTest, VelocityOperations) {
  CGameObject object;
  // Angle 128 points straight down, so a speed of 512 lands entirely in vy; the effective velocity
  // at angle 256 points left.
  object.SetVelocity(512, 128);
  EXPECT_EQ(object.vx, 0);
  EXPECT_EQ(object.vy, 512);
  object.SetEffectiveVelocity(256, 256);
  EXPECT_EQ(object.evx, -256);
  EXPECT_EQ(object.evy, 0);
  // Accelerate adds along the current velocity's direction, which SetVelocity left pointing down,
  // so the 100 goes to dvy.
  object.Accelerate(100);  // along V, downward
  object.AddDelta(10, 0);
  EXPECT_EQ(object.dvx, 10);
  EXPECT_EQ(object.dvy, 100);
  // Knockback accumulates: two pushes of 50 at angle 384 (up) sum to -100 until ClearKnockback
  // zeroes it.
  object.AddKnockback(50, 384);
  object.AddKnockback(50, 384);
  EXPECT_EQ(object.kvy, -100);
  object.ClearKnockback();
  EXPECT_EQ(object.kvy, 0);

  object.vx = -300;
  object.vy = 0;
  const CPolarVelocity velocity = object.GetVelocity();
  EXPECT_EQ(velocity.speed, 300);
  EXPECT_EQ(velocity.direction, 256);  // not reduced; -256 never comes out
}

// ---- the frame ----------------------------------------------------------------

class GameObjectFrameTest : public ObjectWorldTest {};

TEST_F(GameObjectFrameTest, DisplayAngleSnapsToTheNearestDirection) {
  struct Case {
    int16_t directions, angle, display;
  };
  // The step is 512 / directions and the angle is rounded to the nearest multiple. With 8
  // directions the step is 64, so 30 gives 0, 40 gives 64, 96 ties upward to 128, and 500 rounds
  // to 512, which wraps to 0. With 16 the step is 32, so 17 gives 32.
  const Case cases[] = {
      {8, 30, 0}, {8, 40, 64}, {8, 500, 0}, {8, 470, 448}, {8, 96, 128},
      {1, 300, 0}, {4, 200, 256}, {16, 17, 32},
      // Counts that give no whole step keep the angle.
      {0, 100, 100}, {1000, 100, 100},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh object from the fixture, and Update alone computes displayAngle.
    CGameObject& object = Spawn(-1);
    object.directions = c.directions;
    object.angle = c.angle;
    object.Update();
    EXPECT_EQ(object.displayAngle, c.display) << c.directions << " " << c.angle;
  }
}

TEST_F(GameObjectFrameTest, GravityAddsAQuarterEachFrameInTheAir) {
  CGameObject& object = Spawn(-1);
  object.gravity = 64;
  const int32_t startY = object.y;
  // Gravity 64 adds a quarter of itself, 16, to vy in each airborne frame, so four frames give 64.
  for (int frame = 1; frame <= 4; ++frame) Step(object);
  EXPECT_EQ(object.vy, 64);
  // Moves 0, 16, 32, 48 in the four frames.
  EXPECT_EQ(object.y - startY, 96);
}

TEST_F(GameObjectFrameTest, AnObjectRestingOnAMapPieceKeepsItsHeight) {
  CGameObject& object = Spawn(-1);
  object.gravity = 64;
  const int32_t startY = object.y;
  for (int frame = 0; frame < 5; ++frame) {
    // The map piece's contact flags have to be set between BeginFrame and EndFrame, because
    // EndFrame is where the move is applied.
    object.Update();
    object.BeginFrame();
    // The map piece's contact: supported and blocked downward.
    object.blockedDown = 1;
    object.onGround = 1;
    object.EndFrame();
    // Being blocked downward cancels the fall, so y keeps its start height every frame.
    EXPECT_EQ(object.y, startY);
    // Gravity is added once, in the first frame, while it was airborne.
    EXPECT_EQ(object.vy, 16);
  }
}

TEST_F(GameObjectFrameTest, ContactsHoldTheMoveInTheirDirectionOnly) {
  CGameObject& object = Spawn(-1);
  const int32_t startX = object.x;
  object.vx = 256;
  object.Update();
  object.BeginFrame();
  object.blockedLeft = 1;  // forbids moving left: a move right goes on
  object.EndFrame();
  EXPECT_EQ(object.x, startX + 256);
  object.Update();
  object.BeginFrame();
  // blockedRight cancels this frame's move of 256, so x stays one pixel past the start.
  object.blockedRight = 1;
  object.EndFrame();
  EXPECT_EQ(object.x, startX + 256);
}

TEST_F(GameObjectFrameTest, EndFrameFoldsDeltaAndKnockbackIntoTheVelocity) {
  CGameObject& object = Spawn(-1);
  object.vx = 100;
  object.recovery = 3;
  object.freezeCounter = 5;
  object.invincibleTimer = 1;
  object.hiddenTimer = 0;
  object.Update();
  object.BeginFrame();
  object.AddDelta(20, 0);
  object.AddKnockback(7, 0);
  // vx becomes 100 + 20 + 7 = 127 and the delta is cleared. freezeCounter drops by recovery (3),
  // from 5 to 2.
  object.EndFrame();
  EXPECT_EQ(object.vx, 127);
  EXPECT_EQ(object.dvx, 0);
  EXPECT_EQ(object.freezeCounter, 2);
  // A second EndFrame would take freezeCounter from 2 to -1, but it stops at 0. Timers at 1 reach
  // 0 and timers at 0 stay there, while animCounter and age each count one per EndFrame.
  object.EndFrame();
  EXPECT_EQ(object.freezeCounter, 0);  // not below 0
  EXPECT_EQ(object.invincibleTimer, 0);
  EXPECT_EQ(object.hiddenTimer, 0);
  EXPECT_EQ(object.animCounter, 2);
  EXPECT_EQ(object.age, 2);
}

TEST_F(GameObjectFrameTest, LeavingThePlayArea) {
  struct Case {
    const char* what;
    int32_t flags;
    int16_t kind;
    int32_t startX;  // pixels
    int16_t vx;
    int32_t wantX;  // pixels after the frame
    int32_t wantLife;
  };
  // vx 512 moves 2 px per frame. Wrapping objects stay between 60 and 540 px (a centre of 300 ±
  // 240) and jump 480 px once past an edge: 539 + 2 = 541 becomes 61, while 538 + 2 = 540 is still
  // inside. Flags 0x80000 and 0x410000 never wrap, and with 0x410000 and kind 2, going past 740 px
  // sets life to 0.
  const Case cases[] = {
      {"wraps past the right edge", 0x420000, 0, 539, 512, 541 - 480, 1},
      {"wraps past the left edge", 0x420000, 0, 61, -512, 59 + 480, 1},
      {"the edge itself stays", 0x420000, 0, 538, 512, 540, 1},
      {"effects never wrap", 0x80000, 0, 539, 512, 541, 1},
      {"bullets never wrap", 0x410000, 0, 539, 512, 541, 1},
      // The active area reaches 240 + 200 px either side of the centre.
      {"a bullet leaving the active area dies", 0x410000, 2, 740, 512, 742, 0},
      {"a bullet of kind 3 goes on", 0x410000, 3, 740, 512, 742, 1},
  };
  for (const Case& c : cases) {
    // Spawn takes the start position in whole pixels, but x is compared below in 1/256 units.
    CGameObject& object = Spawn(-1, c.startX);
    object.flags = c.flags;
    object.kind = c.kind;
    object.life = 1;
    object.vx = c.vx;
    object.Update();
    // Wrapping moves the position along with the next position.
    EXPECT_EQ(object.newX - object.x, c.vx) << c.what;
    object.BeginFrame();
    object.EndFrame();
    EXPECT_EQ(object.x, c.wantX * 256) << c.what;
    EXPECT_EQ(object.life, c.wantLife) << c.what;
  }
}

TEST_F(GameObjectFrameTest, LifetimeEndsTheObjectAndLeavesItsVanishEffect) {
  CObjectManager& effects = Pool(kFamilyEf, 2, 4);
  DefineMotions({"#setcellmaxauto:;\r\n#stop:;\r\n"});
  // The object is spawned at (200, 12010) px with a program that only sizes itself and stops.
  CGameObject& object = Spawn(-1, 200, 12010);
  object.lifetime = 1;
  object.life = 10;
  object.vanishEffect = 3;
  object.x += 128;  // the effect is placed in whole pixels
  // With lifetime 1, one frame ends the object: life drops to 0, and the vanish effect of type 3
  // appears in the first effect slot. It sits at the object's whole-pixel position with angle and
  // channel 0.
  Step(object);
  EXPECT_EQ(object.life, 0);
  const CGameObject* effect = effects.GetObject(0);
  ASSERT_EQ(effect->inUse, 1);
  EXPECT_EQ(effect->x, 200 * 256);
  EXPECT_EQ(effect->y, 12010 * 256);
  EXPECT_EQ(effect->GetTypeNumber(), 3);
  EXPECT_EQ(effect->angle, 0);
  EXPECT_EQ(effect->channel, 0);

  // Lifetime 0 never runs out.
  CGameObject& lasting = Spawn(-1);
  lasting.life = 10;
  for (int frame = 0; frame < 3; ++frame) Step(lasting);
  EXPECT_EQ(lasting.life, 10);
}

// ---- drawing -----------------------------------------------------------------

class GameObjectDrawTest : public ObjectWorldTest {
 protected:
  void SetUp() override {
    // The sprite table is installed in the services table so Draw can find sprite 0. An empty
    // boxes_ shows that defining the sprite files raised no message box.
    ObjectWorldTest::SetUp();
    // One 32 x 32 cell with its hot spot in the middle: bounds -16 ... 15.
    WriteFile("sprites.txt", "#setspritemax:1;\r\n#setsprite:cell.txt;\r\n");
    WriteFile("cell.txt",
              "#setplaneid:4;\r\n#setrectnum:1;\r\n#setchnlnum:1;\r\n"
              "#getrect:1,32,32,0,0,16,16;\r\n#setchannel:1,4,0;\r\n");
    sprites_.Define("sprites.txt");
    ASSERT_TRUE(boxes_.empty());
    services_->Table().spriteTable = &sprites_;
  }
  CSpriteTable sprites_;
};

TEST_F(GameObjectDrawTest, DrawsAtTheScreenPosition) {
  CGameObject& object = Spawn(-1, 310, 12005);
  object.spriteId = 0;
  object.layer = 7;
  object.transparency = 20;
  object.displayAngle = 200;
  object.Draw();
  // Screen coordinates are the world position minus the view centre (300, 12000) plus the screen
  // centre 240, so 310 gives 250 and 12005 gives 245. The layer becomes the sort key, and image 4
  // is the cell's plane id.
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].image, 4);
  EXPECT_EQ(requests[0].x, 310 - 300 + 240);
  EXPECT_EQ(requests[0].y, 12005 - 12000 + 240);
  EXPECT_EQ(requests[0].key, 7u);
  EXPECT_EQ(requests[0].transparency, 20);
  EXPECT_EQ(requests[0].colour, 0xFFFFFFu);
  EXPECT_EQ(requests[0].firstStored, 1);
  EXPECT_EQ(requests[0].flipVertical, 256.0);  // facing left: kept upright
  EXPECT_EQ(requests[0].angle, 200.0);

  // Hidden objects and objects without a sprite draw nothing.
  object.hiddenTimer = 1;
  object.Draw();
  object.hiddenTimer = 0;
  object.spriteId = -1;
  object.Draw();
  // Neither call adds a request, so the list still holds only the first one.
  EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(GameObjectDrawTest, BlinkingLightensTwoFramesInFour) {
  CGameObject& object = Spawn(-1);
  object.spriteId = 0;
  object.blinkTimer = 12;
  std::vector<uint32_t> colours;
  for (int frame = 0; frame < 14; ++frame) {
    Step(object);
    object.Draw();
    // Blinking changes only the colour of the request; addColour itself stays 0xFFFFFF.
    EXPECT_EQ(object.addColour, 0xFFFFFFu);
  }
  for (const CDrawRequest& r : Requests()) colours.push_back(r.colour);
  const uint32_t L = 0x444444;
  const uint32_t N = 0xFFFFFF;
  // Ages 1 ... 14; the blink timer runs out in the twelfth frame.
  const std::vector<uint32_t> expected = {L, L, N, N, L, L, N, N, L, L, N, N, N, N};
  EXPECT_EQ(colours, expected);
}

TEST_F(GameObjectDrawTest, ACopyCrossesTheWrapSeam) {
  struct Case {
    int32_t flags;
    int32_t x;
    int32_t copyX;  // screen x of the copy, or 0 for none
  };
  // An object whose 16 px half-width crosses the 60 or 540 px edge gets a second request shifted
  // 480 px the other way. For example, 530 + 16 = 546 > 540 puts a copy at 50 px, which is 50 -
  // 300 + 240 = -10 on screen. The copy's transparency here is 10 + 128 = 138.
  const Case cases[] = {
      {0x420000, 530, 470 - 480},  // right edge 546 > 540
      {0x420000, 70, 10 + 480},    // left edge 54 < 60
      {0x420000, 300, 0},
      {0x410000, 530, 0},  // bullets do not wrap
      {0x80000, 530, 0},   // nor do effects
  };
  for (const Case& c : cases) {
    CGameObject& object = Spawn(-1, c.x);
    object.flags = c.flags;
    object.spriteId = 0;
    object.transparency = 10;
    object.Draw();
    const auto requests = Requests();
    drawList_.DrawAll();  // no frame buffer: just empties the list
    ASSERT_EQ(requests.size(), c.copyX != 0 ? 2u : 1u) << c.x;
    EXPECT_EQ(requests[0].x, c.x - 300 + 240);
    if (c.copyX == 0) continue;
    EXPECT_EQ(requests[1].x, c.copyX);
    EXPECT_EQ(requests[1].transparency, 138);
  }
}

}  // namespace
