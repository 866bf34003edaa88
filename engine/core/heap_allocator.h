#pragma once
// Containers and owned blocks on the global heap, for data that the leak
// report should see. Without memory (and after the player declined to
// retry) the program ends with "halvo: out of memory", as the global new's
// throwing forms do: a container cannot carry on without its storage.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/heap.h"

// Runs the program's out-of-memory handler when one is set, otherwise
// prints "halvo: out of memory"; then ends the program.
[[noreturn]] void yamEndOutOfMemory();

template <typename T>
struct YamHeapAllocator {
  using value_type = T;
  static_assert(alignof(T) <= 8, "heap blocks are 8-byte aligned");

  YamHeapAllocator() = default;
  template <typename U>
  YamHeapAllocator(const YamHeapAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    void* data = yamHeapAllocate(nullptr, count * sizeof(T), 0);
    if (data == nullptr) yamEndOutOfMemory();
    return static_cast<T*>(data);
  }
  void deallocate(T* data, std::size_t) noexcept { yamHeapFree(nullptr, data, 0); }

  template <typename U>
  bool operator==(const YamHeapAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using YamVector = std::vector<T, YamHeapAllocator<T>>;

// Frees a block of the global heap; for std::unique_ptr of plain arrays.
struct YamHeapFreeBlock {
  void operator()(void* data) const noexcept { yamHeapFree(nullptr, data, 0); }
};

// A zero-filled array of `count` trivial elements on the global heap.
template <typename T>
std::unique_ptr<T[], YamHeapFreeBlock> YamMakeZeroedArray(std::size_t count) {
  void* data = yamHeapAllocate(nullptr, count * sizeof(T), kYamHeapZeroFill);
  if (data == nullptr) yamEndOutOfMemory();
  return std::unique_ptr<T[], YamHeapFreeBlock>(static_cast<T*>(data));
}
