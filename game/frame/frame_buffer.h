#pragma once
// The game's picture: a 32-bit colour target that every scene draws into
// through the software renderer, a depth target handed to the renderer, and
// the presentation of the finished picture to the window once per frame.
#include <cstdint>

#include "engine/graphics/draw_params.h"
#include "engine/graphics/render_context.h"
#include "engine/media/pxl_image.h"

namespace platform {
class WindowSystem;
struct NativeWindow;
}  // namespace platform

struct CDrawRequest;

// DrawRequest results.
inline constexpr int kDrawDone = 0;
inline constexpr int kDrawRefused = 1;
inline constexpr int kDrawNoPicture = 2;
inline constexpr int kDrawNoRequest = 3;
inline constexpr int kDrawNotLoaded = -1;

// The format type of the depth target.
inline constexpr uint32_t kDepthTargetFormat = 0x2005;
inline constexpr uint32_t kDepthClearValue = 0x7F000000;

class CGameFrameBuffer {
 public:
  CGameFrameBuffer() = default;
  // Frees both targets and the render context when created.
  ~CGameFrameBuffer();
  CGameFrameBuffer(const CGameFrameBuffer&) = delete;
  CGameFrameBuffer& operator=(const CGameFrameBuffer&) = delete;

  // Creates the render context and both targets, black. 0 on success, 1
  // when memory runs out.
  int Create(int width, int height);
  // Clears the colour target to black and the depth target to 0x7F000000
  // and begins the renderer's scene. The result of BeginScene.
  int BeginFrame();
  // Draws one request's picture (looked up in the image table) with its
  // hot spot, flips, rotation and zoom: kDrawDone, kDrawRefused,
  // kDrawNoPicture, kDrawNoRequest, or kDrawNotLoaded after reporting the
  // missing picture and loading it for the next frame.
  int DrawRequest(CDrawRequest* request);
  // Fills the request's polygon with blending: kDrawDone, kDrawRefused or
  // kDrawNoRequest.
  int DrawPolygon(CDrawRequest* request);
  // Copies the picture to the window.
  void Present(platform::WindowSystem& windows, platform::NativeWindow* window);

  bool IsCreated() const { return created_ != 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Top-down rows of Width() pixels, Stride() bytes apart; null before Create.
  uint32_t* Pixels();
  const uint32_t* Pixels() const;
  int Stride() const;

  PXLImageInfo* GetColourTarget() const { return colourTarget_.GetImageInfo(); }
  PXLImageInfo* GetDepthTarget() const { return depthTarget_.GetImageInfo(); }
  PXLRenderContext* GetRenderContext() const { return context_; }
  const float* GetCamera() const { return camera_; }

 private:
  void Destroy();

  uint8_t created_ = 0;
  PXLImage colourTarget_;
  PXLImage depthTarget_;
  PXLRenderContext* context_ = nullptr;
  float camera_[3] = {0, 0, 0};
  PXLDrawParams params_;
  PXLImageRect sourceRect_{};
  float transform_[4] = {1, 0, 0, 1};
  int width_ = 0;
  int height_ = 0;
};
