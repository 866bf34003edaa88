// SdlWindowSystem: windows, their placement and show state, the mouse,
// icons and display modes. The message side is in sdl_message_pump.cpp.
#include "platform/sdl/sdl_window_system.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/codepage.h"
#include "platform/sdl/sdl_events.h"

namespace platform {

// windowScale is clamped to 1..16, so 0 becomes 1 and 20 becomes 16. The screen metrics start at
// the desktop mode of the configured display. The queue's wake-up hook calls WakeWindowThread, so
// work posted from other threads gets the window thread out of its wait.
SdlWindowSystem::SdlWindowSystem(const DesktopOptions& options)
    : windowScale_(std::clamp(options.windowScale, 1, 16)) {
  presenterOptions_.scaling = options.scaling;
  presenterOptions_.vsync = options.vsync;
  modes_.Configure(options.display, options.exclusiveFullScreen);
  modes_.Refresh();
  const DisplayModeInfo desktop = modes_.Desktop();
  metrics_.screenWidth = static_cast<int32_t>(desktop.width);
  metrics_.screenHeight = static_cast<int32_t>(desktop.height);
  // Frames stay 0 until a window tells how big the desktop draws them.
  metrics_.captionHeight = 0;
  metrics_.dialogFrameWidth = 0;
  metrics_.dialogFrameHeight = 0;
  metrics_.borderWidth = 0;
  // One SDL user event number is kept for waking the window thread; SDL returns (Uint32)-1 when
  // none are left.
  wakeEventType_ = SDL_RegisterEvents(1);
  queue_.SetWakeUp([this] { WakeWindowThread(); });
}

SdlWindowSystem::~SdlWindowSystem() {
  // The queue is shut down and its wake-up hook cleared before any window goes, so no later
  // wake-up reaches this object while it is being destroyed.
  queue_.Shutdown();
  queue_.SetWakeUp(nullptr);
  // The windows' owners may be gone by now: no kDestroy any more.
  for (WindowHandle window : records_.All()) DestroyOnWindowThread(window, false);
  // The cursor is shown again so that a hidden cursor does not outlast the window system.
  SDL_ShowCursor(SDL_ENABLE);
}

intptr_t SdlWindowSystem::RunOnWindowThread(std::function<intptr_t()> work) {
  return queue_.RunOnWindowThread(std::move(work));
}

SDL_Rect SdlWindowSystem::ToDesktop(const Rect& client) const {
  SDL_Rect bounds{0, 0, 0, 0};
  SDL_GetDisplayBounds(modes_.Display(), &bounds);
  // Example: a 640 x 480 client at (0, 0) at scale 2 becomes 1280 x 960 at bounds.x - 320,
  // bounds.y - 240. Both centres lie at (320, 240).
  const int32_t width = std::max(1, client.Width()) * windowScale_;
  const int32_t height = std::max(1, client.Height()) * windowScale_;
  // The centre stays where the records put it, so a centred window stays
  // centred however large it is scaled.
  return SDL_Rect{bounds.x + client.left - (width - client.Width()) / 2,
                  bounds.y + client.top - (height - client.Height()) / 2, width, height};
}

Rect SdlWindowSystem::FromDesktop(const SDL_Rect& desktop) const {
  SDL_Rect bounds{0, 0, 0, 0};
  SDL_GetDisplayBounds(modes_.Display(), &bounds);
  // Integer division drops any remainder, so a width of 1283 at scale 2 gives 641. A 1280-wide
  // window at bounds.x - 320 gives width 640 and left -320 + 320 = 0, which undoes ToDesktop.
  const int32_t width = desktop.w / windowScale_;
  const int32_t height = desktop.h / windowScale_;
  const int32_t left = desktop.x - bounds.x + (desktop.w - width) / 2;
  const int32_t top = desktop.y - bounds.y + (desktop.h - height) / 2;
  return Rect{left, top, left + width, top + height};
}

// Returns null when the handle has no attached SDL window; every caller checks for that before
// using the result.
SdlWindowSystem::SdlWindow* SdlWindowSystem::Find(WindowHandle window) {
  auto it = sdl_.find(window);
  return it == sdl_.end() ? nullptr : &it->second;
}

SDL_Window* SdlWindowSystem::SdlWindowOf(WindowHandle window) const {
  auto it = sdl_.find(window);
  return it == sdl_.end() ? nullptr : it->second.window;
}

// --- creation and destruction ---

FrameInsets SdlWindowSystem::FrameFor(uint32_t style) {
  // The insets come from the current metrics, which stay zero until LearnFrame has read a real
  // frame.
  return FrameForStyle(style, GetMetrics());
}

bool SdlWindowSystem::AttachNative(WindowHandle handle) {
  std::string caption;
  uint32_t style = 0;
  Rect client;
  // The record fields are copied out inside With, so nothing below holds the records while SDL
  // creates the window.
  records_.With(handle, [&](const NativeWindow& w) {
    caption = w.captionUtf8;
    style = w.style;
    client = w.client;
  });
  // SDL places and sizes the client area.
  const bool popup = (style & style::kPopup) != 0;
  const SDL_Rect placed = ToDesktop(client);
  // The window is created hidden and is shown only by ShowOnWindowThread.
  SDL_Window* window =
      SDL_CreateWindow(caption.c_str(), placed.x, placed.y, placed.w, placed.h,
                       SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI |
                           (popup ? SDL_WINDOW_BORDERLESS : 0));
  if (!window) return false;
  auto presenter = std::make_unique<SdlPresenter>(window, presenterOptions_);
  // A presenter that cannot draw takes its window with it, and nothing has been registered yet, so
  // a failed attach leaves no entry in any map.
  if (!presenter->IsReady()) {
    presenter.reset();
    SDL_DestroyWindow(window);
    return false;
  }
  {
    // Present reads staging_ from the game thread, so staging_ changes only under sharedMutex_.
    std::lock_guard<std::mutex> lock(sharedMutex_);
    staging_[handle] = presenter->Staging();
  }
  // byId_ turns the window ID carried by an SDL event back into its handle.
  byId_[SDL_GetWindowID(window)] = handle;
  sdl_[handle] = SdlWindow{window, std::move(presenter), FullScreenKind::kNone};
  // LearnFrame looks the window up in sdl_, so it has to run after the insertion.
  LearnFrame(handle);
  return true;
}

void SdlWindowSystem::DetachNative(WindowHandle window) {
  SdlWindow* sdl = Find(window);
  if (!sdl) return;
  {
    std::lock_guard<std::mutex> lock(sharedMutex_);
    // Staging is erased first, so a Present that runs during the detach finds nothing for this
    // handle.
    staging_.erase(window);
  }
  // Clearing these keeps ClipCursor from grabbing or picking a window that is about to be
  // destroyed.
  if (grabbed_ == sdl->window) grabbed_ = nullptr;
  if (foreground_ == window) foreground_ = nullptr;
  byId_.erase(SDL_GetWindowID(sdl->window));
  // The pointer is saved because erasing the map entry destroys the SdlWindow that holds it.
  SDL_Window* native = sdl->window;
  sdl_.erase(window);  // the presenter goes before its window
  SDL_DestroyWindow(native);
}

// --- the record ---

void SdlWindowSystem::SetStyle(WindowHandle window, uint32_t style) {
  OnWindowThread([&] {
    SdlWindow* sdl = Find(window);
    if (!sdl) return;
    records_.SetStyle(window, style, FrameForStyle(style, GetMetrics()));
    // Example: kCaption | kSysMenu gives a bordered window. kPopup | kCaption, or any style
    // without kCaption, gives a borderless one.
    const bool bordered = (style & style::kPopup) == 0 && (style & style::kCaption) != 0;
    SDL_SetWindowBordered(sdl->window, bordered ? SDL_TRUE : SDL_FALSE);
  });
}

// --- placement ---



void SdlWindowSystem::PlaceOnWindowThread(WindowHandle window, const Rect& outer, bool) {
  SdlWindow* sdl = Find(window);
  // A full-screen window covers the screen whatever it is asked.
  if (!sdl || sdl->fullScreen != FullScreenKind::kNone) return;
  // The client rectangle is compared before and after placement, so kMove is posted only when the
  // top-left corner moved. A pure resize posts nothing.
  const Rect before = records_.ClientOnScreen(window);
  records_.PlaceOuter(window, outer);
  const Rect client = records_.ClientOnScreen(window);
  const SDL_Rect placed = ToDesktop(client);
  SDL_SetWindowSize(sdl->window, placed.w, placed.h);
  SDL_SetWindowPosition(sdl->window, placed.x, placed.y);
  // SDL reports no move it made itself; the desktop would, for every move.
  if (client.left != before.left || client.top != before.top) {
    queue_.Post(WindowMessage{window, msg::kMove, 0, PackLowHigh(client.left, client.top)});
  }
}

void SdlWindowSystem::LearnFrame(WindowHandle window) {
  SdlWindow* sdl = Find(window);
  const uint32_t style = records_.Style(window);
  // Only a framed window that is not full-screen has borders to learn, so full-screen and popup
  // windows are skipped.
  if (!sdl || sdl->fullScreen != FullScreenKind::kNone || (style & style::kPopup) != 0) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  // If SDL fails, or reports all borders as zero, the metrics keep their previous values.
  if (SDL_GetWindowBordersSize(sdl->window, &top, &left, &bottom, &right) != 0) return;
  if (top <= 0 && left <= 0 && bottom <= 0 && right <= 0) return;
  SystemMetrics metrics;
  {
    std::lock_guard<std::mutex> lock(sharedMutex_);
    // The top border holds the caption above a frame as thick as the
    // bottom one; the thin border and the dialog frame are one here.
    metrics_.captionHeight = std::max(0, top - bottom);
    // Example: borders of top 30, left 4 and bottom 4 give a caption height of 26, a dialog frame
    // of 4 x 4 and a border width of 4.
    metrics_.dialogFrameWidth = left;
    metrics_.dialogFrameHeight = bottom;
    metrics_.borderWidth = left;
    // A copy is taken under the lock, so FrameForStyle below reads consistent values without
    // holding it.
    metrics = metrics_;
  }
  // The client is read before the new frame is set and placed back afterwards. The learnt frame
  // therefore grows the outer rectangle around a client of unchanged size.
  const Rect client = records_.ClientOnScreen(window);
  records_.SetStyle(window, style, FrameForStyle(style, metrics));
  records_.PlaceClient(window, client);
}

// --- show state ---

void SdlWindowSystem::ShowOnWindowThread(WindowHandle window, ShowCommand command) {
  SdlWindow* sdl = Find(window);
  if (!sdl) return;
  const ShowState before = records_.State(window);
  const bool popup = (records_.Style(window) & style::kPopup) != 0;
  // This is read before the switch, so the restore branches act on the state the window had when
  // the command arrived.
  const bool minimised = (SDL_GetWindowFlags(sdl->window) & SDL_WINDOW_MINIMIZED) != 0;
  switch (command) {
    case ShowCommand::kHide:
      SDL_HideWindow(sdl->window);
      records_.SetState(window, ShowState::kHidden);
      break;
    case ShowCommand::kNormal:
    case ShowCommand::kRestore:
      // Leaving full-screen resets the screen metrics to the desktop mode, which broadcasts
      // kDisplayChange if the size differs.
      if (sdl->fullScreen != FullScreenKind::kNone) {
        LeaveFullScreen(sdl->window);
        sdl->fullScreen = FullScreenKind::kNone;
        const DisplayModeInfo desktop = modes_.Desktop();
        SetScreenSize(static_cast<int32_t>(desktop.width), static_cast<int32_t>(desktop.height));
      }
      if (minimised || (SDL_GetWindowFlags(sdl->window) & SDL_WINDOW_MAXIMIZED) != 0) {
        SDL_RestoreWindow(sdl->window);
      }
      records_.SetState(window, ShowState::kNormal);
      // This runs after fullScreen is cleared, because PlaceOnWindowThread ignores full-screen
      // windows.
      PlaceOnWindowThread(window, records_.NormalRect(window), true);
      SDL_ShowWindow(sdl->window);
      break;
    case ShowCommand::kMaximized:
      if (minimised) SDL_RestoreWindow(sdl->window);
      SDL_ShowWindow(sdl->window);
      records_.SetState(window, ShowState::kMaximized);
      // A maximised popup is the full-screen picture.
      if (popup) {
        GoFullScreen(window, *sdl);
      } else {
        SDL_MaximizeWindow(sdl->window);
      }
      break;
    case ShowCommand::kMinimized:
      SDL_MinimizeWindow(sdl->window);
      records_.SetState(window, ShowState::kMinimized);
      break;
  }
  const ShowState after = records_.State(window);
  const bool visible = after == ShowState::kNormal || after == ShowState::kMaximized;
  // kPaint is posted only when the window enters a visible state from a different state. Hidden to
  // normal posts it; normal to normal does not.
  if (visible && after != before) queue_.PostOnce(WindowMessage{window, msg::kPaint, 0, 0});
  // The frame is read again after every command, because showing the window may be when the
  // desktop first reports its borders.
  LearnFrame(window);
}

void SdlWindowSystem::GoFullScreen(WindowHandle window, SdlWindow& sdl) {
  // Only an exclusive full-screen uses the chosen display mode, and it falls back to the desktop
  // mode when none is chosen.
  sdl.fullScreen = modes_.EnterFullScreen(sdl.window);
  DisplayModeInfo screen = modes_.Desktop();
  if (sdl.fullScreen == FullScreenKind::kExclusive) screen = modes_.Chosen().value_or(screen);
  const Rect covered{0, 0, static_cast<int32_t>(screen.width), static_cast<int32_t>(screen.height)};
  // The client is written straight into the record, for example 0, 0, 1920, 1080.
  // PlaceOnWindowThread is bypassed because it refuses full-screen windows.
  records_.With(window, [&](NativeWindow& w) { w.client = covered; });
  SetScreenSize(covered.right, covered.bottom);
}

void SdlWindowSystem::SetScreenSize(int32_t width, int32_t height) {
  bool changed;
  {
    std::lock_guard<std::mutex> lock(sharedMutex_);
    // The values are compared and stored under the lock because GetMetrics reads them from other
    // threads. The broadcast waits until the lock is released.
    changed = metrics_.screenWidth != width || metrics_.screenHeight != height;
    metrics_.screenWidth = width;
    metrics_.screenHeight = height;
  }
  // wParam is the desktop's bits per pixel, and lParam packs the new width and height, for example
  // 1920 and 1080.
  if (changed) PostToAll(msg::kDisplayChange, CurrentBitsPerPixel(), PackLowHigh(width, height));
}

void SdlWindowSystem::SetForeground(WindowHandle window) {
  OnWindowThread([&] {
    SdlWindow* sdl = Find(window);
    if (!sdl) return;
    SDL_RaiseWindow(sdl->window);
    // foreground_ decides which window ClipCursor grabs.
    foreground_ = window;
  });
}

void SdlWindowSystem::SetIcon(WindowHandle window, const IconImage& icon) {
  OnWindowThread([&] {
    SdlWindow* sdl = Find(window);
    // A 32 x 32 icon needs at least 1024 pixels; any smaller buffer, or a non-positive size, makes
    // the call do nothing.
    if (!sdl || icon.width <= 0 || icon.height <= 0 ||
        icon.pixels.size() < static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height)) {
      return;
    }
    // Bytes blue, green, red, alpha: ARGB8888 on a little-endian machine.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(icon.pixels.data()), icon.width, icon.height, 32, icon.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(sdl->window, surface);
    SDL_FreeSurface(surface);
  });
}

void SdlWindowSystem::ValidatePaint(WindowHandle window) {
  OnWindowThread([&] {
    SdlWindow* sdl = Find(window);
    // When ShowFresh returns false, the presenter's Redraw is called instead.
    if (sdl && !sdl->presenter->ShowFresh()) sdl->presenter->Redraw();
  });
}

// --- mouse and input method ---

void SdlWindowSystem::SetCapture(WindowHandle window) {
  OnWindowThread([] { SDL_CaptureMouse(SDL_TRUE); });
}

void SdlWindowSystem::ReleaseCapture() {
  OnWindowThread([] { SDL_CaptureMouse(SDL_FALSE); });
}

void SdlWindowSystem::ClipCursor(const Rect* screenRect) {
  OnWindowThread([&] {
    // SDL confines the mouse to a whole window: the foreground one.
    SdlWindow* target = Find(foreground_);
    if (!target && !sdl_.empty()) target = &sdl_.begin()->second;
    // An existing grab is lifted when the cursor is freed, when no window is left, or when a
    // different window becomes the target. For example, a grab on window A is released before
    // window B is grabbed.
    if (grabbed_ && (!screenRect || !target || grabbed_ != target->window)) {
      SDL_SetWindowGrab(grabbed_, SDL_FALSE);
      grabbed_ = nullptr;
    }
    if (screenRect && target) {
      SDL_SetWindowGrab(target->window, SDL_TRUE);
      grabbed_ = target->window;
    }
  });
}

void SdlWindowSystem::ShowCursor(bool show) {
  // SDL's cursor visibility is global, not per window.
  OnWindowThread([&] { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); });
}

void SdlWindowSystem::EnableTextInput(WindowHandle window, bool enable) {
  // SDL2 starts and stops text input for the whole program; the window argument does not select
  // anything here.
  OnWindowThread([&] {
    if (enable) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  });
}

// --- presentation, metrics and display modes ---

void SdlWindowSystem::Present(WindowHandle window, const void* pixels, int32_t width,
                              int32_t height, int32_t stride) {
  // The shared_ptr is copied under the lock and the pixels are stored outside it. A concurrent
  // detach therefore cannot free the staging copy mid-store, and other threads are not held up by
  // the copy. A picture for an unknown handle is dropped.
  std::shared_ptr<FrameStaging> staging;
  {
    std::lock_guard<std::mutex> lock(sharedMutex_);
    auto it = staging_.find(window);
    if (it == staging_.end()) return;
    staging = it->second;
  }
  staging->Store(pixels, width, height, stride);
}

void SdlWindowSystem::ShowNote(WindowHandle window, const std::string& textUtf8) {
  // This follows the same pattern as Present: the staging copy is taken under the lock and the
  // note is stored outside it.
  std::shared_ptr<FrameStaging> staging;
  {
    std::lock_guard<std::mutex> lock(sharedMutex_);
    auto it = staging_.find(window);
    if (it == staging_.end()) return;
    staging = it->second;
  }
  staging->StoreNote(textUtf8);
}

SystemMetrics SdlWindowSystem::GetMetrics() {
  std::lock_guard<std::mutex> lock(sharedMutex_);
  return metrics_;
}

bool SdlWindowSystem::EnumDisplayMode(uint32_t index, DisplayModeInfo* mode) {
  return modes_.Enum(index, mode);
}
// Both report the desktop mode, even while an exclusive full-screen mode is chosen.
uint32_t SdlWindowSystem::CurrentBitsPerPixel() { return modes_.Desktop().bitsPerPixel; }
uint32_t SdlWindowSystem::CurrentRefreshRate() { return modes_.Desktop().refreshRate; }

bool SdlWindowSystem::ChangeDisplayMode(const DisplayModeInfo& mode) {
  // The mode is matched before anything changes, so an unknown mode returns false with nothing
  // chosen.
  const std::optional<DisplayModeInfo> found = modes_.Find(mode);
  if (!found) return false;
  OnWindowThread([&] {
    modes_.Choose(found);
    // Each window that is already full-screen re-enters full-screen so that it takes the new mode;
    // other windows are left as they are.
    for (auto& [window, sdl] : sdl_) {
      if (sdl.fullScreen != FullScreenKind::kNone) GoFullScreen(window, sdl);
    }
  });
  return true;
}

bool SdlWindowSystem::RestoreDisplayMode() {
  OnWindowThread([&] {
    modes_.Choose(std::nullopt);
    for (auto& [window, sdl] : sdl_) {
      // Only exclusive windows re-enter, since GoFullScreen uses the chosen mode only for an
      // exclusive full-screen.
      if (sdl.fullScreen == FullScreenKind::kExclusive) GoFullScreen(window, sdl);
    }
  });
  return true;
}

}  // namespace platform
