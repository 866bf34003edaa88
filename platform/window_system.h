#pragma once
// The desktop's windows and their message queue, shaped after the classic
// desktop message model the engine's window classes expect: a window has a
// procedure that receives numbered messages with two parameters; the main
// thread pumps a queue; other threads post messages, or send them and wait
// until the main thread has handled them. Message, command and key numbers
// keep their classic values so window code can compare them directly.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Event;

struct NativeWindow;  // owned by the window system
using WindowHandle = NativeWindow*;
using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);

namespace msg {
inline constexpr uint32_t kCreate = 0x0001;
inline constexpr uint32_t kDestroy = 0x0002;
inline constexpr uint32_t kMove = 0x0003;
inline constexpr uint32_t kActivate = 0x0006;  // wParam: kWaInactive/kWaActive/kWaClickActive
inline constexpr uint32_t kPaint = 0x000F;
inline constexpr uint32_t kClose = 0x0010;
inline constexpr uint32_t kQuit = 0x0012;
inline constexpr uint32_t kDevModeChange = 0x001B;
inline constexpr uint32_t kSetCursor = 0x0020;  // lParam low word: hit-test (1 = client)
inline constexpr uint32_t kGetMinMaxInfo = 0x0024;  // lParam: MinMaxInfo*
inline constexpr uint32_t kDisplayChange = 0x007E;
inline constexpr uint32_t kSetIcon = 0x0080;
inline constexpr uint32_t kNcCreate = 0x0081;  // lParam: the creation parameter
inline constexpr uint32_t kKeyDown = 0x0100;   // wParam: virtual key
inline constexpr uint32_t kKeyUp = 0x0101;
inline constexpr uint32_t kSysCommand = 0x0112;
inline constexpr uint32_t kPowerBroadcast = 0x0218;
inline constexpr uint32_t kUser = 0x0400;
// Numbers handed out for registered message names start here.
inline constexpr uint32_t kFirstRegistered = 0xC000;
}  // namespace msg

// Activation states (low word of kActivate's wParam). lParam of kActivate
// is 1 when the other window belongs to this process, else 0.
inline constexpr uintptr_t kWaInactive = 0;
inline constexpr uintptr_t kWaActive = 1;
inline constexpr uintptr_t kWaClickActive = 2;

inline constexpr intptr_t kHitClient = 1;
inline constexpr intptr_t kBroadcastQueryDeny = 0x424D5144;
inline constexpr uintptr_t kPbtApmQuerySuspend = 0;

namespace syscmd {
inline constexpr uintptr_t kSize = 0xF000;
inline constexpr uintptr_t kMove = 0xF010;
inline constexpr uintptr_t kMinimize = 0xF020;
inline constexpr uintptr_t kMaximize = 0xF030;
inline constexpr uintptr_t kClose = 0xF060;
inline constexpr uintptr_t kMouseMenu = 0xF090;
inline constexpr uintptr_t kKeyMenu = 0xF100;
inline constexpr uintptr_t kRestore = 0xF120;
inline constexpr uintptr_t kTaskList = 0xF130;
inline constexpr uintptr_t kScreenSave = 0xF140;
inline constexpr uintptr_t kMonitorPower = 0xF170;
}  // namespace syscmd

// Virtual-key codes for kKeyDown.
namespace vk {
inline constexpr uintptr_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10,
                           kControl = 0x11, kMenu = 0x12, kPause = 0x13, kEscape = 0x1B,
                           kSpace = 0x20, kPrior = 0x21, kNext = 0x22, kEnd = 0x23,
                           kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28,
                           kInsert = 0x2D, kDelete = 0x2E, kF1 = 0x70, kF7 = 0x76, kF12 = 0x7B;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
}  // namespace vk

// Window style bits (only the ones the engine uses).
namespace style {
inline constexpr uint32_t kCaption = 0x00C00000;    // title bar and border
inline constexpr uint32_t kPopup = 0x80000000;      // no frame at all
inline constexpr uint32_t kSysMenu = 0x00080000;
inline constexpr uint32_t kMinimizeBox = 0x00020000;
inline constexpr uint32_t kVisible = 0x10000000;
}  // namespace style

// Class style bits.
namespace classstyle {
inline constexpr uint32_t kDoubleClicks = 0x0008;
inline constexpr uint32_t kNoClose = 0x0200;
inline constexpr uint32_t kInputMethod = 0x00010000;  // cleared by the game window
}  // namespace classstyle

enum class ShowCommand { kHide, kNormal, kMaximized, kMinimized, kRestore };

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};
struct Point {
  int32_t x = 0, y = 0;
};

struct MinMaxInfo {
  Point maxSize;
  Point maxPosition;
};

struct SystemMetrics {
  int32_t screenWidth = 640, screenHeight = 480;
  int32_t captionHeight = 0;     // title bar height
  int32_t dialogFrameWidth = 0;  // frame of a fixed-size window
  int32_t dialogFrameHeight = 0;
  int32_t borderWidth = 0;
};

struct DisplayModeInfo {
  uint32_t bitsPerPixel = 32;
  uint32_t width = 0, height = 0;
  uint32_t refreshRate = 0;
};

struct WindowMessage {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// A small picture for the window icon: 32-bit pixels, bytes blue, green,
// red, alpha.
struct IconImage {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

struct WindowCreateParams {
  std::string captionAnsi;  // code page 932
  uint32_t style = 0;
  uint32_t classStyle = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;  // outer rectangle
  WindowProcedure procedure = nullptr;
  void* createParameter = nullptr;  // lParam of kNcCreate
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // --- windows (main thread) ---
  // Creates the window, delivers kNcCreate (lParam = createParameter) and
  // then kCreate through the procedure before returning. The window starts
  // hidden. Null when the desktop refuses.
  virtual WindowHandle CreateWindow(const WindowCreateParams& params) = 0;
  virtual bool DestroyWindow(WindowHandle window) = 0;
  virtual void SetUserData(WindowHandle window, void* data) = 0;
  virtual void* GetUserData(WindowHandle window) = 0;
  virtual uint32_t GetStyle(WindowHandle window) = 0;
  virtual void SetStyle(WindowHandle window, uint32_t style) = 0;
  virtual uint32_t GetClassStyle(WindowHandle window) = 0;
  virtual void SetClassStyle(WindowHandle window, uint32_t classStyle) = 0;
  virtual void SetBackgroundBlack(WindowHandle window, bool black) = 0;
  virtual void Show(WindowHandle window, ShowCommand command) = 0;
  virtual void SetForeground(WindowHandle window) = 0;
  virtual void SetIcon(WindowHandle window, const IconImage& icon) = 0;
  virtual Rect GetWindowRect(WindowHandle window) = 0;  // screen coordinates
  virtual Rect GetClientRect(WindowHandle window) = 0;  // (0, 0, width, height)
  virtual Point ClientToScreen(WindowHandle window, Point point) = 0;
  // Moves and sizes the outer rectangle (screen coordinates).
  virtual void MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width,
                          int32_t height, bool repaint) = 0;
  // The outer rectangle the window has when it is neither maximised nor
  // minimised.
  virtual Rect GetNormalRect(WindowHandle window) = 0;
  virtual void SetNormalRect(WindowHandle window, const Rect& rect) = 0;
  virtual void Invalidate(WindowHandle window) = 0;
  virtual void ValidatePaint(WindowHandle window) = 0;  // begin and end painting at once

  // --- mouse ---
  virtual void SetCapture(WindowHandle window) = 0;
  virtual void ReleaseCapture() = 0;
  virtual void ClipCursor(const Rect* screenRect) = 0;  // null frees the cursor
  virtual void ShowCursor(bool show) = 0;

  // --- input method ---
  virtual void EnableTextInput(WindowHandle window, bool enable) = 0;

  // --- presentation ---
  // Called on the game thread: copies the picture (32-bit, blue green red
  // x) into the window's staging copy. The main thread shows the newest
  // copy, scaled with its aspect kept, while it pumps messages.
  virtual void Present(WindowHandle window, const void* pixels, int32_t width, int32_t height,
                       int32_t stride) = 0;
  // Any thread: a short line of text (UTF-8) shown over the picture for a
  // moment, never part of the picture itself. A desktop without a way to
  // show it ignores it.
  virtual void ShowNote(WindowHandle window, const std::string& textUtf8) {}

  // --- metrics and display modes ---
  virtual SystemMetrics GetMetrics() = 0;
  // Modes from index 0 upward; false past the last one.
  virtual bool EnumDisplayMode(uint32_t index, DisplayModeInfo* mode) = 0;
  virtual uint32_t CurrentBitsPerPixel() = 0;
  virtual uint32_t CurrentRefreshRate() = 0;
  // Full-screen (temporary) change to the mode; false on failure.
  virtual bool ChangeDisplayMode(const DisplayModeInfo& mode) = 0;
  // Back to the desktop's own mode; false on failure.
  virtual bool RestoreDisplayMode() = 0;

  // --- messages ---
  // A number for a message name, the same for the same name.
  virtual uint32_t RegisterMessage(const std::string& name) = 0;
  virtual bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) = 0;
  // From the main thread: calls the procedure at once. From another thread:
  // queues the message and blocks until the main thread has handled it
  // (while it pumps or waits), then returns the procedure's result.
  virtual intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) = 0;
  // Main thread: reads desktop events into the queue, handles messages
  // sent by other threads, then removes one queued message. False when
  // the queue is empty.
  virtual bool PeekMessage(WindowMessage* message) = 0;
  // Hands a message to its window's procedure (key-down messages are
  // already translated).
  virtual intptr_t DispatchMessage(const WindowMessage& message) = 0;
  // Main thread: waits until the event is signalled, a message arrives or
  // the time-out passes; handles sent messages meanwhile. True when the
  // event is signalled.
  virtual bool WaitForEventOrMessage(Event& event, uint32_t timeoutMs) = 0;
  // The procedure every window falls back on: close destroys the window,
  // the minimise/restore/close commands act, set-cursor shows the arrow,
  // anything else gives 0.
  virtual intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message,
                                          uintptr_t wParam, intptr_t lParam) = 0;
  virtual bool IsWindowThread() = 0;
};

}  // namespace platform
