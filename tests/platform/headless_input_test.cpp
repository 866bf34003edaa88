// The headless backend's input devices: a silent keyboard and the pads the
// program plugs in itself.
#include "platform/headless/headless_input.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/backend.h"
#include "platform/headless/headless_pads.h"
#include "tests/platform/joystick_source_cases.h"

namespace platform {
namespace {

// Binds the shared joystick cases to the headless device list and to the pad type the test plugs
// in itself.
struct HeadlessPads {
  using Devices = HeadlessInputDevices;
  using Pad = HeadlessPad;
};
// Runs the JoystickSourceTest cases on the headless types.
INSTANTIATE_TYPED_TEST_SUITE_P(Headless, JoystickSourceTest, HeadlessPads);

using HeadlessInputTest = JoystickSourceTest<HeadlessPads>;

TEST_F(HeadlessInputTest, KeyboardHasNoKeysDown) {
  int32_t result = kInputNoDevice;
  std::unique_ptr<KeyboardDevice> keyboard = devices.CreateKeyboard(&result);
  ASSERT_EQ(result, kInputOk);
  ASSERT_NE(keyboard, nullptr);
  uint8_t state[kKeyboardStateSize];
  // A mark that GetState must clear even when it refuses the read.
  state[44] = 1;
  EXPECT_EQ(keyboard->GetState(state), kInputNotAcquired);
  EXPECT_EQ(state[44], 0);
  // Only after Acquire does the read succeed, and then every byte is zero.
  keyboard->Acquire();
  EXPECT_EQ(keyboard->GetState(state), kInputOk);
  for (uint8_t byte : state) EXPECT_EQ(byte, 0);
}

TEST_F(HeadlessInputTest, BackendHandsOutItsDevices) {
  auto backend = CreateHeadlessBackend({});
  EXPECT_NE(dynamic_cast<HeadlessInputDevices*>(&backend->Input()), nullptr);
}

// No device of the machine shows: only what the program plugged in, and a
// listed index that went away opens nothing.
TEST_F(HeadlessInputTest, OnlyThePadsPluggedInAreListed) {
  EXPECT_TRUE(devices.EnumerateJoysticks().empty());
  {
    // Pads join the list while they exist; unplugging one drops it from the list without
    // destroying it.
    HeadlessPad first, second;
    EXPECT_EQ(devices.EnumerateJoysticks().size(), 2u);
    first.Unplug();
    EXPECT_FALSE(first.IsPlugged());
    EXPECT_EQ(devices.EnumerateJoysticks().size(), 1u);
    second.SetButton(1, true);
    // With the first pad unplugged, the second takes its place as the only listed pad.
    OpenLastPad();
    EXPECT_EQ(Read().buttons[1], 1) << "the pad after an unplugged one moves up";
  }
  EXPECT_TRUE(devices.EnumerateJoysticks().empty());
  int32_t result = kInputOk;
  // Both pads are gone at the end of the block, so index 0 opens nothing and reports
  // kInputNoDevice.
  EXPECT_EQ(devices.CreateJoystick(JoystickId{0}, &result), nullptr);
  EXPECT_EQ(result, kInputNoDevice);
}

TEST_F(HeadlessInputTest, ADeviceReadsItsPadAsOfItsLastPoll) {
  HeadlessPad pad;
  OpenLastPad();
  pad.SetButton(4, true);
  JoystickState state;
  // The device's state is from before the button went down, so button 4 still reads up; Read, from
  // the shared fixture, gives the pressed state.
  EXPECT_EQ(device->GetState(&state), kInputOk);
  EXPECT_EQ(state.buttons[4], 0);
  EXPECT_EQ(Read().buttons[4], 1);
}

}  // namespace
}  // namespace platform
