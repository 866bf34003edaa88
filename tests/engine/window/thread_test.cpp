/*
 * Tests ENUVThread on a headless backend with a virtual clock. Messages posted before Create are
 * queued; once started, the default Run dispatches them in order and stops at kQuitMessage, which
 * itself is not dispatched. A second Create fails, and GetElapsedTime counts virtual time from the
 * thread's start.
 */
#include "engine/window/thread.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"

namespace {

class CollectingThread : public ENUVThread {
 public:
  // Keeps only message ids, enough to check order and that the quit message is not dispatched.
  void DispatchThreadMessage(const EThreadMessage& message) override {
    received.push_back(message.message);
  }
  std::vector<uint32_t> received;
};

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::HeadlessOptions options;
    options.virtualClock = true;
    platform::Backend::Install(platform::CreateHeadlessBackend(options));
  }
  void TearDown() override { platform::Backend::Install(nullptr); }
};

TEST_F(ThreadTest, DefaultBodyDispatchesMessagesInOrderUntilQuit) {
  CollectingThread thread;
  // Posting before Create works, so the queue exists before the thread does and keeps its messages
  // until Run reads them.
  thread.PostThreadMessage(1025, 0, 0);
  thread.PostThreadMessage(1026, 0, 0);
  thread.PostThreadMessage(ENUVThread::kQuitMessage, 0, 0);
  ASSERT_EQ(thread.Create(0, 0), 0);
  ASSERT_TRUE(thread.GetThread().Join(10000));
  EXPECT_EQ(thread.GetExitCode(), 0u);
  EXPECT_EQ(thread.received, (std::vector<uint32_t>{1025, 1026}));
}

TEST_F(ThreadTest, ASecondCreateFails) {
  CollectingThread thread;
  ASSERT_EQ(thread.Create(0, 0), 0);
  EXPECT_EQ(thread.Create(0, 0), 1);
  thread.PostThreadMessage(ENUVThread::kQuitMessage, 0, 0);
  // Joined before the derived part is destroyed: the thread may not have
  // reached its virtual Run yet.
  ASSERT_TRUE(thread.GetThread().Join(10000));
}

class TimedThread : public ENUVThread {
 public:
  uint32_t Run() override {
    platform::Backend::Get().GetClock().SleepMs(40);
    return GetElapsedTime();
  }
};

TEST_F(ThreadTest, ElapsedTimeCountsFromTheThreadsStart) {
  // One second of virtual time passes before the thread starts. The exit code of 40 shows that
  // only the thread's own 40 ms sleep is counted.
  platform::Backend::Get().GetClock().SleepMs(1000);  // before the start
  TimedThread thread;
  ASSERT_EQ(thread.Create(0, 0), 0);
  ASSERT_TRUE(thread.GetThread().Join(10000));
  EXPECT_EQ(thread.GetExitCode(), 40u);
  // TimedThread declares no class name of its own, so the base name is reported.
  EXPECT_STREQ(thread.GetClassName(), "ENUVThread");
}

}  // namespace
