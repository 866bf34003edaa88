// JoyStickManager over hand-moved devices: opening and its results, the
// one-manager rule, joystick numbering and what a poll makes of a pad.
#include "engine/input/joystick_manager.h"

#include <gtest/gtest.h>

#include "engine/input/key_table.h"
#include "tests/engine/input/fake_input_devices.h"

namespace {

constexpr int32_t kRange = 1000;
constexpr int32_t kDeadZone = 100;

class JoyStickManagerTest : public ::testing::Test {
 protected:
  fake_input::Installed backend;
  // Must stay after backend: the default member initializer calls backend.Input(), so declaring
  // devices first would call it on a member not yet constructed.
  fake_input::Devices& devices = backend.Input();
};

// Only one manager may hold the input system open at a time, and a manager that already holds it
// also gets kJoyStickAlreadyOpen from a second Open.
TEST_F(JoyStickManagerTest, OneManagerAtATime) {
  JoyStickManager first;
  ASSERT_EQ(first.Open(kRange, kDeadZone), kJoyStickOpened);
  {
    JoyStickManager second;
    EXPECT_EQ(second.Open(kRange, kDeadZone), kJoyStickAlreadyOpen);
    EXPECT_EQ(first.Open(kRange, kDeadZone), kJoyStickAlreadyOpen) << "not even itself again";
  }
  // The refused manager's closing must not free the place of the open one.
  JoyStickManager third;
  EXPECT_EQ(third.Open(kRange, kDeadZone), kJoyStickAlreadyOpen);

  first.Close();
  // The count is 1, so neither the refused Open calls nor second leaving its scope closed the
  // devices; only first's Close did.
  EXPECT_EQ(devices.closeCount, 1);
  // Once the holder has closed, the slot is free and a manager refused earlier can open.
  EXPECT_EQ(third.Open(kRange, kDeadZone), kJoyStickOpened);
}

// When the device system itself fails to open, Open reports kJoyStickNoInputSystem even with a pad
// attached, and no keyboard or joystick is set up.
TEST_F(JoyStickManagerTest, NoInputSystemGivesMinusThreeAndOpensNothing) {
  devices.openFails = true;
  devices.AddPad();
  JoyStickManager manager;
  EXPECT_EQ(manager.Open(kRange, kDeadZone), kJoyStickNoInputSystem);
  // GetJoystickCount is static, so the count belongs to the shared open state, not to one manager
  // object.
  EXPECT_EQ(JoyStickManager::GetJoystickCount(), 0);
  EXPECT_EQ(manager.GetKeyboard(), nullptr);
  EXPECT_EQ(manager.GetFirstJoystick(), nullptr);
  // Close after a failed Open is allowed and must leave the device system alone.
  manager.Close();
  EXPECT_EQ(devices.closeCount, 0) << "nothing was opened, nothing is closed";
}

// Open gives both axes of each pad the same range and passes the dead zone through unchanged, then
// acquires the pad; Close gives the acquisition back.
TEST_F(JoyStickManagerTest, PadsAreSetUpWithRangeDeadZoneAndAcquired) {
  fake_input::Pad& pad = devices.AddPad();
  JoyStickManager manager;
  ASSERT_EQ(manager.Open(kRange, kDeadZone), kJoyStickOpened);
  EXPECT_EQ(pad.rangeX, kRange);
  EXPECT_EQ(pad.rangeY, kRange);
  EXPECT_EQ(pad.deadZoneX, 100u);
  EXPECT_EQ(pad.deadZoneY, 100u);
  EXPECT_TRUE(pad.acquired);
  manager.Close();
  EXPECT_FALSE(pad.acquired);
}

// Joysticks are numbered from 1 along a list that starts with the last pad enumerated, and a pad
// that failed to set up keeps its place in the count and in the numbering.
TEST_F(JoyStickManagerTest, LastEnumeratedIsNumberOneAndFailedPadsStillCount) {
  fake_input::Pad& a = devices.AddPad();
  fake_input::Pad& broken = devices.AddPad();
  fake_input::Pad& c = devices.AddPad();
  // broken fails creation, so its entry has result kInputNoDevice and is never polled.
  broken.failCreate = true;
  fake_input::Pad& unset = devices.AddPad();
  // unset is created, but its range call is refused, so it is left unacquired.
  unset.rangeResult = platform::kInputBadValue;
  // Each pad holds a different button, so reading button n through a joystick number shows which
  // pad that number reached.
  a.state.buttons[0] = 1;
  c.state.buttons[1] = 1;
  unset.state.buttons[2] = 1;

  JoyStickManager manager;
  ASSERT_EQ(manager.Open(kRange, kDeadZone), kJoyStickOpened);
  EXPECT_EQ(JoyStickManager::GetJoystickCount(), 4);
  manager.PollJoysticks();

  // List order: unset (1), c (2), broken (3), a (4).
  EXPECT_EQ(manager.GetFirstJoystick()->result, platform::kInputNotAcquired)
      << "a pad whose range was refused is never acquired and reads nothing";
  EXPECT_FALSE(unset.acquired);
  // Joystick 1 is unset: its button 2 is held on the device but is not read, because the pad was
  // never acquired.
  EXPECT_FALSE(manager.IsJoystickInputDown(1, kJoystickInputFirstButton + 2));
  // Joystick 2 is c, whose button 1 is held.
  EXPECT_TRUE(manager.IsJoystickInputDown(2, kJoystickInputFirstButton + 1));
  EXPECT_EQ(manager.GetFirstJoystick()->next->next->result, platform::kInputNoDevice);
  // Joystick 4 is a, the first pad added.
  EXPECT_TRUE(manager.IsJoystickInputDown(4, kJoystickInputFirstButton + 0));
  EXPECT_FALSE(manager.IsJoystickInputDown(5, kJoystickInputFirstButton + 0)) << "no fifth pad";
  // kJoystickInputCount is one past the last input, so it reads false like an unknown joystick
  // number.
  EXPECT_FALSE(manager.IsJoystickInputDown(4, kJoystickInputCount)) << "no such input";
  EXPECT_EQ(a.polls, 1);
  EXPECT_EQ(broken.polls, 0) << "a pad without a device is skipped";
}

// With no pads, Open still succeeds, polling does nothing and a query on joystick 1 reads false
// rather than failing.
TEST_F(JoyStickManagerTest, NoJoystickMeansCountZero) {
  JoyStickManager manager;
  ASSERT_EQ(manager.Open(kRange, kDeadZone), kJoyStickOpened);
  EXPECT_EQ(JoyStickManager::GetJoystickCount(), 0);
  manager.PollJoysticks();
  EXPECT_FALSE(manager.IsJoystickInputDown(1, kJoystickInputUp));
}

struct StickCase {
  int32_t x, y;
  uint8_t up, down, left, right;
};

class StickDirections : public JoyStickManagerTest,
                        public ::testing::WithParamInterface<StickCase> {};

// A direction is set only when an axis sits exactly at the end of the range: negative y is up,
// positive y is down, negative x is left and positive x is right. 999 is not enough, 1001 lies
// past the range and counts as nothing, and both axes at 1000 give down and right together.
TEST_P(StickDirections, OnlyTheEndOfTheRangeIsADirection) {
  const StickCase& c = GetParam();
  fake_input::Pad& pad = devices.AddPad();
  pad.state.x = c.x;
  pad.state.y = c.y;
  JoyStickManager manager;
  ASSERT_EQ(manager.Open(kRange, kDeadZone), kJoyStickOpened);
  manager.PollJoysticks();
  const uint8_t* inputs = manager.GetFirstJoystick()->inputs;
  EXPECT_EQ(inputs[kJoystickInputUp], c.up);
  EXPECT_EQ(inputs[kJoystickInputDown], c.down);
  EXPECT_EQ(inputs[kJoystickInputLeft], c.left);
  EXPECT_EQ(inputs[kJoystickInputRight], c.right);
}

INSTANTIATE_TEST_SUITE_P(Cases, StickDirections,
                         ::testing::Values(StickCase{0, 0, 0, 0, 0, 0},
                                           StickCase{0, -1000, 1, 0, 0, 0},
                                           StickCase{0, 1000, 0, 1, 0, 0},
                                           StickCase{-1000, 0, 0, 0, 1, 0},
                                           StickCase{1000, 0, 0, 0, 0, 1},
                                           StickCase{999, -999, 0, 0, 0, 0},
                                           StickCase{-999, 999, 0, 0, 0, 0},
                                           StickCase{1000, 1000, 0, 1, 0, 1},
                                           StickCase{1001, -1001, 0, 0, 0, 0}));

// Pad button n reads as input kJoystickInputFirstButton + n: button 5 is input 9 and button 31 is
// input 35, so input 8 is button 4, which is not held.
TEST_F(JoyStickManagerTest, ButtonsFollowTheDirectionsAndUnpluggingReleasesAll) {
  fake_input::Pad& pad = devices.AddPad();
  pad.state.y = -kRange;
  pad.state.buttons[5] = 1;
  pad.state.buttons[31] = 1;
  JoyStickManager manager;
  ASSERT_EQ(manager.Open(kRange, kDeadZone), kJoyStickOpened);
  manager.PollJoysticks();
  EXPECT_TRUE(manager.IsJoystickInputDown(1, kJoystickInputUp));
  EXPECT_TRUE(manager.IsJoystickInputDown(1, 9));
  EXPECT_TRUE(manager.IsJoystickInputDown(1, 35));
  EXPECT_FALSE(manager.IsJoystickInputDown(1, 8));

  // Once the pad reports unplugged, the next poll sets kInputUnplugged and clears every input,
  // including the held stick direction and both buttons.
  pad.unplugged = true;
  manager.PollJoysticks();
  EXPECT_EQ(manager.GetFirstJoystick()->result, platform::kInputUnplugged);
  for (int input = 0; input < kJoystickInputCount; ++input)
    EXPECT_FALSE(manager.IsJoystickInputDown(1, static_cast<uint8_t>(input))) << input;
}

// IsKeyDown reads the snapshot taken by the last ReadKeyboard, so a key change on the device is
// seen only after the next ReadKeyboard.
TEST_F(JoyStickManagerTest, KeyboardChangesOnlyWhenRead) {
  JoyStickManager manager;
  ASSERT_EQ(manager.Open(kRange, kDeadZone), kJoyStickOpened);
  devices.Press(44, true);
  EXPECT_FALSE(manager.IsKeyDown(44));
  manager.ReadKeyboard();
  EXPECT_TRUE(manager.IsKeyDown(44));
  EXPECT_FALSE(manager.IsKeyDown(45));
  devices.Press(44, false);
  manager.ReadKeyboard();
  EXPECT_FALSE(manager.IsKeyDown(44));
}

// Key tables are made by the manager and belong to it; Close frees each table and each of its
// bindings, whether they are for the keyboard or for a joystick.
TEST_F(JoyStickManagerTest, CloseFreesItsKeyTables) {
  JoyStickManager manager;
  ASSERT_EQ(manager.Open(kRange, kDeadZone), kJoyStickOpened);
  CKeyTable* first = manager.CreateKeyTable();
  CKeyTable* second = manager.CreateKeyTable();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // AddBinding returns 0 on success; kKeyboardDevice selects the keyboard and 1 selects joystick
  // 1.
  EXPECT_EQ(first->AddBinding(4, kKeyboardDevice, 44), 0);
  EXPECT_EQ(second->AddBinding(5, 1, 9), 0);
  // The leak checker reports the tables or their bindings if Close misses them.
  manager.Close();
}

}  // namespace
