/*
 * Input devices of the headless backend: a keyboard whose keys always read as up, and pads taken
 * from the process-wide headless pad list. seenSerial_ holds the newest pad number already
 * reported. EnumerateJoysticks reports every plugged pad, and TakeArrivedJoysticks reports only
 * the pads plugged in after the last call to either.
 */
#include "platform/headless/headless_input.h"

#include <cstring>

#include "platform/headless/headless_pads.h"

namespace platform {
namespace {

class SilentKeyboard final : public KeyboardDevice {
 public:
  int32_t Acquire() override {
    acquired_ = true;
    return kInputOk;
  }
  void Unacquire() override { acquired_ = false; }
  int32_t GetState(uint8_t state[kKeyboardStateSize]) override {
    std::memset(state, 0, kKeyboardStateSize);
    // The state is zeroed even when not acquired; only the result shows acquisition.
    return acquired_ ? kInputOk : kInputNotAcquired;
  }

 private:
  bool acquired_ = false;
};

}  // namespace

int32_t HeadlessInputDevices::Open() { return kInputOk; }

void HeadlessInputDevices::Close() {}

std::unique_ptr<KeyboardDevice> HeadlessInputDevices::CreateKeyboard(int32_t* result) {
  *result = kInputOk;
  return std::make_unique<SilentKeyboard>();
}

std::vector<JoystickId> HeadlessInputDevices::EnumerateJoysticks() {
  // Resetting to 0 lists every pad plugged in now and marks them all as seen.
  seenSerial_ = 0;
  return EnumerateHeadlessPads(&seenSerial_);
}

std::vector<JoystickId> HeadlessInputDevices::TakeArrivedJoysticks() {
  return EnumerateHeadlessPads(&seenSerial_);
}

std::unique_ptr<JoystickDevice> HeadlessInputDevices::CreateJoystick(JoystickId id,
                                                                     int32_t* result) {
  return OpenHeadlessPad(id, result);
}

}  // namespace platform
