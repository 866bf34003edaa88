/*
 * Owns the picture the game draws each frame: a 32-bit colour target, a depth target and a render
 * context, all made together by Create and freed together by Destroy. Per frame, BeginFrame clears
 * both targets and starts the renderer's scene. DrawRequest and DrawPolygon then draw single
 * requests, which CDrawList::DrawAll hands over in key order, and Present copies the colour target
 * to a window. Each draw reuses the members params_, sourceRect_ and transform_, so the renderer
 * reads its settings from the frame buffer itself rather than from temporaries.
 */
#include "game/frame/frame_buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/strings.h"
#include "engine/graphics/transform_matrix.h"
#include "game/frame/draw_list.h"
#include "game/frame/services.h"
#include "game/resources/image_table.h"
#include "platform/message_box.h"
#include "platform/window_system.h"

namespace {

constexpr const char* kNotLoadedUtf8 = "番の画像は読み込まれていません";
constexpr uint32_t kNoAddedColour = 0xFFFFFF;
// One angle unit is 360/512 degrees, so an angle of 128 becomes 128 × 0.703125 = 90 degrees.
constexpr double kDegreesPerAngleUnit = 360.0 * 0.001953125;  // 360 / 512
constexpr double kAxisAngle = 90.0;

// Each row starts bytesPerLine bytes after the one before, so any padding past width 32-bit words
// is left untouched.
void FillWords(PXLImageInfo* image, uint32_t word) {
  for (int32_t row = 0; row < image->height; ++row) {
    auto* words = reinterpret_cast<uint32_t*>(
        image->pixels + static_cast<ptrdiff_t>(row) * image->bytesPerLine);
    std::fill(words, words + image->width, word);
  }
}

}  // namespace

CGameFrameBuffer::~CGameFrameBuffer() { Destroy(); }

// Create calls this first, so creating again frees the earlier targets and context; created_ drops
// to 0 and later draws are refused.
void CGameFrameBuffer::Destroy() {
  colourTarget_.DeleteImage();
  depthTarget_.DeleteImage();
  if (context_ != nullptr) context_->Destroy();
  context_ = nullptr;
  created_ = 0;
}

// Any failed step unwinds everything made so far and returns 1 with created_ still 0; width_ and
// height_ change only on success.
int CGameFrameBuffer::Create(int width, int height) {
  Destroy();
  context_ = CreateRenderContext();
  // The colour target needs no turning: without a device-independent
  // bitmap its row 0 already is the top row.
  if (context_ == nullptr ||
      colourTarget_.CreateImage(kPXLFormatColor, width, height, 32, kPXLCreateDibSection) ==
          nullptr ||
      depthTarget_.CreateImage(kDepthTargetFormat, width, height, 32, 0) == nullptr) {
    Destroy();
    return 1;
  }
  width_ = width;
  height_ = height;
  created_ = 1;
  return 0;
}

int CGameFrameBuffer::BeginFrame() {
  if (!created_) return 1;
  FillWords(colourTarget_.GetImageInfo(), 0);
  FillWords(depthTarget_.GetImageInfo(), kDepthClearValue);
  // The camera sits at the screen's centre: a 640 × 480 buffer puts it at (320, 240).
  camera_[0] = static_cast<float>(width_) * 0.5f;
  camera_[1] = static_cast<float>(height_) * 0.5f;
  camera_[2] = 256.0f;
  return context_->BeginScene(colourTarget_.GetImageInfo(), 0, depthTarget_.GetImageInfo(),
                              camera_);
}

int CGameFrameBuffer::DrawRequest(CDrawRequest* request) {
  // The checks run in this order, so a picture that is not resident is reported and loaded even
  // before Create, while kDrawRefused comes only after that.
  if (request == nullptr) return kDrawNoRequest;
  if (request->image == kDrawNoImage) return kDrawNoPicture;

  CImageTable* table = NeedService(Services().imageTable, "imageTable");
  // A missing picture shows a message box of its number followed by the not-loaded text. It then
  // asks the table to load the picture, so a later frame can draw it, and this frame skips it.
  if (table == nullptr || !table->IsResident(request->image)) {
    const EString text = EString::FromDecimal(request->image) + EString::FromUtf8(kNotLoadedUtf8);
    platform::ShowMessageBox(text.GetText(), "error", platform::kMbOk);
    if (table != nullptr) table->Load(request->image);
    return kDrawNotLoaded;
  }
  if (!created_) return kDrawRefused;

  // Resetting the parameters for each request keeps the add-colour flag and source rectangle of an
  // earlier request from carrying over.
  params_ = PXLDrawParams{};
  params_.flags = kPXLDrawAlphaBlend;
  if (request->colour != kNoAddedColour) {
    params_.flags |= kPXLDrawAddColour;
    params_.colour = request->colour;
  }
  params_.source = table->GetImage(request->image)->GetImageInfo();
  params_.transparency = request->transparency;
  if (request->rect != nullptr) {
    // The request's right edge is exclusive, the renderer's inclusive.
    sourceRect_ = PXLImageRect{request->rect->left, request->rect->top, request->rect->right - 1,
                               request->rect->bottom};
    params_.sourceRect = &sourceRect_;
  }

  const double angle = request->angle * kDegreesPerAngleUnit;
  // Flips are applied by negating the zoom stored in the request itself.
  if (request->flipHorizontal != 0.0) request->zoomX = -request->zoomX;
  if (request->flipVertical != 0.0) request->zoomY = -request->zoomY;
  int32_t x = request->x;
  int32_t y = request->y;
  // x and y go in by address, and what the call leaves in them becomes the draw position handed to
  // the renderer.
  MakeTransformMatrix(transform_, static_cast<float>(request->zoomX),
                      static_cast<float>(request->zoomY), angle, kAxisAngle, &x, &y,
                      request->hotX, request->hotY);
  params_.x = x;
  params_.y = y;
  params_.transform = transform_;

  // When the setup fails, RunDraw is not called.
  if (context_->SetupDraw(params_) != 0) return kDrawRefused;
  context_->RunDraw();
  return kDrawDone;
}

int CGameFrameBuffer::DrawPolygon(CDrawRequest* request) {
  if (request == nullptr) return kDrawNoRequest;
  if (!created_) return kDrawRefused;
  // The polygon counts as drawn only when both the setup and RunPolygon return 0.
  if (context_->DrawPolygon(request->points, request->pointCount, request->polygonColour,
                            request->transparency, kPXLDrawAlphaBlend) != 0)
    return kDrawRefused;
  return context_->RunPolygon() == 0 ? kDrawDone : kDrawRefused;
}

void CGameFrameBuffer::Present(platform::WindowSystem& windows, platform::NativeWindow* window) {
  // Nothing is copied before Create or without a window.
  if (!created_ || window == nullptr) return;
  windows.Present(window, Pixels(), width_, height_, Stride());
}

// Null when the colour target has no image, so Stride() then gives 0.
uint32_t* CGameFrameBuffer::Pixels() {
  PXLImageInfo* image = colourTarget_.GetImageInfo();
  return image != nullptr ? reinterpret_cast<uint32_t*>(image->pixels) : nullptr;
}

const uint32_t* CGameFrameBuffer::Pixels() const {
  const PXLImageInfo* image = colourTarget_.GetImageInfo();
  return image != nullptr ? reinterpret_cast<const uint32_t*>(image->pixels) : nullptr;
}

int CGameFrameBuffer::Stride() const {
  const PXLImageInfo* image = colourTarget_.GetImageInfo();
  return image != nullptr ? image->bytesPerLine : 0;
}
