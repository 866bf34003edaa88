#pragma once
// The input devices of the headless backend: a keyboard nobody types on
// and the joysticks SDL's joystick subsystem finds, started without any
// video. SDL's virtual joysticks (see headless_input_virtual.h) appear
// here like real ones.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input.h"

namespace platform {

class HeadlessInputDevices final : public InputDevices {
 public:
  int32_t Open() override;
  void Close() override;
  // A keyboard whose keys are all up.
  std::unique_ptr<KeyboardDevice> CreateKeyboard(int32_t* result) override;
  std::vector<JoystickId> EnumerateJoysticks() override;
  std::unique_ptr<JoystickDevice> CreateJoystick(JoystickId id, int32_t* result) override;
};

}  // namespace platform
