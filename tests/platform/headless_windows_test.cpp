// Windows of the headless window system: creation, placement, display
// modes, presented pictures and the messages tests inject.
#include <gtest/gtest.h>

#include <vector>

#include "platform/codepage.h"
#include "platform/headless/headless_window_system.h"
#include "tests/platform/headless_recorder.h"

namespace {

using halvo_test::RecordingWindow;
using platform::HeadlessWindowSystem;
using platform::Rect;
using platform::ShowCommand;
using platform::ShowState;
using platform::WindowMessage;
namespace msg = platform::msg;

// Each test gets a fresh HeadlessWindowSystem. Messages it queues stay queued until TakeAll drains
// them, so checks see only what was queued since the last drain.
class HeadlessWindows : public ::testing::Test {
 protected:
  HeadlessWindowSystem system_;

  // Calls PeekMessage until it reports an empty queue and keeps the messages in queue order. Tests
  // also call it just to throw away messages that earlier steps queued.
  std::vector<WindowMessage> TakeAll() {
    std::vector<WindowMessage> all;
    WindowMessage m;
    while (system_.PeekMessage(&m)) all.push_back(m);
    return all;
  }
};

TEST_F(HeadlessWindows, CreationDeliversNcCreateThenCreateWithTheParameter) {
  RecordingWindow window(system_);
  const platform::WindowHandle handle = window.Create();
  ASSERT_NE(handle, nullptr);
  const auto received = window.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].message, msg::kNcCreate);
  // Both creation messages carry the RecordingWindow's address in lParam. This lets a procedure
  // find its object before any other message arrives.
  EXPECT_EQ(received[0].lParam, reinterpret_cast<intptr_t>(&window));
  EXPECT_EQ(received[1].message, msg::kCreate);
  EXPECT_EQ(received[1].lParam, reinterpret_cast<intptr_t>(&window));
  // It starts hidden: nothing to paint yet.
  EXPECT_EQ(system_.WindowState(handle), ShowState::kHidden);
  // The two creation messages went straight to the procedure rather than through the queue. A
  // hidden window queues no paint, so nothing is waiting.
  EXPECT_TRUE(TakeAll().empty());
}

// A global, because the procedure is a plain function pointer and cannot capture state. The test
// clears it before use.
std::vector<uint32_t> refusedMessages;
intptr_t RefusingProcedure(platform::WindowHandle, uint32_t message, uintptr_t, intptr_t) {
  refusedMessages.push_back(message);
  // Returning -1 to kCreate refuses the window; every other message gets 0.
  return message == msg::kCreate ? -1 : 0;
}

TEST_F(HeadlessWindows, WindowRefusedByItsCreationMessageIsNotCreated) {
  refusedMessages.clear();
  platform::WindowCreateParams params;
  params.procedure = &RefusingProcedure;
  EXPECT_EQ(system_.CreateWindow(params), nullptr);
  // A refused window is still sent kDestroy after kCreate, so the procedure sees an end to what it
  // saw begin.
  EXPECT_EQ(refusedMessages, (std::vector<uint32_t>{msg::kNcCreate, msg::kCreate, msg::kDestroy}));
  params.procedure = nullptr;
  // With no procedure at all, creation fails as well.
  EXPECT_EQ(system_.CreateWindow(params), nullptr);
}

TEST_F(HeadlessWindows, RecordKeepsUserDataStylesAndTheCaptionInUtf8) {
  RecordingWindow window(system_);
  // A non-ASCII caption goes in through Utf8ToAnsi, and CaptionUtf8 must give back exactly the
  // original UTF-8.
  const std::string caption = "ヴェルク アプリケーション";
  const auto handle =
      window.Create(platform::style::kCaption, {0, 0, 640, 480}, platform::Utf8ToAnsi(caption));
  EXPECT_EQ(system_.CaptionUtf8(handle), caption);
  int data = 0;
  system_.SetUserData(handle, &data);
  EXPECT_EQ(system_.GetUserData(handle), &data);
  EXPECT_EQ(system_.GetStyle(handle), platform::style::kCaption);
  system_.SetClassStyle(handle, platform::classstyle::kDoubleClicks);
  EXPECT_EQ(system_.GetClassStyle(handle), platform::classstyle::kDoubleClicks);
  // A new window starts with text input on; EnableTextInput(false) turns it off.
  EXPECT_TRUE(system_.TextInputEnabled(handle));
  system_.EnableTextInput(handle, false);
  EXPECT_FALSE(system_.TextInputEnabled(handle));
}

TEST_F(HeadlessWindows, NoFrameSoWindowAndClientRectanglesAgree) {
  // The headless screen is 1024x768 with no caption or frame sizes. That is why window and client
  // rectangles have the same size below.
  const platform::SystemMetrics metrics = system_.GetMetrics();
  EXPECT_EQ(metrics.screenWidth, 1024);
  EXPECT_EQ(metrics.screenHeight, 768);
  EXPECT_EQ(metrics.captionHeight, 0);
  EXPECT_EQ(metrics.dialogFrameWidth, 0);
  EXPECT_EQ(metrics.dialogFrameHeight, 0);

  RecordingWindow window(system_);
  // The rectangle is left, top, right, bottom: {192, 144, 832, 624} gives width 832-192=640 and
  // height 624-144=480.
  const auto handle = window.Create(platform::style::kCaption, {192, 144, 832, 624});
  const Rect outer = system_.GetWindowRect(handle);
  EXPECT_EQ(outer.left, 192);
  EXPECT_EQ(outer.top, 144);
  EXPECT_EQ(outer.Width(), 640);
  EXPECT_EQ(outer.Height(), 480);
  // The client rectangle always starts at 0,0 and has the window's size.
  const Rect client = system_.GetClientRect(handle);
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  // ClientToScreen adds the window's origin: (10+192, 20+144) = (202, 164).
  const platform::Point p = system_.ClientToScreen(handle, {10, 20});
  EXPECT_EQ(p.x, 202);
  EXPECT_EQ(p.y, 164);
}

TEST_F(HeadlessWindows, MoveWindowPlacesItAndReportsTheMove) {
  RecordingWindow window(system_);
  const auto handle = window.Create();
  system_.Show(handle, ShowCommand::kNormal);
  // Drops the paint that Show queued, so only what the move queues is checked.
  TakeAll();
  // Unlike creation, MoveWindow takes a width and height. So bottom = 20+600 = 620, and the normal
  // rectangle, followed in the normal state, ends at 10+800 = 810.
  system_.MoveWindow(handle, 10, 20, 800, 600, false);
  const Rect outer = system_.GetWindowRect(handle);
  EXPECT_EQ(outer.left, 10);
  EXPECT_EQ(outer.bottom, 620);
  EXPECT_EQ(system_.GetClientRect(handle).right, 800);
  EXPECT_EQ(system_.GetNormalRect(handle).right, 810);
  const auto queued = TakeAll();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].message, msg::kMove);
  // kMove packs y into the high 16 bits and x into the low 16 bits of lParam.
  EXPECT_EQ(queued[0].lParam, (20 << 16) | 10);

  // Same place, other size: no move.
  system_.MoveWindow(handle, 10, 20, 640, 480, true);
  // The final true asks for a repaint, so the only message queued is kPaint.
  const auto again = TakeAll();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].message, msg::kPaint);
}

TEST_F(HeadlessWindows, PopupMaximisedCoversTheScreenAndRestoresToItsNormalPlace) {
  RecordingWindow window(system_);
  const auto handle = window.Create(platform::style::kCaption, {100, 100, 740, 580});
  system_.Show(handle, ShowCommand::kNormal);
  // With the popup style, maximising fills the whole screen at whatever size the display mode
  // currently has.
  system_.SetStyle(handle, platform::style::kPopup);
  // The fields are depth, width, height and rate; 32-bit 640x480 at 60 Hz is one of the offered
  // modes.
  ASSERT_TRUE(system_.ChangeDisplayMode({32, 640, 480, 60}));
  system_.Show(handle, ShowCommand::kMaximized);
  Rect outer = system_.GetWindowRect(handle);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  EXPECT_EQ(outer.right, 640);
  EXPECT_EQ(outer.bottom, 480);
  EXPECT_EQ(system_.GetNormalRect(handle).left, 100) << "full screen keeps the normal place";

  system_.Show(handle, ShowCommand::kRestore);
  outer = system_.GetWindowRect(handle);
  EXPECT_EQ(outer.left, 100);
  // Restoring brings back the normal rectangle {100, 100, 740, 580}: left 100 and width 740-100 =
  // 640.
  EXPECT_EQ(outer.Width(), 640);

  // A new normal rectangle moves a window in its normal state.
  system_.SetNormalRect(handle, {5, 6, 645, 486});
  EXPECT_EQ(system_.GetWindowRect(handle).left, 5);
  // The new rectangle {5, 6, 645, 486} keeps the 640x480 size and only shifts the window.
  EXPECT_EQ(system_.GetWindowRect(handle).top, 6);
}

TEST_F(HeadlessWindows, ShowingPaintsOnceAndInvalidatingCoalesces) {
  RecordingWindow window(system_);
  const auto handle = window.Create();
  system_.Invalidate(handle);  // hidden: nothing to paint
  EXPECT_TRUE(TakeAll().empty());
  system_.Show(handle, ShowCommand::kNormal);
  // Show's own paint and these two invalidations merge into one queued kPaint.
  system_.Invalidate(handle);
  system_.Invalidate(handle);
  const auto queued = TakeAll();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].message, msg::kPaint);
}

TEST_F(HeadlessWindows, ForegroundChangeActivatesTheNewWindowAndDeactivatesTheOld) {
  RecordingWindow first(system_), second(system_);
  const auto a = first.Create();
  const auto b = second.Create();
  system_.SetForeground(a);
  system_.SetForeground(a);  // already there: nothing more
  system_.SetForeground(b);
  const auto queued = TakeAll();
  // Three activation messages: a becomes active, then a becomes inactive, then b becomes active.
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0].window, a);
  EXPECT_EQ(queued[0].wParam, platform::kWaActive);
  EXPECT_EQ(queued[1].window, a);
  EXPECT_EQ(queued[1].wParam, platform::kWaInactive);
  // lParam 1 on deactivation is unlike the lParam 0 that InjectActivate(false, false) gives below,
  // where focus goes outside the system.
  EXPECT_EQ(queued[1].lParam, 1) << "the other window is ours";
  EXPECT_EQ(queued[2].window, b);
  EXPECT_EQ(queued[2].wParam, platform::kWaActive);
  EXPECT_EQ(system_.ForegroundWindow(), b);
}

TEST_F(HeadlessWindows, InjectedInputGoesToTheForegroundWindow) {
  // With no window to receive it, injection returns false and queues nothing.
  EXPECT_FALSE(system_.InjectKeyDown(platform::vk::kF7)) << "no window yet";
  RecordingWindow first(system_), second(system_);
  const auto a = first.Create();
  second.Create();
  system_.SetForeground(a);
  // Drops the activation message queued by SetForeground.
  TakeAll();
  ASSERT_TRUE(system_.InjectKeyDown(platform::vk::kF7));
  ASSERT_TRUE(system_.InjectActivate(false, false));
  ASSERT_TRUE(system_.InjectSysCommand(platform::syscmd::kClose));
  const auto queued = TakeAll();
  ASSERT_EQ(queued.size(), 3u);
  // Every injected message goes to a, the foreground window, even though second was created later.
  for (const WindowMessage& m : queued) EXPECT_EQ(m.window, a);
  EXPECT_EQ(queued[0].message, msg::kKeyDown);
  EXPECT_EQ(queued[0].wParam, 118u);
  EXPECT_EQ(queued[1].message, msg::kActivate);
  EXPECT_EQ(queued[1].wParam, platform::kWaInactive);
  EXPECT_EQ(queued[1].lParam, 0);
  EXPECT_EQ(queued[2].message, msg::kSysCommand);
  EXPECT_EQ(queued[2].wParam, platform::syscmd::kClose);
}

TEST_F(HeadlessWindows, MouseConfinementAndCaptureAreRemembered) {
  RecordingWindow window(system_);
  const auto handle = window.Create();
  const Rect clip{1, 2, 3, 4};
  // Capture and confinement are only stored; neither queues a message.
  system_.SetCapture(handle);
  system_.ClipCursor(&clip);
  Rect seen;
  // CursorClip returns true and fills the rectangle while a confinement is set.
  EXPECT_TRUE(system_.CursorClip(&seen));
  EXPECT_EQ(seen.right, 3);
  EXPECT_EQ(system_.CaptureWindow(), handle);
  // A null rectangle clears the confinement, so CursorClip then returns false.
  system_.ClipCursor(nullptr);
  system_.ReleaseCapture();
  EXPECT_FALSE(system_.CursorClip(&seen));
  EXPECT_EQ(system_.CaptureWindow(), nullptr);
}

// --- display modes ---

TEST_F(HeadlessWindows, DisplayModesAreTheFixedList) {
  std::vector<platform::DisplayModeInfo> modes;
  platform::DisplayModeInfo mode;
  // EnumDisplayMode returns false once the index passes the last mode, which ends the loop.
  for (uint32_t i = 0; system_.EnumDisplayMode(i, &mode); ++i) modes.push_back(mode);
  ASSERT_EQ(modes.size(), 3u);
  // The three modes come in ascending size, and each is 32 bits at 60 Hz.
  const uint32_t sizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  for (size_t i = 0; i < modes.size(); ++i) {
    EXPECT_EQ(modes[i].width, sizes[i][0]);
    EXPECT_EQ(modes[i].height, sizes[i][1]);
    EXPECT_EQ(modes[i].bitsPerPixel, 32u);
    EXPECT_EQ(modes[i].refreshRate, 60u);
  }
  EXPECT_EQ(system_.CurrentBitsPerPixel(), 32u);
  EXPECT_EQ(system_.CurrentRefreshRate(), 60u);
}

TEST_F(HeadlessWindows, ChangingTheModeResizesTheScreenUntilRestored) {
  RecordingWindow window(system_);
  const auto handle = window.Create();

  // A mode is accepted only if its size, depth and rate all match an offered one. Each of these
  // three calls breaks exactly one of those.
  EXPECT_FALSE(system_.ChangeDisplayMode({32, 1280, 1024, 60})) << "not offered";
  EXPECT_FALSE(system_.ChangeDisplayMode({16, 800, 600, 60})) << "other depth";
  EXPECT_FALSE(system_.ChangeDisplayMode({32, 800, 600, 75})) << "other rate";
  // Refused changes queue nothing and leave the screen at 1024 wide.
  EXPECT_TRUE(TakeAll().empty());
  EXPECT_EQ(system_.GetMetrics().screenWidth, 1024);

  // A rate of 0 matches any offered rate.
  ASSERT_TRUE(system_.ChangeDisplayMode({32, 800, 600, 0}));  // any rate
  EXPECT_EQ(system_.GetMetrics().screenWidth, 800);
  EXPECT_EQ(system_.GetMetrics().screenHeight, 600);
  auto queued = TakeAll();
  ASSERT_EQ(queued.size(), 1u);
  // The notice goes to the one existing window.
  EXPECT_EQ(queued[0].window, handle);
  EXPECT_EQ(queued[0].message, msg::kDisplayChange);
  // wParam carries the new depth. lParam packs height high and width low: (600 << 16) | 800.
  EXPECT_EQ(queued[0].wParam, 32u);
  EXPECT_EQ(queued[0].lParam, (600 << 16) | 800);

  // Returning to the desktop's 1024x768 queues one more kDisplayChange.
  ASSERT_TRUE(system_.RestoreDisplayMode());
  EXPECT_EQ(system_.GetMetrics().screenWidth, 1024);
  EXPECT_EQ(TakeAll().size(), 1u);
  ASSERT_TRUE(system_.RestoreDisplayMode());  // already the desktop's: no notice
  EXPECT_TRUE(TakeAll().empty());
}

// --- presentation ---

TEST_F(HeadlessWindows, PresentKeepsACopyOfTheNewestPicture) {
  RecordingWindow window(system_);
  const auto handle = window.Create();
  // Frame number 0 means nothing has been presented yet.
  EXPECT_EQ(system_.LastPresentedFrame().number, 0u);

  // Three pixels a row, rows padded to four: the padding is not copied.
  const std::vector<uint32_t> padded = {1, 2, 3, 0xDEAD, 4, 5, 6, 0xDEAD};
  // The last argument is the row stride in bytes. 16 bytes is four uint32 values, so only the
  // first three values of each row are copied.
  system_.Present(handle, padded.data(), 3, 2, 16);
  auto frame = system_.LastPresentedFrame();
  // Frame numbers count presents that were taken, starting at 1.
  EXPECT_EQ(frame.number, 1u);
  EXPECT_EQ(frame.width, 3);
  EXPECT_EQ(frame.height, 2);
  EXPECT_EQ(frame.pixels, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));

  const std::vector<uint32_t> next = {9, 8};
  // A stride of 8 bytes is exactly two pixels, with no padding to skip.
  system_.Present(handle, next.data(), 2, 1, 8);
  frame = system_.LastPresentedFrame();
  EXPECT_EQ(frame.number, 2u);
  EXPECT_EQ(frame.pixels, next);

  // Copied, not referenced: the caller draws the next picture in place.
  std::vector<uint32_t> reused = {7};
  system_.Present(handle, reused.data(), 1, 1, 4);
  reused[0] = 0;
  // The copy made at Present time keeps 7 after the caller overwrites its buffer.
  EXPECT_EQ(system_.LastPresentedFrame().pixels[0], 7u);

  // Nothing reaches a window that is gone, nor a picture without room.
  system_.Present(handle, next.data(), 2, 1, 4);
  EXPECT_EQ(system_.LastPresentedFrame().number, 3u);
  system_.DestroyWindow(handle);
  // After DestroyWindow the handle names no window, so even a valid stride is dropped.
  system_.Present(handle, next.data(), 2, 1, 8);
  EXPECT_EQ(system_.LastPresentedFrame().number, 3u);
}

}  // namespace
