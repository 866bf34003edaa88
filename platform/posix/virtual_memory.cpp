// Heap regions are anonymous private mappings: zero-filled, returned to the
// system as soon as they are unmapped.
#include "platform/virtual_memory.h"

#include <sys/mman.h>

namespace platform {
namespace {

size_t WholePages(size_t size) {
  return (size + kVirtualMemoryPageSize - 1) & ~(kVirtualMemoryPageSize - 1);
}

}  // namespace

void* AllocateVirtualMemory(size_t size) {
  if (size == 0) return nullptr;
  // Read and write only: nothing runs from heap memory, and hardened
  // systems refuse writable code pages.
  void* address =
      ::mmap(nullptr, WholePages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return address == MAP_FAILED ? nullptr : address;
}

void FreeVirtualMemory(void* address, size_t size) {
  if (address != nullptr && size != 0) ::munmap(address, WholePages(size));
}

}  // namespace platform
