/*
 * Tests the library's lifetime calls. Nested nuvInitializeLibrary and nuvCloseLibrary calls count
 * opens and create or drop the shared heap. Tasks are counted per thread, only while the library
 * is open, and a new task resets the rounding mode. Processor types can be detected and masked,
 * plain new stays off the YAM heaps, and blocks leaked at close are printed to stderr. Each test
 * closes the library as often as it opened it, so the next test starts with the library closed.
 */
#include "engine/core/library.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/core/heap.h"
#include "engine/core/processor.h"

namespace {

TEST(LibraryTest, NestedInitialisationOnlyCounts) {
  // This test expects the library to be closed on entry.
  ASSERT_FALSE(nuvIsLibraryInitialized());
  EXPECT_EQ(nuvInitializeLibrary(), 0);
  YAMHeap* shared = nuvGetSharedHeap();
  ASSERT_NE(shared, nullptr);
  // The first open returns 0, a nested open returns the new count 2, and the shared heap stays the
  // same object.
  EXPECT_EQ(nuvInitializeLibrary(), 2);
  EXPECT_EQ(nuvGetSharedHeap(), shared);
  // Each close returns the number of opens still outstanding.
  EXPECT_EQ(nuvCloseLibrary(), 1);
  EXPECT_TRUE(nuvIsLibraryInitialized());
  EXPECT_EQ(nuvCloseLibrary(), 0);
  EXPECT_FALSE(nuvIsLibraryInitialized());
  EXPECT_EQ(nuvGetSharedHeap(), nullptr);
  EXPECT_EQ(nuvCloseLibrary(), 0) << "closing what is not open does nothing";
}

TEST(LibraryTest, SharedHeapZeroFills) {
  nuvInitializeLibrary();
  auto* block = static_cast<uint8_t*>(yamHeapAllocate(nuvGetSharedHeap(), 64, 0));
  std::memset(block, 0xFF, 64);
  yamHeapFree(nuvGetSharedHeap(), block, 0);
  block = static_cast<uint8_t*>(yamHeapAllocate(nuvGetSharedHeap(), 64, 0));
  // The shared heap zero fills without a per-call flag, so the 0xFF written before the free is
  // gone.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(block[i], 0);
  yamHeapFree(nuvGetSharedHeap(), block, 0);
  nuvCloseLibrary();
}

TEST(LibraryTest, TasksAreCountedPerThread) {
  EXPECT_EQ(nuvInitializeTask(), -1) << "no task without the library";
  nuvInitializeLibrary();
  std::thread worker([] {
    // A new thread starts with no task, so its first initialise returns 1.
    EXPECT_EQ(nuvInitializeTask(), 1);
    EXPECT_EQ(nuvInitializeTask(), 2);
    EXPECT_EQ(nuvCloseTask(), 1);
    EXPECT_EQ(nuvCloseTask(), 0);
    EXPECT_EQ(nuvCloseTask(), -1) << "the task is gone";
  });
  worker.join();
  // The thread that initialised the library is a task of its own.
  EXPECT_EQ(nuvInitializeTask(), 2);
  EXPECT_EQ(nuvCloseTask(), 1);
  nuvCloseLibrary();
}

TEST(LibraryTest, ATaskStartsRoundingToNearest) {
  nuvInitializeLibrary();
  std::thread worker([] {
    // The mode is changed before the thread becomes a task, so the reset done by nuvInitializeTask
    // is visible.
    std::fesetround(FE_UPWARD);
    nuvInitializeTask();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    // volatile keeps the division at run time under the thread's mode, while the constant 1.0 /
    // 3.0 can be folded with rounding to nearest.
    volatile double third = 1.0;
    EXPECT_EQ(third / 3.0, 1.0 / 3.0);
    nuvCloseTask();
  });
  worker.join();
  nuvCloseLibrary();
}

TEST(LibraryTest, ProcessorTypesCanBeDetectedAddedAndRemoved) {
  const uint32_t saved = nuvGetEnabledProcessorType();
  // Enabling 0 replaces the set with the detected types, as the later call shows by dropping 0x40
  // and bringing SSE back.
  nuvEnableProcessorType(0);
  const uint32_t detected = nuvGetEnabledProcessorType();
  EXPECT_EQ(detected & ~(kProcessorMmx | kProcessorSse), 0u);
#if defined(__x86_64__)
  EXPECT_EQ(detected, kProcessorMmx | kProcessorSse) << "every x86-64 processor has both";
#endif
  nuvDisableProcessorType(kProcessorSse);
  EXPECT_EQ(nuvGetEnabledProcessorType(), detected & ~kProcessorSse);
  // A bit outside the known types is stored as given.
  nuvEnableProcessorType(0x40);
  EXPECT_EQ(nuvGetEnabledProcessorType(), (detected & ~kProcessorSse) | 0x40);
  nuvEnableProcessorType(0);
  EXPECT_EQ(nuvGetEnabledProcessorType(), detected);
  // Disabling every bit leaves 0; saved is enabled again only when non-zero, because enabling 0
  // would run detection instead.
  nuvDisableProcessorType(~0u);
  if (saved != 0) nuvEnableProcessorType(saved);
}

// Plain new stays on the C library's allocator, also while the library is
// open: it is shared with every library in the process, which expects
// 16-byte alignment. Engine objects use the heap through YAMObject.
TEST(LibraryTest, GlobalNewKeepsTheSystemAllocatorAndItsAlignment) {
  auto before = std::make_unique<int>(1);
  nuvInitializeLibrary();
  auto during = std::make_unique<int>(2);
  auto* array = new double[100];
  // Memory from new while the library is open belongs to no YAM heap.
  EXPECT_EQ(yamHeapFindOwner(during.get()), nullptr);
  EXPECT_EQ(yamHeapFindOwner(array), nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(during.get()) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(array) % 16, 0u);
  EXPECT_EQ(yamHeapFindOwner(before.get()), nullptr);
  struct alignas(64) Wide {
    char bytes[64];
  };
  auto wide = std::make_unique<Wide>();
  // An over-aligned type goes through aligned operator new, which keeps its 64-byte alignment.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.get()) % 64, 0u);
  delete[] array;
  before.reset();
  wide.reset();
  during.reset();
  nuvCloseLibrary();
}

// A block still in use when the library closes is reported on stderr.
TEST(LibraryDeathTest, LeakedBlocksAreReportedWhenTheLibraryCloses) {
  // _Exit ends the child without running static destructors or atexit handlers, so the stderr
  // checked is what nuvCloseLibrary printed. The regex expects the 24-byte block and the eight
  // bytes copied, terminator included.
  EXPECT_EXIT(
      {
        nuvInitializeLibrary();
        void* leaked = yamHeapAllocate(nullptr, 24, 0);
        std::memcpy(leaked, "LEAKED!", 8);
        nuvCloseLibrary();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "YAM の解放されていないメモリブロックがあります\n"
      "block [0-9A-F]+H \\(24 bytes\\) : 4C 45 41 4B 45 44 21 00");
}

}  // namespace
