/*
 * Supplies the plain line kernels, which run the header's per-word helpers one word at a time, and
 * picks the kernel set for a processor: plain without SSE, else the 256-bit set when wanted and
 * available, else the 128-bit one.
 */
#include "engine/graphics/pixel_kernels.h"

#include "engine/core/processor.h"

namespace {

void PlainBlendOver(uint32_t* target, const uint32_t* source, int32_t count) {
  for (int32_t i = 0; i < count; ++i) target[i] = PXLBlendOverWord(target[i], source[i]);
}

void PlainBlendOverScaled(uint32_t* target, const uint32_t* source, int32_t count,
                          uint32_t scale) {
  for (int32_t i = 0; i < count; ++i)
    target[i] = PXLBlendOverWord(target[i], PXLScaleWord(source[i], scale));
}

void PlainScaleBytes(uint32_t* words, int32_t count, uint32_t scale) {
  for (int32_t i = 0; i < count; ++i) words[i] = PXLScaleWord(words[i], scale);
}

void PlainAddColour(uint32_t* words, int32_t count, uint32_t colour, bool mmxForm) {
  for (int32_t i = 0; i < count; ++i) words[i] = PXLAddColourWord(words[i], colour, mmxForm);
}

void PlainBlendOverSampled(uint32_t* target, const PXLSampleWalk& walk, int32_t count,
                           uint32_t scale) {
  int64_t u = walk.u;
  int64_t v = walk.v;
  for (int32_t i = 0; i < count; ++i, u += walk.du, v += walk.dv) {
    const uint32_t s = PXLSample(walk, u, v);
    // At scale 256 the scaling is skipped, since byte * 256 >> 8 returns the byte itself.
    target[i] = PXLBlendOverWord(target[i], scale == 256 ? s : PXLScaleWord(s, scale));
  }
}

void PlainBlendOverRect(uint8_t* target, ptrdiff_t targetPitch, const uint8_t* source,
                        ptrdiff_t sourcePitch, int32_t width, int32_t height, uint32_t scale) {
  // Each row advances by its own byte pitch, so rows need not be contiguous and target and source
  // may have different strides.
  for (int32_t row = 0; row < height; ++row, target += targetPitch, source += sourcePitch) {
    auto* to = reinterpret_cast<uint32_t*>(target);
    const auto* from = reinterpret_cast<const uint32_t*>(source);
    if (scale == 256)
      PlainBlendOver(to, from, width);
    else
      PlainBlendOverScaled(to, from, width, scale);
  }
}

// Positional initialisation: the order must follow the fields of PXLLineKernels.
constexpr PXLLineKernels kPlainKernels = {
    PlainBlendOver, PlainBlendOverScaled,  PlainScaleBytes,
    PlainAddColour, PlainBlendOverRect,    PlainBlendOverSampled,
};

}  // namespace

const PXLLineKernels& PXLPlainKernels() { return kPlainKernels; }

const PXLLineKernels& PXLKernelsFor(uint32_t processorTypes, bool wideVectors) {
  if ((processorTypes & kProcessorSse) == 0) return PXLPlainKernels();
  // The AVX2 lookup runs once, on the first call with SSE; later calls reuse that result and only
  // wideVectors decides between the sets.
  static const PXLLineKernels* const wide = PXLAvx2Kernels();
  return wideVectors && wide != nullptr ? *wide : PXLVectorKernels();
}
