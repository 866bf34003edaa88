#pragma once
// A window system without a desktop, for tests and unattended runs. Windows
// are records with the full message machinery; nothing is drawn, so the
// newest presented picture is kept for inspection, and tests inject the
// messages a desktop would queue (keys, activation, system commands).
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/queued_window_system.h"
#include "platform/window_system.h"

namespace platform {

class HeadlessWindowSystem final : public QueuedWindowSystem {
 public:
  struct Frame {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // width * height, rows top-down
    uint64_t number = 0;           // 1 for the first presented frame
  };

  // The desktop's own mode, and the modes it offers.
  static constexpr DisplayModeInfo kDesktopMode{32, 1024, 768, 60};

  HeadlessWindowSystem();
  ~HeadlessWindowSystem() override;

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

  SystemMetrics GetMetrics() override;
  bool EnumDisplayMode(uint32_t index, DisplayModeInfo* mode) override;
  uint32_t CurrentBitsPerPixel() override;
  uint32_t CurrentRefreshRate() override;
  bool ChangeDisplayMode(const DisplayModeInfo& mode) override;
  bool RestoreDisplayMode() override;


  // --- what tests look at ---
  // The newest presented picture (number 0 when none was presented).
  Frame LastPresentedFrame() const;
  void ShowNote(WindowHandle window, const std::string& textUtf8) override;
  // The last note asked for (tests look at it).
  std::string LastNote() const;
  ShowState WindowState(WindowHandle window) const;
  std::string CaptionUtf8(WindowHandle window) const;
  WindowHandle ForegroundWindow() const;
  DisplayModeInfo CurrentDisplayMode() const;
  bool CursorVisible() const;
  // True while the cursor is confined; the rectangle it is confined to.
  bool CursorClip(Rect* rect) const;
  WindowHandle CaptureWindow() const;
  bool TextInputEnabled(WindowHandle window) const;
  IconImage LastIcon() const;

  // --- what tests inject: the messages a desktop queues for the foreground
  // window (the newest window when none was brought forward). False when
  // there is no window. Callable from any thread.
  // repeat: the key was down already (a held key's repeat).
  bool InjectKeyDown(uintptr_t virtualKey, bool repeat = false);
  bool InjectActivate(bool active, bool sameProcess);
  bool InjectSysCommand(uintptr_t command);

 private:
  FrameInsets FrameFor(uint32_t style) override;
  bool AttachNative(WindowHandle window) override;
  void DetachNative(WindowHandle window) override;
  void ShowOnWindowThread(WindowHandle window, ShowCommand command) override;
  void PlaceOnWindowThread(WindowHandle window, const Rect& outer, bool reportMove) override;
  WindowHandle InjectionTarget() const;

  mutable std::mutex stateMutex_;  // everything below
  Frame lastFrame_;
  std::string lastNote_;
  WindowHandle foreground_ = nullptr;
  WindowHandle capture_ = nullptr;
  DisplayModeInfo currentMode_ = kDesktopMode;
  bool cursorVisible_ = true;
  bool cursorClipped_ = false;
  Rect cursorClip_;
  std::vector<WindowHandle> textInputOff_;  // windows whose input method is detached
  IconImage lastIcon_;
};

}  // namespace platform
