#pragma once
// Memory straight from the operating system in whole pages: what the
// engine's heaps are built from.
#include <cstddef>

namespace platform {

inline constexpr size_t kVirtualMemoryPageSize = 4096;

// Readable and writable, zero-filled; size is rounded up to whole pages.
// Null when the system refuses.
void* AllocateVirtualMemory(size_t size);
// Gives back a range obtained from AllocateVirtualMemory (same size).
void FreeVirtualMemory(void* address, size_t size);

}  // namespace platform
