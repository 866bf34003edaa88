#pragma once
// Stack heaps: bulk allocation that is released all at once. Blocks are
// handed out one after the other from a chain of regions; nothing is freed
// singly. A stack heap does not lock itself.
#include <cstddef>
#include <cstdint>

struct YAMStackHeap;

// size is rounded up to 4096 (0: 65 536); growSize 0 means 65 536; the
// third argument is not used. Null when no memory can be had.
YAMStackHeap* yamStackHeapCreate(size_t size, size_t growSize, uint32_t unused);
// size rounded up to 16; null when no memory can be had.
void* yamStackHeapAllocate(YAMStackHeap* heap, size_t size);
// Releases every region but the first; nothing is in use afterwards.
void yamStackHeapFree(YAMStackHeap* heap);
void yamStackHeapDestroy(YAMStackHeap* heap);

// The size of each region of the chain, first to last (for tests and
// diagnostics); returns how many there are and fills up to capacity.
size_t yamStackHeapRegionSizes(YAMStackHeap* heap, uint32_t* sizes, size_t capacity);
