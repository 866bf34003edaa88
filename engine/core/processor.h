#pragma once
// What the processor offers beyond its basic instruction set, and the
// floating-point state every engine thread runs with.
#include <cstdint>

inline constexpr uint32_t kProcessorMmx = 2;  // MMX available and working
inline constexpr uint32_t kProcessorSse = 8;  // SSE available and working

// Checks MMX and SSE by running them; a set of the bits above. A processor
// fault during a check ends the detection with what was found so far.
uint32_t DetectProcessorTypes();

// The x87 unit re-initialised (round to nearest, all exceptions masked,
// 64-bit precision); with SSE enabled also its rounding to nearest.
void SetFloatingPointState(bool sseEnabled);
