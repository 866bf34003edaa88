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
  for (int32_t i = 0; i < count; ++i, u += walk.du, v += walk.dv)
    target[i] = PXLBlendOverWord(target[i], PXLScaleWord(PXLSample(walk, u, v), scale));
}

constexpr PXLLineKernels kPlainKernels = {
    PlainBlendOver, PlainBlendOverScaled, PlainScaleBytes, PlainAddColour, PlainBlendOverSampled,
};

}  // namespace

const PXLLineKernels& PXLPlainKernels() { return kPlainKernels; }

const PXLLineKernels& PXLKernelsFor(uint32_t processorTypes) {
  return (processorTypes & kProcessorSse) != 0 ? PXLVectorKernels() : PXLPlainKernels();
}
