/*
 * Holds the picture as width×height 32-bit pixels, zeroed by Create and by each BeginFrame.
 * Present hands it to the window system with a row stride of width×4 bytes, and does nothing
 * before Create or without a window.
 */
#include "game/app/frame_buffer.h"

#include <algorithm>

#include "platform/window_system.h"

CGameFrameBuffer::~CGameFrameBuffer() = default;

int CGameFrameBuffer::Create(int width, int height) {
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
  created_ = true;
  return 0;
}

int CGameFrameBuffer::BeginFrame() {
  std::fill(pixels_.begin(), pixels_.end(), 0u);
  return 0;
}

void CGameFrameBuffer::Present(platform::WindowSystem& windows, platform::NativeWindow* window) {
  if (!created_ || !window) return;
  windows.Present(window, pixels_.data(), width_, height_, Stride());
}
