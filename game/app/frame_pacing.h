#pragma once
// How many logical frames of 16 ms a pass of the game loop advances.
#include <cstdint>

namespace platform {
class Clock;
}

inline constexpr uint32_t kFrameTickMs = 16;
inline constexpr uint32_t kLateInTickMs = 8;
inline constexpr uint32_t kMaxFramesPerPass = 3;

// Times are milliseconds since startTime on the clock. Waits for the next
// tick boundary in 1 ms sleeps when the pass is early; a pass more than
// 8 ms into a tick sleeps once and counts as the next tick. Updates
// *lastFrameTime and returns 1 to 3.
uint32_t CountFrameSteps(platform::Clock& clock, uint32_t startTime, uint32_t* lastFrameTime);
