#pragma once
// The input devices of the headless backend: a keyboard nobody types on
// and the pads the program plugs in itself (headless_pads.h). No SDL and
// no physical device is involved.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input.h"

namespace platform {

class HeadlessInputDevices final : public InputDevices {
 public:
  // Always kInputOk: the pad list needs no starting.
  int32_t Open() override;
  void Close() override;
  // A keyboard whose keys are all up.
  std::unique_ptr<KeyboardDevice> CreateKeyboard(int32_t* result) override;
  std::vector<JoystickId> EnumerateJoysticks() override;
  std::vector<JoystickId> TakeArrivedJoysticks() override;
  std::unique_ptr<JoystickDevice> CreateJoystick(JoystickId id, int32_t* result) override;

 private:
  uint64_t seenSerial_ = 0;
};

}  // namespace platform
