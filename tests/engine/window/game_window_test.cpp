/*
 * Tests EGameWindow against the headless window system. Each test gets a fresh headless backend
 * and a window tied to a RecordingInterface, which logs every message and passes it on to the base
 * handling. Tests drive the window through the window system's SendMessage or the window's own
 * setters, then read the outcome back from HeadlessWindowSystem: client rect, display mode, cursor
 * clip, styles and foreground window. The tests cover creation and closing, full-screen mode
 * choice, option changes made from another thread or while inactive, and system-command filtering.
 */
#include "engine/window/game_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_window_system.h"

namespace {

using platform::HeadlessWindowSystem;
namespace msg = platform::msg;
namespace syscmd = platform::syscmd;

// Records what reaches the interface and answers like the game does.
class RecordingInterface : public EWindowInterface {
 public:
  // Logs the message and wParam, but not lParam, before handing on to the base handler, so the
  // window still gets the base class's answer.
  intptr_t OnWindowMessage(EWindow* window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override {
    seen.push_back({message, wParam});
    return EWindowInterface::OnWindowMessage(window, message, wParam, lParam);
  }
  // Linear search that is true when any logged entry matches both values. Tests clear `seen`
  // before a send when only that send's messages should count.
  bool Saw(uint32_t message, uintptr_t wParam) const {
    for (const auto& m : seen)
      if (m.message == message && m.wParam == wParam) return true;
    return false;
  }
  struct Seen {
    uint32_t message;
    uintptr_t wParam;
  };
  std::vector<Seen> seen;
};

// TearDown destroys the window before uninstalling the backend, so the window is torn down while
// its handle still belongs to a live window system.
class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Backend::Install(platform::CreateHeadlessBackend({}));
    // The cast holds only because a headless backend was installed on the line above.
    windows = static_cast<HeadlessWindowSystem*>(&platform::Backend::Get().Windows());
    window = std::make_unique<EGameWindow>(&recorder);
  }
  void TearDown() override {
    window.reset();
    platform::Backend::Install(nullptr);
  }
  // CreateGameWindow reports success as nullptr; every failure returns an error string, compared
  // by pointer or with STREQ in the tests.
  void CreateWindowed(int32_t w = 640, int32_t h = 480) {
    ASSERT_EQ(window->CreateGameWindow("caption", 0, w, h, 0, 60, nullptr), nullptr);
  }
  intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam = 0) {
    return windows->SendMessage(window->GetHandle(), message, wParam, lParam);
  }

  RecordingInterface recorder;
  HeadlessWindowSystem* windows = nullptr;
  std::unique_ptr<EGameWindow> window;
};

// IsKindOf answers for the class's own bases by name, up to YAMObject, and is false for the
// unrelated EDisplayMode.
TEST_F(GameWindowTest, RuntimeClassesAnswerByName) {
  EXPECT_STREQ(window->GetClassName(), "EGameWindow");
  EXPECT_TRUE(window->IsKindOf("EWindow"));
  EXPECT_TRUE(window->IsKindOf("YAMObject"));
  EXPECT_FALSE(window->IsKindOf("EDisplayMode"));
  EXPECT_EQ(yam_cast<EWindow>(window.get(), "EWindow"), window.get());
}

TEST_F(GameWindowTest, CreatesAWindowedGameWindowWithTheRequestedClientArea) {
  CreateWindowed();
  EXPECT_TRUE(window->IsCreated());
  EXPECT_TRUE(window->IsActive());
  ASSERT_NE(window->GetHandle(), nullptr);
  EXPECT_TRUE(recorder.Saw(msg::kCreate, 0));
  const platform::Rect client = windows->GetClientRect(window->GetHandle());
  EXPECT_EQ(client.Width(), 640);
  EXPECT_EQ(client.Height(), 480);
  EXPECT_EQ(window->GetDisplayWidth(), 640);
  // A windowed game window takes its colour depth from the desktop mode, because it has not
  // switched modes.
  EXPECT_EQ(window->GetColourDepth(), HeadlessWindowSystem::kDesktopMode.bitsPerPixel);
  // Created with flags 0, the window still reports kGameWindowBlackBackground as its window flags.
  EXPECT_EQ(window->GetWindowFlags(), kGameWindowBlackBackground);
  EXPECT_FALSE(windows->TextInputEnabled(window->GetHandle()));
  EXPECT_EQ(windows->ForegroundWindow(), window->GetHandle());

  // A second create is refused with kAlreadyCreated. Resizing to the current size succeeds and
  // leaves the 640-wide client area as it was.
  EXPECT_STREQ(window->CreateGameWindow("again", 0, 640, 480, 0, 60, nullptr),
               EGameWindow::kAlreadyCreated);
  EXPECT_EQ(window->SetScreenSize(640, 480, 16, 0), nullptr);
  EXPECT_EQ(windows->GetClientRect(window->GetHandle()).Width(), 640);
}

TEST_F(GameWindowTest, ClosingTwiceAndSizingAClosedWindowReportNotCreated) {
  EXPECT_STREQ(window->SetScreenSize(640, 480, 16, 0), EGameWindow::kNotCreated);
  CreateWindowed();
  EXPECT_EQ(window->CloseGameWindow(), nullptr);
  EXPECT_FALSE(window->IsCreated());
  EXPECT_EQ(window->GetHandle(), nullptr);
  EXPECT_STREQ(window->CloseGameWindow(), EGameWindow::kNotCreated);
}

// An exact 640×480 mode exists, so it is used with zero offsets and a popup style. Closing the
// window restores the desktop width.
TEST_F(GameWindowTest, FullScreenUsesTheExactModeWhenTheDisplayHasIt) {
  ASSERT_EQ(window->CreateGameWindow("c", kGameWindowFullScreen, 640, 480, 0, 0, nullptr),
            nullptr);
  const platform::DisplayModeInfo mode = windows->CurrentDisplayMode();
  EXPECT_EQ(mode.width, 640u);
  EXPECT_EQ(mode.height, 480u);
  EXPECT_EQ(window->GetXOffset(), 0);
  EXPECT_EQ(window->GetYOffset(), 0);
  EXPECT_TRUE(window->GetStyle() & platform::style::kPopup);
  EXPECT_EQ(window->CloseGameWindow(), nullptr);
  EXPECT_EQ(windows->CurrentDisplayMode().width, HeadlessWindowSystem::kDesktopMode.width);
}

// 700×500 has no exact mode, so 800×600 is chosen and the picture is centred: (800−700)/2 = 50 and
// (600−500)/2 = 50. The cursor clip starts at client point (50,50) in screen coordinates and spans
// the client width less one. The flag value 3 is kGameWindowFullScreen | kGameWindowConfineMouse.
TEST_F(GameWindowTest, MissingModeSelectsTheSmallestLargerOneAndCentresTheConfinement) {
  CreateWindowed(700, 500);
  ASSERT_EQ(window->SetOptionFlags(kGameWindowFullScreen | kGameWindowConfineMouse), nullptr);
  const platform::DisplayModeInfo mode = windows->CurrentDisplayMode();
  EXPECT_EQ(mode.width, 800u);
  EXPECT_EQ(mode.height, 600u);
  EXPECT_EQ(window->GetXOffset(), 50);
  EXPECT_EQ(window->GetYOffset(), 50);
  platform::Rect clip;
  ASSERT_TRUE(windows->CursorClip(&clip));
  const platform::Point origin = windows->ClientToScreen(window->GetHandle(), {50, 50});
  EXPECT_EQ(clip.left, origin.x);
  EXPECT_EQ(clip.top, origin.y);
  const platform::Rect client = windows->GetClientRect(window->GetHandle());
  EXPECT_EQ(clip.right - clip.left, client.Width() - 1);
  EXPECT_EQ(window->GetOptionFlags(), 3u);
}

// 4000×3000 exceeds every mode. The call returns kNoDisplayMode, but the flag is still stored,
// while the display mode and style stay windowed.
TEST_F(GameWindowTest, NoModeLargeEnoughIsAnErrorThatKeepsTheFlagsButNotTheMode) {
  CreateWindowed(4000, 3000);
  EXPECT_STREQ(window->SetOptionFlags(kGameWindowFullScreen), EGameWindow::kNoDisplayMode);
  EXPECT_EQ(window->GetOptionFlags(), kGameWindowFullScreen);
  EXPECT_EQ(windows->CurrentDisplayMode().width, HeadlessWindowSystem::kDesktopMode.width);
  EXPECT_FALSE(window->GetStyle() & platform::style::kPopup);
}

// Flags 3 and then 0: the desktop mode, caption style and 640×480 client area come back, and the
// cursor clip is released.
TEST_F(GameWindowTest, LeavingFullScreenRestoresTheDesktopAndTheClientSize) {
  CreateWindowed();
  ASSERT_EQ(window->SetOptionFlags(3), nullptr);
  ASSERT_EQ(window->SetOptionFlags(0), nullptr);
  EXPECT_EQ(windows->CurrentDisplayMode().width, HeadlessWindowSystem::kDesktopMode.width);
  const platform::Rect client = windows->GetClientRect(window->GetHandle());
  EXPECT_EQ(client.Width(), 640);
  EXPECT_EQ(client.Height(), 480);
  EXPECT_TRUE(window->GetStyle() & platform::style::kCaption);
  EXPECT_FALSE(window->GetStyle() & platform::style::kPopup);
  platform::Rect clip;
  EXPECT_FALSE(windows->CursorClip(&clip));
}

// The worker's SetOptionFlags takes effect through messages that this thread dispatches, so the
// loop must keep pumping until `done` is set.
TEST_F(GameWindowTest, OptionChangesFromAnotherThreadRunOnTheWindowThread) {
  CreateWindowed();
  std::atomic<bool> done{false};
  std::thread game([&] {
    window->SetOptionFlags(kGameWindowConfineMouse);
    done = true;
  });
  while (!done) {
    platform::WindowMessage m;
    while (windows->PeekMessage(&m)) windows->DispatchMessage(m);
    std::this_thread::yield();
  }
  game.join();
  platform::Rect clip;
  EXPECT_TRUE(windows->CursorClip(&clip));
  EXPECT_EQ(window->GetOptionFlags(), kGameWindowConfineMouse);
}

// Each case sets window flags and the full-screen mode, then checks whether the system command
// reaches the interface. Maximise and the mouse menu are blocked even with flags 0xFF. Size and
// move pass only when windowed. Minimise needs 0x10. Close passes with 0x06 but not with 0x04
// alone. Key menu passes with no flags at all.
TEST_F(GameWindowTest, SystemCommandsFollowTheFlagsAndTheMode) {
  CreateWindowed();
  struct Case {
    uintptr_t command;
    uint32_t windowFlags;
    bool fullScreen;
    bool passed;
  };
  const Case cases[] = {
      {syscmd::kMaximize, 0xFF, false, false},  {syscmd::kMouseMenu, 0xFF, false, false},
      {syscmd::kSize, 0, false, true},          {syscmd::kSize, 0, true, false},
      {syscmd::kMove, 0, false, true},          {syscmd::kMove, 0, true, false},
      {syscmd::kTaskList, 0, true, false},      {syscmd::kMinimize, 0, false, false},
      {syscmd::kMinimize, 0x10, false, true},   {syscmd::kRestore, 0x10, true, false},
      {syscmd::kRestore, 0x10, false, true},    {syscmd::kClose, 0x04, false, false},
      {syscmd::kClose, 0x06, false, true},      {syscmd::kScreenSave, 0, false, false},
      {syscmd::kScreenSave, 0x20, false, true}, {syscmd::kMonitorPower, 0, false, false},
      {syscmd::kMonitorPower, 0x40, false, true}, {syscmd::kKeyMenu, 0, false, true},
  };
  for (const Case& c : cases) {
    window->SetWindowFlags(c.windowFlags);
    ASSERT_EQ(window->SetOptionFlags(c.fullScreen ? kGameWindowFullScreen : 0), nullptr);
    recorder.seen.clear();
    // Minimise and restore would act on the window; only whether the
    // command reaches the interface matters here.
    Send(msg::kSysCommand, c.command);
    EXPECT_EQ(recorder.Saw(msg::kSysCommand, c.command), c.passed)
        << std::hex << c.command << " flags " << c.windowFlags << " full " << c.fullScreen;
    if (c.command == syscmd::kMinimize && c.passed) windows->Show(window->GetHandle(), platform::ShowCommand::kRestore);
  }
}

// Even with kGameWindowAllowClose set, neither the system close command nor kClose destroys the
// window, and kClose answers 0.
TEST_F(GameWindowTest, CloseFromTheFrameDoesNothing) {
  CreateWindowed();
  window->SetWindowFlags(kGameWindowAllowClose | kGameWindowBlackBackground);
  Send(msg::kSysCommand, syscmd::kClose);
  platform::WindowMessage m;
  while (windows->PeekMessage(&m)) windows->DispatchMessage(m);
  EXPECT_TRUE(window->IsCreated());
  EXPECT_NE(window->GetHandle(), nullptr);
  EXPECT_EQ(Send(msg::kClose, 0), 0);
  EXPECT_NE(window->GetHandle(), nullptr);
}

// By default an APM suspend query is denied. The flags set here keep kGameWindowBlackBackground,
// the flag a new window starts with, and add kGameWindowAllowSuspend.
TEST_F(GameWindowTest, PowerSuspendIsRefusedUnlessAllowed) {
  CreateWindowed();
  EXPECT_EQ(Send(msg::kPowerBroadcast, platform::kPbtApmQuerySuspend),
            platform::kBroadcastQueryDeny);
  window->SetWindowFlags(kGameWindowAllowSuspend | kGameWindowBlackBackground);
  EXPECT_NE(Send(msg::kPowerBroadcast, platform::kPbtApmQuerySuspend),
            platform::kBroadcastQueryDeny);
}

// Deactivation restores the desktop mode and drops the cursor clip, and the interface sees
// kActivate with 0.
TEST_F(GameWindowTest, LosingFocusToAnotherProgramRestoresTheDesktopUntilReactivated) {
  CreateWindowed();
  ASSERT_EQ(window->SetOptionFlags(3), nullptr);
  Send(msg::kActivate, platform::kWaInactive, 0);
  EXPECT_FALSE(window->IsActive());
  EXPECT_EQ(windows->CurrentDisplayMode().width, HeadlessWindowSystem::kDesktopMode.width);
  platform::Rect clip;
  EXPECT_FALSE(windows->CursorClip(&clip));
  EXPECT_TRUE(recorder.Saw(msg::kActivate, 0));

  // Option changes while inactive wait for the next activation.
  EXPECT_EQ(window->SetOptionFlags(kGameWindowFullScreen), nullptr);
  // The full-screen flag set while inactive returned success but was not applied. Reactivation
  // applies it, switching to the 640-wide mode.
  recorder.seen.clear();
  Send(msg::kActivate, platform::kWaActive, 0);
  EXPECT_TRUE(window->IsActive());
  EXPECT_EQ(windows->CurrentDisplayMode().width, 640u);
  EXPECT_TRUE(recorder.Saw(msg::kActivate, 1));
}

// The cursor is hidden only while the hit test reports the client area. Over the caption, hit code
// 2, it is shown again.
TEST_F(GameWindowTest, SetCursorHidesTheCursorOverThePictureOnly) {
  CreateWindowed();
  Send(msg::kSetCursor, 0, platform::kHitClient);
  EXPECT_FALSE(windows->CursorVisible());
  Send(msg::kSetCursor, 0, 2 /* caption */);
  EXPECT_TRUE(windows->CursorVisible());
}

// The maximum tracking size is the 640×480 display plus one in each axis, 641×481, at position 0.
TEST_F(GameWindowTest, MinMaxInfoIsTheDisplaySizePlusOne) {
  CreateWindowed();
  platform::MinMaxInfo info;
  Send(msg::kGetMinMaxInfo, 0, reinterpret_cast<intptr_t>(&info));
  EXPECT_EQ(info.maxSize.x, 641);
  EXPECT_EQ(info.maxSize.y, 481);
  EXPECT_EQ(info.maxPosition.x, 0);
}

// The registered message sets the window flags. kGameWindowKeepInputMethod turns text input on,
// and kGameWindowMinimizable adds the minimise box. Because kGameWindowAllowClose is not among the
// flags, the class style carries kNoClose.
TEST_F(GameWindowTest, WindowFlagsThroughTheRegisteredMessage) {
  CreateWindowed();
  Send(window->GetSetFlagsMessage(), kGameWindowKeepInputMethod | kGameWindowMinimizable);
  EXPECT_EQ(window->GetWindowFlags(), kGameWindowKeepInputMethod | kGameWindowMinimizable);
  EXPECT_TRUE(windows->TextInputEnabled(window->GetHandle()));
  EXPECT_TRUE(window->GetStyle() & platform::style::kMinimizeBox);
  EXPECT_EQ(windows->GetClassStyle(window->GetHandle()) & platform::classstyle::kNoClose,
            platform::classstyle::kNoClose);
}

// The link runs both ways: the interface learns its window on construction, and destroying the
// interface clears the window's pointer to it.
TEST_F(GameWindowTest, DetachingTheInterfaceWhenEitherSideGoesAway) {
  auto iface = std::make_unique<RecordingInterface>();
  EGameWindow other(iface.get());
  EXPECT_EQ(iface->GetWindow(), &other);
  iface.reset();
  EXPECT_EQ(other.GetInterface(), nullptr);
}

}  // namespace
