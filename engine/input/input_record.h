#pragma once
#include <cstdint>

// One logical frame of input: four masks over the sixteen logical buttons
// (bit i = button i). This is also the layout a replay stores per frame.
struct InputRecord {
  uint16_t held = 0;      // down now
  uint16_t changed = 0;   // down now xor down in the previous frame
  uint16_t pressed = 0;   // changed and down
  uint16_t released = 0;  // changed and up
};

// The 8 bytes of a stored record: the four masks in that order, 16-bit
// little-endian each.
inline constexpr int kInputRecordBytes = 8;
inline void EncodeInputRecord(const InputRecord& record, uint8_t* bytes) {
  const uint16_t masks[4] = {record.held, record.changed, record.pressed, record.released};
  for (int i = 0; i < 4; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(masks[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(masks[i] >> 8);
  }
}
inline InputRecord DecodeInputRecord(const uint8_t* bytes) {
  auto word = [bytes](int i) {
    return static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  };
  return {word(0), word(1), word(2), word(3)};
}

// Logical buttons.
enum LogicalButton : int {
  kButtonUp = 0,
  kButtonDown = 1,
  kButtonLeft = 2,
  kButtonRight = 3,
  kButtonConfirm = 4,
  kButtonSecond = 5,
  kButtonNextWeapon = 6,
  kButtonPreviousWeapon = 7,
  kButtonDemonstration = 14,
  kButtonPause = 15,
};
