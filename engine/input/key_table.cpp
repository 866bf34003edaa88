/*
 * Keeps a singly linked list of owned bindings for each of the sixteen logical buttons, and builds
 * a frame's record by asking the manager whether any binding is down. Each build stores its held
 * mask, so the next build can derive changed, pressed and released from it.
 */
#include "engine/input/key_table.h"

#include "engine/input/joystick_manager.h"

namespace {

bool IsButton(int16_t button) { return button >= 0 && button < kLogicalButtonCount; }

}  // namespace

CKeyTable::~CKeyTable() {
  for (int16_t button = 0; button < kLogicalButtonCount; ++button) ClearBindings(button);
}

int CKeyTable::AddBinding(int16_t button, uint8_t device, uint8_t input) {
  if (!IsButton(button)) return 1;
  CKeyBinding* binding = new CKeyBinding;
  if (!binding) return 1;
  binding->device = device;
  binding->input = input;
  binding->next = bindings_[button];
  bindings_[button] = binding;
  return 0;
}

int CKeyTable::ClearBindings(int16_t button) {
  if (!IsButton(button)) return 1;
  // Each binding is unlinked before it is deleted, so the head never points at freed memory.
  while (CKeyBinding* binding = bindings_[button]) {
    bindings_[button] = binding->next;
    delete binding;
  }
  return 0;
}

const CKeyBinding* CKeyTable::GetBindings(int button) const {
  return button >= 0 && button < kLogicalButtonCount ? bindings_[button] : nullptr;
}

bool CKeyTable::IsDown(const CKeyBinding& binding) const {
  if (!manager_) return false;
  if (binding.device == kKeyboardDevice) return manager_->IsKeyDown(binding.input);
  return manager_->IsJoystickInputDown(binding.device, binding.input);
}

void CKeyTable::BuildInputRecord(InputRecord* record) {
  uint16_t held = 0;
  for (int button = 0; button < kLogicalButtonCount; ++button) {
    // The first binding found down decides; the rest are not looked at.
    for (const CKeyBinding* binding = bindings_[button]; binding; binding = binding->next) {
      if (IsDown(*binding)) {
        held = static_cast<uint16_t>(held | (1u << button));
        break;
      }
    }
  }
  // Example: previous held 0101 and held 0110 give changed 0011, pressed 0010 and released 0001.
  const uint16_t changed = static_cast<uint16_t>(held ^ previousHeld_);
  record->held = held;
  record->changed = changed;
  record->pressed = static_cast<uint16_t>(held & changed);
  record->released = static_cast<uint16_t>(~held & changed);
  previousHeld_ = held;
}
