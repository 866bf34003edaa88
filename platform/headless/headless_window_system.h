#pragma once
// A window system without a desktop, for tests and unattended runs. Windows
// are records with the full message machinery; nothing is drawn, so the
// newest presented picture is kept for inspection, and tests inject the
// messages a desktop would queue (keys, activation, system commands).
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/message_queue.h"
#include "platform/posix/window_records.h"
#include "platform/window_system.h"

namespace platform {

class HeadlessWindowSystem final : public WindowSystem {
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

  WindowHandle CreateWindow(const WindowCreateParams& params) override;
  bool DestroyWindow(WindowHandle window) override;
  void SetUserData(WindowHandle window, void* data) override;
  void* GetUserData(WindowHandle window) override;
  uint32_t GetStyle(WindowHandle window) override;
  void SetStyle(WindowHandle window, uint32_t style) override;
  uint32_t GetClassStyle(WindowHandle window) override;
  void SetClassStyle(WindowHandle window, uint32_t classStyle) override;
  void SetBackgroundBlack(WindowHandle window, bool black) override;
  void Show(WindowHandle window, ShowCommand command) override;
  void SetForeground(WindowHandle window) override;
  void SetIcon(WindowHandle window, const IconImage& icon) override;
  Rect GetWindowRect(WindowHandle window) override;
  Rect GetClientRect(WindowHandle window) override;
  Point ClientToScreen(WindowHandle window, Point point) override;
  void MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
                  bool repaint) override;
  Rect GetNormalRect(WindowHandle window) override;
  void SetNormalRect(WindowHandle window, const Rect& rect) override;
  void Invalidate(WindowHandle window) override;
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

  uint32_t RegisterMessage(const std::string& name) override;
  bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                   intptr_t lParam) override;
  intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                       intptr_t lParam) override;
  bool PeekMessage(WindowMessage* message) override;
  intptr_t DispatchMessage(const WindowMessage& message) override;
  bool WaitForEventOrMessage(Event& event, uint32_t timeoutMs) override;
  intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam) override;
  bool IsWindowThread() override;

  // --- what tests look at ---
  // The newest presented picture (number 0 when none was presented).
  Frame LastPresentedFrame() const;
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
  bool InjectKeyDown(uintptr_t virtualKey);
  bool InjectActivate(bool active, bool sameProcess);
  bool InjectSysCommand(uintptr_t command);

 private:
  WindowHandle CreateOnWindowThread(const WindowCreateParams& params);
  bool DestroyOnWindowThread(WindowHandle window);
  void ShowOnWindowThread(WindowHandle window, ShowCommand command);
  // Calls the window's procedure; 0 for a dead window.
  intptr_t Deliver(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Runs a window call on the window thread, as the desktop carries calls
  // made by other threads over to the window's thread.
  template <class F>
  void OnWindowThread(F&& call) {
    queue_.RunOnWindowThread([&]() -> intptr_t {
      call();
      return 0;
    });
  }
  WindowHandle InjectionTarget() const;
  void PostToAll(uint32_t message, uintptr_t wParam, intptr_t lParam);

  MessageQueue queue_;
  MessageNames names_;
  WindowRecords records_;

  mutable std::mutex stateMutex_;  // everything below
  Frame lastFrame_;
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
