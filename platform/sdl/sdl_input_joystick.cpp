/*
 * Opens SDL's game controller subsystem with event delivery switched off, so devices are only
 * polled. Each wrapper's Update asks SDL for fresh state, and ReadRaw copies it into the
 * RawJoystickState its MappedJoystick base works from. Devices are listed by SDL's index, and the
 * instance ids seen go into the caller's set, so TakeArrivedJoysticks reports only devices not
 * listed before. CreateJoystick prefers a controller mapping and falls back on the raw joystick;
 * each wrapper owns its SDL handle and closes it.
 */
#include "platform/sdl/sdl_input_joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/posix/mapped_joystick.h"

namespace platform::sdl_input {
namespace {

// SdlJoystick copies SDL's hat value unchanged, so the bit values must agree.
static_assert(SDL_HAT_UP == kHatUp && SDL_HAT_RIGHT == kHatRight && SDL_HAT_DOWN == kHatDown &&
              SDL_HAT_LEFT == kHatLeft);

class SdlJoystick final : public MappedJoystick {
 public:
  explicit SdlJoystick(SDL_Joystick* joystick) : joystick_(joystick) {}
  ~SdlJoystick() override { SDL_JoystickClose(joystick_); }
  // Not copyable, since each copy would close the same handle.
  SdlJoystick(const SdlJoystick&) = delete;
  SdlJoystick& operator=(const SdlJoystick&) = delete;

 private:
  // With event delivery off, this update is what brings SDL's state up to date; it returns false
  // once the device is gone.
  bool Update() override {
    SDL_JoystickUpdate();
    return SDL_JoystickGetAttached(joystick_);
  }

  bool ReadRaw(RawJoystickState* raw) override {
    if (!SDL_JoystickGetAttached(joystick_)) return false;
    // Fields for an axis or hat the device lacks keep what raw held before.
    if (SDL_JoystickNumAxes(joystick_) > 0) raw->x = SDL_JoystickGetAxis(joystick_, 0);
    if (SDL_JoystickNumAxes(joystick_) > 1) raw->y = SDL_JoystickGetAxis(joystick_, 1);
    if (SDL_JoystickNumHats(joystick_) > 0) raw->hat = SDL_JoystickGetHat(joystick_, 0);
    // Buttons beyond the state's count are ignored.
    const int buttons = std::min(SDL_JoystickNumButtons(joystick_), kJoystickButtonCount);
    for (int i = 0; i < buttons; ++i) raw->buttons[i] = SDL_JoystickGetButton(joystick_, i);
    return true;
  }

  SDL_Joystick* joystick_;
};

// The game's button of each controller button (the key table's layout:
// 0 confirm, 1 second action, 2 and 3 the sub-weapons, 10 demonstration,
// 11 pause), so a known pad needs no set-up.
struct ControllerButton {
  SDL_GameControllerButton button;
  int gameButton;
};
// Each gameButton indexes raw->buttons unchecked, so it must stay below kJoystickButtonCount; 6
// and 7 are left to the triggers.
constexpr ControllerButton kControllerButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, 0},          {SDL_CONTROLLER_BUTTON_B, 1},
    {SDL_CONTROLLER_BUTTON_X, 2},          {SDL_CONTROLLER_BUTTON_Y, 3},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 8},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 9},
    {SDL_CONTROLLER_BUTTON_BACK, 10},      {SDL_CONTROLLER_BUTTON_START, 11},
    {SDL_CONTROLLER_BUTTON_GUIDE, 12},     {SDL_CONTROLLER_BUTTON_MISC1, 13},
    {SDL_CONTROLLER_BUTTON_PADDLE1, 14},   {SDL_CONTROLLER_BUTTON_PADDLE2, 15},
    {SDL_CONTROLLER_BUTTON_PADDLE3, 16},   {SDL_CONTROLLER_BUTTON_PADDLE4, 17},
};
// The triggers are axes; half their travel presses buttons 6 and 7.
constexpr int kLeftTriggerButton = 6;
constexpr int kRightTriggerButton = 7;
// About half of a trigger's positive range.
constexpr int16_t kTriggerPressed = 16384;

class SdlController final : public MappedJoystick {
 public:
  explicit SdlController(SDL_GameController* controller) : controller_(controller) {}
  ~SdlController() override { SDL_GameControllerClose(controller_); }
  SdlController(const SdlController&) = delete;
  SdlController& operator=(const SdlController&) = delete;

 private:
  bool Update() override {
    SDL_GameControllerUpdate();
    return SDL_GameControllerGetAttached(controller_);
  }

  bool ReadRaw(RawJoystickState* raw) override {
    if (!SDL_GameControllerGetAttached(controller_)) return false;
    raw->x = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
    raw->y = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY);
    auto down = [&](SDL_GameControllerButton b) {
      return SDL_GameControllerGetButton(controller_, b) != 0;
    };
    // A diagonal on the pad sets two bits, as a hat does.
    raw->hat = static_cast<uint8_t>((down(SDL_CONTROLLER_BUTTON_DPAD_UP) ? kHatUp : 0) |
                                    (down(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) ? kHatRight : 0) |
                                    (down(SDL_CONTROLLER_BUTTON_DPAD_DOWN) ? kHatDown : 0) |
                                    (down(SDL_CONTROLLER_BUTTON_DPAD_LEFT) ? kHatLeft : 0));
    for (const ControllerButton& entry : kControllerButtons)
      raw->buttons[entry.gameButton] = down(entry.button) ? 1 : 0;
    raw->buttons[kLeftTriggerButton] =
        SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >= kTriggerPressed;
    raw->buttons[kRightTriggerButton] =
        SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >= kTriggerPressed;
    return true;
  }

  SDL_GameController* controller_;
};

}  // namespace

int32_t OpenJoystickSubsystem(const std::string& mappingFile) {
  // The program handles Ctrl+C and SIGTERM itself; SDL's event subsystem,
  // which comes with the joysticks, would otherwise take them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The game controller subsystem brings the joysticks and SDL's database
  // of known pads.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return kInputUnavailable;
  // From here state changes only through the update calls in Update and TakeArrivedJoysticks.
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_GameControllerEventState(SDL_IGNORE);
  if (!mappingFile.empty()) {
    SDL_RWops* file = SDL_RWFromFile(mappingFile.c_str(), "rb");
    // A missing file is the usual case: the player has added no pads.
    if (file && SDL_GameControllerAddMappingsFromRW(file, 1) < 0) {
      std::fprintf(stderr, "halvo: %s: controller mappings not read (%s)\n", mappingFile.c_str(),
                   SDL_GetError());
    }
  }
  return kInputOk;
}

void CloseJoystickSubsystem() { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }

// The ids are device indices, not instance ids; every instance is marked known so
// TakeArrivedJoysticks does not report it again.
std::vector<JoystickId> EnumerateJoysticks(std::set<int32_t>* known) {
  std::vector<JoystickId> ids;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    ids.push_back(JoystickId{i});
    known->insert(SDL_JoystickGetDeviceInstanceID(i));
  }
  return ids;
}

std::vector<JoystickId> TakeArrivedJoysticks(std::set<int32_t>* known) {
  // Looks for devices that came since the last look (SDL's joystick
  // update asks its drivers), in SDL's order.
  SDL_JoystickUpdate();
  std::vector<JoystickId> ids;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
    // A negative instance is SDL's error value, and insert succeeds only for an instance not seen
    // before. Example: with known {3}, devices with instances 3 and 5 give only index 1.
    if (instance >= 0 && known->insert(instance).second) ids.push_back(JoystickId{i});
  }
  return ids;
}

std::unique_ptr<JoystickDevice> CreateJoystick(JoystickId id, int32_t* result) {
  // A pad that SDL has a mapping for but cannot open as a controller is tried again as a plain
  // joystick.
  if (SDL_IsGameController(id.index)) {
    if (SDL_GameController* controller = SDL_GameControllerOpen(id.index)) {
      *result = kInputOk;
      return std::make_unique<SdlController>(controller);
    }
  }
  SDL_Joystick* joystick = SDL_JoystickOpen(id.index);
  if (!joystick) {
    *result = kInputNoDevice;
    return nullptr;
  }
  *result = kInputOk;
  return std::make_unique<SdlJoystick>(joystick);
}

}  // namespace platform::sdl_input
