#pragma once
// What one drawing asks of the renderer: the source picture, where it goes,
// its 2x2 transform, transparency, added colour and blending. Transparency
// runs from 0 (opaque) to 255; 256 and more draw nothing.
#include <cstdint>

#include "engine/media/image_info.h"

// Flags of PXLDrawParams.
inline constexpr uint32_t kPXLDrawAlphaBlend = 0x00000001;   // premultiplied alpha blending
inline constexpr uint32_t kPXLDrawColourTable = 0x00000002;  // 8-bit grey source through a colour table
inline constexpr uint32_t kPXLDrawDepthTest = 0x00000004;    // test against the depth target
inline constexpr uint32_t kPXLDrawTransformed = 0x00000008;  // set by the renderer
inline constexpr uint32_t kPXLDrawColourOpMask = 0x00FF0000;
inline constexpr uint32_t kPXLDrawAddColour = 0x00800000;    // the one colour operation
inline constexpr uint32_t kPXLDrawBlendModeMask = 0xFF000000;

// Format type bit of 8-bit sources whose colour-key index is not drawn.
// The key is the record's reserved2 word (0 for loaded pictures).
inline constexpr uint32_t kPXLFormatColourKey = 0x02000000;

inline constexpr int32_t kPXLInvisible = 256;

struct PXLDrawParams {
  uint32_t flags = 0;
  int32_t x = 0;  // target position of the source rectangle's top-left corner
  int32_t y = 0;
  const PXLImageInfo* source = nullptr;
  const PXLImageRect* sourceRect = nullptr;  // inclusive; null: the whole source
  uint8_t firstColour[3] = {0, 0, 0};        // blue, green, red
  uint8_t secondColour[3] = {0, 0, 0};
  int32_t transparency = 0;
  int32_t depth = 0;
  const float* transform = nullptr;  // m0, m1, m2, m3, or null for none
  uint32_t colour = 0;               // 0x00RRGGBB for the colour operation
};

// The operations a render context offers for pictures and polygons.
class PXLDrawInterface {
 public:
  virtual ~PXLDrawInterface() = default;
  // 0 when the parameters are usable (also when nothing is to be drawn);
  // non-zero for a combination the renderer does not draw.
  virtual int SetupDraw(const PXLDrawParams& params) = 0;
  // Draws what the last SetupDraw selected. Returns 0.
  virtual int RunDraw() = 0;
  // Takes a polygon (count pairs of x, y) with colour 0xAARRGGBB; RunPolygon
  // fills it. Returns 0.
  virtual int DrawPolygon(const int32_t* points, int32_t count, uint32_t colour,
                          int32_t transparency, uint32_t flags) = 0;
  virtual int RunPolygon() = 0;
};
