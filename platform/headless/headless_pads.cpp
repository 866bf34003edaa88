/*
 * Pads plugged in by the program live in one process-wide list guarded by one mutex, and every
 * setter, poll, open and enumeration takes that lock. A HeadlessPad shares its record with the
 * list while plugged in and with every device opened on it. A device that outlives Unplug still
 * has a record to look at and reports failure from then on. A device copies the record's state in
 * Update and hands out that copy in ReadRaw, so reads between polls see the same values.
 */
#include "platform/headless/headless_pads.h"

#include <algorithm>
#include <mutex>

namespace platform {

// One pad's live state. The test thread moves it while the game thread
// reads it, so both go through the list's lock.
struct HeadlessPadRecord {
  int buttonCount = 0;
  bool plugged = true;
  uint64_t serial = 0;  // order of plugging in, from 1
  RawJoystickState state;
};

namespace {

struct PadList {
  std::mutex mutex;
  std::vector<std::shared_ptr<HeadlessPadRecord>> plugged;
  uint64_t lastSerial = 0;
};

PadList& Pads() {
  // A function-local static is built on first use, and C++ makes that initialisation thread-safe.
  static PadList pads;
  return pads;
}

class HeadlessPadDevice final : public MappedJoystick {
 public:
  explicit HeadlessPadDevice(std::shared_ptr<HeadlessPadRecord> record)
      : record_(std::move(record)) {}

 private:
  bool Update() override {
    std::lock_guard<std::mutex> lock(Pads().mutex);
    // After Unplug the last polled state is kept, but the device reports failure.
    if (!record_->plugged) return false;
    polled_ = record_->state;
    return true;
  }
  bool ReadRaw(RawJoystickState* raw) override {
    std::lock_guard<std::mutex> lock(Pads().mutex);
    if (!record_->plugged) return false;
    *raw = polled_;
    return true;
  }

  std::shared_ptr<HeadlessPadRecord> record_;
  RawJoystickState polled_;
};

}  // namespace

HeadlessPad::HeadlessPad(int buttonCount) : record_(std::make_shared<HeadlessPadRecord>()) {
  record_->buttonCount = buttonCount;
  PadList& pads = Pads();
  std::lock_guard<std::mutex> lock(pads.mutex);
  record_->serial = ++pads.lastSerial;
  pads.plugged.push_back(record_);
}

HeadlessPad::~HeadlessPad() { Unplug(); }

bool HeadlessPad::IsPlugged() const {
  std::lock_guard<std::mutex> lock(Pads().mutex);
  return record_->plugged;
}

void HeadlessPad::SetAxis(JoystickAxis axis, int16_t value) {
  std::lock_guard<std::mutex> lock(Pads().mutex);
  if (!record_->plugged) return;
  (axis == JoystickAxis::kX ? record_->state.x : record_->state.y) = value;
}

void HeadlessPad::SetButton(int button, bool down) {
  std::lock_guard<std::mutex> lock(Pads().mutex);
  // Buttons from 32 up to buttonCount - 1 are accepted but not stored, and any button outside the
  // pad's count is ignored.
  if (!record_->plugged || button < 0 || button >= record_->buttonCount) return;
  if (button < kJoystickButtonCount) record_->state.buttons[button] = down ? 1 : 0;
}

void HeadlessPad::SetHat(uint8_t directions) {
  std::lock_guard<std::mutex> lock(Pads().mutex);
  if (!record_->plugged) return;
  record_->state.hat = directions;
}

void HeadlessPad::Unplug() {
  PadList& pads = Pads();
  std::lock_guard<std::mutex> lock(pads.mutex);
  // A second Unplug, such as the destructor after an explicit one, returns here. Otherwise find
  // would return end(), and erasing end() is undefined.
  if (!record_->plugged) return;
  record_->plugged = false;
  pads.plugged.erase(std::find(pads.plugged.begin(), pads.plugged.end(), record_));
}

std::vector<JoystickId> EnumerateHeadlessPads(uint64_t* seenSerial) {
  PadList& pads = Pads();
  std::lock_guard<std::mutex> lock(pads.mutex);
  std::vector<JoystickId> ids;
  // The ids are positions in the current list, not serials. Example: serials 1, 2 and 3 with
  // *seenSerial 1 give ids 1 and 2, and *seenSerial becomes 3.
  for (size_t i = 0; i < pads.plugged.size(); ++i) {
    if (pads.plugged[i]->serial <= *seenSerial) continue;
    ids.push_back(JoystickId{static_cast<int32_t>(i)});
  }
  *seenSerial = pads.lastSerial;
  return ids;
}

std::unique_ptr<JoystickDevice> OpenHeadlessPad(JoystickId id, int32_t* result) {
  std::shared_ptr<HeadlessPadRecord> record;
  {
    PadList& pads = Pads();
    std::lock_guard<std::mutex> lock(pads.mutex);
    // The index is looked up in the list as it is now.
    if (id.index >= 0 && static_cast<size_t>(id.index) < pads.plugged.size())
      record = pads.plugged[static_cast<size_t>(id.index)];
  }
  if (!record) {
    *result = kInputNoDevice;
    return nullptr;
  }
  *result = kInputOk;
  // The device shares the record, which keeps it alive after the pad is unplugged or destroyed.
  return std::make_unique<HeadlessPadDevice>(std::move(record));
}

}  // namespace platform
