#pragma once
// The game's 640x480 picture. Scenes draw into it every pass; the game
// thread presents it to the window.
//
// For now it is a plain 32-bit colour picture (bytes blue, green, red,
// alpha) cleared to black each frame; the software renderer's targets and
// request drawing come with the renderer.
#include <cstdint>
#include <vector>

namespace platform {
class WindowSystem;
struct NativeWindow;
}  // namespace platform

class CGameFrameBuffer {
 public:
  CGameFrameBuffer() = default;
  ~CGameFrameBuffer();
  CGameFrameBuffer(const CGameFrameBuffer&) = delete;
  CGameFrameBuffer& operator=(const CGameFrameBuffer&) = delete;

  // Allocates the picture, black. Returns 0.
  int Create(int width, int height);
  // Clears the picture to black. Returns 0.
  int BeginFrame();
  // Copies the picture to the window.
  void Present(platform::WindowSystem& windows, platform::NativeWindow* window);

  bool IsCreated() const { return created_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Top-down rows of Width() pixels.
  uint32_t* Pixels() { return pixels_.data(); }
  const uint32_t* Pixels() const { return pixels_.data(); }
  int Stride() const { return width_ * 4; }

 private:
  bool created_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};
