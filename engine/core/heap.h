#pragma once
// The engine's heap interface. Every engine allocation goes through these
// functions; a null heap means the process-wide global heap.
//
// For now the functions sit on the C library's allocator; the region-based
// heaps with their leak report replace this implementation without changing
// the interface.
#include <cstddef>
#include <cstdint>

struct YAMHeap;

inline constexpr uint32_t kYamHeapZeroFill = 1;  // fill new memory with 0
inline constexpr uint32_t kYamHeapNoLock = 2;    // the caller serialises

YAMHeap* yamGetGlobalHeap();
void* yamHeapAllocate(YAMHeap* heap, size_t size, uint32_t flags);
void yamHeapFree(YAMHeap* heap, void* data, uint32_t flags);
void* yamHeapReallocate(YAMHeap* heap, void* data, size_t newSize, uint32_t flags);
