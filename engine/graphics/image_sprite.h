#pragma once
// Sprites: movable pictures that draw themselves through a render context
// and tell a server which screen areas they change. EImageSprite is a
// picture (PXLImage) with its own position, hot spot, zoom, rotation,
// colours and transparency; text layout keeps one per glyph.
#include <cstdint>

#include "engine/core/yam_object.h"
#include "engine/graphics/draw_params.h"
#include "engine/media/pxl_image.h"

// Told about screen areas whose picture changes.
class ESpriteServer {
 public:
  virtual ~ESpriteServer() = default;
  virtual void InvalidateArea(const PXLImageRect& area) = 0;
};

class ESprite : public YAMObject {
  YAM_RUNTIME_CLASS(ESprite, YAMObject)

 public:
  virtual bool IsVisible() const = 0;
  virtual void Show(bool show) = 0;
  virtual PXLImageRect GetBounds() const = 0;
  // Draws through the context's drawing interface. Returns 0.
  virtual int Draw(PXLDrawInterface* context) = 0;
  // Reports the area (null: the bounds) to the server.
  virtual void Invalidate(const PXLImageRect* area) = 0;
  virtual void SetOwner(void* owner) = 0;
  // Null on success, else the loader's message.
  virtual const char* LoadImage(YAMFileObject* file) = 0;
  virtual void GetPosition(int32_t* x, int32_t* y) const = 0;
  virtual void SetPosition(int32_t x, int32_t y) = 0;
};

// The fourteen words SetDrawState copies at once, in this order.
struct EImageSpriteDrawState {
  uint32_t flags = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t hotX = 0;
  int32_t hotY = 0;
  float zoomX = 1.0f;
  float zoomY = 1.0f;
  float angle = 0.0f;       // degrees
  float axisAngle = 90.0f;  // degrees
  uint32_t firstColour = 0;         // 0x00RRGGBB
  uint32_t secondColour = 0xFFFFFF;
  int32_t transparency = 0;
  int32_t depth = 0;
  uint32_t colour = 0;
};
static_assert(sizeof(EImageSpriteDrawState) == 14 * 4);

class EImageSprite : public ESprite, public PXLImage {
  YAM_RUNTIME_CLASS2(EImageSprite, ESprite, PXLImage)

 public:
  EImageSprite();
  ~EImageSprite() override = default;
  EImageSprite(const EImageSprite&) = delete;
  EImageSprite& operator=(const EImageSprite&) = delete;

  void SetServer(ESpriteServer* server) { server_ = server; }

  bool IsVisible() const override;
  void Show(bool show) override;
  PXLImageRect GetBounds() const override { return bounds_; }
  int Draw(PXLDrawInterface* context) override;
  void Invalidate(const PXLImageRect* area) override;
  void SetOwner(void* owner) override { owner_ = owner; }
  const char* LoadImage(YAMFileObject* file) override;
  void GetPosition(int32_t* x, int32_t* y) const override;
  void SetPosition(int32_t x, int32_t y) override;

  // The picture operations also choose the drawing flags and colours by
  // the new picture's format and recompute the transform.
  void AttachImage(PXLImageInfo* image) override;
  PXLImageInfo* CreateSubImage(const PXLImageInfo* source, const PXLImageRect* rect) override;
  PXLImageInfo* CreateImage(uint32_t formatType, int32_t width, int32_t height,
                            int32_t bitsPerPixel, uint32_t flags) override;
  PXLImageInfo* CreateImageCopy(const PXLImageInfo* source, uint32_t flags) override;
  const char* LoadImage(YAMFileObject* file, PXLImageProgress callback, void* parameter) override;

  // Invalidates the current area, takes the whole state and recomputes.
  void SetDrawState(const EImageSpriteDrawState& state);
  const EImageSpriteDrawState& GetDrawState() const { return state_; }
  const PXLDrawParams& GetDrawParams() const { return params_; }
  const float* GetTransform() const { return transform_; }
  void* GetOwner() const { return owner_; }

 private:
  // Flags 1 for RGBA pictures, 3 for grey ones (both colours white), 0
  // otherwise.
  void ApplyFormatDefaults();
  // Transform, parameters and bounds from the state; then invalidates the
  // new bounds.
  void Update();

  void* owner_ = nullptr;
  ESpriteServer* server_ = nullptr;
  uint8_t visible_ = 0;
  EImageSpriteDrawState state_;
  PXLImageRect bounds_{0, 0, -1, -1};
  PXLDrawParams params_;
  float transform_[4] = {1, 0, 0, 1};
};
