#pragma once
// What every backend remembers about its windows: procedure, user data,
// styles, placement and show state. Records are read from any thread (the
// game thread asks for rectangles) but only the window thread changes
// them, so one lock guards the whole table and the procedure is never
// called while it is held.
//
// Geometry keeps the client area in screen coordinates plus the frame the
// desktop draws around it (zero for a popup); the outer rectangle is
// always the client grown by that frame, so window rectangle, client
// rectangle, moves and client-to-screen never disagree.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace platform {

// The frame around the client area: left and right edges, the caption
// with the top edge, and the bottom edge.
struct FrameInsets {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Outer rectangle of a client rectangle, and back.
Rect GrowByFrame(const Rect& client, const FrameInsets& frame);
Rect ShrinkByFrame(const Rect& outer, const FrameInsets& frame);
// Frame of a window of the style under the given metrics: a popup has
// none; a captioned window has the dialog frame on every side plus the
// caption on top.
FrameInsets FrameForStyle(uint32_t style, const SystemMetrics& metrics);

enum class ShowState { kHidden, kNormal, kMaximized, kMinimized };

// The record behind a WindowHandle.
struct NativeWindow {
  WindowProcedure procedure = nullptr;
  void* userData = nullptr;
  uint32_t style = 0;
  uint32_t classStyle = 0;
  bool backgroundBlack = false;
  std::string captionUtf8;
  ShowState state = ShowState::kHidden;
  Rect client;  // screen coordinates
  FrameInsets frame;
  Rect normalOuter;  // outer rectangle when neither maximised nor minimised
};

class WindowRecords {
 public:
  // Takes the record and returns its handle.
  WindowHandle Add(std::unique_ptr<NativeWindow> record);
  // False when the handle names no live window.
  bool Remove(WindowHandle window);
  bool IsAlive(WindowHandle window) const;
  // Live windows in creation order.
  std::vector<WindowHandle> All() const;

  // Runs f(record) under the lock when the window is alive; false if not.
  // f must not call back into the window system.
  template <class F>
  bool With(WindowHandle window, F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    NativeWindow* record = FindLocked(window);
    if (!record) return false;
    f(*record);
    return true;
  }
  template <class F>
  bool With(WindowHandle window, F&& f) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const NativeWindow* record = FindLocked(window);
    if (!record) return false;
    f(*record);
    return true;
  }

  // Plain reads; a dead handle gives zeros.
  WindowProcedure Procedure(WindowHandle window) const;
  void* UserData(WindowHandle window) const;
  uint32_t Style(WindowHandle window) const;
  uint32_t ClassStyle(WindowHandle window) const;
  ShowState State(WindowHandle window) const;
  Rect WindowRect(WindowHandle window) const;
  Rect ClientRect(WindowHandle window) const;  // (0, 0, width, height)
  Rect ClientOnScreen(WindowHandle window) const;
  Point ClientToScreen(WindowHandle window, Point point) const;
  Rect NormalRect(WindowHandle window) const;

  void SetUserData(WindowHandle window, void* data);
  void SetClassStyle(WindowHandle window, uint32_t classStyle);
  void SetBackgroundBlack(WindowHandle window, bool black);
  // Changes the style and its frame, keeping the client area where it is.
  void SetStyle(WindowHandle window, uint32_t style, const FrameInsets& frame);
  // Places the outer rectangle; outside the maximised and minimised states
  // it also becomes the normal rectangle.
  void PlaceOuter(WindowHandle window, const Rect& outer);
  void PlaceClient(WindowHandle window, const Rect& client);
  void SetNormalRect(WindowHandle window, const Rect& outer);
  void SetState(WindowHandle window, ShowState state);

 private:
  NativeWindow* FindLocked(WindowHandle window) const;

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<NativeWindow>> windows_;
};

}  // namespace platform
