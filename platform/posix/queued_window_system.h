#pragma once
// The queued window model both backends share: window records, the message
// queue, posting, sending, dispatching and delivery to window procedures,
// and the create, destroy and wait paths around them. A backend adds only
// what its desktop does: making and dropping the native side of a window,
// showing it, and pumping and waiting for native events.
#include <cstdint>
#include <string>

#include "platform/posix/message_queue.h"
#include "platform/posix/window_records.h"
#include "platform/window_system.h"

namespace platform {

class QueuedWindowSystem : public WindowSystem {
 public:
  WindowHandle CreateWindow(const WindowCreateParams& params) override;
  bool DestroyWindow(WindowHandle window) override;
  void SetUserData(WindowHandle window, void* data) override;
  void* GetUserData(WindowHandle window) override;
  uint32_t GetStyle(WindowHandle window) override;
  uint32_t GetClassStyle(WindowHandle window) override;
  void SetClassStyle(WindowHandle window, uint32_t classStyle) override;
  void SetBackgroundBlack(WindowHandle window, bool black) override;
  void Show(WindowHandle window, ShowCommand command) override;
  Rect GetWindowRect(WindowHandle window) override;
  Rect GetClientRect(WindowHandle window) override;
  Point ClientToScreen(WindowHandle window, Point point) override;
  void MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
                  bool repaint) override;
  Rect GetNormalRect(WindowHandle window) override;
  void SetNormalRect(WindowHandle window, const Rect& rect) override;
  void Invalidate(WindowHandle window) override;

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

 protected:
  QueuedWindowSystem() = default;

  // --- what a backend supplies ---
  // The frame the desktop draws around a window of this style.
  virtual FrameInsets FrameFor(uint32_t style) = 0;
  // Window thread: makes the native side of a freshly recorded window;
  // false when the desktop refuses it (the record is then dropped).
  virtual bool AttachNative(WindowHandle window) = 0;
  // Window thread: drops the native side and every reference to the window.
  virtual void DetachNative(WindowHandle window) = 0;
  virtual void ShowOnWindowThread(WindowHandle window, ShowCommand command) = 0;
  // Window thread: places the outer rectangle. A backend whose desktop
  // tells no move of its own posts kMove when the client area moved; it
  // may leave that out when reportMove is false.
  virtual void PlaceOnWindowThread(WindowHandle window, const Rect& outer, bool reportMove) = 0;
  // Window thread: moves the desktop's pending events into the queue.
  virtual void PumpNativeEvents() {}
  // Window thread: shows pictures that arrived since the last pump.
  virtual void ShowPendingPictures() {}
  // Window thread: sleeps at most sliceMs for a native event or an arrival.
  virtual void WaitNative(uint32_t sliceMs) { queue_.WaitForArrival(sliceMs); }
  // True when a wait off the window thread only waits for the event.
  virtual bool WaitsOnWindowThreadOnly() const { return false; }

  // --- shared by the backends ---
  bool DestroyOnWindowThread(WindowHandle window, bool notify);
  // Calls the window's procedure; 0 for a dead window.
  intptr_t Deliver(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  void PostToAll(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Runs a window call on the window thread, as the desktop carries calls
  // made by other threads over to the window's thread.
  template <class F>
  void OnWindowThread(F&& call) {
    queue_.RunOnWindowThread([&]() -> intptr_t {
      call();
      return 0;
    });
  }

  MessageQueue queue_;
  MessageNames names_;
  WindowRecords records_;

 private:
  WindowHandle CreateOnWindowThread(const WindowCreateParams& params);
};

}  // namespace platform
