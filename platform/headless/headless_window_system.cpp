/*
 * A window system with no screen: windows exist only as records_. State changes run on the window
 * thread through OnWindowThread and are announced by posting the messages a desktop would send:
 * activation, move, paint and display change. What a desktop would show is kept for tests to read
 * back instead: the last presented frame, note, icon, cursor, capture, text-input state and
 * display mode, all guarded by stateMutex_. The Inject methods post key, activation and
 * system-command messages to the foreground window, or to the last window records_ lists when the
 * foreground is not alive.
 */
#include "platform/headless/headless_window_system.h"

#include <algorithm>
#include <cstring>


namespace platform {
namespace {

// The only modes offered, enumerated in this order; ChangeDisplayMode accepts nothing else.
constexpr DisplayModeInfo kModes[] = {
    {32, 640, 480, 60},
    {32, 800, 600, 60},
    {32, 1024, 768, 60},
};

bool SameMode(const DisplayModeInfo& a, const DisplayModeInfo& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
         a.refreshRate == b.refreshRate;
}

// kMove and kDisplayChange carry two 16-bit values in lParam.
intptr_t PackPair(int32_t low, int32_t high) {
  // Each value is cut to 16 bits. Example: low -5 and high 20 give 0xFFFB | 0x00140000 =
  // 0x0014FFFB.
  return static_cast<intptr_t>((static_cast<uint32_t>(low) & 0xFFFFu) |
                               ((static_cast<uint32_t>(high) & 0xFFFFu) << 16));
}

}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem() = default;

HeadlessWindowSystem::~HeadlessWindowSystem() { queue_.Shutdown(); }

// --- windows ---

FrameInsets HeadlessWindowSystem::FrameFor(uint32_t) {
  // Nothing is drawn around the picture here, so every frame is empty and
  // the client area is the whole window.
  return FrameInsets{};
}

// No native window exists, so attaching always succeeds.
bool HeadlessWindowSystem::AttachNative(WindowHandle) { return true; }

// Clears state that names the window, so the test getters never return a handle that is gone.
void HeadlessWindowSystem::DetachNative(WindowHandle window) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (foreground_ == window) foreground_ = nullptr;
  if (capture_ == window) capture_ = nullptr;
  std::erase(textInputOff_, window);
}

void HeadlessWindowSystem::SetStyle(WindowHandle window, uint32_t style) {
  // Empty insets match FrameFor: no frame is drawn around any style.
  OnWindowThread([&] { records_.SetStyle(window, style, FrameInsets{}); });
}

void HeadlessWindowSystem::ShowOnWindowThread(WindowHandle window, ShowCommand command) {
  // The state before the change is kept so that a paint is posted only on a change.
  const ShowState before = records_.State(window);
  const DisplayModeInfo mode = CurrentDisplayMode();
  const Rect screen{0, 0, static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height)};
  records_.With(window, [&](NativeWindow& w) {
    switch (command) {
      case ShowCommand::kHide:
        w.state = ShowState::kHidden;
        break;
      case ShowCommand::kNormal:
      case ShowCommand::kRestore:
        w.state = ShowState::kNormal;
        // Normal and restore take the client area from the remembered normal outer rectangle.
        w.client = ShrinkByFrame(w.normalOuter, w.frame);
        break;
      case ShowCommand::kMaximized:
        // A popup window maximised covers the screen: that is full screen.
        w.state = ShowState::kMaximized;
        w.client = ShrinkByFrame(screen, w.frame);
        break;
      case ShowCommand::kMinimized:
        w.state = ShowState::kMinimized;
        // Minimising leaves the client rectangle as it was.
        break;
    }
  });
  const ShowState after = records_.State(window);
  const bool nowVisible = after == ShowState::kNormal || after == ShowState::kMaximized;
  // A paint is posted only when the window becomes shown, or moves between normal and maximised.
  // Hiding, minimising and repeating the same state post nothing.
  if (nowVisible && after != before) queue_.PostOnce(WindowMessage{window, msg::kPaint, 0, 0});
}

void HeadlessWindowSystem::SetForeground(WindowHandle window) {
  OnWindowThread([&] {
    if (!records_.IsAlive(window)) return;
    WindowHandle previous;
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      previous = foreground_;
      // The foreground is switched under the lock before any message is posted, so
      // ForegroundWindow already reports the winner.
      foreground_ = window;
    }
    // Making the foreground window foreground again posts nothing.
    if (previous == window) return;
    // The desktop tells the window losing the foreground that the winner
    // belongs to this process (lParam 1), then activates the winner.
    if (records_.IsAlive(previous)) {
      queue_.Post(WindowMessage{previous, msg::kActivate, kWaInactive, 1});
    }
    queue_.Post(WindowMessage{window, msg::kActivate, kWaActive, 0});
  });
}

void HeadlessWindowSystem::SetIcon(WindowHandle window, const IconImage& icon) {
  OnWindowThread([&] {
    if (!records_.IsAlive(window)) return;
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Only one icon is kept, whichever window it was set for.
    lastIcon_ = icon;
  });
}



void HeadlessWindowSystem::PlaceOnWindowThread(WindowHandle window, const Rect& outer,
                                               bool reportMove) {
  // The client's screen position is compared before and after. A resize that keeps its top-left
  // corner posts no kMove.
  const Rect before = records_.ClientOnScreen(window);
  records_.PlaceOuter(window, outer);
  const Rect after = records_.ClientOnScreen(window);
  if (reportMove && (after.left != before.left || after.top != before.top)) {
    queue_.Post(WindowMessage{window, msg::kMove, 0, PackPair(after.left, after.top)});
  }
}

void HeadlessWindowSystem::ValidatePaint(WindowHandle window) {
  // Nothing to draw: the presented picture is kept, not shown.
}

// --- mouse and input method ---

void HeadlessWindowSystem::SetCapture(WindowHandle window) {
  OnWindowThread([&] {
    std::lock_guard<std::mutex> lock(stateMutex_);
    capture_ = window;
  });
}

void HeadlessWindowSystem::ReleaseCapture() {
  OnWindowThread([&] {
    std::lock_guard<std::mutex> lock(stateMutex_);
    capture_ = nullptr;
  });
}

void HeadlessWindowSystem::ClipCursor(const Rect* screenRect) {
  OnWindowThread([&] {
    std::lock_guard<std::mutex> lock(stateMutex_);
    cursorClipped_ = screenRect != nullptr;
    // A null rectangle removes the clip and resets the stored rectangle.
    cursorClip_ = screenRect ? *screenRect : Rect{};
  });
}

void HeadlessWindowSystem::ShowCursor(bool show) {
  OnWindowThread([&] {
    std::lock_guard<std::mutex> lock(stateMutex_);
    cursorVisible_ = show;
  });
}

void HeadlessWindowSystem::EnableTextInput(WindowHandle window, bool enable) {
  OnWindowThread([&] {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Erasing first keeps each window listed at most once; a window not listed has text input on.
    std::erase(textInputOff_, window);
    if (!enable) textInputOff_.push_back(window);
  });
}

// --- presentation ---

void HeadlessWindowSystem::Present(WindowHandle window, const void* pixels, int32_t width,
                                   int32_t height, int32_t stride) {
  // Four bytes per pixel; the stride is in bytes and may include padding. Example: width 640 needs
  // a stride of at least 2560.
  if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return;
  if (!records_.IsAlive(window)) return;
  std::lock_guard<std::mutex> lock(stateMutex_);
  lastFrame_.width = width;
  lastFrame_.height = height;
  lastFrame_.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const auto* source = static_cast<const uint8_t*>(pixels);
  for (int32_t row = 0; row < height; ++row) {
    // Rows are copied one at a time to drop the stride padding.
    std::memcpy(&lastFrame_.pixels[static_cast<size_t>(row) * static_cast<size_t>(width)],
                source + static_cast<ptrdiff_t>(row) * stride, static_cast<size_t>(width) * 4);
  }
  // The count lets a test tell a new frame from the one it saw.
  ++lastFrame_.number;
}

// --- metrics and display modes ---

SystemMetrics HeadlessWindowSystem::GetMetrics() {
  const DisplayModeInfo mode = CurrentDisplayMode();
  SystemMetrics metrics;
  metrics.screenWidth = static_cast<int32_t>(mode.width);
  metrics.screenHeight = static_cast<int32_t>(mode.height);
  // Nothing is drawn around the picture, so caption and frames are empty.
  metrics.captionHeight = 0;
  metrics.dialogFrameWidth = 0;
  metrics.dialogFrameHeight = 0;
  metrics.borderWidth = 0;
  return metrics;
}

bool HeadlessWindowSystem::EnumDisplayMode(uint32_t index, DisplayModeInfo* mode) {
  if (index >= std::size(kModes)) return false;
  *mode = kModes[index];
  return true;
}

uint32_t HeadlessWindowSystem::CurrentBitsPerPixel() { return CurrentDisplayMode().bitsPerPixel; }
uint32_t HeadlessWindowSystem::CurrentRefreshRate() { return CurrentDisplayMode().refreshRate; }

bool HeadlessWindowSystem::ChangeDisplayMode(const DisplayModeInfo& mode) {
  const DisplayModeInfo* found = nullptr;
  // The modes differ in size, so at most one matches.
  for (const DisplayModeInfo& offered : kModes) {
    // A refresh rate of 0 takes whatever rate the mode has.
    DisplayModeInfo wanted = mode;
    // Example: 800x600x32 at rate 0 becomes rate 60 and matches the second mode.
    if (wanted.refreshRate == 0) wanted.refreshRate = offered.refreshRate;
    if (SameMode(offered, wanted)) found = &offered;
  }
  // A mode not offered is refused before anything changes.
  if (!found) return false;
  bool changed = false;
  OnWindowThread([&] {
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      // kDisplayChange goes out only when the mode really differs. Example: 1024x768 posts wParam
      // 32 and lParam 0x03000400.
      changed = !SameMode(currentMode_, *found);
      currentMode_ = *found;
    }
    if (changed) {
      PostToAll(msg::kDisplayChange, found->bitsPerPixel,
                PackPair(static_cast<int32_t>(found->width), static_cast<int32_t>(found->height)));
    }
  });
  // Also true when the mode was already current.
  return true;
}

bool HeadlessWindowSystem::RestoreDisplayMode() {
  OnWindowThread([&] {
    bool changed;
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      changed = !SameMode(currentMode_, kDesktopMode);
      currentMode_ = kDesktopMode;
    }
    if (changed) {
      PostToAll(msg::kDisplayChange, kDesktopMode.bitsPerPixel,
                PackPair(static_cast<int32_t>(kDesktopMode.width),
                         static_cast<int32_t>(kDesktopMode.height)));
    }
  });
  // Always true; messages are posted only when the mode was not the desktop's.
  return true;
}

// --- what tests look at and inject ---

HeadlessWindowSystem::Frame HeadlessWindowSystem::LastPresentedFrame() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  // A copy, so the caller reads it without the lock.
  return lastFrame_;
}

void HeadlessWindowSystem::ShowNote(WindowHandle, const std::string& textUtf8) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  lastNote_ = textUtf8;
}

std::string HeadlessWindowSystem::LastNote() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return lastNote_;
}

ShowState HeadlessWindowSystem::WindowState(WindowHandle window) const {
  return records_.State(window);
}

std::string HeadlessWindowSystem::CaptionUtf8(WindowHandle window) const {
  std::string caption;
  records_.With(window, [&](const NativeWindow& w) { caption = w.captionUtf8; });
  return caption;
}

WindowHandle HeadlessWindowSystem::ForegroundWindow() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return foreground_;
}

DisplayModeInfo HeadlessWindowSystem::CurrentDisplayMode() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return currentMode_;
}

bool HeadlessWindowSystem::CursorVisible() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return cursorVisible_;
}

bool HeadlessWindowSystem::CursorClip(Rect* rect) const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (rect) *rect = cursorClip_;
  return cursorClipped_;
}

WindowHandle HeadlessWindowSystem::CaptureWindow() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return capture_;
}

bool HeadlessWindowSystem::TextInputEnabled(WindowHandle window) const {
  // A window that is gone reports text input off.
  if (!records_.IsAlive(window)) return false;
  std::lock_guard<std::mutex> lock(stateMutex_);
  return std::find(textInputOff_.begin(), textInputOff_.end(), window) == textInputOff_.end();
}

IconImage HeadlessWindowSystem::LastIcon() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return lastIcon_;
}

WindowHandle HeadlessWindowSystem::InjectionTarget() const {
  WindowHandle target = ForegroundWindow();
  if (records_.IsAlive(target)) return target;
  const std::vector<WindowHandle> all = records_.All();
  // With no window left this is null, and each Inject then returns false without posting.
  return all.empty() ? nullptr : all.back();
}

bool HeadlessWindowSystem::InjectKeyDown(uintptr_t virtualKey, bool repeat) {
  WindowHandle target = InjectionTarget();
  // lParam: a repeat count of one, as for a single press; bit 30 when the
  // key was down already.
  const intptr_t lParam = 1 | (repeat ? intptr_t{1} << 30 : 0);
  return target && PostMessage(target, msg::kKeyDown, virtualKey, lParam);
}

bool HeadlessWindowSystem::InjectActivate(bool active, bool sameProcess) {
  WindowHandle target = InjectionTarget();
  return target &&
         PostMessage(target, msg::kActivate, active ? kWaActive : kWaInactive, sameProcess ? 1 : 0);
}

bool HeadlessWindowSystem::InjectSysCommand(uintptr_t command) {
  WindowHandle target = InjectionTarget();
  return target && PostMessage(target, msg::kSysCommand, command, 0);
}

}  // namespace platform
