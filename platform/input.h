#pragma once
// The keyboard and the joysticks, shaped after the classic desktop input
// interface the engine's input manager expects.
//
// The keyboard is a 256-byte state indexed by DirectInput key codes (the
// PC keyboard's scan codes: Esc 1, Z 44, up arrow 200, ...), a byte being
// 0x80 while its key is down. The main thread's event pump keeps that state;
// the game thread reads a copy of it.
//
// Joysticks are listed once when asked, in the system's order. Each reports
// its X and Y axis mapped to -range ... +range with a dead zone around the
// centre (only a stick pushed all the way reaches the range), its first
// hat (digital pad) as the extreme axis values of the directions it shows,
// and 32 buttons (1 down, 0 up). An opened joystick that is unplugged fails
// its reads from then on; plugged back in, it is a new joystick that a new
// enumeration or TakeArrivedJoysticks finds.
//
// Every operation returns a result code: kInputOk or a failure below.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

inline constexpr int32_t kInputOk = 0;
inline constexpr int32_t kInputUnavailable = -1;  // the input system cannot be started
inline constexpr int32_t kInputNoDevice = -2;     // the device cannot be opened
inline constexpr int32_t kInputNotAcquired = -3;  // read before Acquire or after Unacquire
inline constexpr int32_t kInputUnplugged = -4;    // the device went away
inline constexpr int32_t kInputBadValue = -5;     // a property value out of its range

inline bool InputSucceeded(int32_t result) { return result >= 0; }

inline constexpr int kKeyboardStateSize = 256;
inline constexpr uint8_t kKeyDownByte = 0x80;
inline constexpr int kJoystickButtonCount = 32;

class KeyboardDevice {
 public:
  virtual ~KeyboardDevice() = default;
  virtual int32_t Acquire() = 0;
  virtual void Unacquire() = 0;
  // Copies the 256-byte key state. On failure the state is all zero.
  virtual int32_t GetState(uint8_t state[kKeyboardStateSize]) = 0;
};

enum class JoystickAxis { kX, kY };

struct JoystickState {
  int32_t x = 0;  // -range ... +range, 0 at rest
  int32_t y = 0;  // -range (up) ... +range (down)
  uint8_t buttons[kJoystickButtonCount] = {};
};

class JoystickDevice {
 public:
  virtual ~JoystickDevice() = default;
  // Values are reported from -range to +range; range must be above 0.
  virtual int32_t SetAxisRange(JoystickAxis axis, int32_t range) = 0;
  // In ten-thousandths of the axis travel (0 ... 10000).
  virtual int32_t SetDeadZone(JoystickAxis axis, uint32_t tenThousandths) = 0;
  virtual int32_t Acquire() = 0;
  virtual void Unacquire() = 0;
  // Brings the device's state up to date.
  virtual int32_t Poll() = 0;
  // The state as of the last Poll. On failure the state is all at rest.
  virtual int32_t GetState(JoystickState* state) = 0;
};

// One joystick found by EnumerateJoysticks.
struct JoystickId {
  int32_t index = 0;  // position in the system's list at enumeration time
};

class InputDevices {
 public:
  virtual ~InputDevices() = default;
  // Starts the input system; kInputOk or kInputUnavailable. Each success is
  // matched by one Close.
  virtual int32_t Open() = 0;
  virtual void Close() = 0;
  // The system keyboard; null with the reason in *result.
  virtual std::unique_ptr<KeyboardDevice> CreateKeyboard(int32_t* result) = 0;
  // The attached joysticks, in the system's order.
  virtual std::vector<JoystickId> EnumerateJoysticks() = 0;
  // The joysticks plugged in since the last EnumerateJoysticks or
  // TakeArrivedJoysticks, in the system's order; their ids are good for
  // CreateJoystick until the next call. A backend that cannot tell gives
  // none.
  virtual std::vector<JoystickId> TakeArrivedJoysticks() { return {}; }
  // Opens one of them; null with the reason in *result.
  virtual std::unique_ptr<JoystickDevice> CreateJoystick(JoystickId id, int32_t* result) = 0;
};

// Devices of a backend that has none: the input system cannot be started.
class UnavailableInputDevices final : public InputDevices {
 public:
  int32_t Open() override { return kInputUnavailable; }
  void Close() override {}
  std::unique_ptr<KeyboardDevice> CreateKeyboard(int32_t* result) override {
    *result = kInputNoDevice;
    return nullptr;
  }
  std::vector<JoystickId> EnumerateJoysticks() override { return {}; }
  std::unique_ptr<JoystickDevice> CreateJoystick(JoystickId, int32_t* result) override {
    *result = kInputNoDevice;
    return nullptr;
  }
};

}  // namespace platform
