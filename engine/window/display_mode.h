#pragma once
// EDisplayMode finds a display mode by size, depth and refresh rate,
// switches the display to it for full screen and puts the desktop back.
#include <cstdint>

#include "engine/core/yam_object.h"
#include "platform/window_system.h"

class EDisplayMode : public YAMObject {
  YAM_RUNTIME_CLASS(EDisplayMode, YAMObject)

 public:
  EDisplayMode() = default;
  ~EDisplayMode() override { RestoreMode(); }
  EDisplayMode(const EDisplayMode&) = delete;
  EDisplayMode& operator=(const EDisplayMode&) = delete;

  static uint32_t GetCurrentBitsPerPixel();
  static uint32_t GetCurrentRefreshRate();

  // Depth 0 means the current depth, rate 0 the current rate. 0 when a
  // mode matches exactly (it is kept), 1 when the list ends.
  int FindMode(uint32_t width, uint32_t height, uint32_t depth, uint32_t rate);
  // Switches to the kept mode; 0 on success, 1 on failure.
  int ApplyMode();
  // Back to the desktop's mode if this object changed it; 1 only on failure.
  int RestoreMode();

  const platform::DisplayModeInfo& Mode() const { return mode_; }
  bool IsChanged() const { return changed_; }

 private:
  platform::DisplayModeInfo mode_;
  bool changed_ = false;
};
