/*
 * Keeps the table of window records and the geometry helpers behind it. Each handle is the address
 * of a record owned by the table, and every read or write goes through With, which finds the
 * record under one mutex. A dead handle makes readers return their defaults and setters do
 * nothing. The client rectangle is stored on screen, and the outer rectangle is always derived by
 * growing it by the frame.
 */
#include "platform/posix/window_records.h"

#include <algorithm>

namespace platform {

Rect GrowByFrame(const Rect& client, const FrameInsets& frame) {
  // A client of (100,100,740,580) with frame {3,26,3,3} gives the outer rectangle (97,74,743,583).
  return Rect{client.left - frame.left, client.top - frame.top, client.right + frame.right,
              client.bottom + frame.bottom};
}

Rect ShrinkByFrame(const Rect& outer, const FrameInsets& frame) {
  Rect client{outer.left + frame.left, outer.top + frame.top, outer.right - frame.right,
              outer.bottom - frame.bottom};
  // A rectangle smaller than its frame leaves an empty client area.
  client.right = std::max(client.right, client.left);
  client.bottom = std::max(client.bottom, client.top);
  return client;
}

FrameInsets FrameForStyle(uint32_t style, const SystemMetrics& metrics) {
  // A popup, or any style without a caption, gets no frame at all.
  if ((style & style::kPopup) != 0 || (style & style::kCaption) == 0) return FrameInsets{};
  // The caption height is added to the top inset only.
  return FrameInsets{metrics.dialogFrameWidth, metrics.captionHeight + metrics.dialogFrameHeight,
                     metrics.dialogFrameWidth, metrics.dialogFrameHeight};
}

// The handle stays valid however the vector grows, since it points at the heap record and not into
// the vector.
WindowHandle WindowRecords::Add(std::unique_ptr<NativeWindow> record) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.push_back(std::move(record));
  return windows_.back().get();
}

bool WindowRecords::Remove(WindowHandle window) {
  // Taken out under the lock, freed after it.
  std::unique_ptr<NativeWindow> removed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [window](const auto& record) { return record.get() == window; });
    if (it == windows_.end()) return false;
    removed = std::move(*it);
    windows_.erase(it);
  }
  return true;
}

bool WindowRecords::IsAlive(WindowHandle window) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FindLocked(window) != nullptr;
}

// Add appends and erase keeps order, so the list comes back in creation order.
std::vector<WindowHandle> WindowRecords::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<WindowHandle> all;
  all.reserve(windows_.size());
  for (const auto& record : windows_) all.push_back(record.get());
  return all;
}

NativeWindow* WindowRecords::FindLocked(WindowHandle window) const {
  if (!window) return nullptr;
  // A linear search by address; a handle that was never added or was removed finds nothing.
  for (const auto& record : windows_) {
    if (record.get() == window) return record.get();
  }
  return nullptr;
}

WindowProcedure WindowRecords::Procedure(WindowHandle window) const {
  WindowProcedure procedure = nullptr;
  // The initial values are what a dead handle returns.
  With(window, [&](const NativeWindow& w) { procedure = w.procedure; });
  return procedure;
}

void* WindowRecords::UserData(WindowHandle window) const {
  void* data = nullptr;
  With(window, [&](const NativeWindow& w) { data = w.userData; });
  return data;
}

uint32_t WindowRecords::Style(WindowHandle window) const {
  uint32_t value = 0;
  With(window, [&](const NativeWindow& w) { value = w.style; });
  return value;
}

uint32_t WindowRecords::ClassStyle(WindowHandle window) const {
  uint32_t value = 0;
  With(window, [&](const NativeWindow& w) { value = w.classStyle; });
  return value;
}

ShowState WindowRecords::State(WindowHandle window) const {
  ShowState state = ShowState::kHidden;
  With(window, [&](const NativeWindow& w) { state = w.state; });
  return state;
}

Rect WindowRecords::WindowRect(WindowHandle window) const {
  Rect rect;
  // The outer rectangle is derived on demand rather than stored.
  With(window, [&](const NativeWindow& w) { rect = GrowByFrame(w.client, w.frame); });
  return rect;
}

Rect WindowRecords::ClientRect(WindowHandle window) const {
  Rect rect;
  With(window, [&](const NativeWindow& w) {
    rect = Rect{0, 0, w.client.Width(), w.client.Height()};
  });
  return rect;
}

Rect WindowRecords::ClientOnScreen(WindowHandle window) const {
  Rect rect;
  With(window, [&](const NativeWindow& w) { rect = w.client; });
  return rect;
}

Point WindowRecords::ClientToScreen(WindowHandle window, Point point) const {
  // A dead handle returns the point unchanged.
  With(window, [&](const NativeWindow& w) {
    point.x += w.client.left;
    point.y += w.client.top;
  });
  return point;
}

Rect WindowRecords::NormalRect(WindowHandle window) const {
  Rect rect;
  With(window, [&](const NativeWindow& w) { rect = w.normalOuter; });
  return rect;
}

void WindowRecords::SetUserData(WindowHandle window, void* data) {
  With(window, [&](NativeWindow& w) { w.userData = data; });
}

void WindowRecords::SetClassStyle(WindowHandle window, uint32_t classStyle) {
  With(window, [&](NativeWindow& w) { w.classStyle = classStyle; });
}

void WindowRecords::SetBackgroundBlack(WindowHandle window, bool black) {
  With(window, [&](NativeWindow& w) { w.backgroundBlack = black; });
}

void WindowRecords::SetStyle(WindowHandle window, uint32_t style, const FrameInsets& frame) {
  With(window, [&](NativeWindow& w) {
    w.style = style;
    // The client stays put, so a change of frame moves the outer edges.
    w.frame = frame;
  });
}

void WindowRecords::PlaceOuter(WindowHandle window, const Rect& outer) {
  With(window, [&](NativeWindow& w) {
    w.client = ShrinkByFrame(outer, w.frame);
    // Only a normal or hidden window updates normalOuter, so a maximised or minimised window keeps
    // the rectangle it will restore to.
    if (w.state == ShowState::kNormal || w.state == ShowState::kHidden) w.normalOuter = outer;
  });
}

void WindowRecords::PlaceClient(WindowHandle window, const Rect& client) {
  With(window, [&](NativeWindow& w) {
    w.client = client;
    if (w.state == ShowState::kNormal || w.state == ShowState::kHidden) {
      // Stored as the outer rectangle, as PlaceOuter stores it.
      w.normalOuter = GrowByFrame(client, w.frame);
    }
  });
}

void WindowRecords::SetNormalRect(WindowHandle window, const Rect& outer) {
  // Sets the restore rectangle directly, whatever the current state.
  With(window, [&](NativeWindow& w) { w.normalOuter = outer; });
}

void WindowRecords::SetState(WindowHandle window, ShowState state) {
  With(window, [&](NativeWindow& w) { w.state = state; });
}

}  // namespace platform
