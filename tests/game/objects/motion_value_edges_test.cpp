// Values at the edges of their ranges in motion programs and data files:
// sums that leave 32 bits wrap (the sanitizer build aborts on a signed
// overflow), 16-bit fields take the low 16 bits of a value before it is
// compared or clamped, and the hit routines see the velocity rules as a
// frame leaves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/motion_interpreter.h"
#include "motion_interpreter_fixture.h"

namespace {

std::string Program(const std::vector<std::string>& lines) {
  std::string text = "#setcellmaxauto:;\r\n";
  for (const std::string& line : lines) text += "#" + line + ";\r\n";
  return text;
}

class MotionValueEdgesTest : public ObjectWorldTest {};

// Largest arguments the language can write, run once on an object facing
// angle 100 at the stage centre.
TEST_F(MotionValueEdgesTest, HugeArgumentsWrap) {
  struct Case {
    const char* line;
    int16_t angle;
  };
  const Case cases[] = {
      // 100 + 2147483647 wraps to -2147483549, which is 99 modulo 512.
      {"turn:2147483647", 99},
      // From slot 2, 2 + 2147483647 has the low 16 bits 1: the skip lands on
      // itself and the run ends at its limit.
      {"skip:2147483647", 100},
      {"addvelocrel:1,2147483647", 100},
      {"getpostarget:10,2147483647,0,1", 100},
      {"keepscrposition:2147483647,2147483647", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DefineMotions({Program({c.line, "stop:"})});
    CGameObject& object = Spawn(0);
    object.angle = 100;
    motion::Run(&object);
    EXPECT_EQ(object.angle, c.angle);
  }
}

TEST_F(MotionValueEdgesTest, CreationSumsWrapAndTypesAre16Bit) {
  CObjectManager& bullets = Pool(kFamilyEb, 4, 2);
  bullets.GetType(1)->motion = 0;
  // Type 65537 is type 1 in every form; the directions wrap around 32 bits
  // (facing 0 + 2147483647 is 511 modulo 512).
  DefineMotions({Program({"createeb:0,2147483647,65537,256,2147483647", "stop:"})});
  CGameObject& object = Spawn(0);
  object.angle = 0;
  motion::Run(&object);
  CGameObject* created = bullets.GetObject(0);
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(created->inUse, 1);
  EXPECT_EQ(created->GetTypeNumber(), 1);
  EXPECT_EQ(created->angle, 511);
  const CFixedVector expected = geometry::Vector(256, 511);
  EXPECT_EQ(created->vx, expected.x);
  EXPECT_EQ(created->vy, expected.y);
}

TEST_F(MotionValueEdgesTest, MotionIdsAndChannelsTakeTheirLow16Bits) {
  struct Case {
    const char* line;
    int16_t motionId;
    int16_t channel;
  };
  const Case cases[] = {
      {"changemotion:65537", 1, 0},
      {"changemotion:1", 1, 0},
      {"changemotreglow:0,1,65537", 1, 0},
      // Channel 65536 is channel 0, the current one: nothing changes.
      {"channel:65536", 0, 0},
      {"channel:65538", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DefineMotions({Program({c.line, "stop:"}), Program({"stop:"})});
    CGameObject& object = Spawn(0);
    object.animCounter = 5;
    motion::Run(&object);
    EXPECT_EQ(object.motionId, c.motionId);
    EXPECT_EQ(object.channel, c.channel);
    EXPECT_EQ(object.animCounter, c.channel == 0 ? 5 : 0);
  }
}

// The freeze counter counts down by the recovery in 16 bits and never
// below 0, so a negative recovery cannot leave a negative counter behind.
TEST_F(MotionValueEdgesTest, FreezeCounterCountsDownIn16Bits) {
  struct Case {
    int16_t counter;
    int16_t recovery;
    int16_t after;
  };
  const Case cases[] = {
      {10, 3, 7}, {2, 3, 0}, {10, -3, 13}, {32767, -1, 0}, {32000, -1000, 0}, {0, -5, 5},
  };
  DefineMotions({Program({"stop:"})});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.counter << " - " << c.recovery);
    CGameObject& object = Spawn(0);
    object.freezeCounter = c.counter;
    object.recovery = c.recovery;
    object.BeginFrame();
    object.EndFrame();
    EXPECT_EQ(object.freezeCounter, c.after);
  }
}

// inversevelocityy inside a hit routine of an object with gravity: the
// effective component becomes the new base component, so the frame's
// gravity (already in the effective component) is dropped, and the next
// frame starts from exactly the negated velocity.
TEST_F(MotionValueEdgesTest, InverseVelocityInAHitRoutineTakesTheNewVelocity) {
  DefineMotions({Program({"stop:", "flaghit:", "inversevelocityx:", "inversevelocityy:",
                          "stop:"})});
  CGameObject& object = Spawn(0);
  object.gravity = 40;  // 10 a frame while in the air
  object.vx = 30;
  object.vy = 100;
  object.BeginFrame();
  object.Update();
  ASSERT_EQ(object.evy, 110);
  motion::RunEvent(&object, MotionEntry::kHit, 0, 0, 0);
  EXPECT_EQ(object.vx, -30);
  EXPECT_EQ(object.evx, -30);
  EXPECT_EQ(object.vy, -100);
  EXPECT_EQ(object.evy, -100);
  object.EndFrame();
  EXPECT_EQ(object.vx, -30);
  EXPECT_EQ(object.vy, -100);
}

}  // namespace
