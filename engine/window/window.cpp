/*
 * EWindow creates its desktop window through the backend's window system, always with
 * EngineWindowProcedure as the procedure and itself as the create parameter. That procedure finds
 * the EWindow stored as the handle's user data and calls its WindowProc. WindowProc hands each
 * message to the attached EWindowInterface, which can pre-filter it or answer it, or falls back to
 * DefaultProc when no interface is attached. The lock guards the interface pointer, and window and
 * interface clear each other's pointers when either is destroyed.
 */
#include "engine/window/window.h"

#include "engine/core/yam_object.h"
#include "platform/backend.h"

namespace {

// Registered at program start. The game window's class has no close box and
// a black background.
const EWindowClass kWindowClasses[] = {
    {"HalvoNUV_GameWindow", platform::classstyle::kNoClose, true},
};

}  // namespace

EWindowInterface::~EWindowInterface() {
  // Clears the window's pointer so the window never calls into a destroyed interface.
  if (window_) window_->SetInterface(nullptr);
}

intptr_t EWindowInterface::OnWindowMessage(EWindow* window, uint32_t message, uintptr_t wParam,
                                           intptr_t lParam) {
  return window ? window->DefaultProc(message, wParam, lParam) : 0;
}

EWindow::EWindow(EWindowInterface* windowInterface) { SetInterface(windowInterface); }

EWindow::~EWindow() {
  lock_.Enter();
  EWindowInterface* old = interface_;
  interface_ = nullptr;
  // The interface is detached under the lock, so a concurrent WindowProc sees either the old
  // interface or none.
  if (old) old->DetachWindow();
  // The previous procedure is only ever the system default here, so there
  // is nothing to put back into the window.
  lock_.Leave();
}

platform::WindowSystem& EWindow::Windows() { return platform::Backend::Get().Windows(); }

const EWindowClass* EWindow::FindClass(const char* name) {
  for (const EWindowClass& c : kWindowClasses)
    if (yamCompareText(c.name, name) == 0) return &c;
  return nullptr;
}

void EWindow::SetInterface(EWindowInterface* windowInterface) {
  platform::CriticalSectionLock hold(lock_);
  // Setting the same interface again returns early, so it is not detached and re-attached.
  if (interface_ == windowInterface) return;
  if (interface_) interface_->DetachWindow();
  interface_ = windowInterface;
  if (interface_) interface_->AttachWindow(this);
}

EWindowInterface* EWindow::GetInterface() {
  platform::CriticalSectionLock hold(lock_);
  return interface_;
}

intptr_t EWindow::EngineWindowProcedure(platform::WindowHandle handle, uint32_t message,
                                        uintptr_t wParam, intptr_t lParam) {
  platform::WindowSystem& windows = platform::Backend::Get().Windows();
  EWindow* window = nullptr;
  // The first message arrives before CreateWindow returns, so lParam is taken as the EWindow
  // itself and stored as user data, letting every later message find the object.
  if (message == platform::msg::kNcCreate) {
    window = static_cast<EWindow*>(reinterpret_cast<void*>(lParam));
    if (window) {
      windows.SetUserData(handle, window);
      window->handle_ = handle;
    }
  } else {
    window = static_cast<EWindow*>(windows.GetUserData(handle));
  }
  // A stale user-data pointer whose handle no longer matches, or a message before the object is
  // known, goes to the system default procedure.
  if (!window || window->handle_ != handle)
    return windows.DefaultWindowProcedure(handle, message, wParam, lParam);
  return window->WindowProc(message, wParam, lParam);
}

intptr_t EWindow::WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The lock covers reading the interface and the pre-filter. It is released before
  // OnWindowMessage, so the handler runs without it.
  lock_.Enter();
  EWindowInterface* target = interface_;
  if (!target) {
    lock_.Leave();
    return DefaultProc(message, wParam, lParam);
  }
  EWindowMessage record;
  record.window = handle_;
  record.message = message;
  record.wParam = wParam;
  record.lParam = lParam;
  // A nonzero pre-filter result swallows the message, and 0 is returned without calling
  // OnWindowMessage.
  if (target->PreFilterMessage(&record)) {
    lock_.Leave();
    return 0;
  }
  lock_.Leave();
  return target->OnWindowMessage(this, message, wParam, lParam);
}

intptr_t EWindow::DefaultProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (previousProcedure_) return previousProcedure_(handle_, message, wParam, lParam);
  return Windows().DefaultWindowProcedure(handle_, message, wParam, lParam);
}

const char* EWindow::Create(const char* className, const char* caption, uint32_t style,
                            uint32_t extendedStyle, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
  // An unknown class fails before any window is made, leaving handle_ unchanged.
  const EWindowClass* windowClass = FindClass(className);
  if (!windowClass) return kCreateFailed;
  platform::WindowCreateParams params;
  params.captionAnsi = caption ? caption : "";
  params.style = style;
  params.classStyle = windowClass->classStyle;
  params.x = x;
  params.y = y;
  params.width = width;
  params.height = height;
  params.procedure = &EngineWindowProcedure;
  params.createParameter = this;
  // Messages sent during creation already reach this object through EngineWindowProcedure, and the
  // handle and user data are set again here once creation returns.
  platform::WindowHandle handle = Windows().CreateWindow(params);
  if (!handle) {
    handle_ = nullptr;
    return kCreateFailed;
  }
  handle_ = handle;
  Windows().SetUserData(handle, this);
  Windows().SetBackgroundBlack(handle, windowClass->blackBackground);
  return nullptr;
}

const char* EWindow::Destroy() {
  // With no handle, or when the system refuses, the error text is returned and handle_ keeps its
  // value.
  if (!handle_ || !Windows().DestroyWindow(handle_)) return kDestroyFailed;
  handle_ = nullptr;
  return nullptr;
}

uint32_t EWindow::GetStyle() { return Windows().GetStyle(handle_); }
void EWindow::SetStyle(uint32_t style) { Windows().SetStyle(handle_, style); }
void EWindow::SetCapture() { Windows().SetCapture(handle_); }
void EWindow::MoveWindow(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  Windows().MoveWindow(handle_, x, y, width, height, repaint);
}
platform::Rect EWindow::GetNormalRect() { return Windows().GetNormalRect(handle_); }
void EWindow::SetNormalRect(const platform::Rect& rect) { Windows().SetNormalRect(handle_, rect); }
platform::Rect EWindow::GetWindowRect() { return Windows().GetWindowRect(handle_); }
platform::Rect EWindow::GetClientRect() { return Windows().GetClientRect(handle_); }
void EWindow::ValidatePaint() { Windows().ValidatePaint(handle_); }
void EWindow::Invalidate() { Windows().Invalidate(handle_); }
void EWindow::Show(platform::ShowCommand command) { Windows().Show(handle_, command); }
platform::Point EWindow::ClientToScreen(platform::Point point) {
  return Windows().ClientToScreen(handle_, point);
}
bool EWindow::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return Windows().PostMessage(handle_, message, wParam, lParam);
}
intptr_t EWindow::SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return Windows().SendMessage(handle_, message, wParam, lParam);
}
