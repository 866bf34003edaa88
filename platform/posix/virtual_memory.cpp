// Heap regions are anonymous private mappings. Unmapping costs far more
// than clearing memory again (about 100 µs against 2 µs for 64 KiB on a
// virtual machine), and a game gives back and asks for regions all the
// time, so a few mappings given back are kept and handed out again,
// cleared, for a request they can hold (the smallest that fits).
#include "platform/virtual_memory.h"

#include <sys/mman.h>

#include <cstring>
#include <mutex>

namespace platform {
namespace {

constexpr size_t kKeptMappings = 32;
constexpr size_t kLargestKept = size_t{1} << 20;  // larger mappings go back at once
constexpr size_t kKeptBudget = size_t{16} << 20;   // at most this much is kept
constexpr size_t kLentSlots = 256;                // mappings handed out longer than asked

struct Mapping {
  void* address = nullptr;
  size_t length = 0;
};

std::mutex gMutex;
Mapping gKept[kKeptMappings];  // guarded by gMutex, as are the three below
size_t gKeptBytes = 0;
size_t gNextEviction = 0;
Mapping gLent[kLentSlots];

size_t WholePages(size_t size) {
  return (size + kVirtualMemoryPageSize - 1) & ~(kVirtualMemoryPageSize - 1);
}

Mapping* FreeLentSlot() {
  for (Mapping& slot : gLent) {
    if (slot.address == nullptr) return &slot;
  }
  return nullptr;
}

// The smallest kept mapping that holds size, or null.
void* TakeKept(size_t size) {
  std::lock_guard<std::mutex> lock(gMutex);
  Mapping* best = nullptr;
  for (Mapping& kept : gKept) {
    if (kept.address == nullptr || kept.length < size) continue;
    if (best == nullptr || kept.length < best->length) best = &kept;
  }
  if (best == nullptr) return nullptr;
  if (best->length != size) {
    // Its real length must be known when it comes back.
    Mapping* lent = FreeLentSlot();
    if (lent == nullptr) return nullptr;
    *lent = *best;
  }
  void* address = best->address;
  gKeptBytes -= best->length;
  *best = Mapping{};
  return address;
}

void Keep(void* address, size_t length) {
  std::lock_guard<std::mutex> lock(gMutex);
  Mapping* slot = nullptr;
  for (Mapping& kept : gKept) {
    if (kept.address == nullptr) slot = &kept;
  }
  // Room is made by unmapping kept mappings in turn.
  while (slot == nullptr || gKeptBytes + length > kKeptBudget) {
    Mapping& victim = gKept[gNextEviction];
    gNextEviction = (gNextEviction + 1) % kKeptMappings;
    if (victim.address == nullptr) continue;
    ::munmap(victim.address, victim.length);
    gKeptBytes -= victim.length;
    victim = Mapping{};
    if (slot == nullptr) slot = &victim;
  }
  *slot = Mapping{address, length};
  gKeptBytes += length;
}

// The length a mapping really has: longer than asked when it was lent.
size_t RealLength(void* address, size_t size) {
  std::lock_guard<std::mutex> lock(gMutex);
  for (Mapping& lent : gLent) {
    if (lent.address == address) {
      const size_t length = lent.length;
      lent = Mapping{};
      return length;
    }
  }
  return size;
}

}  // namespace

void* AllocateVirtualMemory(size_t size) {
  if (size == 0) return nullptr;
  size = WholePages(size);
  if (size <= kLargestKept) {
    if (void* address = TakeKept(size)) {
      std::memset(address, 0, size);
      return address;
    }
  }
  // Read and write only: nothing runs from heap memory, and hardened
  // systems refuse writable code pages.
  void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return address == MAP_FAILED ? nullptr : address;
}

void FreeVirtualMemory(void* address, size_t size) {
  if (address == nullptr || size == 0) return;
  const size_t length = RealLength(address, WholePages(size));
  if (length <= kLargestKept) {
    Keep(address, length);
    return;
  }
  ::munmap(address, length);
}

}  // namespace platform
