/*
 * Each Pad is shared by the test and the Joystick made from it, so the test can set its switches
 * and read back what the manager did, even after the device is gone. Devices reports one id per
 * pad, in vector order, and builds the fakes on request. Installed puts a Backend in place for its
 * lifetime and hands out its Devices, so it must outlive any engine code that reads input.
 */
#pragma once
// Input devices moved by hand: a keyboard whose bytes the test sets and
// pads whose stick values are given already on the axis range. They sit
// behind a headless backend, so engine code finds them through
// platform::Backend::Get().Input() as it finds the real ones.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/input.h"

namespace fake_input {

// Test-set switches: failCreate makes CreateJoystick refuse, and unplugged makes Poll and GetState
// report kInputUnplugged.
struct Pad {
  bool failCreate = false;
  int32_t rangeResult = platform::kInputOk;  // what SetAxisRange answers
  bool unplugged = false;
  // What GetState hands back while the pad is acquired and plugged.
  platform::JoystickState state;
  // What the manager did to it.
  int32_t rangeX = 0, rangeY = 0;
  uint32_t deadZoneX = 0, deadZoneY = 0;
  bool acquired = false;
  int polls = 0;
};

class Joystick final : public platform::JoystickDevice {
 public:
  explicit Joystick(std::shared_ptr<Pad> pad) : pad_(std::move(pad)) {}
  int32_t SetAxisRange(platform::JoystickAxis axis, int32_t range) override {
    // A non-OK rangeResult is returned without storing the range, so rangeX and rangeY keep their
    // previous values.
    if (pad_->rangeResult != platform::kInputOk) return pad_->rangeResult;
    (axis == platform::JoystickAxis::kX ? pad_->rangeX : pad_->rangeY) = range;
    return platform::kInputOk;
  }
  int32_t SetDeadZone(platform::JoystickAxis axis, uint32_t tenThousandths) override {
    (axis == platform::JoystickAxis::kX ? pad_->deadZoneX : pad_->deadZoneY) = tenThousandths;
    return platform::kInputOk;
  }
  int32_t Acquire() override {
    pad_->acquired = true;
    return platform::kInputOk;
  }
  void Unacquire() override { pad_->acquired = false; }
  int32_t Poll() override {
    ++pad_->polls;
    return pad_->unplugged ? platform::kInputUnplugged : platform::kInputOk;
  }
  int32_t GetState(platform::JoystickState* state) override {
    *state = platform::JoystickState{};
    if (!pad_->acquired) return platform::kInputNotAcquired;
    if (pad_->unplugged) return platform::kInputUnplugged;
    *state = pad_->state;
    return platform::kInputOk;
  }

 private:
  std::shared_ptr<Pad> pad_;
};

class Keyboard final : public platform::KeyboardDevice {
 public:
  // keys_ points at the Devices keys array and is copied on each GetState, so Press shows on the
  // next read; the array must outlive the keyboard.
  explicit Keyboard(const uint8_t* keys) : keys_(keys) {}
  int32_t Acquire() override { return platform::kInputOk; }
  void Unacquire() override {}
  int32_t GetState(uint8_t state[platform::kKeyboardStateSize]) override {
    std::memcpy(state, keys_, platform::kKeyboardStateSize);
    return platform::kInputOk;
  }

 private:
  const uint8_t* keys_;
};

class Devices final : public platform::InputDevices {
 public:
  int32_t Open() override {
    if (openFails) return platform::kInputUnavailable;
    ++openCount;
    return platform::kInputOk;
  }
  void Close() override { ++closeCount; }
  std::unique_ptr<platform::KeyboardDevice> CreateKeyboard(int32_t* result) override {
    *result = platform::kInputOk;
    return std::make_unique<Keyboard>(keys);
  }
  std::vector<platform::JoystickId> EnumerateJoysticks() override {
    std::vector<platform::JoystickId> ids;
    // Each id's index is the pad's position in pads, which CreateJoystick uses to find it.
    for (size_t i = 0; i < pads.size(); ++i) ids.push_back({static_cast<int32_t>(i)});
    return ids;
  }
  std::unique_ptr<platform::JoystickDevice> CreateJoystick(platform::JoystickId id,
                                                           int32_t* result) override {
    // The id must be one that EnumerateJoysticks gave, since its index is used directly into pads.
    const std::shared_ptr<Pad>& pad = pads[static_cast<size_t>(id.index)];
    if (pad->failCreate) {
      *result = platform::kInputNoDevice;
      return nullptr;
    }
    *result = platform::kInputOk;
    return std::make_unique<Joystick>(pad);
  }

  // Plugs a pad in after the ones already there.
  Pad& AddPad() { return *pads.emplace_back(std::make_shared<Pad>()); }
  // Sets kKeyDownByte while held and 0 when released.
  void Press(uint8_t key, bool down) { keys[key] = down ? platform::kKeyDownByte : 0; }

  bool openFails = false;
  int openCount = 0, closeCount = 0;
  uint8_t keys[platform::kKeyboardStateSize] = {};
  std::vector<std::shared_ptr<Pad>> pads;
};

// A headless backend whose input devices are the fakes.
class Backend final : public platform::Backend {
 public:
  // A virtual clock, so time only moves when the test moves it.
  Backend() : headless_(platform::CreateHeadlessBackend({.virtualClock = true})) {}
  const char* Name() const override { return "fake input"; }
  // The clock, windows and message boxes go to the headless backend; only input is replaced.
  platform::Clock& GetClock() override { return headless_->GetClock(); }
  platform::WindowSystem& Windows() override { return headless_->Windows(); }
  platform::InputDevices& Input() override { return devices; }
  int ShowMessageBox(const platform::MessageBoxRequest& request) override {
    return headless_->ShowMessageBox(request);
  }

  Devices devices;

 private:
  std::unique_ptr<platform::Backend> headless_;
};

// Installs a fake backend for the life of the object.
class Installed {
 public:
  Installed() {
    auto backend = std::make_unique<Backend>();
    // The raw pointer is taken before ownership moves into Install, so Input can still reach the
    // devices.
    backend_ = backend.get();
    platform::Backend::Install(std::move(backend));
  }
  // Installing nullptr removes the backend, after which references returned by Input must not be
  // used.
  ~Installed() { platform::Backend::Install(nullptr); }
  Devices& Input() { return backend_->devices; }

 private:
  Backend* backend_;
};

}  // namespace fake_input
