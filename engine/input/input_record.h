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
