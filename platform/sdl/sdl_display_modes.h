#pragma once
// The display modes of the first display and full-screen switching. The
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
  // one is chosen and the desktop allows the change, otherwise over the
  // desktop in its own mode (the picture is then letterboxed).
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
};

// Window thread: back to a window on the desktop.
void LeaveFullScreen(SDL_Window* window);

}  // namespace platform
