// The headless backend's input devices: a silent keyboard and SDL's
// joysticks without video, driven here through virtual pads.
#include "platform/headless/headless_input.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/backend.h"
#include "platform/headless/headless_input_virtual.h"

namespace platform {
namespace {

class HeadlessInputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(devices.Open(), kInputOk); }
  void TearDown() override {
    device.reset();
    devices.Close();
  }

  // Opens the last pad listed with range 1000 and a 1 % dead zone.
  void OpenLastPad() {
    const std::vector<JoystickId> ids = devices.EnumerateJoysticks();
    ASSERT_FALSE(ids.empty());
    int32_t result = kInputNoDevice;
    device = devices.CreateJoystick(ids.back(), &result);
    ASSERT_EQ(result, kInputOk);
    ASSERT_NE(device, nullptr);
    for (JoystickAxis axis : {JoystickAxis::kX, JoystickAxis::kY}) {
      ASSERT_EQ(device->SetAxisRange(axis, 1000), kInputOk);
      ASSERT_EQ(device->SetDeadZone(axis, 100), kInputOk);
    }
    ASSERT_EQ(device->Acquire(), kInputOk);
  }
  JoystickState Read() {
    JoystickState state;
    EXPECT_EQ(device->Poll(), kInputOk);
    EXPECT_EQ(device->GetState(&state), kInputOk);
    return state;
  }

  HeadlessInputDevices devices;
  std::unique_ptr<JoystickDevice> device;
};

TEST_F(HeadlessInputTest, KeyboardHasNoKeysDown) {
  int32_t result = kInputNoDevice;
  std::unique_ptr<KeyboardDevice> keyboard = devices.CreateKeyboard(&result);
  ASSERT_EQ(result, kInputOk);
  ASSERT_NE(keyboard, nullptr);
  uint8_t state[kKeyboardStateSize];
  state[44] = 1;
  EXPECT_EQ(keyboard->GetState(state), kInputNotAcquired);
  EXPECT_EQ(state[44], 0);
  keyboard->Acquire();
  EXPECT_EQ(keyboard->GetState(state), kInputOk);
  for (uint8_t byte : state) EXPECT_EQ(byte, 0);
}

TEST_F(HeadlessInputTest, BackendHandsOutItsDevices) {
  auto backend = CreateHeadlessBackend({});
  EXPECT_NE(dynamic_cast<HeadlessInputDevices*>(&backend->Input()), nullptr);
}

TEST_F(HeadlessInputTest, PadsAreListedInTheOrderTheyCame) {
  const size_t before = devices.EnumerateJoysticks().size();
  VirtualJoystick first, second;
  ASSERT_TRUE(first.IsPlugged());
  ASSERT_TRUE(second.IsPlugged());
  EXPECT_EQ(devices.EnumerateJoysticks().size(), before + 2);
  second.SetButton(3, true);
  OpenLastPad();
  EXPECT_EQ(Read().buttons[3], 1);
}

struct AxisCase {
  int16_t raw;
  int32_t value;
};

class AxisMapping : public HeadlessInputTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(AxisMapping, RawValuesSpreadOverTheRangeOutsideTheDeadZone) {
  VirtualJoystick pad;
  OpenLastPad();
  pad.SetAxis(JoystickAxis::kX, GetParam().raw);
  pad.SetAxis(JoystickAxis::kY, GetParam().raw);
  const JoystickState state = Read();
  EXPECT_EQ(state.x, GetParam().value);
  EXPECT_EQ(state.y, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Values, AxisMapping,
                         ::testing::Values(AxisCase{0, 0}, AxisCase{327, 0}, AxisCase{-327, 0},
                                           AxisCase{16547, 500}, AxisCase{32766, 999},
                                           AxisCase{32767, 1000}, AxisCase{-32767, -999},
                                           AxisCase{-32768, -1000}));

TEST_F(HeadlessInputTest, HatReadsAsTheEndStopsOfItsDirections) {
  VirtualJoystick pad;
  OpenLastPad();
  pad.SetAxis(JoystickAxis::kX, 5000);
  pad.SetHat(kHatDown | kHatLeft);
  JoystickState state = Read();
  EXPECT_EQ(state.x, -1000);
  EXPECT_EQ(state.y, 1000);
  pad.SetHat(kHatUp);
  state = Read();
  EXPECT_EQ(state.y, -1000);
  EXPECT_GT(state.x, 0) << "the stick's own X shows where the hat says nothing";
  EXPECT_LT(state.x, 1000);
}

TEST_F(HeadlessInputTest, ThirtyTwoButtonsAreReported) {
  VirtualJoystick pad(40);
  OpenLastPad();
  pad.SetButton(0, true);
  pad.SetButton(31, true);
  pad.SetButton(32, true);
  const JoystickState state = Read();
  for (int i = 0; i < kJoystickButtonCount; ++i)
    EXPECT_EQ(state.buttons[i], i == 0 || i == 31 ? 1 : 0) << i;
}

TEST_F(HeadlessInputTest, PropertiesOutOfRangeAreRefused) {
  VirtualJoystick pad;
  int32_t result = kInputNoDevice;
  device = devices.CreateJoystick(devices.EnumerateJoysticks().back(), &result);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->SetAxisRange(JoystickAxis::kX, 0), kInputBadValue);
  EXPECT_EQ(device->SetDeadZone(JoystickAxis::kY, 10001), kInputBadValue);
  EXPECT_EQ(device->SetDeadZone(JoystickAxis::kY, 10000), kInputOk);
}

TEST_F(HeadlessInputTest, ReadsFailBeforeAcquiringAndAfterUnplugging) {
  VirtualJoystick pad;
  int32_t result = kInputNoDevice;
  device = devices.CreateJoystick(devices.EnumerateJoysticks().back(), &result);
  ASSERT_NE(device, nullptr);
  JoystickState state;
  EXPECT_EQ(device->Poll(), kInputNotAcquired);
  EXPECT_EQ(device->GetState(&state), kInputNotAcquired);
  device->Acquire();

  pad.SetButton(2, true);
  pad.SetAxis(JoystickAxis::kY, -32768);
  EXPECT_EQ(Read().buttons[2], 1);
  pad.Unplug();
  EXPECT_EQ(device->Poll(), kInputUnplugged);
  EXPECT_EQ(device->GetState(&state), kInputUnplugged);
  EXPECT_EQ(state.buttons[2], 0);
  EXPECT_EQ(state.y, 0);
}

}  // namespace
}  // namespace platform
