// The SDL window system on a real display (Xvfb): a game-like window, its
// picture, full screen, desktop events and messages from other threads.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/codepage.h"
#include "platform/sdl/sdl_window_system.h"
#include "platform/signals.h"
#include "platform/sync.h"

namespace {

using platform::Rect;
using platform::ShowCommand;
using platform::WindowHandle;
using platform::WindowMessage;
namespace msg = platform::msg;
namespace syscmd = platform::syscmd;

const char* const kCaption = "ヴェルク アプリケーション";

// Procedures run on the window thread, which is the test's own.
platform::SdlWindowSystem* gWindows = nullptr;
std::vector<WindowMessage> gReceived;

intptr_t GameLikeProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) {
  gReceived.push_back({window, message, wParam, lParam});
  if (message == msg::kUser) return 0x5A5A;
  // Like the game window: closing from the frame does nothing.
  if (message == msg::kSysCommand && wParam == syscmd::kClose) return 0;
  return gWindows->DefaultWindowProcedure(window, message, wParam, lParam);
}

bool Received(uint32_t message, uintptr_t wParam) {
  for (const WindowMessage& m : gReceived) {
    if (m.message == message && m.wParam == wParam) return true;
  }
  return false;
}

class SdlWindow : public ::testing::Test {
 protected:
  // One backend for the suite: Xvfb now and then refuses a connection, so
  // opening the display is tried a few times and as seldom as possible.
  static void SetUpTestSuite() {
    // The software renderer draws into the window's own X surface, which
    // the test can read back (and no GL driver is loaded).
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    for (int attempt = 0; attempt < 3 && !backend_; ++attempt) {
      backend_ = platform::CreateSdlBackend(&error_);
    }
    if (backend_) gWindows = static_cast<platform::SdlWindowSystem*>(&backend_->Windows());
  }

  static void TearDownTestSuite() {
    gWindows = nullptr;
    backend_.reset();
  }

  void SetUp() override {
    if (!backend_) GTEST_SKIP() << error_;
    gReceived.clear();
  }

  void TearDown() override {
    if (!backend_) return;
    if (window_) gWindows->DestroyWindow(window_);
    gWindows->RestoreDisplayMode();
    gWindows->ShowCursor(true);
    PumpFor(1);
  }

  // A captioned window whose client area is 640x480, centred.
  WindowHandle CreateGameLikeWindow() {
    const platform::SystemMetrics metrics = gWindows->GetMetrics();
    platform::WindowCreateParams params;
    params.captionAnsi = platform::Utf8ToAnsi(kCaption);
    params.style = platform::style::kCaption;
    params.width = 640 + 2 * metrics.dialogFrameWidth;
    params.height = 480 + metrics.captionHeight + 2 * metrics.dialogFrameHeight;
    params.x = (metrics.screenWidth - params.width) / 2;
    params.y = (metrics.screenHeight - params.height) / 2;
    params.procedure = &GameLikeProcedure;
    window_ = gWindows->CreateWindow(params);
    return window_;
  }

  void PumpFor(int rounds) {
    platform::Event never(true, false);
    for (int i = 0; i < rounds; ++i) {
      gWindows->WaitForEventOrMessage(never, 5);
      WindowMessage m;
      while (gWindows->PeekMessage(&m)) gWindows->DispatchMessage(m);
    }
  }

  Uint32 Flags() { return SDL_GetWindowFlags(gWindows->SdlWindowOf(window_)); }

  static constexpr uint32_t kRed = 0x00FF0000u, kBlue = 0x000000FFu;

  // 640x480, left half red, right half blue (bytes blue green red x).
  static std::vector<uint32_t> RedBluePicture() {
    std::vector<uint32_t> picture(640 * 480);
    for (int row = 0; row < 480; ++row) {
      for (int column = 0; column < 640; ++column) {
        picture[row * 640 + column] = column < 320 ? kRed : kBlue;
      }
    }
    return picture;
  }

  // A pixel of what the window shows, in window pixels.
  uint32_t ShownPixel(int x, int y) {
    SDL_Renderer* renderer = SDL_GetRenderer(gWindows->SdlWindowOf(window_));
    EXPECT_NE(renderer, nullptr);
    if (!renderer) return 0xDEADBEEF;
    // Reading is clipped to the picture's viewport: look at the whole window.
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_RenderSetViewport(renderer, nullptr);
    uint32_t pixel = 0xDEADBEEF;
    SDL_Rect one{x, y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0)
        << SDL_GetError();
    return pixel & 0x00FFFFFFu;
  }

  static inline std::unique_ptr<platform::Backend> backend_;
  static inline std::string error_;
  WindowHandle window_ = nullptr;
};

TEST_F(SdlWindow, GameLikeWindowShowsItsCaptionAndThePresentedPicture) {
  ASSERT_NE(CreateGameLikeWindow(), nullptr);
  ASSERT_GE(gReceived.size(), 2u);
  EXPECT_EQ(gReceived[0].message, msg::kNcCreate);
  EXPECT_EQ(gReceived[1].message, msg::kCreate);
  SDL_Window* native = gWindows->SdlWindowOf(window_);
  ASSERT_NE(native, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(native), kCaption);
  EXPECT_NE(Flags() & SDL_WINDOW_HIDDEN, 0u) << "windows start hidden";

  gWindows->Show(window_, ShowCommand::kNormal);
  gWindows->SetForeground(window_);
  platform::IconImage icon{16, 16, std::vector<uint32_t>(256, 0xFF00FF00u)};
  gWindows->SetIcon(window_, icon);
  PumpFor(5);
  EXPECT_TRUE(Received(msg::kPaint, 0));
  EXPECT_EQ(Flags() & SDL_WINDOW_HIDDEN, 0u);

  // Window rectangle, client rectangle and client-to-screen agree with the
  // metrics and with SDL.
  const platform::SystemMetrics metrics = gWindows->GetMetrics();
  const Rect client = gWindows->GetClientRect(window_);
  EXPECT_EQ(client.Width(), 640);
  EXPECT_EQ(client.Height(), 480);
  const Rect outer = gWindows->GetWindowRect(window_);
  EXPECT_EQ(outer.Width(), 640 + 2 * metrics.dialogFrameWidth);
  EXPECT_EQ(outer.Height(), 480 + metrics.captionHeight + 2 * metrics.dialogFrameHeight);
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(native, &x, &y);
  SDL_GetWindowSize(native, &width, &height);
  const platform::Point origin = gWindows->ClientToScreen(window_, {0, 0});
  EXPECT_EQ(origin.x, x);
  EXPECT_EQ(origin.y, y);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);

  // The game thread presents and then waits for the window thread to pump.
  const std::vector<uint32_t> picture = RedBluePicture();
  intptr_t answer = 0;
  std::thread game([&] {
    gWindows->Present(window_, picture.data(), 640, 480, 640 * 4);
    answer = gWindows->SendMessage(window_, msg::kUser, 0, 0);
  });
  platform::Event never(true, false);
  while (!Received(msg::kUser, 0)) gWindows->WaitForEventOrMessage(never, platform::kInfinite);
  game.join();
  EXPECT_EQ(answer, 0x5A5A);

  EXPECT_EQ(ShownPixel(100, 240), kRed);
  EXPECT_EQ(ShownPixel(540, 240), kBlue);
}

TEST_F(SdlWindow, PopupMaximisedGoesFullScreenAndNormalComesBack) {
  ASSERT_NE(CreateGameLikeWindow(), nullptr);
  gWindows->Show(window_, ShowCommand::kNormal);
  PumpFor(3);
  const Rect windowed = gWindows->GetWindowRect(window_);

  gWindows->SetStyle(window_, platform::style::kPopup);
  EXPECT_NE(Flags() & SDL_WINDOW_BORDERLESS, 0u);
  gWindows->Show(window_, ShowCommand::kMaximized);
  PumpFor(3);
  // No mode was chosen: full screen over the desktop, picture letterboxed.
  EXPECT_EQ(Flags() & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
  const platform::SystemMetrics metrics = gWindows->GetMetrics();
  const Rect full = gWindows->GetWindowRect(window_);
  EXPECT_EQ(full.left, 0);
  EXPECT_EQ(full.top, 0);
  EXPECT_EQ(full.right, metrics.screenWidth);
  EXPECT_EQ(full.bottom, metrics.screenHeight);
  EXPECT_EQ(gWindows->GetNormalRect(window_).left, windowed.left);

  // The picture is scaled with its aspect kept, black around it.
  const std::vector<uint32_t> picture = RedBluePicture();
  gWindows->Present(window_, picture.data(), 640, 480, 640 * 4);
  PumpFor(2);
  const int width = full.Width(), height = full.Height();
  const int shownHeight = std::min(height, width * 480 / 640);
  const int shownWidth = std::min(width, height * 640 / 480);
  EXPECT_EQ(ShownPixel(width / 2 - shownWidth / 4, height / 2), kRed);
  EXPECT_EQ(ShownPixel(width / 2 + shownWidth / 4, height / 2), kBlue);
  if (shownHeight + 4 < height) {
    EXPECT_EQ(ShownPixel(width / 2 - 8, 1), 0u) << "a bar above";
  }
  if (shownWidth + 4 < width) {
    EXPECT_EQ(ShownPixel(1, height / 2), 0u) << "a bar beside";
  }

  gWindows->Show(window_, ShowCommand::kNormal);
  gWindows->SetStyle(window_, platform::style::kCaption);
  PumpFor(3);
  EXPECT_EQ(Flags() & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(Flags() & SDL_WINDOW_BORDERLESS, 0u);
  EXPECT_EQ(gWindows->GetClientRect(window_).Width(), 640);
  EXPECT_EQ(gWindows->GetClientRect(window_).Height(), 480);
}

TEST_F(SdlWindow, ChosenDisplayModeIsUsedForFullScreen) {
  platform::DisplayModeInfo mode;
  ASSERT_TRUE(gWindows->EnumDisplayMode(0, &mode));
  EXPECT_GT(mode.width, 0u);
  EXPECT_GT(mode.bitsPerPixel, 0u);
  EXPECT_GT(gWindows->CurrentBitsPerPixel(), 0u);
  EXPECT_FALSE(gWindows->ChangeDisplayMode({32, 12345, 77, 0})) << "no such mode";

  ASSERT_NE(CreateGameLikeWindow(), nullptr);
  gWindows->SetStyle(window_, platform::style::kPopup);
  ASSERT_TRUE(gWindows->ChangeDisplayMode(mode));
  gWindows->Show(window_, ShowCommand::kMaximized);
  PumpFor(3);
  EXPECT_NE(Flags() & SDL_WINDOW_FULLSCREEN, 0u);

  // Back to the desktop's mode: still covering the screen, not exclusive.
  ASSERT_TRUE(gWindows->RestoreDisplayMode());
  EXPECT_EQ(Flags() & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
  gWindows->Show(window_, ShowCommand::kNormal);
  EXPECT_EQ(Flags() & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(SdlWindow, DesktopEventsArriveAsMessagesAndQuitEndsNothing) {
  ASSERT_NE(CreateGameLikeWindow(), nullptr);
  gWindows->Show(window_, ShowCommand::kNormal);
  PumpFor(3);
  gReceived.clear();
  const Uint32 id = SDL_GetWindowID(gWindows->SdlWindowOf(window_));

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = id;
  key.key.keysym.sym = SDLK_F7;
  SDL_PushEvent(&key);
  SDL_Event focusLost{};
  focusLost.type = SDL_WINDOWEVENT;
  focusLost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  focusLost.window.windowID = id;
  SDL_PushEvent(&focusLost);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  PumpFor(3);

  EXPECT_TRUE(Received(msg::kKeyDown, 118));
  EXPECT_TRUE(Received(msg::kActivate, platform::kWaInactive));
  EXPECT_TRUE(Received(msg::kSysCommand, syscmd::kClose));
  EXPECT_NE(gWindows->SdlWindowOf(window_), nullptr) << "the window refused to close";
}

TEST_F(SdlWindow, OtherThreadsWakeTheWaitAndTheirCallsRunHere) {
  ASSERT_NE(CreateGameLikeWindow(), nullptr);
  const std::thread::id windowThread = std::this_thread::get_id();
  platform::Event event(false, false);

  std::thread poster([&] { gWindows->PostMessage(window_, msg::kUser + 1, 0, 0); });
  EXPECT_FALSE(gWindows->WaitForEventOrMessage(event, platform::kInfinite));
  poster.join();
  WindowMessage m;
  ASSERT_TRUE(gWindows->PeekMessage(&m));
  EXPECT_EQ(m.message, msg::kUser + 1);

  std::thread setter([&] { event.Set(); });
  while (!gWindows->WaitForEventOrMessage(event, platform::kInfinite)) {
    while (gWindows->PeekMessage(&m)) gWindows->DispatchMessage(m);
  }
  setter.join();

  // The game thread's window calls are carried over to this thread.
  std::atomic<bool> done{false};
  std::thread game([&] {
    gWindows->Show(window_, ShowCommand::kNormal);
    done = true;
  });
  EXPECT_NE(Flags() & SDL_WINDOW_HIDDEN, 0u);
  platform::Event never(true, false);
  while (!done) gWindows->WaitForEventOrMessage(never, 100);
  game.join();
  EXPECT_EQ(Flags() & SDL_WINDOW_HIDDEN, 0u);
  EXPECT_EQ(std::this_thread::get_id(), windowThread);
}

TEST_F(SdlWindow, CursorHidesAndTheMouseIsConfined) {
  ASSERT_NE(CreateGameLikeWindow(), nullptr);
  gWindows->Show(window_, ShowCommand::kNormal);
  gWindows->SetForeground(window_);
  gWindows->ShowCursor(false);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  gWindows->DefaultWindowProcedure(window_, msg::kSetCursor, 0, platform::kHitClient);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  const Rect clip{0, 0, 639, 479};
  gWindows->ClipCursor(&clip);
  EXPECT_NE(Flags() & SDL_WINDOW_MOUSE_GRABBED, 0u);
  gWindows->ClipCursor(nullptr);
  EXPECT_EQ(Flags() & SDL_WINDOW_MOUSE_GRABBED, 0u);
}

TEST_F(SdlWindow, DestroyNotifiesAndRemovesTheSdlWindow) {
  ASSERT_NE(CreateGameLikeWindow(), nullptr);
  const Uint32 id = SDL_GetWindowID(gWindows->SdlWindowOf(window_));
  gWindows->PostMessage(window_, msg::kUser, 0, 0);
  gReceived.clear();
  ASSERT_TRUE(gWindows->DestroyWindow(window_));
  ASSERT_EQ(gReceived.size(), 1u);
  EXPECT_EQ(gReceived[0].message, msg::kDestroy);
  EXPECT_EQ(gWindows->SdlWindowOf(window_), nullptr);
  EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
  WindowMessage m;
  EXPECT_FALSE(gWindows->PeekMessage(&m) && m.window == window_);
  window_ = nullptr;
}

// The program's own message box, driven by the keys a player presses in
// it. Events for a window are queued before it exists: SDL numbers its
// windows in order, so the box gets the number after a probe window's.
class SdlMessageBox : public SdlWindow {
 protected:
  int Answer(uint32_t style, std::vector<SDL_Keycode> keys) {
    SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 10, 10, SDL_WINDOW_HIDDEN);
    const Uint32 boxId = SDL_GetWindowID(probe) + 1;
    SDL_DestroyWindow(probe);
    for (SDL_Keycode key : keys) {
      SDL_Event event{};
      event.type = SDL_KEYDOWN;
      event.key.windowID = boxId;
      event.key.keysym.sym = key;
      SDL_PushEvent(&event);
    }
    platform::MessageBoxRequest request;
    request.captionUtf8 = "エラー";
    request.textUtf8 = "9000番のシーンは存在しません\nsecond line";
    request.style = style;
    std::string error;
    const int answer = gWindows->ShowMessageBox(request, &error);
    EXPECT_EQ(error, "");
    return answer;
  }
};

TEST_F(SdlMessageBox, KeysChooseTheAnswer) {
  CreateGameLikeWindow();
  using namespace platform;
  EXPECT_EQ(Answer(kMbOk, {SDLK_RETURN}), kIdOk);
  EXPECT_EQ(Answer(kMbYesNo, {SDLK_SPACE}), kIdYes);
  EXPECT_EQ(Answer(kMbYesNo, {SDLK_RIGHT, SDLK_RETURN}), kIdNo);
  EXPECT_EQ(Answer(kMbYesNoCancel, {SDLK_TAB, SDLK_TAB, SDLK_KP_ENTER}), kIdCancel);
  EXPECT_EQ(Answer(kMbYesNoCancel, {SDLK_LEFT, SDLK_RETURN}), kIdCancel);
  // Escape gives up, or goes on where there is nothing to give up.
  EXPECT_EQ(Answer(kMbYesNo, {SDLK_ESCAPE}), kIdNo);
  EXPECT_EQ(Answer(kMbOk, {SDLK_ESCAPE}), kIdOk);
}

// Ctrl+C or SIGTERM while a box waits for the player ends the box at once
// with the answer that gives up, so the program can end.
TEST_F(SdlMessageBox, TerminationRequestEndsTheBox) {
  CreateGameLikeWindow();
  std::thread signal([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    platform::RequestTermination();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Answer(platform::kMbYesNoCancel, {}), platform::kIdCancel);
  const auto waited = std::chrono::steady_clock::now() - start;
  signal.join();
  EXPECT_LT(waited, std::chrono::seconds(1));
  // Once the end is asked for, a box is not shown at all.
  platform::MessageBoxRequest request;
  request.textUtf8 = "later";
  testing::internal::CaptureStderr();
  EXPECT_EQ(backend_->ShowMessageBox(request), platform::kIdOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ": later\n");
  platform::ClearTerminationRequest();
}

}  // namespace

