#pragma once
// EGameWindow is the game's window: a fixed client area with a title bar,
// switchable between a desktop window and full screen, optionally holding
// the mouse, and refusing most of the system's window commands. Two flag
// words drive it: the option flags and the window flags.
#include <cstdint>

#include "engine/window/display_mode.h"
#include "engine/window/window.h"

// Option flags.
inline constexpr uint32_t kGameWindowConfineMouse = 1;
inline constexpr uint32_t kGameWindowFullScreen = 2;

// Window flags (low 16 bits stored).
inline constexpr uint32_t kGameWindowDoubleClicks = 0x01;
inline constexpr uint32_t kGameWindowAllowClose = 0x02;
inline constexpr uint32_t kGameWindowBlackBackground = 0x04;
inline constexpr uint32_t kGameWindowKeepInputMethod = 0x08;
inline constexpr uint32_t kGameWindowMinimizable = 0x10;
inline constexpr uint32_t kGameWindowAllowScreenSaver = 0x20;
inline constexpr uint32_t kGameWindowAllowMonitorOff = 0x40;
inline constexpr uint32_t kGameWindowAllowSuspend = 0x80;
inline constexpr uint32_t kGameWindowOpenInputMethod = 0x10000;  // argument only

class EGameWindow : public EWindow {
  YAM_RUNTIME_CLASS(EGameWindow, EWindow)

 public:
  static constexpr const char* kClassName = "HalvoNUV_GameWindow";
  static constexpr const char* kSetFlagsMessageName = "NUV_GAMEWINDOW_SET_OPT_FLAG";
  static constexpr const char* kAlreadyCreated = "既にウィンドウは作成されています。";
  static constexpr const char* kGameWindowCreateFailed = "ゲームウィンドウの作成に失敗しました。";
  static constexpr const char* kNotCreated = "ゲームウィンドウは作成されていません。";
  static constexpr const char* kNoDisplayMode = "適合するディスプレイモードが見つかりませんでした。";

  explicit EGameWindow(EWindowInterface* windowInterface = nullptr);
  ~EGameWindow() override;

  intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  intptr_t DefaultProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  virtual const char* SelectDisplayMode(int32_t width, int32_t height, uint32_t depth,
                                        uint32_t rate);
  // caption is code page 932 text; position null centres the window.
  virtual const char* CreateGameWindow(const char* caption, uint32_t optionFlags, int32_t width,
                                       int32_t height, uint32_t depth, uint32_t rate,
                                       const platform::Point* position);
  virtual const char* SetScreenSize(int32_t width, int32_t height, uint32_t depth,
                                    uint32_t rate);
  virtual const char* SetOptionFlags(uint32_t flags);
  virtual const char* CloseGameWindow();

  void SetIcon(const platform::IconImage& icon);
  uint32_t GetWindowFlags() const { return windowFlags_; }
  void SetWindowFlags(uint32_t flags);
  platform::Point OffsetClientToScreen(platform::Point point);

  uint32_t GetOptionFlags() const { return optionFlags_; }
  bool IsCreated() const { return created_; }
  bool IsActive() const { return active_; }
  int32_t GetDisplayWidth() const { return displayWidth_; }
  int32_t GetDisplayHeight() const { return displayHeight_; }
  int32_t GetXOffset() const { return xOffset_; }
  int32_t GetYOffset() const { return yOffset_; }
  uint32_t GetColourDepth() const { return colourDepth_; }
  uint32_t GetRefreshRate() const { return refreshRate_; }
  uint32_t GetSetFlagsMessage() const { return setFlagsMessage_; }

 private:
  bool FullScreen() const { return (optionFlags_ & kGameWindowFullScreen) != 0; }
  void ConfineMouse();
  void FreeMouse();
  void CentreOffsets();
  intptr_t OnActivateMessage(uintptr_t wParam, intptr_t lParam);
  intptr_t OnSysCommand(uintptr_t wParam, intptr_t lParam);

  int32_t xOffset_ = 0, yOffset_ = 0;
  int32_t displayWidth_ = 0, displayHeight_ = 0;
  int32_t requestedWidth_ = 0, requestedHeight_ = 0;
  uint32_t colourDepth_ = 0;
  uint32_t refreshRate_ = 0;
  bool created_ = false;
  bool active_ = false;
  uint32_t optionFlags_ = 0;
  uint16_t windowFlags_ = kGameWindowBlackBackground;
  uint32_t setFlagsMessage_ = 0;
  // Option changes asked for from another thread run on the window's
  // thread through this private message.
  uint32_t applyOptionsMessage_ = 0;
  bool inputMethodDetached_ = false;
  EDisplayMode displayMode_;
};
