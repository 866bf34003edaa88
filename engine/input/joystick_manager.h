#pragma once
// JoyStickManager: opens the keyboard and every attached joystick once at
// start-up, reads them once per logical frame on the game thread and owns
// the key tables that turn them into input records (key_table.h).
//
// Joysticks are numbered from 1 in the order of the manager's list, and a
// joystick found at opening goes to the front of it: number 1 is the one
// enumerated last. A joystick plugged in while the game runs keeps every
// number as it is: it takes the place of the first unplugged one, or else
// joins the end of the list. Each joystick has 36 inputs: 0 up, 1 down, 2 left, 3 right (the
// stick at exactly the end of its axis range) and 4 + n for button n.
#include <cstdint>
#include <memory>

#include "engine/core/yam_object.h"
#include "platform/input.h"

class CKeyTable;

// Results of Open.
inline constexpr int16_t kJoyStickOpened = 0;
inline constexpr int16_t kJoyStickAlreadyOpen = -2;
inline constexpr int16_t kJoyStickNoInputSystem = -3;

inline constexpr int kKeyboardKeyCount = platform::kKeyboardStateSize;
inline constexpr uint8_t kJoystickInputUp = 0;
inline constexpr uint8_t kJoystickInputDown = 1;
inline constexpr uint8_t kJoystickInputLeft = 2;
inline constexpr uint8_t kJoystickInputRight = 3;
inline constexpr uint8_t kJoystickInputFirstButton = 4;
inline constexpr int kJoystickInputCount = kJoystickInputFirstButton + platform::kJoystickButtonCount;

// The keyboard as last read; a key is down when its byte is not 0.
class JoyStickKeyboardRecord : public YAMObject {
  YAM_RUNTIME_CLASS(JoyStickKeyboardRecord, YAMObject)

 public:
  int32_t result = platform::kInputOk;  // of the last step that ran
  std::unique_ptr<platform::KeyboardDevice> device;
  uint8_t keys[kKeyboardKeyCount] = {};
};

// One joystick as last polled; each input is 1 (pressed) or 0.
class JoyStickRecord : public YAMObject {
  YAM_RUNTIME_CLASS(JoyStickRecord, YAMObject)

 public:
  JoyStickRecord* previous = nullptr;
  JoyStickRecord* next = nullptr;
  int32_t result = platform::kInputOk;
  std::unique_ptr<platform::JoystickDevice> device;  // null when it could not be opened
  uint8_t inputs[kJoystickInputCount] = {};
};

class JoyStickManager : public YAMObject {
  YAM_RUNTIME_CLASS(JoyStickManager, YAMObject)

 public:
  JoyStickManager() = default;
  ~JoyStickManager() override { Close(); }
  JoyStickManager(const JoyStickManager&) = delete;
  JoyStickManager& operator=(const JoyStickManager&) = delete;

  // Opens the input system, the keyboard and every joystick attached now.
  // axisRange: the stick reads -axisRange ... +axisRange; deadZone in
  // ten-thousandths of it. kJoyStickAlreadyOpen when a manager is open in
  // the process, kJoyStickNoInputSystem when the input system cannot be
  // started. A keyboard or joystick that fails to open does not fail Open;
  // its record keeps the failing result.
  int16_t Open(int32_t axisRange, int32_t deadZone);
  // Frees every key table with its bindings, releases the devices and the
  // input system and lets another manager open.
  void Close();

  // Game thread, once per logical frame. Polling first opens the joysticks
  // plugged in since the last poll.
  void ReadKeyboard();
  void PollJoysticks();
  // True once after a poll that gave the manager its first joystick while
  // it had none (the key assignment binds joysticks only when there is one).
  bool TakeFirstJoystickArrival();

  // A key table with sixteen empty buttons, owned by this manager.
  CKeyTable* CreateKeyTable();

  bool IsKeyDown(uint8_t key) const;
  // Joystick number (1 = first of the list) and input index; false when
  // there is no such joystick or input.
  bool IsJoystickInputDown(uint8_t number, uint8_t input) const;

  const JoyStickKeyboardRecord* GetKeyboard() const { return keyboard_; }
  const JoyStickRecord* GetFirstJoystick() const { return joysticks_; }
  int32_t GetCreateResult() const { return createResult_; }
  int32_t GetAxisRange() const { return axisRange_; }
  int32_t GetDeadZone() const { return deadZone_; }

  // The joysticks the open manager found (reset by every Open).
  static uint16_t GetJoystickCount();

 private:
  void OpenKeyboard();
  void OpenJoystick(platform::JoystickId id);
  // Creates and sets up the record's device; the record keeps the result.
  void OpenDevice(JoyStickRecord* record, platform::JoystickId id);
  void AdoptArrivedJoysticks();
  void FreeKeyTables();

  int32_t createResult_ = platform::kInputOk;
  platform::InputDevices* input_ = nullptr;  // set while the input system is open
  JoyStickKeyboardRecord* keyboard_ = nullptr;
  JoyStickRecord* joysticks_ = nullptr;
  int32_t axisRange_ = 0;
  int32_t deadZone_ = 0;
  CKeyTable* keyTables_ = nullptr;
  bool holdsOpenFlag_ = false;  // this manager is the process's open one
  bool firstJoystickArrived_ = false;
};
