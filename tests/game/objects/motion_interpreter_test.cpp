/*
 * Checks the motion interpreter by compiling small motion programs into the fixture's world,
 * running them on loose or pooled objects and reading back registers, velocities, angles,
 * positions and stage variables. Every program is built by Program or ProgramOf, so a fixed header
 * fills slot 0 and statements count from slot 1, which the expected pc values rely on. motion::Run
 * executes the current motion until a stop or the run limit and resumes from the saved pc on the
 * next call; RunEvent, RunConstructor and RunDestructor enter labelled routines instead. Positions
 * are in 1/256 px, angles wrap at 512 steps with 128 pointing down, and random draws come from
 * GameRandom, which the tests reseed to make them repeatable.
 */
#include "game/objects/motion_interpreter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/play/random_generator.h"
#include "motion_interpreter_fixture.h"

namespace {

// A motion file: "#setcellmaxauto:;" (slot 0) and one statement per line,
// so the statement on line k lands in slot k + 1. (The language has no
// negative first argument: ":-" reads as one symbol.)
template <typename Lines>
std::string ProgramOf(const Lines& lines) {
  std::string text = "#setcellmaxauto:;\r\n";
  // Each line becomes one "#statement;" ending in CR LF, so a stop on line k leaves pc at k + 2;
  // for example, {"addregister:0,1", "stop:"} leaves pc at 3.
  for (const auto& line : lines) text += "#" + std::string(line) + ";\r\n";
  return text;
}
// The initializer-list form is for literal lines; ProgramOf also accepts the vector<string> held
// by the table cases.
std::string Program(std::initializer_list<std::string_view> lines) { return ProgramOf(lines); }

class MotionInterpreterTest : public ObjectWorldTest {
 protected:
  // Compiles one motion (id 0) and runs it once on a fresh object.
  CGameObject& RunOnce(std::initializer_list<std::string_view> lines) {
    // This replaces every motion defined earlier with this one as motion 0. The returned reference
    // stays valid for the whole test because loose_ owns each spawned object through a unique_ptr.
    const std::string text = Program(lines);
    DefineMotions({text});
    CGameObject& object = Spawn(0);
    motion::Run(&object);
    return object;
  }
};

TEST_F(MotionInterpreterTest, VelocityFiveTwelveDownMovesTwoPixelsAFrame) {
  // Positions are kept in 1/256 px, so a speed of 512 is 2 px, and angle 128 points along +y; y
  // therefore grows by 512 on each Step while x keeps its start.
  DefineMotions({Program({"setvelocity:512,128", "stop:"})});
  CGameObject& object = Spawn(0);
  const int32_t startY = object.y;
  for (int frame = 1; frame <= 3; ++frame) {
    Step(object);
    EXPECT_EQ(object.y - startY, frame * 2 * 256);
  }
  EXPECT_EQ(object.x, kStageCentreX * 256);
}

TEST_F(MotionInterpreterTest, AStopAtTheEndStartsTheNextRunAtTheTop) {
  // The stop sits in slot 2, so the run leaves pc at 3, past the last statement, and previousPc at
  // 2. The second run starts over from the top, adds again and stops in the same place.
  CGameObject& object = RunOnce({"addregister:0,1", "stop:"});
  EXPECT_EQ(object.registers[0], 1);
  EXPECT_EQ(object.pc, 3);
  EXPECT_EQ(object.previousPc, 2);
  motion::Run(&object);
  EXPECT_EQ(object.registers[0], 2);
  EXPECT_EQ(object.pc, 3);
}

TEST_F(MotionInterpreterTest, AStopInTheMiddleResumesAfterIt) {
  // The first run stops in slot 2 with r0 = 1. The second resumes at slot 3 and adds 10, giving
  // 11. The third runs past the end back to the top and adds 1 again, giving 12.
  CGameObject& object = RunOnce({"addregister:0,1", "stop:", "addregister:0,10", "stop:"});
  EXPECT_EQ(object.registers[0], 1);
  motion::Run(&object);
  EXPECT_EQ(object.registers[0], 11);
  motion::Run(&object);
  EXPECT_EQ(object.registers[0], 12);
}

// Programs that end in a stop, with the registers 0 to 3 they leave.
struct RegisterCase {
  // what labels the case in failure output. r holds the expected registers 0 to 3 after one run
  // from a fresh object; the other registers are not checked.
  const char* what;
  std::vector<std::string> lines;
  int32_t r[4];
};

// Worked traces: in the wrap case r1 becomes 1, the check 1 > 1 fails, and skip:100 goes back to
// the top; r1 becomes 2, and now 2 > 1 jumps to label 3, past the add of 5. In the arithmetic
// case, -7 / 2 = -3 (truncated toward zero), 6 * -3 = -18, 5 + -18 = -13 and 4 - -13 = 17. In the
// checked assignments only 5 > 4 and 5 == 5 hold, so register 2 stays 0.
const RegisterCase kRegisterCases[] = {
    {"skip 0 goes on with the next", {"skip:0", "addregister:0,1", "addregister:0,10", "stop:"},
     {11, 0, 0, 0}},
    {"skip 1 skips one", {"skip:1", "addregister:0,1", "addregister:0,10", "stop:"},
     {10, 0, 0, 0}},
    {"skip past the end wraps to the top",
     {"addregister:1,1", "jumpcheckregup:1,1,3", "skip:100", "addregister:0,5", "flag:3",
      "stop:"},
     {0, 2, 0, 0}},
    {"checked skip taken",
     {"setregister:1,4", "skipcheckregequal:1,4,1", "addregister:0,1", "stop:"}, {0, 4, 0, 0}},
    {"checked skip not taken",
     {"setregister:1,4", "skipcheckreglow:1,4,1", "addregister:0,1", "stop:"}, {1, 4, 0, 0}},
    {"no burst: skipchecknoneburst skips", {"skipchecknoneburst:1", "addregister:0,1", "stop:"},
     {0, 0, 0, 0}},
    {"no burst: skipcheckburst goes on", {"skipcheckburst:1", "addregister:0,1", "stop:"},
     {1, 0, 0, 0}},
    {"jump to a label", {"jumptoflag:2", "addregister:0,1", "flag:2", "addregister:0,10", "stop:"},
     {10, 0, 0, 0}},
    {"a jump to an undefined label does nothing",
     {"jumptoflag:5", "addregister:0,1", "stop:"}, {1, 0, 0, 0}},
    {"a label number out of range does nothing",
     {"jumptoflag:99", "addregister:0,1", "stop:"}, {1, 0, 0, 0}},
    {"checked jumps compare the register with the value",
     {"setregister:1,3", "jumpcheckregup:1,3,0", "jumpcheckreglow:1,3,0",
      "jumpcheckregequal:1,3,0", "addregister:0,1", "flag:0", "stop:"},
     {0, 3, 0, 0}},
    {"checked jump to the label a register names",
     {"setregister:1,2", "jumpcheckregequalur:1,2,1", "addregister:0,1", "flag:2", "stop:"},
     {0, 2, 0, 0}},
    {"jump to the label a register names",
     {"setregister:2,3", "jumptoflagur:2", "addregister:0,1", "flag:3", "stop:"},
     {0, 0, 3, 0}},
    {"arithmetic",
     {"setregister:0,-7", "divregister:0,2", "setregister:1,6", "mltregister:1,-3",
      "setregister:2,5", "addregtoreg:2,1", "setregister:3,4", "subregtoreg:3,2", "stop:"},
     {-3, -18, -13, 17}},
    {"register to register",
     {"setregister:1,20", "setregister:2,6", "copyregtoreg:0,1", "divregtoreg:0,2",
      "mltregtoreg:1,2", "addregister:2,-1", "stop:"},
     {3, 120, 5, 0}},
    {"a division by zero leaves the register",
     {"setregister:0,9", "divregister:0,0", "setregister:1,5", "divregtoreg:1,3", "stop:"},
     {9, 5, 0, 0}},
    {"the smallest number divided by -1 wraps",
     {"setregister:0,-2147483647", "addregister:0,-1", "divregister:0,-1", "stop:"},
     {INT32_MIN, 0, 0, 0}},
    {"checked assignments",
     {"setregister:0,5", "assigncheckregup:0,4,1,11", "assigncheckreglow:0,4,2,22",
      "assigncheckregequal:0,5,3,33", "stop:"},
     {5, 11, 0, 33}},
    {"registers out of range do nothing",
     {"setregister:12,5", "setregister:99,5", "copyregtoreg:0,12", "addregister:0,1", "stop:"},
     {1, 0, 0, 0}},
};

TEST_F(MotionInterpreterTest, FlowAndRegisterInstructions) {
  for (const RegisterCase& c : kRegisterCases) {
    SCOPED_TRACE(c.what);
    // Each case recompiles motion 0 and spawns a new object, so its registers start at zero;
    // objects from earlier cases stay in loose_ but are not run again.
    DefineMotions({ProgramOf(c.lines)});
    CGameObject& object = Spawn(0);
    motion::Run(&object);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(object.registers[i], c.r[i]) << "register " << i;
  }
}

TEST_F(MotionInterpreterTest, SetRegisterAllRepeatsTheUpperHalf) {
  // Only the first eight of the twelve values are stored: registers 8 to 11 receive the values of
  // registers 4 to 7 again (5, 6, 7, 8), not 9 to 12.
  CGameObject& object = RunOnce({"setregisterall:1,2,3,4,5,6,7,8,9,10,11,12", "stop:"});
  const int32_t expected[kObjectRegisterCount] = {1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8};
  for (int i = 0; i < kObjectRegisterCount; ++i) EXPECT_EQ(object.registers[i], expected[i]);
}

TEST_F(MotionInterpreterTest, RandomRegistersDrawFromTheGameGenerator) {
  DefineMotions({Program({"setregisterrnd:0,10,5", "stop:"})});
  CGameObject& object = Spawn(0);
  // Seeding after Spawn and before the runs fixes the sequence, so replaying Seed(77) and taking
  // 10 + Next() % 5 must reproduce each drawn value in order.
  GameRandom().Seed(77);
  std::vector<int32_t> drawn;
  std::set<int32_t> seen;
  for (int run = 0; run < 200; ++run) {
    motion::Run(&object);
    drawn.push_back(object.registers[0]);
    seen.insert(object.registers[0]);
  }
  EXPECT_EQ(seen, (std::set<int32_t>{10, 11, 12, 13, 14}));
  GameRandom().Seed(77);
  for (int32_t value : drawn) EXPECT_EQ(value, 10 + static_cast<int32_t>(GameRandom().Next() % 5));

  // The modulo is unsigned: a range of -1 is 4294967295.
  DefineMotions({Program({"setregisterrnd:0,0,-1", "setregisterrnd:1,3,0", "stop:"})});
  CGameObject& wide = Spawn(0);
  // Register 1 is preset so the test can see that setregisterrnd with range 0 leaves it alone.
  wide.registers[1] = 99;
  GameRandom().Seed(5);
  // The first two values of the seeded generator are read here; after reseeding, the final check
  // proves the run consumed only the first of them.
  const uint32_t first = GameRandom().Next();
  const uint32_t second = GameRandom().Next();
  GameRandom().Seed(5);
  motion::Run(&wide);
  EXPECT_EQ(static_cast<uint32_t>(wide.registers[0]), first % 0xFFFFFFFFu);
  EXPECT_EQ(wide.registers[1], 99);  // a range of 0 leaves it, and draws nothing
  EXPECT_EQ(GameRandom().Next(), second);
}

TEST_F(MotionInterpreterTest, BufferInstructions) {
  // The stage variables serve as the motion buffers; they are written directly here before the
  // motion runs.
  int32_t* buffers = parameters_.GetStageVariables();
  buffers[3] = 100;
  buffers[5] = 7;
  // Traced: buffer 6 goes 10, then + 5 = 15, then + buffer 5 (7) = 22. Buffer 5 becomes 7 - buffer
  // 3 (100) = -93, and buffer 7 copies 22. Indices 128 and 999 are ignored, so neither buffer 0
  // nor register 1 changes.
  CGameObject& object = RunOnce({
      "setregister:2,42", "copybuftoreg:4,2",  // writes buffer 4
      "copyregtobuf:3,3",                      // writes register 3
      "setbuffer:6,10", "addbuffer:6,5", "bddbuftobuf:6,5", "subbuftobuf:5,3",
      "copybuftobuf:7,6", "setbuffer:128,1", "setbuffer:999,1", "copyregtobuf:1,128",
      "stop:"});
  EXPECT_EQ(buffers[4], 42);
  EXPECT_EQ(object.registers[2], 42);
  EXPECT_EQ(object.registers[3], 100);
  EXPECT_EQ(buffers[3], 100);
  EXPECT_EQ(buffers[6], 22);
  EXPECT_EQ(buffers[5], -93);
  EXPECT_EQ(buffers[7], 22);
  EXPECT_EQ(buffers[0], 0);
  EXPECT_EQ(object.registers[1], 0);

  // Without the parameter record buffer instructions do nothing.
  services_->Table().gameParameters = nullptr;
  object.registers[3] = 1;
  // pc is reset to 0 so copyregtobuf:3,3 runs again; register 3 keeping its 1 shows that no buffer
  // was read.
  object.pc = 0;
  motion::Run(&object);
  EXPECT_EQ(object.registers[3], 1);
}

TEST_F(MotionInterpreterTest, AnEventRoutineRunsAsAnInterrupt) {
  DefineMotions({Program({
      "addregister:0,1", "stop:",
      "flaghit:", "setregister:0,99", "copyregtoreg:8,1", "copyregtoreg:9,2",
      "copyregtoreg:10,0", "setregister:3,5", "stop:"})});
  CGameObject& object = Spawn(0);
  motion::Run(&object);
  ASSERT_EQ(object.registers[0], 1);
  // Registers 0 and 3 hold known values before the event, so the checks after it show that the
  // routine's writes to them are undone.
  object.registers[3] = 30;
  object.freezeCounter = 4;  // a frozen object still reacts
  const int16_t pc = object.pc;
  const int16_t previousPc = object.previousPc;

  // The second and third values arrive in registers 1 and 2, which the routine copies into 8 and
  // 9; it also copies its own 99 from register 0 into 10. Afterwards registers 0 and 3 return to 1
  // and 30, registers 8 to 10 keep their new values, and pc, previousPc and freezeCounter are
  // unchanged.
  motion::RunEvent(&object, MotionEntry::kHit, 120, -33, 7);
  EXPECT_EQ(object.registers[0], 1);
  EXPECT_EQ(object.registers[3], 30);
  EXPECT_EQ(object.registers[8], -33);
  EXPECT_EQ(object.registers[9], 7);
  EXPECT_EQ(object.registers[10], 99);
  EXPECT_EQ(object.pc, pc);
  EXPECT_EQ(object.previousPc, previousPc);
  EXPECT_EQ(object.freezeCounter, 4);

  // A routine the motion lacks runs nothing.
  motion::RunEvent(&object, MotionEntry::kDamage, 1, 2, 3);
  EXPECT_EQ(object.registers[8], -33);
}

TEST_F(MotionInterpreterTest, AnEventRoutineThatChangesMotionKeepsTheNewMotion) {
  DefineMotions({Program({"addregister:0,1", "stop:", "flagnodamage:", "changemotion:1"}),
                 Program({"setregister:11,5", "stop:"})});
  CGameObject& object = Spawn(0);
  motion::Run(&object);
  // changemotion:1 inside the routine goes straight on in motion 1, running setregister:11,5.
  // Unlike the restored registers, the new motionId is kept.
  motion::RunEvent(&object, MotionEntry::kNoDamage, 0, 0, 0);
  EXPECT_EQ(object.registers[11], 5);  // ran on in motion 1
  EXPECT_EQ(object.motionId, 1);
  EXPECT_EQ(object.pc, 3);  // the old pc, now in motion 1
}

TEST_F(MotionInterpreterTest, ConstructorAndDestructorRoutines) {
  DefineMotions({Program({
      "addregister:0,1", "stop:",
      "flagconstructor:", "setregister:0,50", "setregister:1,7", "stop:",
      "flagdestructor:", "copyregtoreg:9,1", "addregister:9,1", "stop:"})});
  CGameObject& object = Spawn(0);
  // Register 1 and pc are preset to show that the constructor overwrites the one and leaves the
  // other.
  object.registers[1] = 3;
  object.pc = 1;
  motion::RunConstructor(&object);
  EXPECT_EQ(object.pc, 1);  // kept
  EXPECT_EQ(object.registers[0], 50);  // what the constructor set stays
  EXPECT_EQ(object.registers[1], 7);

  object.freezeCounter = 9;
  // The destructor clears freezeCounter and register 1 before its routine runs, so r9 = 0 + 1. pc
  // is left just after the destructor's stop in slot 10.
  motion::RunDestructor(&object);
  EXPECT_EQ(object.freezeCounter, 0);
  EXPECT_EQ(object.registers[9], 1);  // register 1 was cleared first
  EXPECT_EQ(object.pc, 11);           // nothing restored

  // Without routines nothing runs.
  DefineMotions({Program({"addregister:0,1", "stop:"})});
  CGameObject& plain = Spawn(0);
  motion::RunConstructor(&plain);
  motion::RunDestructor(&plain);
  EXPECT_EQ(plain.registers[0], 0);
}

TEST_F(MotionInterpreterTest, NothingRunsWhenDisabledFrozenOrWithoutMotion) {
  DefineMotions({Program({"addregister:0,1", "stop:"})});
  // Each object is blocked a different way: motion disabled, a nonzero freezeCounter, motion -1,
  // and motion 5, which lies beyond the single compiled motion.
  CGameObject& disabled = Spawn(0);
  disabled.motionEnabled = 0;
  CGameObject& frozen = Spawn(0);
  frozen.freezeCounter = 1;
  CGameObject& none = Spawn(-1);
  CGameObject& missing = Spawn(5);
  for (CGameObject* object : {&disabled, &frozen, &none, &missing}) {
    motion::Run(object);
    EXPECT_EQ(object->registers[0], 0);
  }
}

TEST_F(MotionInterpreterTest, ChangingMotionGoesOnAtOnceInTheNewProgram) {
  DefineMotions({Program({"setregister:1,1", "changemotion:9", "changemotion:1",
                          "setregister:0,1", "stop:"}),
                 Program({"addregister:2,5", "stop:", "setregister:3,1",
                          "changemotionur:3", "stop:"})});
  CGameObject& object = Spawn(0);
  // First run: changemotion:9 names no motion and is skipped, while changemotion:1 switches at
  // once and runs motion 1 from its top to the stop in slot 2, so setregister:0,1 never runs. The
  // second run resumes motion 1 at slot 3, where changemotionur reads register 3 = 1 and restarts
  // that same motion, adding 5 again.
  motion::Run(&object);
  EXPECT_EQ(object.motionId, 1);  // motion 9 does not exist
  EXPECT_EQ(object.registers[0], 0);
  EXPECT_EQ(object.registers[2], 5);
  EXPECT_EQ(object.pc, 3);
  motion::Run(&object);
  EXPECT_EQ(object.motionId, 1);  // changemotionur 1 restarts motion 1
  EXPECT_EQ(object.registers[2], 10);
}

TEST_F(MotionInterpreterTest, AMotionWithoutStopEndsItsRunAtTheLimit) {
  // With no stop, the run loops over slots 0 and 1 until it reaches kMotionRunLimit. The next run
  // goes on from there and doubles the count.
  CGameObject& object = RunOnce({"addregister:0,1"});
  // Half of the instructions executed were the no-op in slot 0.
  EXPECT_EQ(object.registers[0], kMotionRunLimit / 2);
  motion::Run(&object);
  EXPECT_EQ(object.registers[0], kMotionRunLimit);
}

TEST_F(MotionInterpreterTest, ChannelKeepsTheCounterWhenUnchanged) {
  DefineMotions({Program({"channel:3", "stop:", "channel:4", "stop:", "setregister:5,4",
                          "channelur:5", "stop:"})});
  CGameObject& object = Spawn(0);
  object.channel = 3;
  object.animCounter = 9;
  // Run 1: channel 3 is already the current channel, so animCounter keeps 9. Run 2: channel 4
  // differs, so the channel changes and the counter restarts at 0. Run 3: register 5 names channel
  // 4, the current one, so the counter keeps 6.
  motion::Run(&object);
  EXPECT_EQ(object.animCounter, 9);
  motion::Run(&object);
  EXPECT_EQ(object.channel, 4);
  EXPECT_EQ(object.animCounter, 0);
  object.animCounter = 6;
  motion::Run(&object);
  EXPECT_EQ(object.animCounter, 6);
}

TEST_F(MotionInterpreterTest, BrakeInstruction) {
  DefineMotions({Program({"brake:128,128", "stop:"})});
  CGameObject& fast = Spawn(0);
  fast.vx = 300;
  // brake:128,128 takes 128/256 of the speed as a change: with vx = 300 that gives dvx = -150, and
  // with vy = 0 there is no dvy.
  motion::Run(&fast);
  EXPECT_EQ(fast.dvx, -150);
  EXPECT_EQ(fast.dvy, 0);
  CGameObject& slow = Spawn(0);
  slow.vx = 1;
  slow.vy = 1;
  motion::Run(&slow);
  EXPECT_EQ(slow.dvx, -1);
  EXPECT_EQ(slow.dvy, 0);
}

TEST_F(MotionInterpreterTest, VelocityAndAngleInstructions) {
  CGameObject& object = RunOnce({
      "setvelocity:512,0", "setregister:5,-100", "setvelocityyur:5", "inversevelocityx:",
      "setangle:1034", "turn:510", "stop:",
      "setangletovector:", "stop:",
      "setvelocityx:0", "setvelocityy:300", "setvectortoangle:", "stop:",
      "setregister:0,256", "setregister:1,64", "addvelocabsur:0,1", "addvelocrel:256,-64",
      "accell:10", "stop:"});
  // Traced: setangle:1034 keeps 1034 & 511 = 10, and turn:510 gives 520 & 511 = 8.
  // inversevelocityx flips vx from 512 to -512, and evx follows. setvelocityyur copies -100 from
  // register 5.
  EXPECT_EQ(object.vx, -512);
  EXPECT_EQ(object.evx, -512);
  EXPECT_EQ(object.vy, -100);
  EXPECT_EQ(object.evy, -100);
  EXPECT_EQ(object.angle, 8);
  motion::Run(&object);
  // V points 240.3 steps clockwise of +x: -240 + 512.
  EXPECT_EQ(object.angle, 272);
  object.angle = 128;
  // With angle 128 (down), setvectortoangle points V along the angle; V is already (0, 300), so
  // both components stay as they were.
  motion::Run(&object);
  EXPECT_EQ(object.vx, 0);
  EXPECT_EQ(object.vy, 300);
  motion::Run(&object);
  // 256 at 64 plus 256 at (128 - 64), then 10 along V (down).
  EXPECT_EQ(object.dvx, 181 + 181);
  EXPECT_EQ(object.dvy, 181 + 181 + 10);
}

TEST_F(MotionInterpreterTest, InformationAboutThePlayerCharacter) {
  DefineMotions({Program({
      "setregisterall:7,7,7,7,7,7,7,7",
      "getcharadistance:0", "getcharadirection:1", "getcharaangle:2",
      "getchararelposition:3,4", "getcharamapposition:5,6", "getcharamaxlife:7",
      "getcharacurlife:8", "getcharasetid:9", "getmotherdistance:10", "stop:"})});
  // The player stands 100 px straight below the object at the centre, giving distance 100 and
  // direction 128. Register 4 is that direction minus the player's angle minus 256, kept within 0
  // to 511.
  CGameObject& player = Spawn(-1, 300, 12100);
  player.flags = 0x220005;
  player.angle = 77;
  player.maxLife = 50;
  player.life = 20;
  status_.player = &player;
  CGameObject& object = Spawn(0);
  motion::Run(&object);
  EXPECT_EQ(object.playerCharacter, &player);
  EXPECT_EQ(object.registers[0], 100);
  EXPECT_EQ(object.registers[1], 128);
  EXPECT_EQ(object.registers[2], 77);
  EXPECT_EQ(object.registers[3], 100);
  EXPECT_EQ(object.registers[4], (128 - 77 - 256) & 511);
  EXPECT_EQ(object.registers[5], 300);
  EXPECT_EQ(object.registers[6], 12100);
  EXPECT_EQ(object.registers[7], 50);
  EXPECT_EQ(object.registers[8], 20);
  EXPECT_EQ(object.registers[9], 5);
  EXPECT_EQ(object.registers[10], 7);  // no mother: left as it was

  // Without a player character the registers stay.
  status_.player = nullptr;
  // pc is reset so every get statement runs again, now with no player to read.
  object.pc = 0;
  motion::Run(&object);
  EXPECT_EQ(object.registers[0], 7);
}

TEST_F(MotionInterpreterTest, InformationAboutItself) {
  // The object is spawned with motion -1 before any motion is compiled, then switched to motion 0
  // once motion 0 exists.
  CGameObject& object = Spawn(-1, 310, 12005);
  object.vx = -300;
  object.blockedDown = 2;
  object.onGround = 1;
  object.angle = 128;
  DefineMotions({Program({"getselfscrposition:0,1", "getselfvelocity:2,3",
                          "getcannotmove_d:4", "getonground:5", "getpostarget:16,-128,6,7",
                          "getselfangle:8", "stop:"})});
  object.motionId = 0;
  motion::Run(&object);
  // Screen coordinates put the camera centre (300, 12000) at (320, 240): 310 - 300 + 320 = 330 and
  // 12005 - 12000 + 240 = 245.
  EXPECT_EQ(object.registers[0], 330);
  EXPECT_EQ(object.registers[1], 245);
  EXPECT_EQ(object.registers[2], 300);
  EXPECT_EQ(object.registers[3], 256);
  EXPECT_EQ(object.registers[4], 2);
  EXPECT_EQ(object.registers[5], 1);
  // The offset angle -128 is taken relative to the object's angle 128, which gives angle 0 and x +
  // 16.
  EXPECT_EQ(object.registers[6], 326);  // 16 px along angle 0
  EXPECT_EQ(object.registers[7], 12005);
  EXPECT_EQ(object.registers[8], 128);
}

TEST_F(MotionInterpreterTest, PlacementAndAim) {
  CGameObject& object = RunOnce({
      "keepmapposition:100,200", "stop:",
      "keepscrposition:330,250", "stop:",
      "aimmapposition:310,12000", "stop:",
      "antiscrposition:320,240", "stop:"});
  // Placement writes both the current and the next position; x and newY are checked as samples of
  // each.
  EXPECT_EQ(object.x, 100 * 256);
  EXPECT_EQ(object.newY, 200 * 256);
  motion::Run(&object);
  // keepscrposition maps screen (330, 250) back to the map with the same offset: 330 - 320 + 300 =
  // 310 and 250 - 240 + 12000 = 12010.
  EXPECT_EQ(object.x, 310 * 256);
  EXPECT_EQ(object.y, 12010 * 256);
  // From (310, 12010) the point (310, 12000) lies 10 px straight up, which is angle 384.
  motion::Run(&object);
  EXPECT_EQ(object.angle, 128 + 256);  // straight up
  motion::Run(&object);
  // The screen centre is the camera centre, up and to the left: -192,
  // turned round.
  EXPECT_EQ(object.angle, 64);
}

TEST_F(MotionInterpreterTest, CreateAndGenerate) {
  CObjectManager& bullets = Pool(kFamilyEb, 4, 2);
  CObjectManager& shots = Pool(kFamilySb, 2, 1);
  DefineMotions({Program({"generateeb:10,128,1,512,0", "createsb:0,0,0,256,128",
                          "setregisterall:20,0,0,300,64,0,0,0", "createebur:0,1,2,3,4",
                          "stop:"}),
                 Program({"stop:"})});
  // Bullet type 1 names motion 1, which is only a stop, so the type refers to a compiled motion.
  bullets.GetType(1)->motion = 1;
  CGameObject& object = Spawn(0);
  object.angle = 0;
  object.newX = object.x + 5 * 256;  // createsb measures from the next position
  motion::Run(&object);

  // generateeb:10,128,1,512,0 places the child 10 px along angle 128 (down), with angle 128, type
  // 1 and speed 512 along angle 0. It also records the object as the child's mother and counts the
  // child.
  CGameObject* child = bullets.GetObject(0);
  ASSERT_EQ(child->inUse, 1);
  EXPECT_EQ(child->mother, &object);
  EXPECT_EQ(object.childCount, 1);
  EXPECT_EQ(child->x, kStageCentreX * 256);
  EXPECT_EQ(child->y, (kStageCentreY + 10) * 256);
  EXPECT_EQ(child->angle, 128);
  EXPECT_EQ(child->GetTypeNumber(), 1);
  EXPECT_EQ(child->vx, 512);
  EXPECT_EQ(child->evx, 512);

  // createsb sets no mother and places the shot from newX, five pixels ahead; a speed of 256 at
  // angle 128 is entirely vy.
  CGameObject* shot = shots.GetObject(0);
  ASSERT_EQ(shot->inUse, 1);
  EXPECT_EQ(shot->mother, nullptr);
  EXPECT_EQ(shot->x, (kStageCentreX + 5) * 256);
  EXPECT_EQ(shot->vy, 256);

  // createebur reads its five arguments from registers 0 to 4 (20, 0, 0, 300, 64): 20 px along
  // angle 0 measured from x rather than newX, type 0, and 300 at angle 64, which gives 300 x
  // 0.7071 = 212 on each axis.
  CGameObject* fromRegisters = bullets.GetObject(1);
  ASSERT_EQ(fromRegisters->inUse, 1);
  EXPECT_EQ(fromRegisters->x, (kStageCentreX + 20) * 256);  // from the position
  EXPECT_EQ(fromRegisters->GetTypeNumber(), 0);
  EXPECT_EQ(fromRegisters->vx, 212);
  EXPECT_EQ(fromRegisters->vy, 212);
}

TEST_F(MotionInterpreterTest, CombatValuesLifeAndRecoil) {
  CGameObject& player = Spawn(-1);
  player.angle = 256;
  status_.player = &player;
  CGameObject& mother = Spawn(-1);
  mother.life = 10;
  DefineMotions({Program({"setregister:0,70000", "setattack:0", "getattack:1",
                          "setsputter:12", "increasemotlife:5", "setregister:2,3",
                          "decreasemotlifeur:2", "recoil:100", "sound:4,1", "killself:",
                          "stop:"})});
  CGameObject& object = Spawn(0);
  object.life = 5;
  object.mother = &mother;
  // Traced: setattack cuts 70000 to int16, and getattack reads the same value back. setsputter
  // reads register 12, which does not exist, so sputter stays 0. The mother's life goes 10 + 5 =
  // 15, then minus register 2 (3) = 12. recoil:100 pushes the player, whose angle 256 points along
  // -x, giving dvx = -100. killself drops life to 0.
  motion::Run(&object);
  EXPECT_EQ(object.attack, static_cast<int16_t>(70000));
  EXPECT_EQ(object.registers[1], static_cast<int16_t>(70000));
  EXPECT_EQ(object.sputter, 0);  // register 12 does not exist
  EXPECT_EQ(mother.life, 12);
  EXPECT_EQ(player.dvx, -100);
  EXPECT_EQ(object.life, 0);
}

// A small world of enemies that turn at random and fire bullets, run for
// a number of frames through the pools' passes.
std::vector<int64_t> RunWorld(CObjectManager& enemies, CObjectManager& bullets, int frames) {
  // Seeding and reinitialising both pools at the start of each call makes the second call begin
  // from the same state as the first.
  GameRandom().Seed(1234);
  enemies.InitializeList(4);
  bullets.InitializeList(40);
  // Three enemies of type 0 are placed at x = 200, 250 and 300 px on the centre line.
  for (int i = 0; i < 3; ++i) enemies.Create(0, 200 + 50 * i, 12000, 0, 0);
  std::vector<int64_t> state;
  for (int frame = 0; frame < frames; ++frame) {
    // Each pass runs over both pools before the next pass begins, in the same fixed order every
    // frame.
    for (CObjectManager* pool : {&enemies, &bullets}) pool->UpdateAreaFlags();
    for (CObjectManager* pool : {&enemies, &bullets}) pool->UpdateAll();
    for (CObjectManager* pool : {&enemies, &bullets}) pool->BeginAll();
    for (CObjectManager* pool : {&enemies, &bullets}) pool->EndAll();
    for (CObjectManager* pool : {&enemies, &bullets}) pool->KillDead();
    for (CObjectManager* pool : {&enemies, &bullets}) pool->Recycle();
  }
  for (CObjectManager* pool : {&enemies, &bullets}) {
    // Every slot is snapshotted, used or not, so differences in which slots are free also make the
    // comparison fail.
    for (int32_t slot = 0; slot < pool->GetCapacity(); ++slot) {
      const CGameObject* o = pool->GetObject(slot);
      state.insert(state.end(), {o->inUse, o->alive, o->x, o->y, o->vx, o->vy, o->angle,
                                 o->pc, o->age, o->childCount});
      for (int32_t r : o->registers) state.push_back(r);
    }
  }
  return state;
}

TEST_F(MotionInterpreterTest, TheSameWorldRunsTheSameTwice) {
  CObjectManager& enemies = Pool(kFamilyEc, 4, 1);
  CObjectManager& bullets = Pool(kFamilyEb, 40, 1);
  // Enemies wander at random and fire a bullet every fifth frame.
  DefineMotions({Program({"setregisterrnd:0,-20,41", "turnur:0", "getselfangle:2",
                          "setvelocityur:1,2", "addregister:3,1", "skipcheckregup:3,4,1",
                          "stop:", "setregister:3,0", "generateeb:8,0,0,600,0", "stop:"}),
                 Program({"stop:"})});
  // Type register 1 = 64 is the speed that setvelocityur:1,2 reads, with register 2 holding the
  // angle getselfangle just stored. setregisterrnd:0,-20,41 turns by a value from -20 to 20.
  enemies.GetType(0)->registers[1] = 64;
  bullets.GetType(0)->motion = 1;
  bullets.GetType(0)->lifetime = 30;
  bullets.GetType(0)->life = 1;
  enemies.GetType(0)->life = 1;

  const std::vector<int64_t> first = RunWorld(enemies, bullets, 120);
  const std::vector<int64_t> second = RunWorld(enemies, bullets, 120);
  EXPECT_EQ(first, second);
  // At least one bullet still in use shows the world did fire, so the equality is not just between
  // two empty bullet pools.
  int bulletsInUse = 0;
  for (int32_t slot = 0; slot < bullets.GetCapacity(); ++slot) {
    bulletsInUse += bullets.GetObject(slot)->inUse;
  }
  EXPECT_GT(bulletsInUse, 0);
}

}  // namespace
