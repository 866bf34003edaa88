// The manager on the real joystick path: the headless backend's input
// devices with its own pads plugged in.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/joystick_manager.h"
#include "engine/input/key_table.h"
#include "platform/backend.h"
#include "platform/headless/headless_pads.h"

namespace {

using platform::HeadlessPad;
using platform::JoystickAxis;

// Installs a fresh headless backend per test; pads made with HeadlessPad reach the manager through
// it.
class JoystickManagerPadsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::Backend::Install(platform::CreateHeadlessBackend({})); }
  // Teardown order: the manager closes first, then the pads are destroyed, then the backend is
  // removed.
  void TearDown() override {
    manager.Close();
    pads.clear();
    platform::Backend::Install(nullptr);
  }

  // The fixture owns the pads; the unique_ptr keeps each pad's address fixed as more are pushed,
  // so the returned references stay valid.
  HeadlessPad& Plug() {
    pads.push_back(std::make_unique<HeadlessPad>());
    return *pads.back();
  }
  bool Down(uint8_t number, uint8_t input) {
    return manager.IsJoystickInputDown(number, input);
  }

  std::vector<std::unique_ptr<HeadlessPad>> pads;
  JoyStickManager manager;
};

// The stick counts as a direction only at its full reading of 1000, as the near-end check below
// shows.
TEST_F(JoystickManagerPadsTest, StickOnlyCountsAtItsEndStop) {
  HeadlessPad& pad = Plug();
  ASSERT_TRUE(pad.IsPlugged());
  ASSERT_EQ(manager.Open(1000, 100), kJoyStickOpened);
  ASSERT_EQ(JoyStickManager::GetJoystickCount(), 1);

  // Full travel both ways: Y at its maximum reads down, and X at its minimum reads left.
  pad.SetAxis(JoystickAxis::kY, 32767);
  pad.SetAxis(JoystickAxis::kX, -32768);
  manager.PollJoysticks();
  EXPECT_TRUE(Down(1, kJoystickInputDown));
  EXPECT_TRUE(Down(1, kJoystickInputLeft));
  EXPECT_FALSE(Down(1, kJoystickInputUp));
  EXPECT_FALSE(Down(1, kJoystickInputRight));

  // One step short of the end reads 999 of 1000: no direction.
  pad.SetAxis(JoystickAxis::kY, 32766);
  pad.SetAxis(JoystickAxis::kX, -32767);
  manager.PollJoysticks();
  EXPECT_FALSE(Down(1, kJoystickInputDown));
  EXPECT_FALSE(Down(1, kJoystickInputLeft));
}

TEST_F(JoystickManagerPadsTest, HatSteersLikeTheStick) {
  HeadlessPad& pad = Plug();
  ASSERT_EQ(manager.Open(1000, 100), kJoyStickOpened);
  pad.SetHat(platform::kHatUp | platform::kHatRight);
  manager.PollJoysticks();
  EXPECT_TRUE(Down(1, kJoystickInputUp));
  EXPECT_TRUE(Down(1, kJoystickInputRight));
  EXPECT_FALSE(Down(1, kJoystickInputDown));
  EXPECT_FALSE(Down(1, kJoystickInputLeft));
  pad.SetHat(platform::kHatCentred);
  manager.PollJoysticks();
  EXPECT_FALSE(Down(1, kJoystickInputUp));
}

// Button n is input n + 4: button 5 is input 9, button 31 is input 35, and input 4 (button 0)
// stays up.
TEST_F(JoystickManagerPadsTest, ButtonsAreInputsFromFour) {
  HeadlessPad& pad = Plug();
  ASSERT_EQ(manager.Open(1000, 100), kJoyStickOpened);
  pad.SetButton(5, true);
  pad.SetButton(31, true);
  manager.PollJoysticks();
  EXPECT_TRUE(Down(1, 9));
  EXPECT_TRUE(Down(1, 35));
  EXPECT_FALSE(Down(1, 4));
  pad.SetButton(5, false);
  manager.PollJoysticks();
  EXPECT_FALSE(Down(1, 9));
}

// Numbers run opposite to plug order, so newer's button 1 is pad 1 input 5 and older's button 0 is
// pad 2 input 4.
TEST_F(JoystickManagerPadsTest, TheLastPadPluggedInIsNumberOne) {
  HeadlessPad& older = Plug();
  HeadlessPad& newer = Plug();
  ASSERT_EQ(manager.Open(1000, 100), kJoyStickOpened);
  ASSERT_EQ(JoyStickManager::GetJoystickCount(), 2);
  older.SetButton(0, true);
  newer.SetButton(1, true);
  manager.PollJoysticks();
  EXPECT_TRUE(Down(1, 5));
  EXPECT_FALSE(Down(1, 4));
  EXPECT_TRUE(Down(2, 4));
  EXPECT_FALSE(Down(2, 5));
}

TEST_F(JoystickManagerPadsTest, UnpluggedPadReadsReleasedAndItsReplacementTakesItsNumber) {
  HeadlessPad& pad = Plug();
  ASSERT_EQ(manager.Open(1000, 100), kJoyStickOpened);
  CKeyTable* table = manager.CreateKeyTable();
  ASSERT_NE(table, nullptr);
  // Binds confirm to pad 1, input 4, which is button 0.
  table->AddBinding(kButtonConfirm, 1, 4);
  pad.SetButton(0, true);
  manager.PollJoysticks();
  InputRecord record;
  table->BuildInputRecord(&record);
  EXPECT_EQ(record.held, 1u << kButtonConfirm);

  pad.Unplug();
  manager.PollJoysticks();
  table->BuildInputRecord(&record);
  // Unplugging clears held and reports confirm as released on the next record.
  EXPECT_EQ(record.held, 0);
  EXPECT_EQ(record.released, 1u << kButtonConfirm);
  // The first joystick keeps the unplugged result code from its failed poll.
  EXPECT_EQ(manager.GetFirstJoystick()->result, platform::kInputUnplugged);

  // Plugged in again between two polls: the same number, at once.
  HeadlessPad& replacement = Plug();
  replacement.SetButton(0, true);
  manager.PollJoysticks();
  table->BuildInputRecord(&record);
  // The replacement takes number 1 in the same poll, and its held button shows as a fresh press.
  EXPECT_EQ(record.pressed, 1u << kButtonConfirm);
  EXPECT_EQ(JoyStickManager::GetJoystickCount(), 1);
}

// Pads plugged in while the game runs: the numbers of the pads there at
// the start stay, a newcomer takes the place of an unplugged pad or joins
// the end, and the first pad of a manager that had none is announced once.
TEST_F(JoystickManagerPadsTest, PadsPluggedInWhileRunningKeepEveryNumber) {
  HeadlessPad& a = Plug();  // enumerated first: number 2
  HeadlessPad& b = Plug();  // enumerated last: number 1
  ASSERT_EQ(manager.Open(1000, 100), kJoyStickOpened);
  EXPECT_FALSE(manager.TakeFirstJoystickArrival());

  HeadlessPad& c = Plug();
  c.SetButton(0, true);
  b.SetButton(1, true);
  a.SetButton(2, true);
  manager.PollJoysticks();
  EXPECT_EQ(JoyStickManager::GetJoystickCount(), 3);
  // b is number 1 with button 1, a is number 2 with button 2, and the newcomer c joins the end as
  // number 3 with button 0.
  EXPECT_TRUE(Down(1, kJoystickInputFirstButton + 1));
  EXPECT_TRUE(Down(2, kJoystickInputFirstButton + 2));
  EXPECT_TRUE(Down(3, kJoystickInputFirstButton + 0));
  // The manager started with pads, so a newcomer is not announced as a first arrival.
  EXPECT_FALSE(manager.TakeFirstJoystickArrival());

  // Unplugging releases every input of that pad; its number waits for the
  // next pad plugged in.
  b.Unplug();
  manager.PollJoysticks();
  EXPECT_FALSE(Down(1, kJoystickInputFirstButton + 1));
  // d takes number 1, left free by b, so the count stays 3 and c stays number 3.
  HeadlessPad& d = Plug();
  d.SetButton(3, true);
  manager.PollJoysticks();
  EXPECT_EQ(JoyStickManager::GetJoystickCount(), 3);
  EXPECT_TRUE(Down(1, kJoystickInputFirstButton + 3));
  EXPECT_TRUE(Down(3, kJoystickInputFirstButton + 0));
}

// Open succeeds with no pads. The poll that finds the first pad sets the arrival flag, and the
// first Take clears it.
TEST_F(JoystickManagerPadsTest, TheFirstPadOfAManagerWithoutAnyIsAnnouncedOnce) {
  ASSERT_EQ(manager.Open(1000, 100), kJoyStickOpened);
  ASSERT_EQ(JoyStickManager::GetJoystickCount(), 0);
  manager.PollJoysticks();
  EXPECT_FALSE(manager.TakeFirstJoystickArrival());
  HeadlessPad& pad = Plug();
  pad.SetAxis(JoystickAxis::kY, 32767);
  manager.PollJoysticks();
  EXPECT_EQ(JoyStickManager::GetJoystickCount(), 1);
  EXPECT_TRUE(Down(1, kJoystickInputDown));
  EXPECT_TRUE(manager.TakeFirstJoystickArrival());
  EXPECT_FALSE(manager.TakeFirstJoystickArrival());
}

}  // namespace
