#pragma once
// Posting the panels' pictures and numbers into a stage's draw list.
#include <cstdint>

#include "game/frame/draw_list.h"

namespace stage_panel {

inline constexpr uint32_t kNumberKey = 256;

inline CDrawRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return {left, top, right, bottom};
}

// What a number is drawn with: the picture, its digit cells, the step
// between digits (the tens may be further from the units), sort key and
// transparency.
struct DigitStyle {
  int32_t image;
  const CDrawRect* cells;
  int32_t step;
  int32_t tensStep = 0;  // 0: the same as step
  uint32_t key = kNumberKey;
  int32_t transparency = 0;
};

inline void Post(CDrawList& list, int32_t image, uint32_t key, int32_t x, int32_t y,
          const CDrawRect* rect, int32_t transparency = 0) {
  list.AddRequest(image, key, x, y, 0, 0, rect, transparency, 0xFFFFFF, 0, 0.0, 0.0, 0.0, 0, 1.0,
                  1.0, 0.0, nullptr, 0, 0);
}

// Draws value from its units digit at unitsX leftward; a value of 0 draws
// one digit when zeroDrawn, nothing otherwise. Returns where the next digit
// would have gone.
inline int32_t PostNumber(CDrawList& list, const DigitStyle& style, uint32_t value, int32_t unitsX,
                   int32_t y, bool zeroDrawn, int minimumDigits = 1) {
  int32_t x = unitsX;
  int digits = 0;
  if (value == 0 && !zeroDrawn) return x;
  do {
    Post(list, style.image, style.key, x, y, &style.cells[value % 10], style.transparency);
    x -= digits == 0 && style.tensStep != 0 ? style.tensStep : style.step;
    value /= 10;
    ++digits;
  } while (value != 0 || digits < minimumDigits);
  return x;
}

inline uint32_t NotNegative(int32_t value) { return value < 0 ? 0u : static_cast<uint32_t>(value); }

}  // namespace stage_panel
