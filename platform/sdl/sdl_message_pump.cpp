// SdlWindowSystem: the message side. The window thread reads SDL's events
// into the queue, runs what other threads sent, and shows the newest
// pictures whenever it pumps or waits.
#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_window_system.h"
#include "platform/sync.h"

namespace platform {

uint32_t SdlWindowSystem::RegisterMessage(const std::string& name) { return names_.Register(name); }

bool SdlWindowSystem::PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam) {
  // A null window posts to the queue itself (a thread message).
  if (window && !records_.IsAlive(window)) return false;
  queue_.Post(WindowMessage{window, message, wParam, lParam});
  return true;
}

intptr_t SdlWindowSystem::SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam) {
  return queue_.RunOnWindowThread([=, this] { return Deliver(window, message, wParam, lParam); });
}

intptr_t SdlWindowSystem::DispatchMessage(const WindowMessage& message) {
  return Deliver(message.window, message.message, message.wParam, message.lParam);
}

intptr_t SdlWindowSystem::DefaultWindowProcedure(WindowHandle window, uint32_t message,
                                                 uintptr_t wParam, intptr_t lParam) {
  return DefaultMessageHandling(*this, window, message, wParam, lParam);
}

bool SdlWindowSystem::IsWindowThread() { return queue_.IsWindowThread(); }

intptr_t SdlWindowSystem::Deliver(WindowHandle window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam) {
  WindowProcedure procedure = records_.Procedure(window);
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

bool SdlWindowSystem::PeekMessage(WindowMessage* message) {
  if (!queue_.IsWindowThread()) return false;
  PumpDesktopEvents();
  queue_.RunPendingWork();
  ShowFreshPictures();
  return queue_.TakePosted(message);
}

bool SdlWindowSystem::WaitForEventOrMessage(Event& event, uint32_t timeoutMs) {
  if (!queue_.IsWindowThread()) return event.Wait(timeoutMs);
  // The event cannot wake SDL's wait, so SDL is waited on in short slices;
  // posts and sends from other threads push a wake-up event into SDL.
  constexpr uint32_t kSliceMs = 5;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    PumpDesktopEvents();
    const bool handled = queue_.RunPendingWork();
    ShowFreshPictures();
    if (event.Wait(0)) return true;
    if (handled || queue_.HasPosted()) return false;
    uint32_t slice = kSliceMs;
    if (timeoutMs != kInfinite) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
      if (elapsed >= timeoutMs) return false;
      slice = std::min<uint32_t>(slice, timeoutMs - static_cast<uint32_t>(elapsed));
    }
    SDL_Event desktopEvent;
    if (SDL_WaitEventTimeout(&desktopEvent, static_cast<int>(slice)) == 1) {
      HandleDesktopEvent(desktopEvent);
    }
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

void SdlWindowSystem::PumpDesktopEvents() {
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
      int x = 0, y = 0, width = 0, height = 0;
      SDL_GetWindowPosition(sdl->window, &x, &y);
      SDL_GetWindowSize(sdl->window, &width, &height);
      records_.PlaceClient(window, Rect{x, y, x + width, y + height});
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

void SdlWindowSystem::ShowFreshPictures() {
  for (auto& entry : sdl_) entry.second.presenter->ShowFresh();
}

void SdlWindowSystem::PostToAll(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  for (WindowHandle window : records_.All()) {
    queue_.Post(WindowMessage{window, message, wParam, lParam});
  }
}

}  // namespace platform
