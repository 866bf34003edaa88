#pragma once
// The engine's memory fill and copy. With SSE enabled (see
// nuvGetEnabledProcessorType) blocks of 128 bytes or more are written with
// non-temporal stores that bypass the cache; the result is the same on
// every path.
#include <cstddef>
#include <cstdint>

// Sets count bytes at destination to value.
void FillMemory(void* destination, uint8_t value, size_t count);
// Copies count bytes; the ranges may overlap.
void CopyMemory(void* destination, const void* source, size_t count);
