// The engine's heap against the C library's malloc on the same trace: a
// game's mix of many small objects, some buffers and a few large pictures
// or sounds, freed in random order while new ones keep arriving.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/core/heap.h"

namespace {

struct Step {
  uint32_t slot;
  uint32_t size;  // 0: free the slot
};

constexpr uint32_t kChurnPerObject = 10;

uint32_t GameObjectSize(std::mt19937& random) {
  const uint32_t roll = random() % 1000;
  if (roll < 600) return 16 + random() % 49;      // parts, short strings
  if (roll < 900) return 64 + random() % 449;     // objects
  if (roll < 990) return 512 + random() % 3585;   // buffers, tables
  return 16384 + random() % 81921;                // pictures, sounds
}

// Fill to `live` objects, replace random objects ten times as often, then
// free everything in random order.
std::vector<Step> MakeTrace(uint32_t live) {
  std::mt19937 random(20240611);
  std::vector<Step> steps;
  for (uint32_t slot = 0; slot < live; ++slot) steps.push_back({slot, GameObjectSize(random)});
  for (uint32_t i = 0; i < live * kChurnPerObject; ++i) {
    const uint32_t slot = random() % live;
    steps.push_back({slot, 0});
    steps.push_back({slot, GameObjectSize(random)});
  }
  std::vector<uint32_t> order(live);
  for (uint32_t slot = 0; slot < live; ++slot) order[slot] = slot;
  std::shuffle(order.begin(), order.end(), random);
  for (uint32_t slot : order) steps.push_back({slot, 0});
  return steps;
}

template <typename Allocate, typename Free>
void RunTrace(const std::vector<Step>& trace, std::vector<void*>& slots, Allocate allocate,
              Free free) {
  for (const Step& step : trace) {
    if (step.size == 0) {
      free(slots[step.slot]);
    } else {
      auto* data = static_cast<uint8_t*>(allocate(step.size));
      data[0] = static_cast<uint8_t>(step.slot);  // objects are written to
      slots[step.slot] = data;
    }
  }
  benchmark::ClobberMemory();
}

// One untimed pass first: both allocators are measured with the memory
// they keep from earlier work, as in a running game, not on fresh pages.
template <typename Allocate, typename Free>
void Replay(benchmark::State& state, Allocate allocate, Free free) {
  const auto live = static_cast<uint32_t>(state.range(0));
  const std::vector<Step> trace = MakeTrace(live);
  std::vector<void*> slots(live, nullptr);
  RunTrace(trace, slots, allocate, free);
  for (auto _ : state) RunTrace(trace, slots, allocate, free);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * trace.size()));
}

void BM_GameMix_GlibcMalloc(benchmark::State& state) {
  Replay(state, [](uint32_t size) { return std::malloc(size); },
         [](void* data) { std::free(data); });
}
BENCHMARK(BM_GameMix_GlibcMalloc)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void ReplayOnHeap(benchmark::State& state, uint32_t flags) {
  YAMHeap* heap = yamHeapCreate(0, 0, flags, nullptr);
  Replay(state, [heap](uint32_t size) { return yamHeapAllocate(heap, size, 0); },
         [heap](void* data) { yamHeapFree(heap, data, 0); });
  yamHeapDestroy(heap);
}

// A heap like the global heap: default region sizes, locking on, freed
// small blocks held for reuse.
void BM_GameMix_YamHeap(benchmark::State& state) { ReplayOnHeap(state, kYamHeapQuickLists); }
BENCHMARK(BM_GameMix_YamHeap)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Every free and allocation through the first-fit free lists.
void BM_GameMix_YamHeapNoQuickLists(benchmark::State& state) { ReplayOnHeap(state, 0); }
BENCHMARK(BM_GameMix_YamHeapNoQuickLists)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Without its lock: what the lock costs a single thread.
void BM_GameMix_YamHeapNoLock(benchmark::State& state) {
  ReplayOnHeap(state, kYamHeapQuickLists | kYamHeapNoLock);
}
BENCHMARK(BM_GameMix_YamHeapNoLock)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
