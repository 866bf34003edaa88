// The two routines every heap operation leans on: the region lock and the
// map from addresses to regions.
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/core/heap_layout.h"
#include "platform/sync.h"
#include "platform/virtual_memory.h"

namespace yam_heap {
namespace {

// Any address of a thread-local object tells threads apart.
uintptr_t ThisThread() {
  static thread_local char tag;
  return reinterpret_cast<uintptr_t>(&tag);
}

constexpr int kSpinsBeforeYielding = 64;
constexpr int kYieldsBeforeSleeping = 64;
constexpr auto kSleep = std::chrono::microseconds(50);

}  // namespace

void RegionLock::Enter() {
  const uintptr_t self = ThisThread();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return;
  }
  // While the process has one thread nobody can contend: a plain store
  // takes the lock without the full barrier of an exchange. A thread made
  // while the lock is held still finds it held.
  static const volatile char* const oneThread = platform::OneThreadFlag();
  if (*oneThread != 0) {
    state_.store(1, std::memory_order_relaxed);
  } else {
    uint32_t expected = 0;
    if (!state_.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
      WaitForState();
    }
  }
  owner_.store(self, std::memory_order_relaxed);
  depth_ = 1;
}

// Waiters look again until the lock is free instead of being woken: that
// keeps leaving to a plain store, which does not stall on the stores of the
// operation before it as an exchange would. Heap operations are short, so
// a waiter mostly gets in while still spinning.
void RegionLock::WaitForState() {
  for (int round = 0;; ++round) {
    uint32_t expected = 0;
    if (state_.load(std::memory_order_relaxed) == 0 &&
        state_.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
      return;
    }
    if (round < kSpinsBeforeYielding) continue;
    if (round < kSpinsBeforeYielding + kYieldsBeforeSleeping) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(kSleep);
    }
  }
}

void RegionLock::Leave() {
  if (--depth_ > 0) return;
  owner_.store(0, std::memory_order_relaxed);
  state_.store(0, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Page map: 48-bit addresses in pages of 4096 bytes, three levels of 4096
// entries. Nodes are never given back; lookups take no lock.

namespace {

constexpr unsigned kPageBits = 12;
constexpr unsigned kLevelBits = 12;
constexpr uintptr_t kLevelMask = (uintptr_t{1} << kLevelBits) - 1;
constexpr unsigned kAddressBits = kPageBits + 3 * kLevelBits;  // 48
constexpr size_t kEntries = size_t{1} << kLevelBits;

struct Leaf {
  std::atomic<YAMHeap*> regions[kEntries];
};
struct Middle {
  std::atomic<Leaf*> leaves[kEntries];
};

std::atomic<Middle*> gTop[kEntries];
std::mutex gMapMutex;  // guards adding nodes and changing entries

template <typename Node>
Node* NewNode() {
  // Fresh pages read as zero: every entry starts empty.
  return static_cast<Node*>(platform::AllocateVirtualMemory(sizeof(Node)));
}

// The entry of a page, creating the nodes on the way when asked.
std::atomic<YAMHeap*>* Entry(uintptr_t page, bool create) {
  const size_t top = (page >> (2 * kLevelBits)) & kLevelMask;
  const size_t middle = (page >> kLevelBits) & kLevelMask;
  Middle* m = gTop[top].load(std::memory_order_acquire);
  if (m == nullptr) {
    if (!create || (m = NewNode<Middle>()) == nullptr) return nullptr;
    gTop[top].store(m, std::memory_order_release);
  }
  Leaf* leaf = m->leaves[middle].load(std::memory_order_acquire);
  if (leaf == nullptr) {
    if (!create || (leaf = NewNode<Leaf>()) == nullptr) return nullptr;
    m->leaves[middle].store(leaf, std::memory_order_release);
  }
  return &leaf->regions[page & kLevelMask];
}

bool SetPages(YAMHeap* region, YAMHeap* value) {
  const auto start = reinterpret_cast<uintptr_t>(region);
  const uintptr_t end = start + region->regionSize;
  if ((end >> kAddressBits) != 0) return false;
  std::lock_guard<std::mutex> lock(gMapMutex);
  for (uintptr_t page = start >> kPageBits; page < (end + kRegionUnit - 1) >> kPageBits; ++page) {
    std::atomic<YAMHeap*>* entry = Entry(page, value != nullptr);
    if (entry == nullptr) {
      if (value == nullptr) continue;
      // Out of memory for the map: undo what was entered.
      for (uintptr_t undo = start >> kPageBits; undo < page; ++undo) {
        Entry(undo, false)->store(nullptr, std::memory_order_release);
      }
      return false;
    }
    entry->store(value, std::memory_order_release);
  }
  return true;
}

}  // namespace

bool MapRegion(YAMHeap* region) { return SetPages(region, region); }

void UnmapRegion(YAMHeap* region) { SetPages(region, nullptr); }

YAMHeap* RegionAt(const void* address) {
  const auto value = reinterpret_cast<uintptr_t>(address);
  if ((value >> kAddressBits) != 0) return nullptr;
  std::atomic<YAMHeap*>* entry = Entry(value >> kPageBits, false);
  return entry != nullptr ? entry->load(std::memory_order_acquire) : nullptr;
}

}  // namespace yam_heap
