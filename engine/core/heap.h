#pragma once
// The engine's heaps. Every engine and game allocation goes through these
// functions; a null heap means the process-wide global heap, which is
// created on first use.
//
// A heap is a list of regions taken from the operating system (or, for a
// child heap, carved out of its parent). Blocks are handed out 8-byte
// aligned in sizes that are multiples of 8; a request of at least half the
// grow size gets a region of its own. Each heap locks itself per operation
// unless it was created with kYamHeapNoLock.
#include <cstddef>
#include <cstdint>

struct YAMHeap;

inline constexpr uint32_t kYamHeapZeroFill = 1;  // fill new memory with 0
inline constexpr uint32_t kYamHeapNoLock = 2;    // the caller serialises
// At creation only: freed blocks of up to 4 096 bytes are held for the next
// request of their size instead of going back to the free lists at once
// (the global heap is made with it; see heap_quick_lists.h).
inline constexpr uint32_t kYamHeapQuickLists = 4;

// initialSize is rounded up to 4096 (0: 65 536); growSize 0 means 65 536.
// With a parent, the heap's memory comes from the parent, which then
// cannot go away before this heap. Null when no memory can be had.
YAMHeap* yamHeapCreate(size_t initialSize, size_t growSize, uint32_t flags, YAMHeap* parent);
// Drops one reference; the last one releases every region (and the
// heap's reference on its parent).
void yamHeapDestroy(YAMHeap* heap);

// flags (kYamHeapZeroFill, kYamHeapNoLock) add to the heap's own for this
// call. Null when no memory can be had (the player was asked first).
void* yamHeapAllocate(YAMHeap* heap, size_t size, uint32_t flags);
// Pointers that belong to no block in use of the heap are ignored.
void yamHeapFree(YAMHeap* heap, void* data, uint32_t flags);
// Grows or shrinks in place where it can, else moves the content. Null
// (and the block untouched) when it cannot, or for a pointer that is not
// a block of the heap.
void* yamHeapReallocate(YAMHeap* heap, void* data, size_t newSize, uint32_t flags);
// The usable bytes of a block in use, or -1 for null, misaligned or
// foreign pointers.
int32_t yamHeapGetLength(YAMHeap* heap, const void* data);

void yamHeapLock(YAMHeap* heap);
void yamHeapUnlock(YAMHeap* heap);

// Lists up to maximumBlocks blocks in use on stderr (the debugger output).
void yamHeapDump(YAMHeap* heap, int32_t maximumBlocks);

YAMHeap* yamGetGlobalHeap();
// Reports the global heap's blocks still in use, then destroys it (it is
// kept when blocks are still in use, see docs/deliberate-behaviour.md).
void yamFreeGlobalHeap();

// --- engine-internal ---------------------------------------------------

// The heap (one without a parent) whose region holds the address, or null.
YAMHeap* yamHeapFindOwner(const void* address);

struct YAMHeapCheck {
  bool consistent = true;
  const char* problem = nullptr;  // the first inconsistency found
  size_t regions = 0;
  size_t blocksInUse = 0;
  size_t bytesInUse = 0;  // data bytes of the blocks in use
  size_t freeBlocks = 0;
  size_t heldBlocks = 0;  // freed blocks kept on the quick lists
  size_t heldBytes = 0;
  size_t cachedRegions = 0;  // released regions kept mapped for reuse
  size_t cachedBytes = 0;
};
// Walks every region and block of the heap and checks the headers, the
// free lists, their side tables and the counters against each other.
YAMHeapCheck yamHeapCheck(YAMHeap* heap);
// Bytes of system memory all heaps hold (regions, their side tables and
// the regions they keep for reuse).
size_t yamHeapSystemBytes();
