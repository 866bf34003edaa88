/*
 * Runs the game's top-level window, either captioned at the requested client size or full screen
 * on a mode chosen by SelectDisplayMode. When the mode is larger, xOffset_ and yOffset_ centre the
 * picture. Losing activation to another process gives back the desktop mode and the mouse clip,
 * and regaining it reapplies them. SetOptionFlags and SetWindowFlags run on the window thread;
 * from elsewhere they send a registered message that WindowProc turns back into the same call.
 */
#include "engine/window/game_window.h"

#include <climits>

#include "platform/backend.h"

namespace {
namespace msg = platform::msg;
namespace syscmd = platform::syscmd;
namespace style = platform::style;
namespace classstyle = platform::classstyle;
}  // namespace

EGameWindow::EGameWindow(EWindowInterface* windowInterface) : EWindow(windowInterface) {}

EGameWindow::~EGameWindow() {
  if (created_) CloseGameWindow();
}

const char* EGameWindow::CreateGameWindow(const char* caption, uint32_t optionFlags,
                                          int32_t width, int32_t height, uint32_t depth,
                                          uint32_t rate, const platform::Point* position) {
  if (created_) return kAlreadyCreated;
  optionFlags_ = optionFlags;
  xOffset_ = yOffset_ = 0;
  refreshRate_ = 0;
  requestedWidth_ = width;
  requestedHeight_ = height;
  colourDepth_ = depth;
  active_ = true;
  // Both messages are registered at each creation so other threads can route option and flag
  // changes to the window thread.
  setFlagsMessage_ = Windows().RegisterMessage(kSetFlagsMessageName);
  applyOptionsMessage_ = Windows().RegisterMessage("HalvoNUV_GameWindow_ApplyOptions");

  const platform::SystemMetrics metrics = Windows().GetMetrics();
  // Adds the dialog frame and caption to the client size; without a position the window is
  // centred, so a 640-wide client with a 3-pixel frame on a 1920 screen is 646 wide at x 637.
  const int32_t outerWidth = width + 2 * metrics.dialogFrameWidth;
  const int32_t outerHeight = height + metrics.captionHeight + 2 * metrics.dialogFrameHeight;
  int32_t x, y;
  if (position) {
    x = position->x;
    y = position->y;
  } else {
    x = (metrics.screenWidth - outerWidth) / 2;
    y = (metrics.screenHeight - outerHeight) / 2;
  }

  windowFlags_ = kGameWindowBlackBackground;
  if (Create(kClassName, caption, style::kCaption, 0, x, y, outerWidth, outerHeight))
    return kGameWindowCreateFailed;

  Windows().EnableTextInput(GetHandle(), false);
  inputMethodDetached_ = true;

  // Full screen drops the caption for a popup; if no display mode fits, the window is destroyed
  // again and the error returned.
  if (FullScreen()) {
    SetStyle((GetStyle() & ~style::kCaption) | style::kPopup);
    if (const char* error = SelectDisplayMode(width, height, depth, rate)) {
      Destroy();
      return error;
    }
  } else {
    displayWidth_ = requestedWidth_ = width;
    displayHeight_ = requestedHeight_ = height;
    // A windowed game runs at the desktop's depth and takes the requested size as its display
    // size.
    colourDepth_ = EDisplayMode::GetCurrentBitsPerPixel();
  }

  created_ = true;
  if (FullScreen()) {
    Show(platform::ShowCommand::kMaximized);
    CentreOffsets();
  } else {
    Show(platform::ShowCommand::kNormal);
  }
  Windows().SetForeground(GetHandle());
  return nullptr;
}

const char* EGameWindow::SelectDisplayMode(int32_t width, int32_t height, uint32_t depth,
                                           uint32_t rate) {
  requestedWidth_ = width;
  requestedHeight_ = height;
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  // An exact match for size, depth and rate is tried first.
  if (displayMode_.FindMode(w, h, depth, rate) == 0 && displayMode_.ApplyMode() == 0) {
    displayWidth_ = width;
    displayHeight_ = height;
    colourDepth_ = displayMode_.Mode().bitsPerPixel;
    refreshRate_ = displayMode_.Mode().refreshRate;
    return nullptr;
  }

  // The smallest mode at least as large as asked for.
  const uint32_t currentDepth = EDisplayMode::GetCurrentBitsPerPixel();
  const uint32_t currentRate = EDisplayMode::GetCurrentRefreshRate();
  const uint32_t wantedDepth = depth ? depth : currentDepth;
  const uint32_t wantedRate = rate ? rate : currentRate;
  // Fallback search: each mode must be at least the asked size and no larger than the best so far
  // in either dimension, so 800x600 wins over 1024x768 when 640x480 is asked.
  uint32_t bestWidth = INT32_MAX, bestHeight = INT32_MAX, bestDepth = 0, bestRate = 0;
  bool found = false;
  platform::DisplayModeInfo mode;
  for (uint32_t index = 0; Windows().EnumDisplayMode(index, &mode); ++index) {
    if (mode.width < w || mode.height < h) continue;
    if (mode.width > bestWidth || mode.height > bestHeight) continue;
    // With a depth given, only whether each is above 8 bits is compared, so 16 accepts 32 but not
    // 8.
    if (depth != 0 && ((depth > 8) != (mode.bitsPerPixel > 8))) continue;
    // Among modes of the best size, the earlier one stays if it is exactly the asked size at the
    // wanted depth or already at the wanted rate; otherwise the later mode replaces it.
    if (found && mode.width == bestWidth && mode.height == bestHeight) {
      if (bestWidth == w && bestHeight == h && bestDepth == wantedDepth) continue;
      if (bestRate == wantedRate) continue;
    }
    bestWidth = mode.width;
    bestHeight = mode.height;
    bestDepth = mode.bitsPerPixel;
    bestRate = mode.refreshRate;
    found = true;
  }
  // FindMode looks the chosen mode up again so displayMode_ keeps it for ApplyMode and later
  // restores.
  if (!found || displayMode_.FindMode(bestWidth, bestHeight, bestDepth, bestRate) != 0)
    return kNoDisplayMode;
  displayMode_.ApplyMode();
  // The offsets that centre the picture need the size actually chosen.
  displayWidth_ = static_cast<int32_t>(bestWidth);
  displayHeight_ = static_cast<int32_t>(bestHeight);
  colourDepth_ = bestDepth;
  refreshRate_ = bestRate;
  return nullptr;
}

const char* EGameWindow::SetScreenSize(int32_t width, int32_t height, uint32_t depth,
                                       uint32_t rate) {
  if (!created_) return kNotCreated;
  // While inactive, only the normal rectangle changes.
  if (active_) {
    if (FullScreen()) {
      if (const char* error = SelectDisplayMode(width, height, depth, rate)) return error;
    } else {
      displayWidth_ = requestedWidth_ = width;
      displayHeight_ = requestedHeight_ = height;
      colourDepth_ = EDisplayMode::GetCurrentBitsPerPixel();
    }
  }
  // Right and bottom are exclusive, so the client area is exactly the size
  // asked for.
  const platform::SystemMetrics metrics = Windows().GetMetrics();
  platform::Rect normal = GetNormalRect();
  // 640 by 480 with a 1-pixel border and a 20-pixel caption makes the normal rectangle 642 by 502.
  normal.right = normal.left + width + 2 * metrics.borderWidth;
  normal.bottom = normal.top + height + metrics.captionHeight + 2 * metrics.borderWidth;
  SetNormalRect(normal);
  if (active_ && FullScreen()) MoveWindow(0, 0, displayWidth_, displayHeight_, true);
  return nullptr;
}

const char* EGameWindow::SetOptionFlags(uint32_t flags) {
  if (flags == optionFlags_) return nullptr;
  if (created_ && !Windows().IsWindowThread()) {
    // Sent to the window thread, where WindowProc calls this again and returns the error text as
    // the message result.
    return reinterpret_cast<const char*>(SendMessage(applyOptionsMessage_, flags, 0));
  }
  // The XOR keeps only the bits that differ, so each feature below is touched only when it
  // changes.
  const uint32_t changed = optionFlags_ ^ flags;
  optionFlags_ = flags;
  // While inactive or before creation the flags are stored without effect.
  if (!active_ || !created_) return nullptr;

  if (changed & kGameWindowFullScreen) {
    if (flags & kGameWindowFullScreen) {
      if (const char* error = SelectDisplayMode(requestedWidth_, requestedHeight_, colourDepth_,
                                                refreshRate_))
        return error;
      SetStyle((GetStyle() & ~style::kCaption) | style::kPopup);
      Show(platform::ShowCommand::kMaximized);
      CentreOffsets();
    } else {
      displayMode_.RestoreMode();
      Show(platform::ShowCommand::kRestore);
      SetStyle((GetStyle() & ~style::kPopup) | style::kCaption);
      xOffset_ = yOffset_ = 0;
      const platform::Rect outer = GetWindowRect();
      const platform::Rect client = GetClientRect();
      // Grows the outer rectangle by what the client area lacks: an outer width of 646 around a
      // 640 client, with 800 requested, becomes 806.
      MoveWindow(outer.left, outer.top, outer.Width() + requestedWidth_ - client.Width(),
                 outer.Height() + requestedHeight_ - client.Height(), true);
    }
  }
  if (changed & kGameWindowConfineMouse) {
    if (flags & kGameWindowConfineMouse) {
      SetCapture();
      ConfineMouse();
    } else {
      FreeMouse();
    }
  }
  return nullptr;
}

const char* EGameWindow::CloseGameWindow() {
  if (!created_) return kNotCreated;
  if (active_) {
    // An inactive window already gave back the mode and the clip when it lost activation.
    if (FullScreen()) displayMode_.RestoreMode();
    if (optionFlags_ & kGameWindowConfineMouse) FreeMouse();
  }
  Destroy();
  created_ = false;
  inputMethodDetached_ = false;
  return nullptr;
}

void EGameWindow::SetIcon(const platform::IconImage& icon) {
  if (GetHandle()) Windows().SetIcon(GetHandle(), icon);
}

void EGameWindow::SetWindowFlags(uint32_t flags) {
  if (flags == windowFlags_) return;
  if (GetHandle() && !Windows().IsWindowThread()) {
    SendMessage(setFlagsMessage_, flags, 0);
    return;
  }
  // Only the low 16 bits are kept; before creation the flags are only stored.
  windowFlags_ = static_cast<uint16_t>(flags & 0xFFFF);
  if (!created_) return;
  platform::WindowSystem& windows = Windows();
  windows.EnableTextInput(GetHandle(), (flags & kGameWindowKeepInputMethod) != 0);
  // The three class bits are cleared first so each flag sets its bit afresh; the input method bit
  // is not set again.
  uint32_t cs = windows.GetClassStyle(GetHandle()) &
                ~(classstyle::kDoubleClicks | classstyle::kNoClose | classstyle::kInputMethod);
  if (flags & kGameWindowDoubleClicks) cs |= classstyle::kDoubleClicks;
  if (!(flags & kGameWindowAllowClose)) cs |= classstyle::kNoClose;
  windows.SetClassStyle(GetHandle(), cs);
  uint32_t windowStyle = GetStyle();
  // Minimizable adds the system menu with the minimize box; otherwise only the box is removed.
  if (flags & kGameWindowMinimizable)
    windowStyle |= style::kSysMenu | style::kMinimizeBox;
  else
    windowStyle &= ~style::kMinimizeBox;
  SetStyle(windowStyle);
  windows.SetBackgroundBlack(GetHandle(), (flags & kGameWindowBlackBackground) != 0);
}

platform::Point EGameWindow::OffsetClientToScreen(platform::Point point) {
  point.x += xOffset_;
  point.y += yOffset_;
  return ClientToScreen(point);
}

void EGameWindow::CentreOffsets() {
  // Centres the requested picture in the display: 800 by 600 around 640 by 480 gives offsets 80
  // and 60.
  xOffset_ = (displayWidth_ - requestedWidth_) / 2;
  yOffset_ = (displayHeight_ - requestedHeight_) / 2;
}

void EGameWindow::ConfineMouse() {
  const platform::Rect client = GetClientRect();
  const platform::Point corner = OffsetClientToScreen({client.left, client.top});
  // The clip starts at the offset picture corner and ends on its last pixel, one less than corner
  // plus size.
  platform::Rect clip{corner.x, corner.y, corner.x + client.Width() - 1,
                      corner.y + client.Height() - 1};
  Windows().ClipCursor(&clip);
}

void EGameWindow::FreeMouse() {
  Windows().ReleaseCapture();
  Windows().ClipCursor(nullptr);
}

intptr_t EGameWindow::WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Handled ahead of everything so the sender gets SetOptionFlags's error text as the result.
  if (applyOptionsMessage_ != 0 && message == applyOptionsMessage_)
    return reinterpret_cast<intptr_t>(SetOptionFlags(static_cast<uint32_t>(wParam)));

  switch (message) {
    case msg::kMove:
      if (active_ && (optionFlags_ & kGameWindowConfineMouse)) ConfineMouse();
      break;
    case msg::kActivate:
      return OnActivateMessage(wParam, lParam);
    case msg::kDevModeChange:
      // A windowed game ignores desktop mode changes: selecting the
      // requested mode then would resize the desktop under the window.
      if (active_ && FullScreen())
        SelectDisplayMode(requestedWidth_, requestedHeight_, colourDepth_, refreshRate_);
      break;
    case msg::kSetCursor:
      // Outside the client area the cursor is shown and the message ends here; inside, it
      // continues to the base handler.
      if ((lParam & 0xFFFF) != platform::kHitClient) {
        Windows().ShowCursor(true);
        return 0;
      }
      break;
    case msg::kGetMinMaxInfo:
      if (auto* info = reinterpret_cast<platform::MinMaxInfo*>(lParam)) {
        info->maxSize = {displayWidth_ + 1, displayHeight_ + 1};
        info->maxPosition = {0, 0};
      }
      return 0;
    case msg::kSysCommand:
      return OnSysCommand(wParam, lParam);
    case msg::kPowerBroadcast:
      // Suspend requests are refused unless the window flags allow them.
      if (!(windowFlags_ & kGameWindowAllowSuspend)) return platform::kBroadcastQueryDeny;
      break;
    default:
      break;
  }
  if (setFlagsMessage_ != 0 && message == setFlagsMessage_)
    SetWindowFlags(static_cast<uint32_t>(wParam));
  return EWindow::WindowProc(message, wParam, lParam);
}

intptr_t EGameWindow::OnActivateMessage(uintptr_t wParam, intptr_t lParam) {
  const uintptr_t state = wParam & 0xFFFF;
  // Only a deactivation with a zero lParam counts as leaving; any other activate message takes the
  // reactivation path.
  const bool toOtherProcess = state == platform::kWaInactive && lParam == 0;
  if (toOtherProcess) {
    if (active_) {
      active_ = false;
      // The clip is released while the capture stays; full screen also gives back the desktop mode
      // and minimizes.
      if (optionFlags_ & kGameWindowConfineMouse) Windows().ClipCursor(nullptr);
      if (FullScreen()) {
        displayMode_.RestoreMode();
        Show(platform::ShowCommand::kMinimized);
      }
      OnDeactivate();
    }
    // The base handler sees wParam 0 here and 1 below, whatever state the message carried.
    return EWindow::WindowProc(msg::kActivate, 0, lParam);
  }
  if (!active_) {
    active_ = true;
    if (optionFlags_ & kGameWindowConfineMouse) {
      ConfineMouse();
      PostMessage(msg::kSetCursor, reinterpret_cast<uintptr_t>(GetHandle()), 0);
    }
    if (FullScreen()) {
      // The display mode is chosen again from the requested size, depth and rate before
      // maximizing.
      SelectDisplayMode(requestedWidth_, requestedHeight_, colourDepth_, refreshRate_);
      Show(platform::ShowCommand::kMaximized);
    }
    if (!(windowFlags_ & kGameWindowKeepInputMethod))
      Windows().EnableTextInput(GetHandle(), false);
    OnActivate();
  }
  return EWindow::WindowProc(msg::kActivate, 1, lParam);
}

intptr_t EGameWindow::OnSysCommand(uintptr_t wParam, intptr_t lParam) {
  bool pass = true;
  // Full screen blocks sizing, moving and the task list; restore also needs the minimizable flag,
  // maximize and the mouse menu never pass, and close, screen saver and monitor power follow their
  // flags.
  switch (wParam) {
    case syscmd::kSize:
    case syscmd::kMove:
    case syscmd::kTaskList:
      pass = !FullScreen();
      break;
    case syscmd::kRestore:
      pass = !FullScreen() && (windowFlags_ & kGameWindowMinimizable);
      break;
    case syscmd::kMinimize:
      pass = (windowFlags_ & kGameWindowMinimizable) != 0;
      break;
    case syscmd::kMaximize:
    case syscmd::kMouseMenu:
      pass = false;
      break;
    case syscmd::kClose:
      pass = (windowFlags_ & kGameWindowAllowClose) != 0;
      break;
    case syscmd::kScreenSave:
      pass = (windowFlags_ & kGameWindowAllowScreenSaver) != 0;
      break;
    case syscmd::kMonitorPower:
      pass = (windowFlags_ & kGameWindowAllowMonitorOff) != 0;
      break;
    default:
      break;
  }
  return pass ? EWindow::WindowProc(msg::kSysCommand, wParam, lParam) : 0;
}

intptr_t EGameWindow::DefaultProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == msg::kSetCursor) {
    Windows().ShowCursor(false);
    return 0;
  }
  if (message == msg::kClose) return 0;  // closing from the frame does nothing
  return EWindow::DefaultProc(message, wParam, lParam);
}
