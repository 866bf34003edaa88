#pragma once
// CUserKeyAssignment: the player's keys for logical buttons 4 to 15, one
// keyboard key and one joystick input each, kept in DataE\UserKey.dat and
// applied to the key table. Buttons 0 to 3 (the directions) are always the
// arrow keys and the first joystick's stick.
//
// The file: the letters 'k' 'a', the 12 keyboard keys, the 12 joystick
// inputs (26 bytes).
#include <cstdint>

#include "engine/core/yam_object.h"

class CKeyTable;

inline constexpr int kUserKeySlotCount = 12;      // slot k is logical button 4 + k
inline constexpr uint32_t kUserKeyFileSize = 26;

class CUserKeyAssignment : public YAMObject {
  YAM_RUNTIME_CLASS(CUserKeyAssignment, YAMObject)

 public:
  CUserKeyAssignment() { RestoreDefaults(); }

  // The key table that Apply and BindFixedDefaults rebuild.
  void SetKeyTable(CKeyTable* table) { keyTable_ = table; }

  void RestoreDefaults();
  // 0, or 1 when the file cannot be opened (silently) or has no proper
  // file type (with a message). A short file changes only the slots it
  // holds.
  int Load(const char* path);
  // Always 0; failures are shown.
  int Save(const char* path);
  // Rebuilds the key table from the record: 0, or 1 when no joystick is
  // attached (only the keyboard is bound then).
  int Apply();
  // Rebuilds the key table from the defaults, leaving the record alone.
  int BindFixedDefaults();

  uint8_t keyboardKeys[kUserKeySlotCount] = {};   // DirectInput key codes
  uint8_t joystickInputs[kUserKeySlotCount] = {};  // joystick input indexes

 private:
  void BindKeyboard(const uint8_t* keys);

  CKeyTable* keyTable_ = nullptr;
};
