// The message machinery of the headless window system: posting, sending
// across threads, waiting, registered names and the default procedure.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/headless/headless_window_system.h"
#include "platform/posix/message_queue.h"
#include "platform/sync.h"
#include "tests/platform/headless_recorder.h"

namespace {

using halvo_test::RecordingWindow;
using platform::Event;
using platform::HeadlessWindowSystem;
using platform::WindowMessage;
namespace msg = platform::msg;
namespace syscmd = platform::syscmd;

// Each test gets a fresh window system and one recording window; window_ is declared after
// system_, so it is destroyed first and its destructor can still call DestroyWindow.
class HeadlessMessages : public ::testing::Test {
 protected:
  HeadlessWindowSystem system_;
  RecordingWindow window_{system_};

  // ASSERT in SetUp stops the test before its body runs against a null handle.
  void SetUp() override { ASSERT_NE(window_.Create(), nullptr); }

  // Removes and dispatches everything queued.
  void PumpAll() {
    // PeekMessage removes each message as it returns it, so the loop ends once the queue is empty.
    WindowMessage m;
    while (system_.PeekMessage(&m)) system_.DispatchMessage(m);
  }
};

TEST_F(HeadlessMessages, PostedMessagesComeOutInOrderAndReachTheProcedure) {
  // Drops what the window got while being created, so the recorded list starts with the posted
  // messages.
  window_.Forget();
  ASSERT_TRUE(system_.PostMessage(window_.handle(), msg::kUser + 1, 10, -1));
  ASSERT_TRUE(system_.PostMessage(window_.handle(), msg::kUser + 2, 20, -2));
  // A null window makes a thread message: it is queued in order with the others but reaches no
  // procedure.
  ASSERT_TRUE(system_.PostMessage(nullptr, msg::kUser + 3, 30, -3));  // thread message

  WindowMessage m;
  ASSERT_TRUE(system_.PeekMessage(&m));
  EXPECT_EQ(m.window, window_.handle());
  EXPECT_EQ(m.message, msg::kUser + 1);
  EXPECT_EQ(m.wParam, 10u);
  EXPECT_EQ(m.lParam, -1);
  // The answer is read when the procedure runs, so setting it after the peek still makes dispatch
  // return 77.
  window_.Answer(msg::kUser + 1, 77);
  EXPECT_EQ(system_.DispatchMessage(m), 77);

  ASSERT_TRUE(system_.PeekMessage(&m));
  EXPECT_EQ(m.message, msg::kUser + 2);
  system_.DispatchMessage(m);
  ASSERT_TRUE(system_.PeekMessage(&m));
  EXPECT_EQ(m.window, nullptr);
  EXPECT_EQ(m.message, msg::kUser + 3);
  EXPECT_EQ(system_.DispatchMessage(m), 0);  // no window, nobody to call
  EXPECT_FALSE(system_.PeekMessage(&m));

  // Only the two window messages were recorded; the thread message never reached the procedure.
  const auto received = window_.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].message, msg::kUser + 1);
  EXPECT_EQ(received[1].wParam, 20u);
  EXPECT_EQ(received[1].lParam, -2);
}

TEST_F(HeadlessMessages, DestroyedWindowTakesItsQueuedMessagesAlong) {
  RecordingWindow other(system_);
  ASSERT_NE(other.Create(), nullptr);
  system_.PostMessage(other.handle(), msg::kUser, 1, 0);
  system_.PostMessage(window_.handle(), msg::kUser, 2, 0);
  // Destroying the window also drops the message posted to it, leaving only the one for window_.
  ASSERT_TRUE(system_.DestroyWindow(other.handle()));

  // After destruction the handle is refused: posting and destroying fail and sending answers 0.
  EXPECT_FALSE(system_.PostMessage(other.handle(), msg::kUser, 3, 0));
  EXPECT_FALSE(system_.DestroyWindow(other.handle()));
  EXPECT_EQ(system_.SendMessage(other.handle(), msg::kUser, 4, 0), 0);
  WindowMessage m;
  ASSERT_TRUE(system_.PeekMessage(&m));
  EXPECT_EQ(m.window, window_.handle());
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_FALSE(system_.PeekMessage(&m));
}

TEST_F(HeadlessMessages, SendOnTheWindowThreadCallsTheProcedureAtOnce) {
  window_.Forget();
  window_.Answer(msg::kUser, 1234);
  // On the window's own thread the procedure runs inside SendMessage, which returns its answer
  // directly.
  EXPECT_EQ(system_.SendMessage(window_.handle(), msg::kUser, 5, 6), 1234);
  ASSERT_EQ(window_.Received().size(), 1u);
  EXPECT_EQ(window_.Received()[0].thread, std::this_thread::get_id());
}

TEST_F(HeadlessMessages, SendFromAnotherThreadWaitsUntilTheWindowThreadPumps) {
  window_.Forget();
  window_.Answer(msg::kUser, 4321);
  std::atomic<bool> returned{false};
  intptr_t result = 0;
  std::thread sender([&] {
    result = system_.SendMessage(window_.handle(), msg::kUser, 7, 8);
    returned = true;
  });

  // Nobody has pumped yet, so the sender cannot have come back.
  EXPECT_FALSE(returned);
  // A manual-reset event that is never set, so only a message can end each wait.
  Event never(true, false);
  while (window_.Received().empty()) system_.WaitForEventOrMessage(never, platform::kInfinite);
  // The sender can only return once its message was handled, which the loop above waited for.
  sender.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(result, 4321);
  const auto received = window_.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].wParam, 7u);
  EXPECT_EQ(received[0].lParam, 8);
  // The procedure ran on this thread, the one that pumped, not on the sender's.
  EXPECT_EQ(received[0].thread, std::this_thread::get_id());
}

TEST_F(HeadlessMessages, SentMessageIsHandledByPeekMessageToo) {
  window_.Answer(msg::kUser, 9);
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    system_.SendMessage(window_.handle(), msg::kUser, 0, 0);
    returned = true;
  });
  // Each turn checks the sender is still blocked, then lets PeekMessage handle any message sent
  // meanwhile; the loop ends once the user message was recorded.
  while (window_.Received().empty() || window_.Received().back().message != msg::kUser) {
    EXPECT_FALSE(returned);
    WindowMessage m;
    system_.PeekMessage(&m);
    std::this_thread::yield();
  }
  sender.join();
  EXPECT_TRUE(returned);
}

TEST_F(HeadlessMessages, WindowCallsFromAnotherThreadRunOnTheWindowThread) {
  // The game thread switches the window; the desktop carries that over.
  std::atomic<bool> done{false};
  std::thread game([&] {
    // Called from a thread other than the window's, these are carried over to the window thread
    // and take effect only when it pumps.
    system_.SetStyle(window_.handle(), platform::style::kPopup);
    system_.Show(window_.handle(), platform::ShowCommand::kMaximized);
    done = true;
  });
  // Until the window thread pumps, nothing has happened to the window.
  EXPECT_EQ(system_.WindowState(window_.handle()), platform::ShowState::kHidden);
  // Never set, so each 100 ms wait ends on a message or on the timeout; the loop repeats until the
  // game thread's calls have returned.
  Event never(true, false);
  while (!done) system_.WaitForEventOrMessage(never, 100);
  game.join();
  EXPECT_EQ(system_.GetStyle(window_.handle()), platform::style::kPopup);
  EXPECT_EQ(system_.WindowState(window_.handle()), platform::ShowState::kMaximized);
}

// One way another thread wakes the waiting window thread, and what the wait must then report.
struct WakeCase {
  const char* name;
  std::function<void(HeadlessWindowSystem&, platform::WindowHandle, Event&)> fromOtherThread;
  bool expectEvent;
  uint32_t expectQueued;  // message left in the queue, 0 for none
};

class WaitForEventOrMessageWakes : public HeadlessMessages,
                                   public ::testing::WithParamInterface<WakeCase> {};

TEST_P(WaitForEventOrMessageWakes, ReportsWhatWokeIt) {
  Event event(false, false);
  // Messages left from creation would end the wait at once, so the queue is emptied first.
  PumpAll();
  window_.Forget();
  std::thread other([&] { GetParam().fromOtherThread(system_, window_.handle(), event); });
  // Returns true only when the event ended the wait; a message ends it with false.
  const bool signalled = system_.WaitForEventOrMessage(event, platform::kInfinite);
  other.join();
  EXPECT_EQ(signalled, GetParam().expectEvent);
  WindowMessage m;
  if (GetParam().expectQueued != 0) {
    ASSERT_TRUE(system_.PeekMessage(&m));
    EXPECT_EQ(m.message, GetParam().expectQueued);
  } else {
    EXPECT_FALSE(system_.PeekMessage(&m));
  }
  if (GetParam().expectEvent) {
    EXPECT_FALSE(event.IsSignalled()) << "an auto-reset event is taken";
  }
}

// Set event: true and nothing queued. Posted message: false and the message stays queued. Sent
// message: false and nothing queued, as the wait handled it so the sender could return.
INSTANTIATE_TEST_SUITE_P(
    Headless, WaitForEventOrMessageWakes,
    ::testing::Values(WakeCase{"Event", [](auto&, auto, Event& e) { e.Set(); }, true, 0},
                      WakeCase{"Posted",
                               [](HeadlessWindowSystem& s, platform::WindowHandle w, Event&) {
                                 s.PostMessage(w, msg::kUser + 5, 0, 0);
                               },
                               false, msg::kUser + 5},
                      WakeCase{"Sent",
                               [](HeadlessWindowSystem& s, platform::WindowHandle w, Event&) {
                                 s.SendMessage(w, msg::kUser + 6, 0, 0);
                               },
                               false, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(HeadlessMessages, WaitGivesUpAfterItsTimeOut) {
  PumpAll();
  Event event(true, false);
  // With the event unset, a zero and a 3 ms timeout both give false.
  EXPECT_FALSE(system_.WaitForEventOrMessage(event, 0));
  EXPECT_FALSE(system_.WaitForEventOrMessage(event, 3));
  event.Set();
  EXPECT_TRUE(system_.WaitForEventOrMessage(event, 0));
  EXPECT_TRUE(event.IsSignalled()) << "a manual-reset event stays set";
}

TEST_F(HeadlessMessages, WaitReturnsAtOnceWhileMessagesAreQueued) {
  Event event(true, false);
  system_.PostMessage(window_.handle(), msg::kUser, 0, 0);
  // A queued message ends the wait at once with false, even with an infinite timeout.
  EXPECT_FALSE(system_.WaitForEventOrMessage(event, platform::kInfinite));
}

TEST(HeadlessRegisteredMessages, SameNameSameNumberFromTheRegisteredRange) {
  HeadlessWindowSystem system;
  const uint32_t first = system.RegisterMessage("NUV_GAMEWINDOW_SET_OPT_FLAG");
  const uint32_t second = system.RegisterMessage("another");
  // Registered numbers start at kFirstRegistered; names are matched exactly, case included, and
  // the same name gives the same number again.
  EXPECT_GE(first, msg::kFirstRegistered);
  EXPECT_GE(second, msg::kFirstRegistered);
  EXPECT_NE(first, second);
  EXPECT_EQ(system.RegisterMessage("NUV_GAMEWINDOW_SET_OPT_FLAG"), first);
  EXPECT_NE(system.RegisterMessage("nuv_gamewindow_set_opt_flag"), first);
}

// --- the default procedure ---

TEST_F(HeadlessMessages, DefaultProcedureClosesThroughTheQueue) {
  PumpAll();
  window_.Forget();
  // The close command posts close; close destroys the window.
  EXPECT_EQ(system_.DefaultWindowProcedure(window_.handle(), msg::kSysCommand, syscmd::kClose, 0),
            0);
  // Dispatching the posted close lets the default procedure destroy the window, which delivers
  // destroy; the window then refuses posts.
  PumpAll();
  EXPECT_EQ(window_.ReceivedNumbers(), (std::vector<uint32_t>{msg::kClose, msg::kDestroy}));
  EXPECT_FALSE(system_.PostMessage(window_.handle(), msg::kUser, 0, 0));
}

// A system command and the state the window must be in after the default procedure handled it.
struct CommandCase {
  const char* name;
  uintptr_t command;
  platform::ShowState expected;
};

class DefaultProcedureCommands : public HeadlessMessages,
                                 public ::testing::WithParamInterface<CommandCase> {};

TEST_P(DefaultProcedureCommands, ActOnTheWindow) {
  // Shown normal then minimized, so each command starts from a minimized window.
  system_.Show(window_.handle(), platform::ShowCommand::kNormal);
  system_.Show(window_.handle(), platform::ShowCommand::kMinimized);
  EXPECT_EQ(
      system_.DefaultWindowProcedure(window_.handle(), msg::kSysCommand, GetParam().command, 0), 0);
  EXPECT_EQ(system_.WindowState(window_.handle()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Headless, DefaultProcedureCommands,
    ::testing::Values(CommandCase{"Restore", syscmd::kRestore, platform::ShowState::kNormal},
                      // The desktop keeps four low bits of a command for itself.
                      CommandCase{"RestoreLowBits", syscmd::kRestore | 2,
                                  platform::ShowState::kNormal},
                      CommandCase{"Maximize", syscmd::kMaximize, platform::ShowState::kMinimized},
                      CommandCase{"Minimize", syscmd::kMinimize, platform::ShowState::kMinimized}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(HeadlessMessages, DefaultProcedureShowsTheCursorAndAnswersZero) {
  system_.ShowCursor(false);
  EXPECT_EQ(
      system_.DefaultWindowProcedure(window_.handle(), msg::kSetCursor, 0, platform::kHitClient),
      0);
  // Set-cursor over the client area makes the cursor visible again.
  EXPECT_TRUE(system_.CursorVisible());
  // Paint and an unknown message both answer 0 and leave the window hidden.
  EXPECT_EQ(system_.DefaultWindowProcedure(window_.handle(), msg::kPaint, 0, 0), 0);
  EXPECT_EQ(system_.DefaultWindowProcedure(window_.handle(), msg::kUser + 99, 1, 2), 0);
  EXPECT_EQ(system_.WindowState(window_.handle()), platform::ShowState::kHidden);
}

TEST(HeadlessMessageQueue, ShutdownReleasesWaitingSendersWithoutRunningTheirWork) {
  platform::MessageQueue queue;
  std::atomic<bool> ran{false};
  intptr_t result = -1;
  std::thread sender([&] {
    // RunOnWindowThread blocks the calling thread until the window thread runs the work or the
    // queue shuts down.
    result = queue.RunOnWindowThread([&]() -> intptr_t {
      ran = true;
      return 5;
    });
  });
  while (!queue.HasPendingWork()) std::this_thread::yield();
  // Shutdown comes only once the work is queued, so it is a waiting sender it releases, with 0 and
  // without running the work.
  queue.Shutdown();
  sender.join();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(ran);
  // After shutdown a new call returns 0 at once without running its work.
  std::thread late([&] { result = queue.RunOnWindowThread([] { return intptr_t{6}; }); });
  late.join();
  EXPECT_EQ(result, 0);
}

}  // namespace
