/*
 * Turns a pad's raw report into the mapped joystick state: MapAxis scales each of the first two
 * axes by its range and dead zone, the hat then overrides those axes, and buttons become 1 or 0.
 * SetAxisRange and SetDeadZone change the per-axis settings that GetState reads. Poll and GetState
 * answer kInputNotAcquired until Acquire and after Unacquire, and kInputUnplugged when the
 * backend's Update or ReadRaw fails.
 */
#include "platform/posix/mapped_joystick.h"

#include <algorithm>

namespace platform {

int32_t MapAxis(int32_t raw, int32_t range, uint32_t deadZone) {
  // The negative side travels one step further than the positive, so each side is scaled by its
  // own length and both end stops reach exactly ±range.
  const int64_t travel = raw < 0 ? kRawAxisNegativeTravel : kRawAxisPositiveTravel;
  const int64_t magnitude = std::min<int64_t>(raw < 0 ? -int64_t{raw} : raw, travel);
  // Dead zone in raw units; with a full dead zone dead equals travel, every clamped magnitude is
  // then <= dead, and the division below never sees zero.
  const int64_t dead = travel * std::min(deadZone, kFullDeadZone) / kFullDeadZone;
  if (magnitude <= dead) return 0;
  // Example: raw 16384, range 1000, dead zone 1000 gives dead 3276 and value
  // (16384-3276)*1000/(32767-3276) = 444.
  const int64_t value = (magnitude - dead) * range / (travel - dead);
  return static_cast<int32_t>(raw < 0 ? -value : value);
}

int32_t MappedJoystick::SetAxisRange(JoystickAxis axis, int32_t range) {
  if (range <= 0) return kInputBadValue;
  Settings(axis).range = range;
  return kInputOk;
}

int32_t MappedJoystick::SetDeadZone(JoystickAxis axis, uint32_t tenThousandths) {
  if (tenThousandths > kFullDeadZone) return kInputBadValue;
  Settings(axis).deadZone = tenThousandths;
  return kInputOk;
}

int32_t MappedJoystick::Acquire() {
  acquired_ = true;
  return kInputOk;
}

void MappedJoystick::Unacquire() { acquired_ = false; }

int32_t MappedJoystick::Poll() {
  if (!acquired_) return kInputNotAcquired;
  return Update() ? kInputOk : kInputUnplugged;
}

int32_t MappedJoystick::GetState(JoystickState* state) {
  *state = JoystickState{};
  // State is zeroed before this check, so a failed call still leaves the caller a centred stick
  // and no buttons.
  if (!acquired_) return kInputNotAcquired;
  RawJoystickState raw;
  if (!ReadRaw(&raw)) return kInputUnplugged;
  state->x = MapAxis(raw.x, x_.range, x_.deadZone);
  state->y = MapAxis(raw.y, y_.range, y_.deadZone);
  // Most pads steer with a digital pad: it reads as the stick at its end
  // stops.
  if (raw.hat & kHatUp) state->y = -y_.range;
  // Checked after up, so a hat reporting both reads down; right likewise beats left.
  if (raw.hat & kHatDown) state->y = y_.range;
  if (raw.hat & kHatLeft) state->x = -x_.range;
  if (raw.hat & kHatRight) state->x = x_.range;
  for (int i = 0; i < kJoystickButtonCount; ++i) state->buttons[i] = raw.buttons[i] ? 1 : 0;
  return kInputOk;
}

}  // namespace platform
