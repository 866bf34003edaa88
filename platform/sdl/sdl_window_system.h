#pragma once
// The window system on SDL. Every SDL call happens on the window thread
// (the one that initialised SDL): calls from other threads are carried over
// and wait until the window thread pumps, and the game thread's pictures go
// through a staging copy. SDL events become the messages the engine's
// window procedures expect.
//
// Construction and destruction happen on the window thread, between SDL's
// video initialisation and its shutdown.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/backend.h"
#include "platform/message_box.h"
#include "platform/posix/queued_window_system.h"
#include "platform/sdl/sdl_display_modes.h"
#include "platform/sdl/sdl_presenter.h"
#include "platform/window_system.h"

struct SDL_Window;
struct SDL_Rect;
union SDL_Event;

namespace platform {

class SdlWindowSystem final : public QueuedWindowSystem {
 public:
  explicit SdlWindowSystem(const DesktopOptions& options = DesktopOptions{});
  ~SdlWindowSystem() override;

  void SetStyle(WindowHandle window, uint32_t style) override;
  void SetForeground(WindowHandle window) override;
  void SetIcon(WindowHandle window, const IconImage& icon) override;
  void ValidatePaint(WindowHandle window) override;

  void SetCapture(WindowHandle window) override;
  void ReleaseCapture() override;
  void ClipCursor(const Rect* screenRect) override;
  void ShowCursor(bool show) override;
  void EnableTextInput(WindowHandle window, bool enable) override;

  void Present(WindowHandle window, const void* pixels, int32_t width, int32_t height,
               int32_t stride) override;
  void ShowNote(WindowHandle window, const std::string& textUtf8) override;

  SystemMetrics GetMetrics() override;
  bool EnumDisplayMode(uint32_t index, DisplayModeInfo* mode) override;
  uint32_t CurrentBitsPerPixel() override;
  uint32_t CurrentRefreshRate() override;
  bool ChangeDisplayMode(const DisplayModeInfo& mode) override;
  bool RestoreDisplayMode() override;


  // Runs work on the window thread (at once when called there), waiting
  // for it; message boxes use it.
  intptr_t RunOnWindowThread(std::function<intptr_t()> work);
  // Window thread: shows the program's own message box above the game
  // window and waits for its answer. Meanwhile other desktop events are
  // queued as usual and the game window keeps its picture; a termination
  // request (Ctrl+C, SIGTERM) ends the box with the answer that gives up
  // or goes on. 0 when no box can be shown.
  int ShowMessageBox(const MessageBoxRequest& request, std::string* error);
  // The SDL window behind a handle (window thread; null when gone).
  SDL_Window* SdlWindowOf(WindowHandle window) const;

 private:
  struct SdlWindow {
    SDL_Window* window = nullptr;
    std::unique_ptr<SdlPresenter> presenter;
    FullScreenKind fullScreen = FullScreenKind::kNone;
  };

  // --- windows (sdl_window_system.cpp) ---
  FrameInsets FrameFor(uint32_t style) override;
  bool AttachNative(WindowHandle window) override;
  void DetachNative(WindowHandle window) override;
  void ShowOnWindowThread(WindowHandle window, ShowCommand command) override;
  void PlaceOnWindowThread(WindowHandle window, const Rect& outer, bool reportMove) override;
  void GoFullScreen(WindowHandle window, SdlWindow& sdl);
  // Reads the frame the desktop draws around a captioned window, once the
  // desktop tells it.
  void LearnFrame(WindowHandle window);
  void SetScreenSize(int32_t width, int32_t height);
  SdlWindow* Find(WindowHandle window);
  // A client rectangle of the window records (relative to the game's
  // display, in picture pixels) as the desktop's window rectangle (scaled
  // by the window scale about its centre, on the game's display), and back.
  SDL_Rect ToDesktop(const Rect& client) const;
  Rect FromDesktop(const SDL_Rect& desktop) const;

  // --- messages (sdl_message_pump.cpp) ---
  void PumpNativeEvents() override;
  void ShowPendingPictures() override;
  void WaitNative(uint32_t sliceMs) override;
  bool WaitsOnWindowThreadOnly() const override { return true; }
  void HandleDesktopEvent(const SDL_Event& event);
  void HandleWindowPlacement(const SDL_Event& event);
  void WakeWindowThread();

  SdlDisplayModes modes_;
  PresenterOptions presenterOptions_;
  int32_t windowScale_ = 1;
  uint32_t wakeEventType_ = 0;

  // Window thread only.
  std::map<WindowHandle, SdlWindow> sdl_;
  std::map<uint32_t, WindowHandle> byId_;
  WindowHandle foreground_ = nullptr;
  SDL_Window* grabbed_ = nullptr;

  mutable std::mutex sharedMutex_;  // guards what other threads read below
  SystemMetrics metrics_;
  std::map<WindowHandle, std::shared_ptr<FrameStaging>> staging_;
  bool wakePending_ = false;
};

}  // namespace platform
