/*
 * Tests the threading primitives: Event in manual- and auto-reset modes, Thread with its exit code
 * and Finished event, thread-local slots, and CriticalSection. A timeout of 0 polls, and kInfinite
 * blocks until signalled.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(EventTest, ManualResetStaysSignalledUntilReset) {
  Event event(/*manualReset=*/true, /*initiallySignalled=*/false);
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.IsSignalled());
  event.Reset();
  EXPECT_FALSE(event.IsSignalled());
  // After Reset, a 10 ms wait times out and returns false.
  EXPECT_FALSE(event.Wait(10));
}

TEST(EventTest, AutoResetLetsOneWaitThrough) {
  Event event(/*manualReset=*/false, /*initiallySignalled=*/true);
  EXPECT_TRUE(event.IsSignalled());  // looking does not consume the signal
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.IsSignalled());
  // The successful wait above used up the auto-reset signal.
  EXPECT_FALSE(event.Wait(10));
  event.Set();
  event.Set();  // signals do not add up
  EXPECT_TRUE(event.Wait(kInfinite));
  // Two Sets leave one signal, so only one wait gets through.
  EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, SetReleasesAWaiterOnAnotherThread) {
  Event event(/*manualReset=*/false, /*initiallySignalled=*/false);
  std::atomic<bool> released{false};
  std::thread waiter([&] { released = event.Wait(kInfinite); });
  // Set may run before the waiter starts waiting; the auto-reset signal stays until a wait takes
  // it, so either order releases it.
  event.Set();
  waiter.join();
  EXPECT_TRUE(released);
  EXPECT_FALSE(event.IsSignalled());  // the waiter took the signal
}

TEST(EventTest, ManualResetReleasesEveryWaiter) {
  Event event(/*manualReset=*/true, /*initiallySignalled=*/false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (event.Wait(kInfinite)) ++released;
    });
  }
  event.Set();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(released, 3);
}

TEST(EventTest, AutoResetReleasesOneWaiterPerSet) {
  Event event(/*manualReset=*/false, /*initiallySignalled=*/false);
  // Set by whichever waiter gets through first, so the test can wait for that without polling
  // released.
  Event oneThrough(/*manualReset=*/true, /*initiallySignalled=*/false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      event.Wait(kInfinite);
      ++released;
      oneThrough.Set();
    });
  }
  event.Set();
  ASSERT_TRUE(oneThrough.Wait(kInfinite));
  // The other waiter stays blocked: the signal was used up.
  EXPECT_FALSE(event.IsSignalled());
  EXPECT_EQ(released, 1);
  // The second Set frees the other waiter, so both joins return.
  event.Set();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(released, 2);
}

// go holds the routine until the test sets it; id and done show what the routine did on its own
// thread.
struct ThreadProbe {
  Event go{true, false};
  std::atomic<bool> done{false};
  uint64_t id = 0;
};

uint32_t WaitForGo(void* parameter) {
  auto* probe = static_cast<ThreadProbe*>(parameter);
  probe->go.Wait(kInfinite);
  probe->id = Thread::CurrentId();
  probe->done = true;
  // This value comes back as the thread's ExitCode.
  return 42;
}

TEST(ThreadTest, KeepsTheExitCodeAndSignalsFinished) {
  ThreadProbe probe;
  Thread thread;
  EXPECT_FALSE(thread.IsStarted());
  // Joining a thread that never started returns true at once.
  EXPECT_TRUE(thread.Join(0));  // nothing to wait for
  ASSERT_TRUE(thread.Start(&WaitForGo, &probe));
  EXPECT_TRUE(thread.IsStarted());
  EXPECT_FALSE(thread.Start(&WaitForGo, &probe));  // only once

  // The routine is still blocked on go, so a 10 ms join times out.
  EXPECT_FALSE(thread.Join(10));
  EXPECT_FALSE(thread.Finished().IsSignalled());
  probe.go.Set();
  ASSERT_TRUE(thread.Finished().Wait(kInfinite));
  EXPECT_TRUE(thread.Join(kInfinite));
  EXPECT_TRUE(thread.Join(0));
  EXPECT_EQ(thread.ExitCode(), 42u);
  EXPECT_EQ(probe.id, thread.Id());
  EXPECT_NE(probe.id, Thread::CurrentId());
}

TEST(ThreadTest, RunsWithAChosenStackSize) {
  // A one-byte size and one that is not a round power of two still start the routine.
  for (size_t stackSize : {size_t{1}, size_t{256 * 1024}, size_t{1024 * 1024 + 1}}) {
    ThreadProbe probe;
    probe.go.Set();
    Thread thread;
    ASSERT_TRUE(thread.Start(&WaitForGo, &probe, stackSize)) << stackSize;
    EXPECT_TRUE(thread.Join(kInfinite));
    EXPECT_EQ(thread.ExitCode(), 42u);
  }
}

TEST(ThreadTest, DestructorWaitsForTheRoutine) {
  ThreadProbe probe;
  {
    Thread thread;
    ASSERT_TRUE(thread.Start(&WaitForGo, &probe));
    probe.go.Set();
  }
  // done is already true, so leaving the scope joined the thread.
  EXPECT_TRUE(probe.done);
}

TEST(TlsTest, EachThreadHasItsOwnValue) {
  const int slot = TlsAllocate();
  ASSERT_GE(slot, 0);
  int mine = 1;
  int theirs = 2;
  EXPECT_EQ(TlsGet(slot), nullptr);
  TlsSet(slot, &mine);

  void* seenByOther = &mine;
  void* setByOther = nullptr;
  std::thread other([&] {
    seenByOther = TlsGet(slot);
    TlsSet(slot, &theirs);
    setByOther = TlsGet(slot);
  });
  other.join();
  // A new thread sees an empty slot, not the value the main thread set.
  EXPECT_EQ(seenByOther, nullptr);
  EXPECT_EQ(setByOther, &theirs);
  EXPECT_EQ(TlsGet(slot), &mine);
  TlsFree(slot);
  EXPECT_EQ(TlsGet(slot), nullptr);

  // A slot handed out again starts empty.
  const int again = TlsAllocate();
  ASSERT_GE(again, 0);
  EXPECT_EQ(TlsGet(again), nullptr);
  TlsFree(again);
}

TEST(TlsTest, RunsOutAndRecovers) {
  std::vector<int> slots;
  // Allocates until failure, capped at 10000; the assert below proves the slots ran out first.
  for (int i = 0; i < 10000; ++i) {
    const int slot = TlsAllocate();
    if (slot < 0) break;
    slots.push_back(slot);
  }
  ASSERT_LT(slots.size(), 10000u);
  EXPECT_EQ(TlsAllocate(), -1);
  TlsFree(slots.back());
  const int freed = slots.back();
  // The slot just freed is the one handed out next.
  EXPECT_EQ(TlsAllocate(), freed);
  for (int slot : slots) TlsFree(slot);
}

// Negative and far out-of-range slots are ignored on set and free, and read as null.
TEST(TlsTest, BadSlotsAreIgnored) {
  TlsSet(-1, nullptr);
  TlsSet(1 << 20, nullptr);
  TlsFree(-1);
  EXPECT_EQ(TlsGet(-1), nullptr);
  EXPECT_EQ(TlsGet(1 << 20), nullptr);
}

TEST(CriticalSectionTest, SameThreadMayEnterTwice) {
  CriticalSection section;
  section.Enter();
  // The owning thread may enter again; the two Leave calls match the two entries.
  EXPECT_TRUE(section.TryEnter());
  bool otherGotIn = true;
  std::thread other([&] { otherGotIn = section.TryEnter(); });
  other.join();
  // While the main thread holds the section, TryEnter from another thread fails.
  EXPECT_FALSE(otherGotIn);
  section.Leave();
  section.Leave();
}

}  // namespace
}  // namespace platform
