#pragma once
// EWindow owns a desktop window and routes its messages to an attached
// EWindowInterface, the object that gives the window its behaviour.
//
// Operations that can fail return a static error text (UTF-8) or null.
#include <cstdint>

#include "engine/core/yam_object.h"
#include "platform/sync.h"
#include "platform/window_system.h"

class EWindow;

// A message as the interface's pre-filter sees it.
struct EWindowMessage {
  platform::WindowHandle window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  intptr_t result[3] = {0, 0, 0};
};

class EWindowInterface : public YAMObject {
  YAM_RUNTIME_CLASS(EWindowInterface, YAMObject)

 public:
  EWindowInterface() = default;
  ~EWindowInterface() override;
  EWindowInterface(const EWindowInterface&) = delete;
  EWindowInterface& operator=(const EWindowInterface&) = delete;

  virtual void AttachWindow(EWindow* window) { window_ = window; }
  virtual void DetachWindow() { window_ = nullptr; }
  virtual EWindow* GetWindow() const { return window_; }
  // By default the window's own default handling answers.
  virtual intptr_t OnWindowMessage(EWindow* window, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam);
  // Nonzero swallows the message (its result is then 0).
  virtual int PreFilterMessage(EWindowMessage* message) { return 0; }

 private:
  EWindow* window_ = nullptr;
};

// What a window class gives every window made from it.
struct EWindowClass {
  const char* name;
  uint32_t classStyle;
  bool blackBackground;
};

class EWindow : public YAMObject {
  YAM_RUNTIME_CLASS(EWindow, YAMObject)

 public:
  static constexpr const char* kCreateFailed = "ウィンドウの作成に失敗しました。";
  static constexpr const char* kDestroyFailed = "ウィンドウの破棄に失敗しました。";

  explicit EWindow(EWindowInterface* windowInterface = nullptr);
  ~EWindow() override;
  EWindow(const EWindow&) = delete;
  EWindow& operator=(const EWindow&) = delete;

  virtual intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
  virtual intptr_t DefaultProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // The caption is code page 932 text; x, y, width and height are the
  // outer rectangle.
  virtual const char* Create(const char* className, const char* caption, uint32_t style,
                             uint32_t extendedStyle, int32_t x, int32_t y, int32_t width,
                             int32_t height);
  virtual const char* Destroy();

  void SetInterface(EWindowInterface* windowInterface);
  EWindowInterface* GetInterface();
  platform::WindowHandle GetHandle() const { return handle_; }

  // Thin wrappers over the window system, one call each.
  uint32_t GetStyle();
  void SetStyle(uint32_t style);
  void SetCapture();
  void MoveWindow(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
  platform::Rect GetNormalRect();
  void SetNormalRect(const platform::Rect& rect);
  platform::Rect GetWindowRect();
  platform::Rect GetClientRect();
  void ValidatePaint();
  void Invalidate();
  void Show(platform::ShowCommand command);
  platform::Point ClientToScreen(platform::Point point);
  bool PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

  // The procedure every engine window is created with.
  static intptr_t EngineWindowProcedure(platform::WindowHandle handle, uint32_t message,
                                        uintptr_t wParam, intptr_t lParam);
  // The registered window classes; null for an unknown name.
  static const EWindowClass* FindClass(const char* name);

 protected:
  platform::WindowSystem& Windows();

 private:
  platform::WindowHandle handle_ = nullptr;
  EWindowInterface* interface_ = nullptr;
  platform::WindowProcedure previousProcedure_ = nullptr;  // null: the system default
  platform::CriticalSection lock_;
};
