#pragma once
// A joystick that exists only in SDL's joystick list: a pad with an X and a
// Y axis, one hat and up to 32 buttons, moved by the program itself. The
// input devices find it like a plugged-in pad, so tests and unattended runs
// drive the real joystick path with it.
#include <cstdint>

#include "platform/input.h"

struct _SDL_Joystick;

namespace platform {

// Directions of the hat, combined with |.
inline constexpr uint8_t kHatCentred = 0x00;
inline constexpr uint8_t kHatUp = 0x01;
inline constexpr uint8_t kHatRight = 0x02;
inline constexpr uint8_t kHatDown = 0x04;
inline constexpr uint8_t kHatLeft = 0x08;

class VirtualJoystick {
 public:
  // Plugs the pad in; it is listed after every joystick already there.
  explicit VirtualJoystick(int buttonCount = kJoystickButtonCount);
  // Unplugs it.
  ~VirtualJoystick();
  VirtualJoystick(const VirtualJoystick&) = delete;
  VirtualJoystick& operator=(const VirtualJoystick&) = delete;

  // False when SDL refused the pad; the setters then do nothing.
  bool IsPlugged() const { return joystick_ != nullptr && plugged_; }

  // Raw axis values as a pad reports them: -32768 ... 32767.
  void SetAxis(JoystickAxis axis, int16_t value);
  void SetButton(int button, bool down);
  void SetHat(uint8_t directions);
  // Pulls the plug while readers may still hold the device.
  void Unplug();

 private:
  _SDL_Joystick* joystick_ = nullptr;
  bool subsystemStarted_ = false;
  bool plugged_ = false;
};

}  // namespace platform
