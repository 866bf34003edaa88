// The render context's life, SetupDraw's checks and choices, and polygons.
// The line routes of RunDraw are in render_routes.cpp.
#include "engine/graphics/render_context.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "engine/core/heap.h"
#include "engine/graphics/colour_table.h"
#include "engine/core/library.h"
#include "engine/core/processor.h"

namespace {

// |value| < 2^-16: the float's bits, sign removed, at most 0x377FFFFF.
bool NearZero(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // The bits of 2^-16 are 0x37800000, so 0x377FFFFF is the largest magnitude below it.
  return (bits & 0x7FFFFFFFu) <= 0x377FFFFFu;
}

// Only the first four entries, the 2 x 2 part, are compared; nothing after m[3] affects the
// answer.
bool IsIdentity(const float* m) {
  return NearZero(m[1]) && NearZero(m[2]) && NearZero(m[0] - 1.0f) && NearZero(m[3] - 1.0f);
}

bool IsTrueColour(int32_t bitsPerPixel) { return bitsPerPixel == 24 || bitsPerPixel == 32; }

// A context's private heap starts this large, inside the graphics heap.
constexpr size_t kContextHeapBytes = 8192;

template <typename T>
T* AllocateArray(YAMHeap* heap, int32_t count) {
  return static_cast<T*>(yamHeapAllocate(heap, sizeof(T) * static_cast<size_t>(count), 0));
}

}  // namespace

// The context lives in its own heap inside the graphics heap. The 15 spare bytes let it start on a
// 16-byte boundary (raw 0x1008 becomes 0x1010), and the raw pointer is kept for freeing. If the
// allocation fails, the heap is destroyed and null is returned.
PXLRenderContext* PXLRenderContext::Create() {
  YAMHeap* heap = yamHeapCreate(kContextHeapBytes, 0, 0, nuvGetGraphicsHeap());
  if (heap == nullptr) return nullptr;
  void* raw = yamHeapAllocate(heap, sizeof(PXLRenderContext) + 15, 0);
  if (raw == nullptr) {
    yamHeapDestroy(heap);
    return nullptr;
  }
  const auto address = (reinterpret_cast<uintptr_t>(raw) + 15) & ~static_cast<uintptr_t>(15);
  auto* context = new (reinterpret_cast<void*>(address)) PXLRenderContext();
  context->allocation_ = raw;
  context->heap_ = heap;
  return context;
}

PXLRenderContext* CreateRenderContext() { return PXLRenderContext::Create(); }

// allocation_ and heap_ are copied out first because the object cannot be read once it is
// destroyed. The destructor frees the buffers into the heap before the block and the heap itself
// are released.
void PXLRenderContext::Destroy() {
  void* raw = allocation_;
  YAMHeap* heap = heap_;
  this->~PXLRenderContext();
  yamHeapFree(heap, raw, 0);
  yamHeapDestroy(heap);
}

PXLRenderContext::~PXLRenderContext() {
  yamHeapFree(heap_, line_, 0);
  yamHeapFree(heap_, polygon_, 0);
  yamHeapFree(heap_, polygonScratch_, 0);
  yamHeapFree(heap_, polygonRuns_, 0);
}

// SetupDraw and RunPolygon use this fixed set of types until UseLibraryProcessorTypes is called.
void PXLRenderContext::SetProcessorTypes(uint32_t types) {
  useLibraryTypes_ = false;
  processorTypes_ = types;
}

// From now on, each SetupDraw and RunPolygon asks the library for the enabled types.
void PXLRenderContext::UseLibraryProcessorTypes() { useLibraryTypes_ = true; }

// The buffer only grows, and its old contents are not kept; on failure the old buffer and capacity
// stay in place.
bool PXLRenderContext::ReserveLine(int32_t count) {
  if (count <= lineCapacity_) return true;
  auto* line = AllocateArray<uint32_t>(heap_, count);
  if (line == nullptr) return false;
  yamHeapFree(heap_, line_, 0);
  line_ = line;
  lineCapacity_ = count;
  return true;
}

// Each point gets two floats of coordinates, one double of scratch and two ints of run room, which
// allows up to count (left, length) runs per row. All three buffers are replaced together or none
// is.
bool PXLRenderContext::ReservePolygon(int32_t count) {
  if (count <= polygonCapacity_) return true;
  auto* points = AllocateArray<float>(heap_, 2 * count);
  auto* scratch = AllocateArray<double>(heap_, count);
  auto* runs = AllocateArray<int32_t>(heap_, 2 * count);
  if (points == nullptr || scratch == nullptr || runs == nullptr) {
    yamHeapFree(heap_, points, 0);
    yamHeapFree(heap_, scratch, 0);
    yamHeapFree(heap_, runs, 0);
    return false;
  }
  yamHeapFree(heap_, polygon_, 0);
  yamHeapFree(heap_, polygonScratch_, 0);
  yamHeapFree(heap_, polygonRuns_, 0);
  polygon_ = points;
  polygonScratch_ = scratch;
  polygonRuns_ = runs;
  polygonCapacity_ = count;
  return true;
}

// Everything is reset before the checks, so a failed call leaves no target and SetupDraw then
// returns 1. The clip covers the whole target, inclusive. A depth target that is too small or not
// 32-bit is dropped without error, and a null camera keeps the previous one.
int PXLRenderContext::BeginScene(PXLImageInfo* target, uint32_t flags, PXLImageInfo* depth,
                                 const float* camera) {
  plan_ = Plan{};
  target_ = nullptr;
  depthTarget_ = nullptr;
  clip_ = PXLImageRect{0, 0, -1, -1};
  if (target == nullptr || target->pixels == nullptr) return 1;
  if (!ReserveLine(target->width)) return 1;
  target_ = target;
  sceneFlags_ = flags;
  clip_ = PXLImageRect{0, 0, target->width - 1, target->height - 1};
  // A depth target must cover the colour target word for word.
  if (depth != nullptr && depth->pixels != nullptr && depth->bitsPerPixel == 32 &&
      depth->width >= target->width && depth->height >= target->height)
    depthTarget_ = depth;
  if (camera != nullptr) std::copy(camera, camera + 3, camera_);
  return 0;
}

// 0 means ready or nothing to draw, and 1 means an error; either way plan_ is reset first, so a
// RunDraw after a failure works from a default plan. An invisible drawing returns 0 before any
// other check. Transparency below 0 counts as 0, transparency 64 gives scale 192, and the colour
// loses its alpha byte.
int PXLRenderContext::SetupDraw(const PXLDrawParams& params) {
  plan_ = Plan{};
  if (useLibraryTypes_) processorTypes_ = nuvGetEnabledProcessorType();
  kernels_ = &PXLKernelsFor(processorTypes_, wideVectors_);

  if (params.transparency >= kPXLInvisible) return 0;
  if (target_ == nullptr) return 1;
  uint32_t flags = params.flags;
  // Without a depth target, a requested depth test is dropped rather than refused.
  if (depthTarget_ == nullptr) flags &= ~kPXLDrawDepthTest;

  const PXLImageInfo* source = params.source;
  if (source == nullptr || source->pixels == nullptr || source->width <= 0 ||
      source->height <= 0)
    return 1;
  const int32_t bits = source->bitsPerPixel;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return 1;
  const uint32_t colourOp = flags & kPXLDrawColourOpMask;
  if (colourOp != 0 && colourOp != kPXLDrawAddColour) return 1;
  if ((flags & kPXLDrawBlendModeMask) != 0) return 1;
  if ((flags & kPXLDrawColourTable) != 0 && bits != 8) return 1;

  plan_.source = source;
  plan_.transparency = std::max(params.transparency, 0);
  plan_.scale = static_cast<uint32_t>(256 - plan_.transparency);
  plan_.colour = params.colour & 0x00FFFFFFu;
  plan_.depth = params.depth;

  // PlaceDrawing gives -1 for an error, 0 when no part of the source is visible, and 1 to go on.
  switch (PlaceDrawing(params, &flags)) {
    case -1:
      plan_ = Plan{};
      return 1;
    case 0:
      plan_ = Plan{};
      return 0;
    default:
      break;
  }

  // Blending is kept only for sources with alpha, and is needed whenever
  // the target has none. A colour table gives its own alpha, and a colour
  // key fetches a fully transparent word.
  const bool sourceAlpha = (source->formatType & kPXLFormatWithAlpha) != 0 ||
                           (flags & kPXLDrawColourTable) != 0 ||
                           (bits == 8 && (source->formatType & kPXLFormatColourKey) != 0);
  if (!sourceAlpha)
    flags &= ~kPXLDrawAlphaBlend;
  else if ((target_->formatType & kPXLFormatWithAlpha) == 0)
    flags |= kPXLDrawAlphaBlend;

  plan_.transformed = (flags & kPXLDrawTransformed) != 0;
  plan_.alphaBlend = (flags & kPXLDrawAlphaBlend) != 0;
  plan_.depthTest = (flags & kPXLDrawDepthTest) != 0;
  const int result = ChooseRoute(flags, colourOp);
  if (result != 0) {
    plan_ = Plan{};
    return result;
  }
  // The lookup depends on the route just chosen, so it is built last.
  BuildLookup(params, flags);
  return 0;
}

// A missing sourceRect means the whole source. An inverted rectangle is an error, and one lying
// wholly outside the source draws nothing. Untransformed placement gets the rectangle as given,
// while the transformed mapping gets both it and the clipped one; each result goes into plan_.
int PXLRenderContext::PlaceDrawing(const PXLDrawParams& params, uint32_t* flags) {
  const PXLImageInfo& source = *params.source;
  const PXLImageRect rect = params.sourceRect != nullptr
                                ? *params.sourceRect
                                : PXLImageRect{0, 0, source.width - 1, source.height - 1};
  if (rect.right < rect.left || rect.bottom < rect.top) return -1;
  const PXLImageRect clipped{std::max(rect.left, 0), std::max(rect.top, 0),
                             std::min(rect.right, source.width - 1),
                             std::min(rect.bottom, source.height - 1)};
  if (clipped.left > clipped.right || clipped.top > clipped.bottom) return 0;

  if (params.transform != nullptr && !IsIdentity(params.transform))
    *flags |= kPXLDrawTransformed;
  else
    *flags &= ~kPXLDrawTransformed;

  if ((*flags & kPXLDrawTransformed) == 0)
    return PXLPlaceUntransformed(rect, source.width, source.height, params.x, params.y, clip_,
                                 &plan_.blit)
               ? 1
               : 0;
  return PXLSetupInverseMapping(params.transform, rect, clipped, params.x, params.y, clip_,
                                &plan_.mapping)
             ? 1
             : 0;
}

// The copy, palette and colour-table routes are tried only for untransformed drawings without an
// added colour or depth test. Everything else goes through the pipeline, which needs a true-colour
// target. For example, transparency 64 on an untransformed 32-bit source with alpha sets scale,
// over and fuseScale, and the words go direct.
int PXLRenderContext::ChooseRoute(uint32_t flags, uint32_t colourOp) {
  const int32_t sourceBits = plan_.source->bitsPerPixel;
  const int32_t targetBits = target_->bitsPerPixel;
  const bool tableMode = (flags & kPXLDrawColourTable) != 0;
  const bool addColour = colourOp == kPXLDrawAddColour;
  const int32_t t = plan_.transparency;

  if (!plan_.transformed && !addColour && !plan_.depthTest) {
    if (tableMode) {
      if (!IsTrueColour(targetBits)) return 1;
      plan_.route = Route::kColourTable;
      return 0;
    }
    if (sourceBits == 8 && IsTrueColour(targetBits)) {
      plan_.route = Route::kPalette;
      return 0;
    }
    // A copy needs an opaque drawing without blending, with equal depths or two true-colour depths
    // such as 24 onto 32 bits.
    if (t == 0 && !plan_.alphaBlend &&
        (sourceBits == targetBits || (IsTrueColour(sourceBits) && IsTrueColour(targetBits)))) {
      plan_.route = Route::kCopy;
      return 0;
    }
  }
  if (!IsTrueColour(targetBits)) return 1;

  PipelinePlan& p = plan_.pipeline;
  p.addColour = addColour;
  p.mmxForm = (processorTypes_ & kProcessorMmx) != 0;
  // A colour table already holds the transparency.
  p.scale = t > 0 && !tableMode;
  // With an added colour the transparency only scales the words and the
  // blend runs as for an opaque drawing; without one it always blends.
  p.over = plan_.alphaBlend || tableMode || (t > 0 && !addColour);
  p.fuseScale = p.scale && !addColour && p.over;
  const bool sourceAlpha = (plan_.source->formatType & kPXLFormatWithAlpha) != 0;
  // Sources without alpha get 0xFF in their alpha byte so that they blend as opaque.
  p.forceAlpha = sourceAlpha ? 0u : 0xFF000000u;
  const bool straight = sourceBits == 32 && !addColour && (!p.scale || p.fuseScale);
  p.direct = !plan_.transformed && straight && sourceAlpha;
  // Only blended drawings onto 32-bit targets without a depth test take the sampled form.
  p.sampled = plan_.transformed && straight && p.over && targetBits == 32 && !plan_.depthTest;
  plan_.route = Route::kPipeline;
  return 0;
}

// 16-bit sources get a 5-to-8-bit table (16 becomes 4080 / 31 = 131), 8-bit sources get a 256-word
// lookup, and other depths get nothing. keyIndex_ stays -1 unless a keyed palette route sets it.
void PXLRenderContext::BuildLookup(const PXLDrawParams& params, uint32_t flags) {
  const PXLImageInfo& source = *plan_.source;
  keyIndex_ = -1;
  if (source.bitsPerPixel == 16) {
    for (uint32_t v = 0; v < 32; ++v) expand5_[v] = static_cast<uint8_t>(v * 255 / 31);
    return;
  }
  if (source.bitsPerPixel != 8) return;

  if ((flags & kPXLDrawColourTable) != 0) {
    PXLBuildColourTable(lookup_, params.firstColour, params.secondColour, plan_.transparency);
    // Without blending the pipeline adds the table colour: alpha 0.
    if (plan_.route == Route::kPipeline && !plan_.alphaBlend)
      for (uint32_t& entry : lookup_) entry &= 0x00FFFFFFu;
    return;
  }

  // Without a palette, index i is a grey, so 128 gives 0x808080; indices past paletteCount give 0.
  for (int32_t i = 0; i < 256; ++i) {
    if (source.palette == nullptr)
      lookup_[i] = static_cast<uint32_t>(i) * 0x010101u;
    else
      lookup_[i] = i < source.paletteCount ? source.palette[i] : 0u;
  }
  // A key beyond the palette matches no index.
  const bool keyed = (source.formatType & kPXLFormatColourKey) != 0 && source.reserved2 < 256;
  const auto key = static_cast<int32_t>(source.reserved2);
  if (plan_.route == Route::kPalette) {
    if (keyed) keyIndex_ = key;
    return;
  }
  // The pipeline fetches opaque palette colours; the key fetches nothing.
  for (uint32_t& entry : lookup_) entry |= 0xFF000000u;
  if (keyed) lookup_[key] = 0;
}

// This runs the route chosen by the last SetupDraw and always returns 0.
int PXLRenderContext::RunDraw() {
  switch (plan_.route) {
    case Route::kNothing:
      break;
    case Route::kCopy:
      RunCopy();
      break;
    case Route::kPalette:
      RunPalette();
      break;
    case Route::kColourTable:
      RunColourTable();
      break;
    case Route::kPipeline:
      RunPipeline();
      break;
  }
  return 0;
}

// Rows are bytesPerLine apart, not width apart.
uint8_t* PXLRenderContext::TargetRow(int32_t row) const {
  return target_->pixels + static_cast<ptrdiff_t>(row) * target_->bytesPerLine;
}

// This only records the polygon, as float (x, y) pairs, for RunPolygon. The count is cleared
// first, so too few points or a failed reserve leave nothing to draw; 0 is returned either way.
int PXLRenderContext::DrawPolygon(const int32_t* points, int32_t count, uint32_t colour,
                                  int32_t transparency, uint32_t flags) {
  polygonCount_ = 0;
  if (points == nullptr || count < 3 || !ReservePolygon(count)) return 0;
  for (int32_t i = 0; i < 2 * count; ++i) polygon_[i] = static_cast<float>(points[i]);
  polygonCount_ = count;
  polygonColour_ = colour;
  polygonTransparency_ = transparency;
  polygonFlags_ = flags;
  return 0;
}

// Each recorded polygon is drawn once, because the count is cleared before anything else. Only
// true-colour targets are drawn, and runs come as (left, length) pairs inside the clip.
int PXLRenderContext::RunPolygon() {
  const int32_t count = polygonCount_;
  polygonCount_ = 0;
  if (target_ == nullptr || count < 3 || !IsTrueColour(target_->bitsPerPixel)) return 0;
  int32_t firstRow = 0;
  int32_t lastRow = 0;
  if (!PXLPolygonRows(polygon_, count, clip_, &firstRow, &lastRow)) return 0;

  const bool blend = (polygonFlags_ & kPXLDrawAlphaBlend) != 0;
  const bool wide = target_->bitsPerPixel == 32;
  uint32_t colour = polygonColour_;
  // Transparency 64 scales the colour by 192. line_, reserved at the target's width in BeginScene,
  // is filled across the clip width and serves as the blend's source.
  if (blend) {
    // The colour, alpha included, is scaled by the opacity; an alpha of 0
    // therefore adds light.
    const int32_t q = std::clamp(256 - polygonTransparency_, 0, 256);
    colour = PXLScaleWord(colour, static_cast<uint32_t>(q));
    std::fill(line_, line_ + (clip_.right - clip_.left + 1), colour);
  }
  if (useLibraryTypes_) processorTypes_ = nuvGetEnabledProcessorType();
  const PXLLineKernels& kernels = PXLKernelsFor(processorTypes_, wideVectors_);

  for (int32_t row = firstRow; row <= lastRow; ++row) {
    const int32_t runs =
        PXLPolygonRuns(polygon_, count, row, clip_, polygonScratch_, polygonRuns_);
    uint8_t* target = TargetRow(row);
    for (int32_t r = 0; r < runs; ++r) {
      const int32_t left = polygonRuns_[2 * r];
      const int32_t length = polygonRuns_[2 * r + 1];
      if (wide) {
        auto* words = reinterpret_cast<uint32_t*>(target) + left;
        if (blend)
          kernels.blendOver(words, line_, length);
        else
          std::fill(words, words + length, colour);
        continue;
      }
      // 24-bit pixels are read and written as three bytes, low byte first, with 0 in the word's
      // alpha byte.
      uint8_t* bytes = target + 3 * static_cast<ptrdiff_t>(left);
      for (int32_t i = 0; i < length; ++i, bytes += 3) {
        uint32_t d = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
        d = blend ? PXLBlendOverWord(d, colour) : colour;
        bytes[0] = static_cast<uint8_t>(d);
        bytes[1] = static_cast<uint8_t>(d >> 8);
        bytes[2] = static_cast<uint8_t>(d >> 16);
      }
    }
  }
  return 0;
}
