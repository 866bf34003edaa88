/*
 * Keeps a sprite's draw parameters and screen bounds in step with its state and picture. Every
 * setter and picture operation ends in Update, which rebuilds the transform, the parameters handed
 * to the draw interface and the bounds, then invalidates them. Setters that move the sprite
 * invalidate the old bounds first, so both old and new areas reach the server. Picture operations
 * first reset flags and colours by the new format. Invalidation reaches the server only while the
 * sprite is visible and a server is set.
 */
#include "engine/graphics/image_sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/transform_matrix.h"

namespace {

// Splits 0x00RRGGBB into bytes in blue, green, red order, dropping the top byte: 0x123456 gives
// {0x56, 0x34, 0x12}.
void ColourBytes(uint32_t rgb, uint8_t bytes[3]) {
  bytes[0] = static_cast<uint8_t>(rgb);        // blue
  bytes[1] = static_cast<uint8_t>(rgb >> 8);   // green
  bytes[2] = static_cast<uint8_t>(rgb >> 16);  // red
}

bool Below(float value, float limit) { return std::fabs(value) < limit; }

}  // namespace

// Gives params_ and bounds_ values from the default state; visible_ is 0 and no server is set, so
// nothing is invalidated yet.
EImageSprite::EImageSprite() { Update(); }

bool EImageSprite::IsVisible() const {
  // A transparency at or above kPXLInvisible counts as hidden even after Show(true).
  return visible_ != 0 && state_.transparency < kPXLInvisible;
}

void EImageSprite::Show(bool show) {
  const uint8_t wanted = show ? 1 : 0;
  // A repeated call with the same value invalidates nothing.
  if (wanted == visible_) return;
  // Invalidation only reaches the server while visible.
  if (show) {
    visible_ = 1;
    Invalidate(nullptr);
  } else {
    Invalidate(nullptr);
    visible_ = 0;
  }
}

void EImageSprite::Invalidate(const PXLImageRect* area) {
  if (visible_ == 0 || server_ == nullptr) return;
  server_->InvalidateArea(area != nullptr ? *area : bounds_);
}

int EImageSprite::Draw(PXLDrawInterface* context) {
  if (GetImageInfo() == nullptr || context == nullptr) return 0;
  // Drawing runs only when SetupDraw returns 0; the result is 0 either way.
  if (context->SetupDraw(params_) == 0) context->RunDraw();
  return 0;
}

void EImageSprite::GetPosition(int32_t* x, int32_t* y) const {
  if (x != nullptr) *x = state_.x;
  if (y != nullptr) *y = state_.y;
}

void EImageSprite::SetPosition(int32_t x, int32_t y) {
  // The old bounds go out before the move; Update then invalidates the new ones.
  Invalidate(nullptr);
  state_.x = x;
  state_.y = y;
  Update();
}

void EImageSprite::SetDrawState(const EImageSpriteDrawState& state) {
  Invalidate(nullptr);
  state_ = state;
  Update();
}

void EImageSprite::ApplyFormatDefaults() {
  const PXLImageInfo* image = GetImageInfo();
  const uint32_t format = image != nullptr ? image->formatType : 0;
  state_.firstColour = 0;
  state_.secondColour = 0xFFFFFF;
  // RGBA gets alpha blending alone; the grey kind, matched on the masked kind bits, adds the
  // colour table with both colours white; other formats draw with flags 0, first colour black and
  // second white.
  if (format == kPXLFormatRGBA) {
    state_.flags = kPXLDrawAlphaBlend;
  } else if ((format & kPXLFormatKindMask) == kPXLFormatGrey) {
    state_.flags = kPXLDrawAlphaBlend | kPXLDrawColourTable;
    state_.firstColour = 0xFFFFFF;
  } else {
    state_.flags = 0;
  }
}

void EImageSprite::Update() {
  const PXLImageInfo* image = GetImageInfo();
  const int32_t w = image != nullptr ? image->width : 0;
  const int32_t h = image != nullptr ? image->height : 0;

  int32_t x = state_.x;
  int32_t y = state_.y;
  // The position goes in by pointer, so the draw position and bounds use whatever x and y hold
  // afterwards, not state_.x and state_.y.
  MakeTransformMatrix(transform_, state_.zoomX, state_.zoomY, state_.angle, state_.axisAngle, &x,
                      &y, state_.hotX, state_.hotY);

  // Starts from default parameters so no field from an earlier picture or state survives.
  params_ = PXLDrawParams{};
  params_.flags = state_.flags;
  params_.x = x;
  params_.y = y;
  params_.source = image;
  ColourBytes(state_.firstColour, params_.firstColour);
  ColourBytes(state_.secondColour, params_.secondColour);
  params_.transparency = state_.transparency;
  params_.depth = state_.depth;
  params_.colour = state_.colour;
  params_.transform = transform_;

  const float* m = transform_;
  constexpr float kTolerance = 0.00001f;
  // An identity matrix within tolerance, so the bounds are the picture's own inclusive rectangle:
  // a 16 x 8 picture at (10, 20) gives (10, 20, 25, 27).
  if (Below(m[0] - m[3], kTolerance) && Below(m[1] - m[2], kTolerance) &&
      Below(m[0] - 1.0f, kTolerance) && Below(m[1], kTolerance)) {
    bounds_ = PXLImageRect{x, y, x + w - 1, y + h - 1};
  } else {
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    // Otherwise the corners one past each edge (-1 and w, -1 and h) go through the matrix, the box
    // around them is rounded outward and widened by one pixel on every side.
    for (int32_t u : {-1, w}) {
      for (int32_t v : {-1, h}) {
        const double tx = x + static_cast<double>(m[0]) * u + static_cast<double>(m[2]) * v;
        const double ty = y + static_cast<double>(m[1]) * u + static_cast<double>(m[3]) * v;
        left = std::min(left, tx);
        right = std::max(right, tx);
        top = std::min(top, ty);
        bottom = std::max(bottom, ty);
      }
    }
    bounds_ = PXLImageRect{PXLNearest(std::floor(left)) - 1, PXLNearest(std::floor(top)) - 1,
                           PXLNearest(std::ceil(right)) + 1, PXLNearest(std::ceil(bottom)) + 1};
  }
  Invalidate(nullptr);
}

void EImageSprite::AttachImage(PXLImageInfo* image) {
  PXLImage::AttachImage(image);
  // Replaces any flags and colours set earlier through SetDrawState with the new format's defaults
  // before recomputing.
  ApplyFormatDefaults();
  Update();
}

PXLImageInfo* EImageSprite::CreateSubImage(const PXLImageInfo* source, const PXLImageRect* rect) {
  PXLImageInfo* image = PXLImage::CreateSubImage(source, rect);
  ApplyFormatDefaults();
  Update();
  return image;
}

PXLImageInfo* EImageSprite::CreateImage(uint32_t formatType, int32_t width, int32_t height,
                                        int32_t bitsPerPixel, uint32_t flags) {
  PXLImageInfo* image = PXLImage::CreateImage(formatType, width, height, bitsPerPixel, flags);
  ApplyFormatDefaults();
  Update();
  return image;
}

PXLImageInfo* EImageSprite::CreateImageCopy(const PXLImageInfo* source, uint32_t flags) {
  PXLImageInfo* image = PXLImage::CreateImageCopy(source, flags);
  ApplyFormatDefaults();
  Update();
  return image;
}

const char* EImageSprite::LoadImage(YAMFileObject* file, PXLImageProgress callback,
                                    void* parameter) {
  const char* result = PXLImage::LoadImage(file, callback, parameter);
  ApplyFormatDefaults();
  Update();
  return result;
}

const char* EImageSprite::LoadImage(YAMFileObject* file) { return LoadImage(file, nullptr, nullptr); }
