/*
 * Holds the player's twelve keyboard keys and twelve joystick inputs, reads and writes them as a
 * 26-byte record behind a two-letter file type, and rebuilds the key table from them. Apply and
 * BindFixedDefaults both clear every logical button first, then bind the four directions before
 * the assigned slots, so nothing from an earlier layout survives. SetKeyTable must be called
 * before either rebuild has any effect. Load changes only the record, so Apply has to follow it
 * for the table to match.
 */
#include "game/resources/user_key_assignment.h"

#include <algorithm>
#include <string_view>

#include "engine/core/command_file.h"
#include "engine/core/file_object.h"
#include "engine/core/strings.h"
#include "engine/input/joystick_manager.h"
#include "engine/input/key_table.h"
#include "platform/message_box.h"

namespace {

constexpr uint8_t kFileType[2] = {'k', 'a'};

// DirectInput key codes.
constexpr uint8_t kKeyUpArrow = 200;
constexpr uint8_t kKeyDownArrow = 208;
constexpr uint8_t kKeyLeftArrow = 203;
constexpr uint8_t kKeyRightArrow = 205;

// Z, X, C, V, A, S, D, F, left Ctrl, right Ctrl, Tab, Esc.
constexpr uint8_t kDefaultKeyboardKeys[kUserKeySlotCount] = {44, 45, 46, 47, 30,  31,
                                                             32, 33, 29, 157, 15, 1};
// Joystick buttons 0 to 11.
constexpr uint8_t kDefaultJoystickInputs[kUserKeySlotCount] = {4,  5,  6,  7,  8,  9,
                                                               10, 11, 12, 13, 14, 15};

constexpr uint8_t kFirstJoystick = 1;
constexpr int16_t kFirstAssignedButton = 4;

constexpr std::string_view kLoadCaption = "Error";
constexpr std::string_view kNoFileType = "において、FileTypeの取得に失敗しました。";
constexpr std::string_view kWrongFileType = "において、FileTypeの照合に失敗しました。";
constexpr std::string_view kWriteCaption = "エラー";
constexpr std::string_view kWriteError = "において書き込みエラー";

// The message is appended to the path, so the box names the file first and then says what failed.
void ShowPathMessage(const char* path, std::string_view textUtf8, std::string_view captionUtf8) {
  const EString text = EString(path) + EString::FromUtf8(textUtf8);
  const EString caption = EString::FromUtf8(captionUtf8);
  platform::ShowMessageBox(text.GetText(), caption.GetText(),
                           platform::kMbOk | platform::kMbIconError);
}

// Clears buttons 0 to kLogicalButtonCount - 1, the directions included, so the bindings are
// rebuilt from nothing.
void ClearAllBindings(CKeyTable& table) {
  for (int16_t button = 0; button < kLogicalButtonCount; ++button) table.ClearBindings(button);
}

}  // namespace

void CUserKeyAssignment::RestoreDefaults() {
  std::copy(std::begin(kDefaultKeyboardKeys), std::end(kDefaultKeyboardKeys), keyboardKeys);
  std::copy(std::begin(kDefaultJoystickInputs), std::end(kDefaultJoystickInputs),
            joystickInputs);
}

int CUserKeyAssignment::Load(const char* path) {
  ERawFile file;
  // A file that does not open returns 1 with no message and leaves the record untouched.
  if (file.Open(path, kFileOpenData) != 0) return 1;
  uint8_t type[2] = {};
  // Fewer than two bytes means the file type is missing; the record is left as it was.
  if (file.Read(type, sizeof type) < sizeof type) {
    ShowPathMessage(path, kNoFileType, kLoadCaption);
    return 1;
  }
  // Any two bytes other than 'k' 'a' are reported as a mismatch, again before any slot changes.
  if (type[0] != kFileType[0] || type[1] != kFileType[1]) {
    ShowPathMessage(path, kWrongFileType, kLoadCaption);
    return 1;
  }
  // Byte by byte: a short file changes only the slots it reaches.
  for (int i = 0; i < 2 * kUserKeySlotCount; ++i) {
    uint8_t value = 0;
    if (file.Read(&value, 1) != 1) break;
    // Byte i goes to keyboard slot i below 12 and to joystick slot i - 12 from there on: a 20-byte
    // file (2 type bytes plus 18) sets all 12 keys and joystick slots 0 to 5.
    if (i < kUserKeySlotCount)
      keyboardKeys[i] = value;
    else
      joystickInputs[i - kUserKeySlotCount] = value;
  }
  file.Close();
  return 0;
}

int CUserKeyAssignment::Save(const char* path) {
  ERawFile file;
  // A failed open is shown and the method continues, so a failed save still ends by returning 0.
  if (file.Open(path, kFileCreateAlone) != 0) ShowOpenFailure(path);
  uint8_t bytes[kUserKeyFileSize];
  bytes[0] = kFileType[0];
  bytes[1] = kFileType[1];
  // The layout is bytes 0 and 1 for the type, 2 to 13 for the keyboard slots and 14 to 25 for the
  // joystick slots, 26 bytes in all.
  std::copy(std::begin(keyboardKeys), std::end(keyboardKeys), bytes + 2);
  std::copy(std::begin(joystickInputs), std::end(joystickInputs), bytes + 2 + kUserKeySlotCount);
  // A file that did not open writes nothing, which is reported here too.
  if (file.Write(bytes, kUserKeyFileSize) < kUserKeyFileSize)
    ShowPathMessage(path, kWriteError, kWriteCaption);
  file.Close();
  return 0;
}

void CUserKeyAssignment::BindKeyboard(const uint8_t* keys) {
  // The directions are bound to the arrow keys whatever the record holds.
  keyTable_->AddBinding(kButtonUp, kKeyboardDevice, kKeyUpArrow);
  keyTable_->AddBinding(kButtonDown, kKeyboardDevice, kKeyDownArrow);
  keyTable_->AddBinding(kButtonLeft, kKeyboardDevice, kKeyLeftArrow);
  keyTable_->AddBinding(kButtonRight, kKeyboardDevice, kKeyRightArrow);
  // Slot k binds logical button 4 + k: slot 0 is button 4 and slot 11 is button 15.
  for (int k = 0; k < kUserKeySlotCount; ++k)
    keyTable_->AddBinding(static_cast<int16_t>(kFirstAssignedButton + k), kKeyboardDevice,
                          keys[k]);
}

int CUserKeyAssignment::Apply() {
  if (keyTable_) {
    ClearAllBindings(*keyTable_);
    BindKeyboard(keyboardKeys);
  }
  // With no joystick the keyboard bindings stay in place and 1 is returned; this check runs even
  // when there is no key table.
  if (JoyStickManager::GetJoystickCount() == 0) return 1;
  if (keyTable_) {
    // The directions go to the first joystick's fixed direction inputs, in the same order as the
    // arrow keys.
    keyTable_->AddBinding(kButtonUp, kFirstJoystick, kJoystickInputUp);
    keyTable_->AddBinding(kButtonDown, kFirstJoystick, kJoystickInputDown);
    keyTable_->AddBinding(kButtonLeft, kFirstJoystick, kJoystickInputLeft);
    keyTable_->AddBinding(kButtonRight, kFirstJoystick, kJoystickInputRight);
    for (int k = 0; k < kUserKeySlotCount; ++k)
      keyTable_->AddBinding(static_cast<int16_t>(kFirstAssignedButton + k), kFirstJoystick,
                            joystickInputs[k]);
  }
  return 0;
}

int CUserKeyAssignment::BindFixedDefaults() {
  // Without a key table nothing happens, and 0 is returned just as on success.
  if (!keyTable_) return 0;
  ClearAllBindings(*keyTable_);
  BindKeyboard(kDefaultKeyboardKeys);
  // Joystick input i presses logical button i, so the key assignment scene
  // reads the input a player pressed as the button number it produced.
  for (int16_t button = 0; button < kLogicalButtonCount; ++button)
    keyTable_->AddBinding(button, kFirstJoystick, static_cast<uint8_t>(button));
  return 0;
}
