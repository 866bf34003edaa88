#pragma once
// Joysticks on SDL's joystick interface, for both backends: the desktop
// one and the headless one, which starts only SDL's joystick subsystem.
// Everything is inline because the two backends' libraries both compile
// it and neither links the other.
//
// A device is brought up to date by its own Poll (SDL_JoystickUpdate), so
// it works whether or not anybody pumps SDL's events; joystick events are
// switched off so that they never pile up in an unread queue.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input.h"

namespace platform::sdl_input {

inline constexpr int32_t kRawAxisNegativeTravel = 32768;
inline constexpr int32_t kRawAxisPositiveTravel = 32767;
inline constexpr uint32_t kFullDeadZone = 10000;

// An SDL axis value (-32768 ... 32767) on -range ... +range. Values within
// the dead zone read 0; the rest of the travel is spread over the whole
// range, so only the end stop reads exactly +-range.
inline int32_t MapAxis(int32_t raw, int32_t range, uint32_t deadZone) {
  const int64_t travel = raw < 0 ? kRawAxisNegativeTravel : kRawAxisPositiveTravel;
  const int64_t magnitude = std::min<int64_t>(raw < 0 ? -int64_t{raw} : raw, travel);
  const int64_t dead = travel * std::min(deadZone, kFullDeadZone) / kFullDeadZone;
  if (magnitude <= dead) return 0;
  const int64_t value = (magnitude - dead) * range / (travel - dead);
  return static_cast<int32_t>(raw < 0 ? -value : value);
}

class SdlJoystick final : public JoystickDevice {
 public:
  explicit SdlJoystick(SDL_Joystick* joystick) : joystick_(joystick) {}
  ~SdlJoystick() override { SDL_JoystickClose(joystick_); }
  SdlJoystick(const SdlJoystick&) = delete;
  SdlJoystick& operator=(const SdlJoystick&) = delete;

  int32_t SetAxisRange(JoystickAxis axis, int32_t range) override {
    if (range <= 0) return kInputBadValue;
    Settings(axis).range = range;
    return kInputOk;
  }
  int32_t SetDeadZone(JoystickAxis axis, uint32_t tenThousandths) override {
    if (tenThousandths > kFullDeadZone) return kInputBadValue;
    Settings(axis).deadZone = tenThousandths;
    return kInputOk;
  }
  int32_t Acquire() override {
    acquired_ = true;
    return kInputOk;
  }
  void Unacquire() override { acquired_ = false; }

  int32_t Poll() override {
    if (!acquired_) return kInputNotAcquired;
    SDL_JoystickUpdate();
    return SDL_JoystickGetAttached(joystick_) ? kInputOk : kInputUnplugged;
  }

  int32_t GetState(JoystickState* state) override {
    *state = JoystickState{};
    if (!acquired_) return kInputNotAcquired;
    if (!SDL_JoystickGetAttached(joystick_)) return kInputUnplugged;
    if (SDL_JoystickNumAxes(joystick_) > 0)
      state->x = MapAxis(SDL_JoystickGetAxis(joystick_, 0), x_.range, x_.deadZone);
    if (SDL_JoystickNumAxes(joystick_) > 1)
      state->y = MapAxis(SDL_JoystickGetAxis(joystick_, 1), y_.range, y_.deadZone);
    // Most pads steer with a digital pad: it reads as the stick at its end
    // stops.
    if (SDL_JoystickNumHats(joystick_) > 0) {
      const Uint8 hat = SDL_JoystickGetHat(joystick_, 0);
      if (hat & SDL_HAT_UP) state->y = -y_.range;
      if (hat & SDL_HAT_DOWN) state->y = y_.range;
      if (hat & SDL_HAT_LEFT) state->x = -x_.range;
      if (hat & SDL_HAT_RIGHT) state->x = x_.range;
    }
    const int buttons = std::min(SDL_JoystickNumButtons(joystick_), kJoystickButtonCount);
    for (int i = 0; i < buttons; ++i)
      state->buttons[i] = SDL_JoystickGetButton(joystick_, i) ? 1 : 0;
    return kInputOk;
  }

 private:
  struct AxisSettings {
    int32_t range = kRawAxisPositiveTravel;
    uint32_t deadZone = 0;
  };
  AxisSettings& Settings(JoystickAxis axis) { return axis == JoystickAxis::kX ? x_ : y_; }

  SDL_Joystick* joystick_;
  AxisSettings x_, y_;
  bool acquired_ = false;
};

// Starts SDL's joystick subsystem without its video.
inline int32_t OpenJoystickSubsystem() {
  // The program handles Ctrl+C and SIGTERM itself; SDL's event subsystem,
  // which comes with the joysticks, would otherwise take them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return kInputUnavailable;
  SDL_JoystickEventState(SDL_IGNORE);
  return kInputOk;
}

inline void CloseJoystickSubsystem() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }

inline std::vector<JoystickId> EnumerateJoysticks() {
  std::vector<JoystickId> ids;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) ids.push_back(JoystickId{i});
  return ids;
}

inline std::unique_ptr<JoystickDevice> CreateJoystick(JoystickId id, int32_t* result) {
  SDL_Joystick* joystick = SDL_JoystickOpen(id.index);
  if (!joystick) {
    *result = kInputNoDevice;
    return nullptr;
  }
  *result = kInputOk;
  return std::make_unique<SdlJoystick>(joystick);
}

}  // namespace platform::sdl_input
