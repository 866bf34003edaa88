#pragma once
// The part of a joystick device that every backend shares: the axis range
// and dead zone settings, acquiring, and turning what a pad reports (raw
// axis values, hat directions, buttons) into a JoystickState. A backend
// supplies only how its pad is brought up to date and read.
#include <cstdint>

#include "platform/input.h"

namespace platform {

// Directions of a pad's hat (digital pad), combined with |.
inline constexpr uint8_t kHatCentred = 0x00;
inline constexpr uint8_t kHatUp = 0x01;
inline constexpr uint8_t kHatRight = 0x02;
inline constexpr uint8_t kHatDown = 0x04;
inline constexpr uint8_t kHatLeft = 0x08;

inline constexpr int32_t kRawAxisNegativeTravel = 32768;
inline constexpr int32_t kRawAxisPositiveTravel = 32767;
inline constexpr uint32_t kFullDeadZone = 10000;

// What a pad reports before any mapping: its first two axes as -32768 ...
// 32767, its first hat, and its first 32 buttons (1 down, 0 up).
struct RawJoystickState {
  int32_t x = 0;
  int32_t y = 0;
  uint8_t hat = kHatCentred;
  uint8_t buttons[kJoystickButtonCount] = {};
};

// A raw axis value on -range ... +range. Values within the dead zone read
// 0; the rest of the travel is spread over the whole range, so only the end
// stop reads exactly +-range.
int32_t MapAxis(int32_t raw, int32_t range, uint32_t deadZone);

class MappedJoystick : public JoystickDevice {
 public:
  int32_t SetAxisRange(JoystickAxis axis, int32_t range) final;
  int32_t SetDeadZone(JoystickAxis axis, uint32_t tenThousandths) final;
  int32_t Acquire() final;
  void Unacquire() final;
  int32_t Poll() final;
  int32_t GetState(JoystickState* state) final;

 protected:
  // Brings the pad's raw state up to date; false once it is unplugged.
  virtual bool Update() = 0;
  // The raw state as of the last Update; false once the pad is unplugged.
  virtual bool ReadRaw(RawJoystickState* raw) = 0;

 private:
  struct AxisSettings {
    int32_t range = kRawAxisPositiveTravel;
    uint32_t deadZone = 0;
  };
  AxisSettings& Settings(JoystickAxis axis) { return axis == JoystickAxis::kX ? x_ : y_; }

  AxisSettings x_, y_;
  bool acquired_ = false;
};

}  // namespace platform
