#pragma once
// The joysticks of the headless backend: pads plugged in by the program
// itself, each with an X and a Y axis, one hat and up to 32 buttons. No
// physical device is ever read, so a headless run sees exactly the pads its
// tests plug in and behaves the same on every machine.
//
// The pads form one list for the whole process, in the order they were
// plugged in; the headless input devices enumerate and open them like a
// system's joysticks. A device reads its pad's state as of its last Poll.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input.h"
#include "platform/posix/mapped_joystick.h"

namespace platform {

struct HeadlessPadRecord;

class HeadlessPad {
 public:
  // Plugs the pad in; it is listed after every pad already there.
  explicit HeadlessPad(int buttonCount = kJoystickButtonCount);
  // Unplugs it.
  ~HeadlessPad();
  HeadlessPad(const HeadlessPad&) = delete;
  HeadlessPad& operator=(const HeadlessPad&) = delete;

  // True from plugging in until Unplug; the setters do nothing after.
  bool IsPlugged() const;

  // Raw axis values as a pad reports them: -32768 ... 32767.
  void SetAxis(JoystickAxis axis, int16_t value);
  // Buttons from 0 to buttonCount - 1; only the first 32 are read.
  void SetButton(int button, bool down);
  void SetHat(uint8_t directions);
  // Pulls the plug while readers may still hold the device.
  void Unplug();

 private:
  std::shared_ptr<HeadlessPadRecord> record_;
};

// The pads plugged in now after the one numbered *seenSerial (0: all), in
// the order they came; *seenSerial becomes the last pad's number.
std::vector<JoystickId> EnumerateHeadlessPads(uint64_t* seenSerial);
// Opens the pad listed at id; null with kInputNoDevice when none is there.
std::unique_ptr<JoystickDevice> OpenHeadlessPad(JoystickId id, int32_t* result);

}  // namespace platform
