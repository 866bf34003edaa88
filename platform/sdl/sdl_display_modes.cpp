/*
 * Refresh copies SDL's mode list and the desktop's mode into members under a mutex, so Enum,
 * Desktop, Find and Chosen read that copy on any thread without calling SDL. EnterFullScreen finds
 * the SDL mode matching the chosen one while holding the lock. It then calls SDL with the lock
 * released, trying exclusive full screen first and full screen over the desktop second.
 */
#include "platform/sdl/sdl_display_modes.h"

#include <SDL.h>

namespace platform {
namespace {

DisplayModeInfo InfoOf(const SDL_DisplayMode& mode) {
  DisplayModeInfo info;
  info.bitsPerPixel = SDL_BITSPERPIXEL(mode.format);
  info.width = static_cast<uint32_t>(mode.w);
  info.height = static_cast<uint32_t>(mode.h);
  info.refreshRate = static_cast<uint32_t>(mode.refresh_rate);
  return info;
}

// A wanted rate of 0 matches any offered rate; an offered rate of 0 matches only a wanted 0.
bool Matches(const DisplayModeInfo& offered, const DisplayModeInfo& wanted) {
  return offered.width == wanted.width && offered.height == wanted.height &&
         offered.bitsPerPixel == wanted.bitsPerPixel &&
         (wanted.refreshRate == 0 || offered.refreshRate == wanted.refreshRate);
}

}  // namespace

void SdlDisplayModes::Configure(int32_t display, bool exclusiveFullScreen) {
  // Negative numbers fall back on display 0 too; the count comes from SDL's video, so it must be
  // up.
  display_ = display >= 0 && display < SDL_GetNumVideoDisplays() ? display : 0;
  exclusive_ = exclusiveFullScreen;
}

void SdlDisplayModes::Refresh() {
  std::vector<Offered> modes;
  // A negative count on error leaves the list empty.
  const int count = SDL_GetNumDisplayModes(display_);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(display_, i, &mode) == 0) modes.push_back({InfoOf(mode), mode.format});
  }
  // Stays default-constructed when SDL cannot report the desktop's mode.
  DisplayModeInfo desktop;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(display_, &mode) == 0) desktop = InfoOf(mode);
  // SDL is queried before locking; the lock covers only the swap.
  std::lock_guard<std::mutex> lock(mutex_);
  modes_ = std::move(modes);
  desktop_ = desktop;
}

bool SdlDisplayModes::Enum(uint32_t index, DisplayModeInfo* mode) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= modes_.size()) return false;
  *mode = modes_[index].info;
  return true;
}

DisplayModeInfo SdlDisplayModes::Desktop() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return desktop_;
}

std::optional<DisplayModeInfo> SdlDisplayModes::Find(const DisplayModeInfo& wanted) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first match in SDL's list order wins, so with a wanted rate of 0 the rate is whichever SDL
  // listed first.
  for (const Offered& offered : modes_) {
    if (Matches(offered.info, wanted)) return offered.info;
  }
  return std::nullopt;
}

void SdlDisplayModes::Choose(std::optional<DisplayModeInfo> mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  chosen_ = mode;
}

std::optional<DisplayModeInfo> SdlDisplayModes::Chosen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chosen_;
}

FullScreenKind SdlDisplayModes::EnterFullScreen(SDL_Window* window) const {
  std::optional<SDL_DisplayMode> exclusive;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (chosen_ && exclusive_) {
      for (const Offered& offered : modes_) {
        if (!Matches(offered.info, *chosen_)) continue;
        SDL_DisplayMode mode{};
        mode.format = offered.sdlFormat;
        mode.w = static_cast<int>(offered.info.width);
        mode.h = static_cast<int>(offered.info.height);
        mode.refresh_rate = static_cast<int>(offered.info.refreshRate);
        exclusive = mode;
        break;
      }
    }
  }
  // A refused mode or mode change falls through to desktop full screen; kNone comes only when both
  // fail.
  if (exclusive && SDL_SetWindowDisplayMode(window, &*exclusive) == 0 &&
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0) {
    return FullScreenKind::kExclusive;
  }
  if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    return FullScreenKind::kDesktop;
  }
  return FullScreenKind::kNone;
}

void LeaveFullScreen(SDL_Window* window) { SDL_SetWindowFullscreen(window, 0); }

}  // namespace platform
