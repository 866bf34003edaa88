/*
 * Tests the termination flag: it can be raised and cleared directly, and SIGINT or SIGTERM raise
 * it once the handlers are installed. Handlers go back to the defaults after each test, and the
 * flag is cleared before and after.
 */
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace platform {
namespace {

class SignalsTest : public testing::Test {
 protected:
  void SetUp() override { ClearTerminationRequest(); }
  void TearDown() override {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    ClearTerminationRequest();
  }
};

TEST_F(SignalsTest, RequestAndClear) {
  EXPECT_FALSE(TerminationRequested());
  RequestTermination();
  EXPECT_TRUE(TerminationRequested());
  ClearTerminationRequest();
  EXPECT_FALSE(TerminationRequested());
}

TEST_F(SignalsTest, InterruptAndTerminateRaiseTheFlag) {
  for (int signal : {SIGINT, SIGTERM}) {
    ClearTerminationRequest();
    InstallTerminationHandlers();
    std::raise(signal);
    EXPECT_TRUE(TerminationRequested()) << signal;
  }
}

TEST_F(SignalsTest, SecondInterruptEndsTheProgram) {
  // Runs in a child process: exit code 3 would mean the first SIGINT left the flag down, and being
  // killed by SIGINT shows the second one ends the program.
  EXPECT_EXIT(
      {
        InstallTerminationHandlers();
        std::raise(SIGINT);
        if (!TerminationRequested()) std::_Exit(3);
        std::raise(SIGINT);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace platform
