// CKeyTable: binding lists and the input record of each logical frame.
#include "engine/input/key_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/input/joystick_manager.h"
#include "tests/engine/input/fake_input_devices.h"

namespace {

constexpr uint8_t kKeyZ = 44;
constexpr uint8_t kKeyX = 45;

// Each test gets one pad, which becomes joystick 1, and a key table made by a manager opened over
// the fake backend.
class KeyTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pad is added before Open, because Open enumerates the pads it will number.
    pad = &devices.AddPad();
    ASSERT_EQ(manager.Open(1000, 100), kJoyStickOpened);
    table = manager.CreateKeyTable();
    ASSERT_NE(table, nullptr);
  }

  // One logical frame: read the devices, build the record.
  InputRecord Frame() {
    // The keyboard and the pads are read before the record is built, because the table works from
    // the manager's last snapshots.
    manager.ReadKeyboard();
    manager.PollJoysticks();
    InputRecord record;
    table->BuildInputRecord(&record);
    return record;
  }

  fake_input::Installed backend;
  fake_input::Devices& devices = backend.Input();
  fake_input::Pad* pad = nullptr;
  // Declared after backend, so the manager is destroyed before the fake devices it uses.
  JoyStickManager manager;
  // Made by manager and belonging to it; the fixture never frees it.
  CKeyTable* table = nullptr;
};

// held follows the key on every frame, pressed and changed are set only on the frame the bit turns
// on, released is set only on the frame it turns off, and a later frame with no change clears
// changed and released.
TEST_F(KeyTableTest, KeyHeldTenFramesIsPressedOnceAndReleasedAfter) {
  ASSERT_EQ(table->AddBinding(kButtonConfirm, kKeyboardDevice, kKeyZ), 0);
  // The record is a 16-bit mask with one bit for each logical button.
  constexpr uint16_t bit = 1u << kButtonConfirm;
  devices.Press(kKeyZ, true);
  for (int frame = 0; frame < 10; ++frame) {
    const InputRecord r = Frame();
    EXPECT_EQ(r.held, bit) << frame;
    EXPECT_EQ(r.pressed, frame == 0 ? bit : 0) << frame;
    EXPECT_EQ(r.changed, frame == 0 ? bit : 0) << frame;
    EXPECT_EQ(r.released, 0) << frame;
  }
  devices.Press(kKeyZ, false);
  InputRecord r = Frame();
  EXPECT_EQ(r.held, 0);
  EXPECT_EQ(r.changed, bit);
  EXPECT_EQ(r.pressed, 0);
  EXPECT_EQ(r.released, bit);
  r = Frame();
  EXPECT_EQ(r.changed | r.released, 0);
}

struct EitherCase {
  bool key, button, held;
};

class KeyOrButton : public KeyTableTest, public ::testing::WithParamInterface<EitherCase> {};

// A button with several bindings is held when any one of them is down.
TEST_P(KeyOrButton, ButtonBoundToBothIsHeldByEither) {
  ASSERT_EQ(table->AddBinding(kButtonSecond, kKeyboardDevice, kKeyX), 0);
  ASSERT_EQ(table->AddBinding(kButtonSecond, 1, kJoystickInputFirstButton + 1), 0);
  devices.Press(kKeyX, GetParam().key);
  pad->state.buttons[1] = GetParam().button ? 1 : 0;
  EXPECT_EQ(Frame().held, GetParam().held ? 1u << kButtonSecond : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyOrButton,
                         ::testing::Values(EitherCase{false, false, false},
                                           EitherCase{true, false, true},
                                           EitherCase{false, true, true},
                                           EitherCase{true, true, true}));

// Each bit is compared with its own previous state: pause stays held without a new press, up is
// released and left pressed in the same frame, and changed is pressed or released.
TEST_F(KeyTableTest, SeveralButtonsChangeIndependently) {
  table->AddBinding(kButtonUp, 1, kJoystickInputUp);
  table->AddBinding(kButtonLeft, 1, kJoystickInputLeft);
  table->AddBinding(kButtonPause, kKeyboardDevice, 1);
  pad->state.y = -1000;
  devices.Press(1, true);
  Frame();
  pad->state.y = 0;
  pad->state.x = -1000;
  const InputRecord r = Frame();
  EXPECT_EQ(r.held, (1u << kButtonLeft) | (1u << kButtonPause));
  EXPECT_EQ(r.pressed, 1u << kButtonLeft);
  EXPECT_EQ(r.released, 1u << kButtonUp);
  EXPECT_EQ(r.changed, (1u << kButtonLeft) | (1u << kButtonUp));
  // GetPreviousMask holds the held mask of the last frame built, which the next frame's changes
  // are worked out from.
  EXPECT_EQ(table->GetPreviousMask(), r.held);
}

// Only buttons 0 to 15 fit the 16-bit mask; AddBinding and ClearBindings both return 1 for any
// other value, including the int16 limits.
TEST_F(KeyTableTest, ButtonsOutsideZeroToFifteenAreRefused) {
  for (int16_t button : {int16_t{-1}, int16_t{16}, int16_t{-32768}, int16_t{32767}}) {
    EXPECT_EQ(table->AddBinding(button, kKeyboardDevice, kKeyZ), 1) << button;
    EXPECT_EQ(table->ClearBindings(button), 1) << button;
  }
  EXPECT_EQ(table->AddBinding(0, kKeyboardDevice, kKeyZ), 0);
  EXPECT_EQ(table->AddBinding(15, kKeyboardDevice, kKeyZ), 0);
  devices.Press(kKeyZ, true);
  // 0x8001 has bit 15 and bit 0 set: one key bound to both ends of the range.
  EXPECT_EQ(Frame().held, 0x8001);
}

// AddBinding puts the new binding at the head of the button's list, and ClearBindings returns 0
// after removing every binding of that button.
TEST_F(KeyTableTest, NewBindingsGoFirstAndClearingRemovesThemAll) {
  table->AddBinding(kButtonConfirm, kKeyboardDevice, kKeyZ);
  table->AddBinding(kButtonConfirm, 1, 4);
  const CKeyBinding* first = table->GetBindings(kButtonConfirm);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->device, 1);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->input, kKeyZ);
  EXPECT_EQ(first->next->next, nullptr);

  devices.Press(kKeyZ, true);
  EXPECT_NE(Frame().held, 0);
  EXPECT_EQ(table->ClearBindings(kButtonConfirm), 0);
  EXPECT_EQ(table->GetBindings(kButtonConfirm), nullptr);
  EXPECT_EQ(Frame().held, 0);
}

TEST_F(KeyTableTest, BindingsToMissingJoysticksOrInputsNeverPress) {
  table->AddBinding(kButtonConfirm, 2, 4);  // only one pad is attached
  table->AddBinding(kButtonSecond, 1, 200);  // no such input
  pad->state.buttons[0] = 1;
  // A binding that names no attached joystick or no existing input reads as up, so nothing is
  // held.
  EXPECT_EQ(Frame().held, 0);
}

}  // namespace
