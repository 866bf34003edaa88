// SdlWindowSystem: the message side. The window thread reads SDL's events
// into the queue, runs what other threads sent, and shows the newest
// pictures whenever it pumps or waits.
#include <SDL.h>

#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_window_system.h"

namespace platform {

void SdlWindowSystem::WaitNative(uint32_t sliceMs) {
  // Posts and sends from other threads push a wake-up event into SDL.
  SDL_Event desktopEvent;
  if (SDL_WaitEventTimeout(&desktopEvent, static_cast<int>(sliceMs)) == 1) {
    HandleDesktopEvent(desktopEvent);
  }
}

void SdlWindowSystem::WakeWindowThread() {
  if (wakeEventType_ == static_cast<uint32_t>(-1)) return;  // the slices still wake it
  {
    std::lock_guard<std::mutex> lock(sharedMutex_);
    if (wakePending_) return;
    wakePending_ = true;
  }
  SDL_Event wake{};
  wake.type = wakeEventType_;
  SDL_PushEvent(&wake);
}

void SdlWindowSystem::PumpNativeEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) HandleDesktopEvent(event);
}

void SdlWindowSystem::HandleDesktopEvent(const SDL_Event& event) {
  if (event.type == wakeEventType_) {
    std::lock_guard<std::mutex> lock(sharedMutex_);
    wakePending_ = false;
    return;
  }
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
    RecordKeyboardKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
  if (event.type == SDL_WINDOWEVENT) HandleWindowPlacement(event);
  if (event.type == SDL_DISPLAYEVENT) {
    modes_.Refresh();
    const DisplayModeInfo desktop = modes_.Desktop();
    PostToAll(
        msg::kDisplayChange, desktop.bitsPerPixel,
        PackLowHigh(static_cast<int32_t>(desktop.width), static_cast<int32_t>(desktop.height)));
    return;
  }
  auto windowOfId = [this](uint32_t id) -> WindowHandle {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  };
  for (const WindowMessage& message : TranslateEvent(event, windowOfId, records_.All())) {
    if (message.message == msg::kPaint) {
      queue_.PostOnce(message);
    } else {
      queue_.Post(message);
    }
  }
}

void SdlWindowSystem::HandleWindowPlacement(const SDL_Event& event) {
  auto id = byId_.find(event.window.windowID);
  if (id == byId_.end()) return;
  const WindowHandle window = id->second;
  SdlWindow* sdl = Find(window);
  if (!sdl) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // SDL's own idea of the window is newer than the event's numbers
      // when several changes arrive at once.
      SDL_Rect desktop{0, 0, 0, 0};
      SDL_GetWindowPosition(sdl->window, &desktop.x, &desktop.y);
      SDL_GetWindowSize(sdl->window, &desktop.w, &desktop.h);
      // A full-screen window covers the screen in its own pixels.
      records_.PlaceClient(window, sdl->fullScreen != FullScreenKind::kNone
                                       ? Rect{0, 0, desktop.w, desktop.h}
                                       : FromDesktop(desktop));
      break;
    }
    case SDL_WINDOWEVENT_SHOWN:
      LearnFrame(window);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (!sdl->presenter->ShowFresh()) sdl->presenter->Redraw();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      foreground_ = window;
      break;
    default:
      break;
  }
}

void SdlWindowSystem::ShowPendingPictures() {
  for (auto& entry : sdl_) entry.second.presenter->ShowFresh();
}

}  // namespace platform
