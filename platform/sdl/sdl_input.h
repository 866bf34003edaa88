#pragma once
// The input devices of the desktop backend: the keyboard as the window
// thread's event pump sees it, and the joysticks through SDL.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"

namespace platform {

// The DirectInput key code of an SDL scancode; 0 for keys that have none.
uint8_t DirectInputKeyOf(int32_t sdlScancode);

// The window thread's event pump reports every key going down or up here
// (repeats included; they change nothing).
void RecordKeyboardKey(int32_t sdlScancode, bool down);
// Lets every key go (a new backend starts with all keys up).
void ReleaseAllKeyboardKeys();

class SdlInputDevices final : public InputDevices {
 public:
  // mappingFile: SDL game-controller mappings added to SDL's own (may be
  // missing or empty).
  explicit SdlInputDevices(std::string mappingFile = "") : mappingFile_(std::move(mappingFile)) {}
  int32_t Open() override;
  void Close() override;
  std::unique_ptr<KeyboardDevice> CreateKeyboard(int32_t* result) override;
  std::vector<JoystickId> EnumerateJoysticks() override;
  std::vector<JoystickId> TakeArrivedJoysticks() override;
  std::unique_ptr<JoystickDevice> CreateJoystick(JoystickId id, int32_t* result) override;

 private:
  std::string mappingFile_;
  std::set<int32_t> known_;  // instances listed so far
};

}  // namespace platform
