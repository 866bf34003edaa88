#pragma once
// CKeyTable: which keyboard keys and joystick inputs press each of the
// sixteen logical buttons, and the input record built from them once per
// logical frame. Key tables belong to the joystick manager that created
// them and read its devices.
#include <cstdint>

#include "engine/core/yam_object.h"
#include "engine/input/input_record.h"

class JoyStickManager;

inline constexpr int kLogicalButtonCount = 16;
inline constexpr uint8_t kKeyboardDevice = 0;  // device numbers from 1 are joysticks

// One way to press a button: a DirectInput key code on the keyboard, or an
// input index of joystick number `device`.
class CKeyBinding : public YAMObject {
  YAM_RUNTIME_CLASS(CKeyBinding, YAMObject)

 public:
  CKeyBinding* next = nullptr;
  uint8_t device = kKeyboardDevice;
  uint8_t input = 0;
};

class CKeyTable : public YAMObject {
  YAM_RUNTIME_CLASS(CKeyTable, YAMObject)

 public:
  explicit CKeyTable(JoyStickManager* manager) : manager_(manager) {}
  ~CKeyTable() override;
  CKeyTable(const CKeyTable&) = delete;
  CKeyTable& operator=(const CKeyTable&) = delete;

  // Puts the binding at the front of the button's list. 1 when the button
  // is outside 0 ... 15 or no memory is left, else 0.
  int AddBinding(int16_t button, uint8_t device, uint8_t input);
  // Frees the button's bindings; 1 when the button is outside 0 ... 15.
  int ClearBindings(int16_t button);

  // The four masks of this frame from the manager's last reads.
  void BuildInputRecord(InputRecord* record);

  const CKeyBinding* GetBindings(int button) const;
  uint16_t GetPreviousMask() const { return previousHeld_; }

 private:
  friend class JoyStickManager;  // keeps its list of tables

  bool IsDown(const CKeyBinding& binding) const;

  CKeyTable* previousTable_ = nullptr;
  CKeyTable* nextTable_ = nullptr;
  uint16_t previousHeld_ = 0;  // held of the last build
  CKeyBinding* bindings_[kLogicalButtonCount] = {};
  JoyStickManager* manager_;
};
