/*
 * Creates a virtual pad in SDL's joystick list, opens it, and feeds axis, button and hat values
 * into it. The constructor starts the joystick subsystem, attaches the device and opens it. Each
 * setter acts only while IsPlugged holds. Unplug detaches the device but keeps the handle open,
 * and the destructor unplugs, closes and then quits the subsystem.
 */
#include "platform/sdl_virtual/sdl_virtual_joystick.h"

#include <SDL.h>

namespace platform {

SdlVirtualJoystick::SdlVirtualJoystick(int buttonCount, VirtualPadKind kind) {
  // The pad lives in the joystick subsystem, which stays up while it does.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
  subsystemStarted_ = true;
  const SDL_JoystickType type = kind == VirtualPadKind::kGameController
                                    ? SDL_JOYSTICK_TYPE_GAMECONTROLLER
                                    : SDL_JOYSTICK_TYPE_UNKNOWN;
  // The device gets two axes (X is 0, Y is 1), buttonCount buttons and one hat; a negative index
  // means SDL refused.
  const int index = SDL_JoystickAttachVirtual(type, 2, buttonCount, 1);
  if (index < 0) return;
  joystick_ = SDL_JoystickOpen(index);
  plugged_ = joystick_ != nullptr;
}

SdlVirtualJoystick::~SdlVirtualJoystick() {
  Unplug();
  if (joystick_) SDL_JoystickClose(joystick_);
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void SdlVirtualJoystick::SetAxis(JoystickAxis axis, int16_t value) {
  if (!IsPlugged()) return;
  SDL_JoystickSetVirtualAxis(joystick_, axis == JoystickAxis::kX ? 0 : 1, value);
}

void SdlVirtualJoystick::SetButton(int button, bool down) {
  if (!IsPlugged()) return;
  SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
}

void SdlVirtualJoystick::SetHat(uint8_t directions) {
  if (!IsPlugged()) return;
  SDL_JoystickSetVirtualHat(joystick_, 0, directions);
}

void SdlVirtualJoystick::Unplug() {
  if (!IsPlugged()) return;
  plugged_ = false;
  // Device indexes move as pads come and go; the instance id does not.
  const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick_);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
      SDL_JoystickDetachVirtual(i);
      return;
    }
  }
}

}  // namespace platform
