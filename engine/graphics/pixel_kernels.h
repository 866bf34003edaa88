#pragma once
// Line kernels of the renderer: the arithmetic on runs of 32-bit words
// 0xAARRGGBB (bytes blue, green, red, alpha). Every kernel set gives the
// same results; the vector set only gets there faster.
#include <cstddef>
#include <cstdint>
#include <cstring>

// A walk through a 32-bit picture in 16.16 fixed point: sample k is the
// word at row (v + k dv) >> 16, column (u + k du) >> 16, its alpha byte
// ORed with forceAlpha.
struct PXLSampleWalk {
  const uint8_t* pixels;  // row 0
  ptrdiff_t pitch;        // bytes from one row to the next
  int64_t u, v, du, dv;
  uint32_t forceAlpha;
};

struct PXLLineKernels {
  // Premultiplied blend of each source word s (alpha a) over the target
  // word d, with k = 256 - a: colour d = min(255, ((d k) >> 8) + s),
  // alpha d = 255 - (((255 - d) k) >> 8). A word of 0 leaves d alone, an
  // alpha of 0 adds the colour, an alpha of 255 replaces d.
  void (*blendOver)(uint32_t* target, const uint32_t* source, int32_t count);
  // The same blend after scaling all four source bytes by scale / 256
  // (each product floored); scale = 256 - transparency.
  void (*blendOverScaled)(uint32_t* target, const uint32_t* source, int32_t count,
                          uint32_t scale);
  // Scales all four bytes of each word by scale / 256, floored.
  void (*scaleBytes)(uint32_t* words, int32_t count, uint32_t scale);
  // Adds the colour 0x00RRGGBB to each word weighted by its alpha a, each
  // channel saturating, alpha unchanged: the term is (c (a + 1)) >> 8, or
  // with mmxForm (a (c + 1)) >> 8. Both give 0 for a = 0 and c for a = 255.
  void (*addColour)(uint32_t* words, int32_t count, uint32_t colour, bool mmxForm);
  // blendOverScaled (scale 256: blendOver) of height rows of width words;
  // the pitches are in bytes.
  void (*blendOverRect)(uint8_t* target, ptrdiff_t targetPitch, const uint8_t* source,
                        ptrdiff_t sourcePitch, int32_t width, int32_t height, uint32_t scale);
  // blendOverScaled of the walk's samples, without a line in between.
  void (*blendOverSampled)(uint32_t* target, const PXLSampleWalk& walk, int32_t count,
                           uint32_t scale);
};

// The plain kernels, one word at a time.
const PXLLineKernels& PXLPlainKernels();
// The SSE2 kernels; the plain ones where the compiler offers no SSE2.
const PXLLineKernels& PXLVectorKernels();
// The 256-bit kernels, or null when the build or the processor has no AVX2.
const PXLLineKernels* PXLAvx2Kernels();
// The vector kernels when the set holds SSE (the 256-bit ones where the
// processor has AVX2 and wideVectors allows them), else the plain ones.
const PXLLineKernels& PXLKernelsFor(uint32_t processorTypes, bool wideVectors = true);

// One word of the blend, shared by the plain kernels and the odd ends of
// the vector ones.
inline uint32_t PXLBlendOverWord(uint32_t d, uint32_t s) {
  const uint32_t k = 256 - (s >> 24);
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t value = (((d >> shift & 0xFF) * k) >> 8) + (s >> shift & 0xFF);
    result |= (value > 255 ? 255 : value) << shift;
  }
  const uint32_t alpha = 255 - (((255 - (d >> 24)) * k) >> 8);
  return result | alpha << 24;
}

inline uint32_t PXLScaleWord(uint32_t s, uint32_t scale) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8)
    result |= (((s >> shift & 0xFF) * scale) >> 8) << shift;
  return result;
}

inline uint32_t PXLSample(const PXLSampleWalk& walk, int64_t u, int64_t v) {
  uint32_t word;
  std::memcpy(&word, walk.pixels + static_cast<ptrdiff_t>(v >> 16) * walk.pitch + (u >> 16) * 4,
              sizeof word);
  return word | walk.forceAlpha;
}

inline uint32_t PXLAddColourWord(uint32_t s, uint32_t colour, bool mmxForm) {
  const uint32_t a = s >> 24;
  uint32_t result = s & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = colour >> shift & 0xFF;
    const uint32_t term = mmxForm ? (a * (c + 1)) >> 8 : (c * (a + 1)) >> 8;
    const uint32_t value = (s >> shift & 0xFF) + term;
    result |= (value > 255 ? 255 : value) << shift;
  }
  return result;
}
