/*
 * A typed test suite that any joystick backend can run, given a Source type with two members:
 * Devices, the device list opened in SetUp and closed in TearDown, and Pad, a simulated pad.
 * Constructing a Pad plugs it in, and destroying it removes it from the list. Tests build Pads
 * first, then open the newest through OpenLastPad, which sets range and dead zone and acquires, or
 * through CreateLastPad, which does neither. Read then polls before reading state. TearDown drops
 * the device before closing the list it came from.
 */
#pragma once
// What every backend's joysticks must do, checked against one source of
// pads: its input devices (Devices) and a pad the test moves (Pad). Each
// test program instantiates the cases for the sources it links.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input.h"
#include "platform/posix/mapped_joystick.h"

namespace platform {

template <typename Source>
class JoystickSourceTest : public ::testing::Test {
 protected:
  using Pad = typename Source::Pad;

  void SetUp() override { ASSERT_EQ(devices.Open(), kInputOk); }
  void TearDown() override {
    // The device was created from devices, so it is released before the list is closed.
    device.reset();
    devices.Close();
  }

  // Opens the last pad listed with range 1000 and a 1 % dead zone.
  void OpenLastPad() {
    // The newest pad is the last one listed, because listing follows arrival order. Each test
    // constructs its Pad just before opening.
    const std::vector<JoystickId> ids = devices.EnumerateJoysticks();
    ASSERT_FALSE(ids.empty());
    // The result is preset to a failure code, so a CreateJoystick that never writes it fails the
    // check.
    int32_t result = kInputNoDevice;
    device = devices.CreateJoystick(ids.back(), &result);
    ASSERT_EQ(result, kInputOk);
    ASSERT_NE(device, nullptr);
    for (JoystickAxis axis : {JoystickAxis::kX, JoystickAxis::kY}) {
      ASSERT_EQ(device->SetAxisRange(axis, 1000), kInputOk);
      // A dead zone of 100 is the 1 % in the comment above, so the dead-zone unit is a hundredth
      // of a percent. That matches 10000 being the largest value accepted below.
      ASSERT_EQ(device->SetDeadZone(axis, 100), kInputOk);
    }
    // Poll and GetState fail until the device is acquired.
    ASSERT_EQ(device->Acquire(), kInputOk);
  }
  // Opens the last pad listed without acquiring it.
  void CreateLastPad() {
    int32_t result = kInputNoDevice;
    device = devices.CreateJoystick(devices.EnumerateJoysticks().back(), &result);
    ASSERT_NE(device, nullptr);
  }
  JoystickState Read() {
    JoystickState state;
    // EXPECT rather than ASSERT, so a failed read is recorded and the test still gets a state
    // back.
    EXPECT_EQ(device->Poll(), kInputOk);
    EXPECT_EQ(device->GetState(&state), kInputOk);
    return state;
  }

  typename Source::Devices devices;
  std::unique_ptr<JoystickDevice> device;
};

TYPED_TEST_SUITE_P(JoystickSourceTest);

TYPED_TEST_P(JoystickSourceTest, PadsAreListedInTheOrderTheyCame) {
  // Pads from elsewhere may already be listed, so counts are compared relative to this one.
  const size_t before = this->devices.EnumerateJoysticks().size();
  typename TestFixture::Pad first, second;
  ASSERT_TRUE(first.IsPlugged());
  ASSERT_TRUE(second.IsPlugged());
  EXPECT_EQ(this->devices.EnumerateJoysticks().size(), before + 2);
  // Pressing a button only on second and reading it through the last-listed pad shows that second
  // is listed last.
  second.SetButton(3, true);
  this->OpenLastPad();
  EXPECT_EQ(this->Read().buttons[3], 1);
}

// A pad plugged in while the game runs is reported once, after the pads
// listed before it, and opens like them; an unplugged one is not reported.
TYPED_TEST_P(JoystickSourceTest, PadsPluggedInLaterArriveOnce) {
  typename TestFixture::Pad early;
  const std::vector<JoystickId> listed = this->devices.EnumerateJoysticks();
  // early was plugged before the listing, so it does not count as arrived.
  EXPECT_TRUE(this->devices.TakeArrivedJoysticks().empty());
  {
    typename TestFixture::Pad gone;
    // Unplugged before the arrivals are taken, so gone is never reported.
    gone.Unplug();
    typename TestFixture::Pad late;
    late.SetButton(5, true);
    const std::vector<JoystickId> arrived = this->devices.TakeArrivedJoysticks();
    ASSERT_EQ(arrived.size(), 1u);
    // Taking arrivals empties them; a second call returns nothing.
    EXPECT_TRUE(this->devices.TakeArrivedJoysticks().empty());
    int32_t result = kInputNoDevice;
    this->device = this->devices.CreateJoystick(arrived[0], &result);
    ASSERT_NE(this->device, nullptr);
    ASSERT_EQ(this->device->Acquire(), kInputOk);
    EXPECT_EQ(this->Read().buttons[5], 1);
    this->device.reset();
  }
  // Leaving the block destroys gone and late, so the listing shrinks back to its earlier size.
  EXPECT_EQ(this->devices.EnumerateJoysticks().size(), listed.size());
}

TYPED_TEST_P(JoystickSourceTest, RawValuesSpreadOverTheRangeOutsideTheDeadZone) {
  struct AxisCase {
    int16_t raw;
    int32_t value;
  };
  // With range 1000 and a 1 % dead zone, raw values up to ±327 read 0. Beyond that the rest is
  // spread so that 16547 reads 500. Only the extremes 32767 and -32768 reach ±1000; one step
  // inside them reads 999 or -999.
  const AxisCase cases[] = {{0, 0},        {327, 0},       {-327, 0},       {16547, 500},
                            {32766, 999},  {32767, 1000},  {-32767, -999},  {-32768, -1000}};
  typename TestFixture::Pad pad;
  this->OpenLastPad();
  for (const AxisCase& c : cases) {
    pad.SetAxis(JoystickAxis::kX, c.raw);
    // Both axes get the same raw value, so one read checks both mappings.
    pad.SetAxis(JoystickAxis::kY, c.raw);
    const JoystickState state = this->Read();
    EXPECT_EQ(state.x, c.value) << c.raw;
    EXPECT_EQ(state.y, c.value) << c.raw;
  }
}

TYPED_TEST_P(JoystickSourceTest, HatReadsAsTheEndStopsOfItsDirections) {
  typename TestFixture::Pad pad;
  this->OpenLastPad();
  pad.SetAxis(JoystickAxis::kX, 5000);
  // The hat sets the axes it names to their end stops: down gives y = 1000 and left gives x =
  // -1000, overriding the stick's X of 5000.
  pad.SetHat(kHatDown | kHatLeft);
  JoystickState state = this->Read();
  EXPECT_EQ(state.x, -1000);
  EXPECT_EQ(state.y, 1000);
  // Up names no horizontal direction, so X falls back to the stick's raw 5000: positive, but short
  // of the end.
  pad.SetHat(kHatUp);
  state = this->Read();
  EXPECT_EQ(state.y, -1000);
  EXPECT_GT(state.x, 0) << "the stick's own X shows where the hat says nothing";
  EXPECT_LT(state.x, 1000);
}

TYPED_TEST_P(JoystickSourceTest, ThirtyTwoButtonsAreReported) {
  // The pad has 40 buttons, but only the first kJoystickButtonCount are reported. Button 32 is
  // pressed yet must read 0.
  typename TestFixture::Pad pad(40);
  this->OpenLastPad();
  pad.SetButton(0, true);
  pad.SetButton(31, true);
  pad.SetButton(32, true);
  const JoystickState state = this->Read();
  for (int i = 0; i < kJoystickButtonCount; ++i)
    EXPECT_EQ(state.buttons[i], i == 0 || i == 31 ? 1 : 0) << i;
}

TYPED_TEST_P(JoystickSourceTest, PropertiesOutOfRangeAreRefused) {
  typename TestFixture::Pad pad;
  this->CreateLastPad();
  // A range of 0 is refused; the dead zone accepts 10000 but refuses 10001.
  EXPECT_EQ(this->device->SetAxisRange(JoystickAxis::kX, 0), kInputBadValue);
  EXPECT_EQ(this->device->SetDeadZone(JoystickAxis::kY, 10001), kInputBadValue);
  EXPECT_EQ(this->device->SetDeadZone(JoystickAxis::kY, 10000), kInputOk);
}

TYPED_TEST_P(JoystickSourceTest, ReadsFailBeforeAcquiringAndAfterUnplugging) {
  typename TestFixture::Pad pad;
  this->CreateLastPad();
  JoystickDevice& device = *this->device;
  JoystickState state;
  EXPECT_EQ(device.Poll(), kInputNotAcquired);
  EXPECT_EQ(device.GetState(&state), kInputNotAcquired);
  device.Acquire();

  pad.SetButton(2, true);
  // Y is pushed to its minimum so the check after unplugging shows the state was cleared, not left
  // at its last value.
  pad.SetAxis(JoystickAxis::kY, -32768);
  EXPECT_EQ(this->Read().buttons[2], 1);
  pad.Unplug();
  EXPECT_EQ(device.Poll(), kInputUnplugged);
  EXPECT_EQ(device.GetState(&state), kInputUnplugged);
  // After unplugging, GetState still writes the state, with buttons and axes zeroed.
  EXPECT_EQ(state.buttons[2], 0);
  EXPECT_EQ(state.y, 0);
}

// Only the tests listed here run when a program instantiates the suite for its sources.
REGISTER_TYPED_TEST_SUITE_P(JoystickSourceTest, PadsAreListedInTheOrderTheyCame,
                            PadsPluggedInLaterArriveOnce,
                            RawValuesSpreadOverTheRangeOutsideTheDeadZone,
                            HatReadsAsTheEndStopsOfItsDirections, ThirtyTwoButtonsAreReported,
                            PropertiesOutOfRangeAreRefused,
                            ReadsFailBeforeAcquiringAndAfterUnplugging);

}  // namespace platform
