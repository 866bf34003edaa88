/*
 * Keeps the process's single open input manager: Open starts the platform input system and opens
 * the keyboard and the joysticks enumerated then, and each device's setup result stays in its
 * record instead of failing the call. Each frame, ReadKeyboard copies the key bytes, and
 * PollJoysticks first adopts newly arrived joysticks, then turns each stick's axes and buttons
 * into 0/1 inputs. Key tables created here read those records, so Close frees them before the
 * devices and the input system.
 */
#include "engine/input/joystick_manager.h"

#include <cstring>

#include "engine/input/key_table.h"
#include "platform/backend.h"

namespace {

// Only one manager may be open in the process; it owns the devices.
bool gManagerOpen = false;
// Counts the records made by Open and by arrivals that found no record to reuse, including records
// whose device failed to open; only Open resets it, Close does not.
uint16_t gJoystickCount = 0;

using platform::InputSucceeded;
using platform::JoystickAxis;

}  // namespace

uint16_t JoyStickManager::GetJoystickCount() { return gJoystickCount; }

int16_t JoyStickManager::Open(int32_t axisRange, int32_t deadZone) {
  if (gManagerOpen) return kJoyStickAlreadyOpen;
  // The flag is taken before the input system starts, so Open returning kJoyStickNoInputSystem
  // still holds it until Close, which the destructor runs.
  gManagerOpen = true;
  holdsOpenFlag_ = true;
  gJoystickCount = 0;

  platform::InputDevices& devices = platform::Backend::Get().Input();
  createResult_ = devices.Open();
  if (!InputSucceeded(createResult_)) return kJoyStickNoInputSystem;
  input_ = &devices;
  axisRange_ = axisRange;
  deadZone_ = deadZone;

  OpenKeyboard();
  for (platform::JoystickId id : devices.EnumerateJoysticks()) OpenJoystick(id);
  return kJoyStickOpened;
}

void JoyStickManager::OpenKeyboard() {
  keyboard_ = new JoyStickKeyboardRecord;
  if (!keyboard_) return;
  keyboard_->device = input_->CreateKeyboard(&keyboard_->result);
  if (!keyboard_->device) return;
  // A keyboard that cannot be acquired simply fails its reads.
  keyboard_->device->Acquire();
}

void JoyStickManager::OpenJoystick(platform::JoystickId id) {
  JoyStickRecord* record = new JoyStickRecord;
  if (!record) return;
  OpenDevice(record, id);
  // Front of the list, counted even when the device could not be opened.
  record->next = joysticks_;
  if (joysticks_) joysticks_->previous = record;
  joysticks_ = record;
  ++gJoystickCount;
}

void JoyStickManager::OpenDevice(JoyStickRecord* record, platform::JoystickId id) {
  record->device = input_->CreateJoystick(id, &record->result);
  if (record->device) {
    platform::JoystickDevice& device = *record->device;
    const uint32_t deadZone = static_cast<uint32_t>(deadZone_);
    // Each step runs only while the earlier ones succeeded, so result keeps the first failing
    // step's code, or Acquire's when all pass. With no device, the result CreateJoystick wrote is
    // kept.
    int32_t result = device.SetAxisRange(JoystickAxis::kX, axisRange_);
    if (InputSucceeded(result)) result = device.SetAxisRange(JoystickAxis::kY, axisRange_);
    if (InputSucceeded(result)) result = device.SetDeadZone(JoystickAxis::kX, deadZone);
    if (InputSucceeded(result)) result = device.SetDeadZone(JoystickAxis::kY, deadZone);
    if (InputSucceeded(result)) result = device.Acquire();
    record->result = result;
  }
}

void JoyStickManager::AdoptArrivedJoysticks() {
  for (platform::JoystickId id : input_->TakeArrivedJoysticks()) {
    // The first place whose pad went away, so numbers stay where they are.
    JoyStickRecord* last = nullptr;
    JoyStickRecord* place = nullptr;
    // The scan stops at the first free record: no device, a last result of unplugged, or a fresh
    // Poll that reports unplugged. It therefore polls each device it passes, and when nothing is
    // free, last ends on the tail.
    for (JoyStickRecord* record = joysticks_; record && !place; record = record->next) {
      if (!record->device || record->result == platform::kInputUnplugged ||
          record->device->Poll() == platform::kInputUnplugged)
        place = record;
      last = record;
    }
    if (place) {
      if (place->device) place->device->Unacquire();
      place->device.reset();
      // The departed pad's last presses are cleared so they are not reported before the new pad is
      // read; the count stays, since no record is added.
      std::memset(place->inputs, 0, sizeof place->inputs);
      OpenDevice(place, id);
      continue;
    }
    JoyStickRecord* record = new JoyStickRecord;
    if (!record) return;
    OpenDevice(record, id);
    record->previous = last;
    if (last) {
      last->next = record;
    } else {
      // An empty list means this is the manager's first joystick, which TakeFirstJoystickArrival
      // reports once.
      joysticks_ = record;
      firstJoystickArrived_ = true;
    }
    ++gJoystickCount;
  }
}

bool JoyStickManager::TakeFirstJoystickArrival() {
  const bool arrived = firstJoystickArrived_;
  firstJoystickArrived_ = false;
  return arrived;
}

void JoyStickManager::ReadKeyboard() {
  if (!keyboard_ || !keyboard_->device) return;
  keyboard_->result = keyboard_->device->GetState(keyboard_->keys);
}

void JoyStickManager::PollJoysticks() {
  if (input_) AdoptArrivedJoysticks();
  for (JoyStickRecord* record = joysticks_; record; record = record->next) {
    if (!record->device) continue;
    record->device->Poll();
    // A failed read leaves the state at rest: everything released.
    platform::JoystickState state;
    record->result = record->device->GetState(&state);
    // A direction counts only at exactly the end of the range: with axisRange 1000, y = -1000 sets
    // up, and y = -999 sets nothing.
    const auto direction = [](int32_t value, int32_t end) -> uint8_t { return value == end; };
    record->inputs[kJoystickInputUp] = direction(state.y, -axisRange_);
    record->inputs[kJoystickInputDown] = direction(state.y, axisRange_);
    record->inputs[kJoystickInputLeft] = direction(state.x, -axisRange_);
    record->inputs[kJoystickInputRight] = direction(state.x, axisRange_);
    std::memcpy(record->inputs + kJoystickInputFirstButton, state.buttons, sizeof state.buttons);
  }
}

bool JoyStickManager::IsKeyDown(uint8_t key) const {
  return keyboard_ && keyboard_->keys[key] != 0;
}

bool JoyStickManager::IsJoystickInputDown(uint8_t number, uint8_t input) const {
  if (number == 0 || input >= kJoystickInputCount) return false;
  const JoyStickRecord* record = joysticks_;
  // Number n walks n - 1 links, so number 3 is joysticks_->next->next; a number past the end of
  // the list gives false.
  for (int step = 1; step < number && record; ++step) record = record->next;
  return record && record->inputs[input] != 0;
}

CKeyTable* JoyStickManager::CreateKeyTable() {
  CKeyTable* table = new CKeyTable(this);
  if (!table) return nullptr;
  table->nextTable_ = keyTables_;
  if (keyTables_) keyTables_->previousTable_ = table;
  keyTables_ = table;
  return table;
}

void JoyStickManager::FreeKeyTables() {
  while (keyTables_) {
    CKeyTable* next = keyTables_->nextTable_;
    delete keyTables_;
    keyTables_ = next;
  }
}

void JoyStickManager::Close() {
  // Tables go first because they point at this manager, devices are unacquired before their
  // records free them, and the input system closes last. Every pointer is cleared, so a second
  // call, such as the destructor's after an explicit Close, changes nothing more.
  FreeKeyTables();
  if (keyboard_) {
    if (keyboard_->device) keyboard_->device->Unacquire();
    delete keyboard_;
    keyboard_ = nullptr;
  }
  while (joysticks_) {
    JoyStickRecord* next = joysticks_->next;
    if (joysticks_->device) joysticks_->device->Unacquire();
    delete joysticks_;
    joysticks_ = next;
  }
  if (input_) {
    input_->Close();
    input_ = nullptr;
  }
  // A manager that was refused never held the flag and must not clear it.
  if (holdsOpenFlag_) {
    gManagerOpen = false;
    holdsOpenFlag_ = false;
  }
}
