#include "platform/sdl/sdl_input_joystick.h"

#include <SDL.h>

#include <algorithm>

#include "platform/posix/mapped_joystick.h"

namespace platform::sdl_input {
namespace {

static_assert(SDL_HAT_UP == kHatUp && SDL_HAT_RIGHT == kHatRight && SDL_HAT_DOWN == kHatDown &&
              SDL_HAT_LEFT == kHatLeft);

class SdlJoystick final : public MappedJoystick {
 public:
  explicit SdlJoystick(SDL_Joystick* joystick) : joystick_(joystick) {}
  ~SdlJoystick() override { SDL_JoystickClose(joystick_); }
  SdlJoystick(const SdlJoystick&) = delete;
  SdlJoystick& operator=(const SdlJoystick&) = delete;

 private:
  bool Update() override {
    SDL_JoystickUpdate();
    return SDL_JoystickGetAttached(joystick_);
  }

  bool ReadRaw(RawJoystickState* raw) override {
    if (!SDL_JoystickGetAttached(joystick_)) return false;
    if (SDL_JoystickNumAxes(joystick_) > 0) raw->x = SDL_JoystickGetAxis(joystick_, 0);
    if (SDL_JoystickNumAxes(joystick_) > 1) raw->y = SDL_JoystickGetAxis(joystick_, 1);
    if (SDL_JoystickNumHats(joystick_) > 0) raw->hat = SDL_JoystickGetHat(joystick_, 0);
    const int buttons = std::min(SDL_JoystickNumButtons(joystick_), kJoystickButtonCount);
    for (int i = 0; i < buttons; ++i) raw->buttons[i] = SDL_JoystickGetButton(joystick_, i);
    return true;
  }

  SDL_Joystick* joystick_;
};

}  // namespace

int32_t OpenJoystickSubsystem() {
  // The program handles Ctrl+C and SIGTERM itself; SDL's event subsystem,
  // which comes with the joysticks, would otherwise take them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return kInputUnavailable;
  SDL_JoystickEventState(SDL_IGNORE);
  return kInputOk;
}

void CloseJoystickSubsystem() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }

std::vector<JoystickId> EnumerateJoysticks() {
  std::vector<JoystickId> ids;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) ids.push_back(JoystickId{i});
  return ids;
}

std::unique_ptr<JoystickDevice> CreateJoystick(JoystickId id, int32_t* result) {
  SDL_Joystick* joystick = SDL_JoystickOpen(id.index);
  if (!joystick) {
    *result = kInputNoDevice;
    return nullptr;
  }
  *result = kInputOk;
  return std::make_unique<SdlJoystick>(joystick);
}

}  // namespace platform::sdl_input
