/*
 * Searches the platform's display mode list for an exact match, switches to it, and restores the
 * desktop mode only if this object switched it.
 */
#include "engine/window/display_mode.h"

#include "platform/backend.h"

namespace {
platform::WindowSystem& Windows() { return platform::Backend::Get().Windows(); }
}  // namespace

uint32_t EDisplayMode::GetCurrentBitsPerPixel() { return Windows().CurrentBitsPerPixel(); }
uint32_t EDisplayMode::GetCurrentRefreshRate() { return Windows().CurrentRefreshRate(); }

int EDisplayMode::FindMode(uint32_t width, uint32_t height, uint32_t depth, uint32_t rate) {
  // Zero depth and rate become the current ones; if the current rate is itself 0, any rate passes.
  if (depth == 0) depth = GetCurrentBitsPerPixel();
  if (rate == 0) rate = GetCurrentRefreshRate();
  platform::DisplayModeInfo candidate;
  for (uint32_t index = 0; Windows().EnumDisplayMode(index, &candidate); ++index) {
    if (candidate.bitsPerPixel != depth || candidate.width != width ||
        candidate.height != height)
      continue;
    if (rate != 0 && candidate.refreshRate != rate) continue;
    // The first match in enumeration order is kept.
    mode_ = candidate;
    return 0;
  }
  return 1;
}

int EDisplayMode::ApplyMode() {
  if (!Windows().ChangeDisplayMode(mode_)) return 1;
  changed_ = true;
  return 0;
}

int EDisplayMode::RestoreMode() {
  if (!changed_) return 0;
  if (!platform::Backend::IsInstalled() || !Windows().RestoreDisplayMode()) return 1;
  // A failed restore leaves changed_ set, so a later call tries again.
  changed_ = false;
  return 0;
}
