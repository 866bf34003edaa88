#pragma once
// Joysticks on SDL's joystick interface, started without any video.
//
// A device is brought up to date by its own Poll (SDL_JoystickUpdate), so
// it works whether or not anybody pumps SDL's events; joystick events are
// switched off so that they never pile up in an unread queue.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input.h"

namespace platform::sdl_input {

// Starts SDL's joystick subsystem; kInputOk or kInputUnavailable.
int32_t OpenJoystickSubsystem();
void CloseJoystickSubsystem();
// The joysticks SDL lists now, in its order.
std::vector<JoystickId> EnumerateJoysticks();
// Opens the one listed at id; null with kInputNoDevice when SDL cannot.
std::unique_ptr<JoystickDevice> CreateJoystick(JoystickId id, int32_t* result);

}  // namespace platform::sdl_input
