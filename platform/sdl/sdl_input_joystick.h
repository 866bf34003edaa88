#pragma once
// Joysticks on SDL's joystick interface, started without any video.
//
// A device is brought up to date by its own Poll (SDL_JoystickUpdate), so
// it works whether or not anybody pumps SDL's events; joystick events are
// switched off so that they never pile up in an unread queue.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/input.h"

namespace platform::sdl_input {

// Starts SDL's joystick and game controller subsystems and adds the
// mappings of the file, when there is one; kInputOk or kInputUnavailable.
int32_t OpenJoystickSubsystem(const std::string& mappingFile);
void CloseJoystickSubsystem();
// The joysticks SDL lists now, in its order; their instances join known.
std::vector<JoystickId> EnumerateJoysticks(std::set<int32_t>* known);
// The joysticks listed now whose instance is not in known yet (they join).
std::vector<JoystickId> TakeArrivedJoysticks(std::set<int32_t>* known);
// A pad SDL knows as a game controller (its own database or the mapping
// file) reads through the controller mapping: the left stick and the
// digital pad steer, A B X Y are buttons 0 to 3, the shoulders 4 and 5,
// the triggers 6 and 7, the stick presses 8 and 9, back 10, start 11.
// Opens the one listed at id; null with kInputNoDevice when SDL cannot.
std::unique_ptr<JoystickDevice> CreateJoystick(JoystickId id, int32_t* result);

}  // namespace platform::sdl_input
