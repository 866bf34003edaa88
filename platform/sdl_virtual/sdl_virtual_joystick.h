#pragma once
// A joystick that exists only in SDL's joystick list: a pad with an X and a
// Y axis, one hat and up to 32 buttons, moved by the program itself. The
// SDL backend's input devices find it like a plugged-in pad, so tests drive
// SDL's real joystick path with it. Only tests link this library; the
// headless backend has pads of its own (platform/headless/headless_pads.h).
#include <cstdint>

#include "platform/input.h"
#include "platform/posix/mapped_joystick.h"

struct _SDL_Joystick;

namespace platform {

// A plain joystick is read by its raw axes, hat and buttons; a game
// controller is one SDL knows by its mapping (for a virtual controller:
// A B X Y back guide start left-stick right-stick left-shoulder
// right-shoulder are buttons 0 to 10, the digital pad buttons 11 to 14),
// and is read through that mapping.
enum class VirtualPadKind { kJoystick, kGameController };

class SdlVirtualJoystick {
 public:
  // Plugs the pad in; it is listed after every joystick already there.
  explicit SdlVirtualJoystick(int buttonCount = kJoystickButtonCount,
                              VirtualPadKind kind = VirtualPadKind::kJoystick);
  // Unplugs it.
  ~SdlVirtualJoystick();
  SdlVirtualJoystick(const SdlVirtualJoystick&) = delete;
  SdlVirtualJoystick& operator=(const SdlVirtualJoystick&) = delete;

  // False when SDL refused the pad; the setters then do nothing.
  bool IsPlugged() const { return joystick_ != nullptr && plugged_; }

  // Raw axis values as a pad reports them: -32768 ... 32767.
  void SetAxis(JoystickAxis axis, int16_t value);
  void SetButton(int button, bool down);
  // Directions of platform/posix/mapped_joystick.h (kHatUp, ...).
  void SetHat(uint8_t directions);
  // Pulls the plug while readers may still hold the device.
  void Unplug();

 private:
  _SDL_Joystick* joystick_ = nullptr;
  bool subsystemStarted_ = false;
  bool plugged_ = false;
};

}  // namespace platform
