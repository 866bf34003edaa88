#pragma once
// The display modes of the game's display and full-screen switching. The
// list and the desktop's mode are read on the window thread and kept, so
// the game thread can enumerate them without touching SDL.
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/window_system.h"

struct SDL_Window;

namespace platform {

enum class FullScreenKind { kNone, kExclusive, kDesktop };

class SdlDisplayModes {
 public:
  // Window thread, before the first Refresh: the display to use (a number
  // past the last display falls back on the first) and whether full screen
  // may change its mode.
  void Configure(int32_t display, bool exclusiveFullScreen);
  int32_t Display() const { return display_; }
  // Window thread: reads the list and the desktop's mode again.
  void Refresh();

  // Any thread.
  bool Enum(uint32_t index, DisplayModeInfo* mode) const;
  DisplayModeInfo Desktop() const;
  // The offered mode of this size and depth; a rate of 0 takes any rate.
  std::optional<DisplayModeInfo> Find(const DisplayModeInfo& wanted) const;

  // The mode the next full-screen window runs in (none: the desktop's).
  void Choose(std::optional<DisplayModeInfo> mode);
  std::optional<DisplayModeInfo> Chosen() const;

  // Window thread. Puts the window in full screen: in the chosen mode when
  // exclusive full screen is allowed, one is chosen and the desktop allows
  // the change, otherwise over the desktop in its own mode (the picture is
  // then scaled and letterboxed).
  FullScreenKind EnterFullScreen(SDL_Window* window) const;

 private:
  struct Offered {
    DisplayModeInfo info;
    uint32_t sdlFormat = 0;
  };
  mutable std::mutex mutex_;
  std::vector<Offered> modes_;
  DisplayModeInfo desktop_;
  std::optional<DisplayModeInfo> chosen_;
  int32_t display_ = 0;
  bool exclusive_ = false;
};

// Window thread: back to a window on the desktop.
void LeaveFullScreen(SDL_Window* window);

}  // namespace platform
