#pragma once
// The software renderer: draws PXLImageInfo pictures into a 24- or 32-bit
// target with clipping, a 2x2 transform, an added colour, transparency and
// premultiplied alpha blending, and fills polygons.
//
// SetupDraw checks the parameters and chooses how to draw once per
// drawing; RunDraw then works a line at a time: fetch the source line as
// 32-bit words, apply the added colour and the transparency, blend into the
// target. Untransformed copies and 8-bit pictures take shorter routes with
// the results stated at each.
#include <cstdint>

#include "engine/core/heap.h"
#include "engine/graphics/draw_params.h"
#include "engine/graphics/pixel_kernels.h"
#include "engine/graphics/span_geometry.h"
#include "engine/media/image_info.h"

class PXLRenderContext : public PXLDrawInterface {
 public:
  // A context 16-byte aligned in a private heap of its own (8192 bytes to
  // start with, inside the graphics heap), which also holds its line and
  // polygon buffers; null when memory runs out. Destroy gives back the
  // context and its heap.
  static PXLRenderContext* Create();
  void Destroy();

  // Sets the target, the clip rectangle (the whole target) and the depth
  // target (or none). The camera (three floats) is kept for the caller.
  // Returns 0, or 1 when the target is missing or its line buffer cannot
  // be had.
  int BeginScene(PXLImageInfo* target, uint32_t flags, PXLImageInfo* depth, const float* camera);
  PXLDrawInterface* GetDrawInterface() { return this; }
  const PXLImageRect& GetClipRect() const { return clip_; }

  int SetupDraw(const PXLDrawParams& params) override;
  int RunDraw() override;
  int DrawPolygon(const int32_t* points, int32_t count, uint32_t colour, int32_t transparency,
                  uint32_t flags) override;
  int RunPolygon() override;

  // The processor set the kernels follow; by default the library's enabled
  // set, read at every SetupDraw.
  void SetProcessorTypes(uint32_t types);
  void UseLibraryProcessorTypes();
  // Whether the 256-bit kernels may serve where the processor has them
  // (by default they do); off, the 128-bit ones are used.
  void SetWideVectors(bool allowed) { wideVectors_ = allowed; }

 private:
  enum class Route {
    kNothing,
    kCopy,         // untransformed line copy or 24/32-bit conversion
    kPalette,      // untransformed 8-bit source through its palette
    kColourTable,  // untransformed grey source through the colour table
    kPipeline,     // fetch, colour, blend
  };

  // How the pipeline treats each line.
  struct PipelinePlan {
    bool direct = false;     // blend straight from the source rows
    bool sampled = false;    // blend the turned source's samples as read
    bool addColour = false;
    bool mmxForm = false;
    bool scale = false;      // transparency scales the source words
    bool fuseScale = false;  // ...inside the blend
    bool over = false;       // blend, else replace
    uint32_t forceAlpha = 0;
  };

  struct Plan {
    Route route = Route::kNothing;
    bool transformed = false;
    bool alphaBlend = false;
    bool depthTest = false;
    int32_t depth = 0;
    int32_t transparency = 0;
    uint32_t scale = 256;  // 256 - transparency
    uint32_t colour = 0;
    const PXLImageInfo* source = nullptr;
    PXLBlitGeometry blit;
    PXLInverseMapping mapping;
    PipelinePlan pipeline;
  };

  PXLRenderContext() = default;
  ~PXLRenderContext() override;

  // SetupDraw's steps. PlaceDrawing gives -1 for an empty source
  // rectangle (refused), 0 when nothing reaches the clip rectangle, 1 when
  // placed.
  int PlaceDrawing(const PXLDrawParams& params, uint32_t* flags);
  void BuildLookup(const PXLDrawParams& params, uint32_t flags);
  int ChooseRoute(uint32_t flags, uint32_t colourOp);

  // RunDraw's routes.
  void RunCopy();
  void RunPalette();
  void RunColourTable();
  void RunPipeline();
  void FetchUntransformed(int32_t sourceRow, int32_t sourceLeft, int32_t count);
  void FetchTransformed(int64_t u, int64_t v, int32_t count);
  void BlendLine(uint8_t* targetRow, int32_t targetLeft, int32_t targetY, const uint32_t* words,
                 int32_t count);

  uint8_t* TargetRow(int32_t row) const;
  bool ReserveLine(int32_t count);
  bool ReservePolygon(int32_t count);

  void* allocation_ = nullptr;
  YAMHeap* heap_ = nullptr;
  PXLImageInfo* target_ = nullptr;
  PXLImageInfo* depthTarget_ = nullptr;
  uint32_t sceneFlags_ = 0;
  float camera_[3] = {0, 0, 0};
  PXLImageRect clip_{0, 0, -1, -1};

  bool useLibraryTypes_ = true;
  uint32_t processorTypes_ = 0;
  bool wideVectors_ = true;
  const PXLLineKernels* kernels_ = nullptr;

  Plan plan_;
  // 8-bit sources: each index's fetched word (palette with alpha 0xFF and
  // the colour key as 0, or the colour table); 16-bit: the 5-bit expansion.
  uint32_t lookup_[256] = {};
  int32_t keyIndex_ = -1;  // the palette route's colour key, -1 for none
  uint8_t expand5_[32] = {};

  uint32_t* line_ = nullptr;
  int32_t lineCapacity_ = 0;

  // The polygon of the last DrawPolygon.
  float* polygon_ = nullptr;
  double* polygonScratch_ = nullptr;
  int32_t* polygonRuns_ = nullptr;
  int32_t polygonCapacity_ = 0;
  int32_t polygonCount_ = 0;
  uint32_t polygonColour_ = 0;
  int32_t polygonTransparency_ = 0;
  uint32_t polygonFlags_ = 0;
};

// The context a frame buffer draws through; null when memory runs out.
PXLRenderContext* CreateRenderContext();
