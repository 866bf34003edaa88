/*
 * Implements the window calls on top of the queue and the window records. Every call that changes
 * a window is carried to the window thread through OnWindowThread, while the getters read the
 * records directly from any thread. Posted messages wait in the queue until PeekMessage takes them
 * after pumping native events, running sent work and showing pictures. Sent messages and window
 * calls run as queued work, and Deliver looks up the procedure at the moment of each call, so a
 * destroyed window answers 0.
 */
#include "platform/posix/queued_window_system.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/codepage.h"
#include "platform/sync.h"

namespace platform {

// --- creation and destruction ---

WindowHandle QueuedWindowSystem::CreateWindow(const WindowCreateParams& params) {
  WindowHandle created = nullptr;
  // Capturing by reference works because the call blocks until the lambda has run; after Shutdown
  // it never runs and created stays null.
  OnWindowThread([&] { created = CreateOnWindowThread(params); });
  return created;
}

WindowHandle QueuedWindowSystem::CreateOnWindowThread(const WindowCreateParams& params) {
  if (!params.procedure) return nullptr;
  auto record = std::make_unique<NativeWindow>();
  record->procedure = params.procedure;
  // Visible is stripped so the window appears only after its creation messages have accepted it.
  record->style = params.style & ~style::kVisible;
  record->classStyle = params.classStyle;
  record->captionUtf8 = AnsiToUtf8(params.captionAnsi);
  // The parameters give the outer rectangle; the client area lies inside
  // the frame the desktop draws.
  record->frame = FrameFor(record->style);
  // Converts position and size into edges: x 10 with width 640 gives left 10, right 650.
  record->normalOuter = Rect{params.x, params.y, params.x + params.width, params.y + params.height};
  record->client = ShrinkByFrame(record->normalOuter, record->frame);
  // The record is added first so AttachNative can find it by handle; a refusal removes it again.
  WindowHandle window = records_.Add(std::move(record));
  if (!AttachNative(window)) {
    records_.Remove(window);
    return nullptr;
  }

  // The answer to kNcCreate is not checked; only kCreate can refuse the window.
  Deliver(window, msg::kNcCreate, 0, reinterpret_cast<intptr_t>(params.createParameter));
  const intptr_t created =
      Deliver(window, msg::kCreate, 0, reinterpret_cast<intptr_t>(params.createParameter));
  // A procedure answers -1 to its creation message to refuse the window.
  if (created == -1) {
    DestroyOnWindowThread(window, true);
    return nullptr;
  }
  // The procedure may have destroyed the window itself while handling kCreate.
  if (!records_.IsAlive(window)) return nullptr;
  if (params.style & style::kVisible) ShowOnWindowThread(window, ShowCommand::kNormal);
  return window;
}

bool QueuedWindowSystem::DestroyWindow(WindowHandle window) {
  bool destroyed = false;
  OnWindowThread([&] { destroyed = DestroyOnWindowThread(window, true); });
  return destroyed;
}

bool QueuedWindowSystem::DestroyOnWindowThread(WindowHandle window, bool notify) {
  if (!records_.IsAlive(window)) return false;
  if (notify) Deliver(window, msg::kDestroy, 0, 0);
  // kDestroy's handler may have destroyed the window already; the native side and record are then
  // gone.
  if (!records_.IsAlive(window)) return false;  // destroyed while handling kDestroy
  DetachNative(window);
  records_.Remove(window);
  // Drops queued messages so none is dispatched to a handle that no longer exists.
  queue_.DropMessagesFor(window);
  return true;
}

// --- the record ---

void QueuedWindowSystem::SetUserData(WindowHandle window, void* data) {
  records_.SetUserData(window, data);
}
void* QueuedWindowSystem::GetUserData(WindowHandle window) { return records_.UserData(window); }
uint32_t QueuedWindowSystem::GetStyle(WindowHandle window) { return records_.Style(window); }
uint32_t QueuedWindowSystem::GetClassStyle(WindowHandle window) {
  return records_.ClassStyle(window);
}
void QueuedWindowSystem::SetClassStyle(WindowHandle window, uint32_t classStyle) {
  records_.SetClassStyle(window, classStyle);
}
void QueuedWindowSystem::SetBackgroundBlack(WindowHandle window, bool black) {
  // The picture is always drawn on black; the record only remembers.
  records_.SetBackgroundBlack(window, black);
}

void QueuedWindowSystem::Show(WindowHandle window, ShowCommand command) {
  OnWindowThread([&] { ShowOnWindowThread(window, command); });
}

Rect QueuedWindowSystem::GetWindowRect(WindowHandle window) { return records_.WindowRect(window); }
Rect QueuedWindowSystem::GetClientRect(WindowHandle window) { return records_.ClientRect(window); }
Point QueuedWindowSystem::ClientToScreen(WindowHandle window, Point point) {
  return records_.ClientToScreen(window, point);
}
Rect QueuedWindowSystem::GetNormalRect(WindowHandle window) { return records_.NormalRect(window); }

void QueuedWindowSystem::MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width,
                                    int32_t height, bool repaint) {
  OnWindowThread([&] {
    PlaceOnWindowThread(window, Rect{x, y, x + width, y + height}, true);
    // Runs inside the same window-thread call, so the paint is queued for the new place.
    if (repaint) Invalidate(window);
  });
}

void QueuedWindowSystem::SetNormalRect(WindowHandle window, const Rect& rect) {
  OnWindowThread([&] {
    records_.SetNormalRect(window, rect);
    // A window in its normal state moves to its new normal rectangle.
    const ShowState state = records_.State(window);
    // Hidden windows move too; minimised and maximised ones keep their place and only remember the
    // new rectangle.
    if (state == ShowState::kNormal || state == ShowState::kHidden) {
      PlaceOnWindowThread(window, rect, false);
    }
  });
}

void QueuedWindowSystem::Invalidate(WindowHandle window) {
  const ShowState state = records_.State(window);
  // Hidden and minimised windows get no paint; PostOnce keeps repeated invalidations to one queued
  // kPaint.
  if (state == ShowState::kNormal || state == ShowState::kMaximized) {
    queue_.PostOnce(WindowMessage{window, msg::kPaint, 0, 0});
  }
}

// --- messages ---

uint32_t QueuedWindowSystem::RegisterMessage(const std::string& name) {
  return names_.Register(name);
}

bool QueuedWindowSystem::PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam) {
  // A null window posts to the queue itself (a thread message).
  if (window && !records_.IsAlive(window)) return false;
  queue_.Post(WindowMessage{window, message, wParam, lParam});
  return true;
}

intptr_t QueuedWindowSystem::SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                         intptr_t lParam) {
  // Captured by value, so the work refers only to its own copies of the arguments.
  return queue_.RunOnWindowThread([=, this] { return Deliver(window, message, wParam, lParam); });
}

bool QueuedWindowSystem::PeekMessage(WindowMessage* message) {
  // Other threads get false and never take another thread's messages.
  if (!queue_.IsWindowThread()) return false;
  // Order matters: native events become posted messages and sent work runs before a posted message
  // is taken.
  PumpNativeEvents();
  queue_.RunPendingWork();
  ShowPendingPictures();
  return queue_.TakePosted(message);
}

intptr_t QueuedWindowSystem::DispatchMessage(const WindowMessage& message) {
  return Deliver(message.window, message.message, message.wParam, message.lParam);
}

bool QueuedWindowSystem::WaitForEventOrMessage(Event& event, uint32_t timeoutMs) {
  if (WaitsOnWindowThreadOnly() && !queue_.IsWindowThread()) return event.Wait(timeoutMs);
  // The event cannot wake the native wait, so it is waited on in short
  // slices; posts and sends from other threads cut a slice short.
  constexpr uint32_t kSliceMs = 5;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    PumpNativeEvents();
    const bool handled = queue_.RunPendingWork();
    ShowPendingPictures();
    // The event is only polled; the blocking part of each turn is WaitNative.
    if (event.Wait(0)) return true;
    // False tells the caller there is something to pump before waiting again.
    if (handled || queue_.HasPosted()) return false;
    uint32_t slice = kSliceMs;
    if (timeoutMs != kInfinite) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
      if (elapsed >= timeoutMs) return false;
      // Example: a 12 ms limit with 9 ms gone cuts the slice from 5 to 3 ms, so the wait never
      // overruns.
      slice = std::min<uint32_t>(slice, timeoutMs - static_cast<uint32_t>(elapsed));
    }
    WaitNative(slice);
  }
}

intptr_t QueuedWindowSystem::DefaultWindowProcedure(WindowHandle window, uint32_t message,
                                                    uintptr_t wParam, intptr_t lParam) {
  return DefaultMessageHandling(*this, window, message, wParam, lParam);
}

bool QueuedWindowSystem::IsWindowThread() { return queue_.IsWindowThread(); }

intptr_t QueuedWindowSystem::Deliver(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam) {
  // A dead window yields an empty procedure, giving 0 instead of a call.
  WindowProcedure procedure = records_.Procedure(window);
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

void QueuedWindowSystem::PostToAll(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Posts straight to the queue for each recorded window, without the liveness check that
  // PostMessage makes.
  for (WindowHandle window : records_.All()) {
    queue_.Post(WindowMessage{window, message, wParam, lParam});
  }
}

}  // namespace platform
