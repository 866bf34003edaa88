// The line routes of RunDraw: untransformed copies, 8-bit pictures through
// their palette or the colour table, and the fetch, colour, blend pipeline.
#include <cstddef>
#include <cstring>

#include "engine/graphics/render_context.h"

namespace {

// The row offset is widened to ptrdiff_t before the multiply, so a large row times bytesPerLine is
// not computed in 32 bits.
const uint8_t* SourceRow(const PXLImageInfo& source, int32_t row) {
  return source.pixels + static_cast<ptrdiff_t>(row) * source.bytesPerLine;
}

// Reads three bytes in little-endian order, so byte 0 is the low byte and the top byte of the
// result is 0.
uint32_t Load24(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16; }

// Only the low three bytes are written, so the alpha byte of a 32-bit word is dropped.
void Store24(uint8_t* p, uint32_t word) {
  p[0] = static_cast<uint8_t>(word);
  p[1] = static_cast<uint8_t>(word >> 8);
  p[2] = static_cast<uint8_t>(word >> 16);
}

// memcpy reads the word from any address, so source rows need not be 4-byte aligned.
uint32_t Load32(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Clamps a channel sum, e.g. 200 + 100 gives 255.
uint32_t Saturate(uint32_t value) { return value > 255 ? 255 : value; }

}  // namespace

// Each row of the clipped rectangle in plan_.blit is copied as it stands when source and target
// have the same depth; 24-bit sources get alpha 0xFF and 32-bit sources lose their top byte.
void PXLRenderContext::RunCopy() {
  const PXLImageInfo& source = *plan_.source;
  const PXLBlitGeometry& g = plan_.blit;
  const int32_t sourceBytes = source.bitsPerPixel / 8;
  const int32_t targetBytes = target_->bitsPerPixel / 8;
  for (int32_t r = 0; r < g.height; ++r) {
    const uint8_t* from = SourceRow(source, g.sourceTop + r) +
                          static_cast<ptrdiff_t>(g.sourceLeft) * sourceBytes;
    uint8_t* to = TargetRow(g.targetTop + r) + static_cast<ptrdiff_t>(g.targetLeft) * targetBytes;
    if (sourceBytes == targetBytes) {
      std::memcpy(to, from, static_cast<size_t>(g.width) * static_cast<size_t>(sourceBytes));
    } else if (targetBytes == 4) {  // 24 to 32 bits: opaque
      auto* words = reinterpret_cast<uint32_t*>(to);
      for (int32_t i = 0; i < g.width; ++i) words[i] = Load24(from + 3 * i) | 0xFF000000u;
    } else {  // 32 to 24 bits
      for (int32_t i = 0; i < g.width; ++i) Store24(to + 3 * i, Load32(from + 4 * i));
    }
  }
}

// 8-bit pictures: t = 0 copies the palette entry (all four bytes on a
// 32-bit target); t > 0 mixes palette colour (256 - t) / 256 with target
// t / 256, each term floored, colour channels only.
void PXLRenderContext::RunPalette() {
  const PXLImageInfo& source = *plan_.source;
  const PXLBlitGeometry& g = plan_.blit;
  const int32_t t = plan_.transparency;
  const bool wide = target_->bitsPerPixel == 32;
  const int32_t key = keyIndex_;
  // The two tables are built once per drawing, so the inner loop only looks values up. The two
  // terms never exceed 255 together: unfloored they sum to exactly v, and flooring only lowers
  // them. With t = 64, palette 200 and target 100 give 150 + 25 = 175.
  uint8_t sourceScale[256];
  uint8_t targetScale[256];
  for (int32_t v = 0; v < 256; ++v) {
    sourceScale[v] = static_cast<uint8_t>((v * (256 - t)) >> 8);
    targetScale[v] = static_cast<uint8_t>((v * t) >> 8);
  }
  for (int32_t r = 0; r < g.height; ++r) {
    const uint8_t* indexes = SourceRow(source, g.sourceTop + r) + g.sourceLeft;
    uint8_t* to = TargetRow(g.targetTop + r) + static_cast<ptrdiff_t>(g.targetLeft) * (wide ? 4 : 3);
    for (int32_t i = 0; i < g.width; ++i) {
      const int32_t index = indexes[i];
      // With no key, keyIndex_ is -1 and never equals an index from 0 to 255; a keyed pixel leaves
      // the target untouched.
      if (index == key) continue;
      const uint32_t colour = lookup_[index];
      uint8_t* pixel = to + static_cast<ptrdiff_t>(i) * (wide ? 4 : 3);
      if (t == 0) {
        if (wide)
          std::memcpy(pixel, &colour, 4);
        else
          Store24(pixel, colour);
        continue;
      }
      // Only the three low bytes are mixed, so a 32-bit target keeps its alpha byte.
      for (int channel = 0; channel < 3; ++channel)
        pixel[channel] = static_cast<uint8_t>(sourceScale[colour >> (8 * channel) & 0xFF] +
                                              targetScale[pixel[channel]]);
    }
  }
}

// Grey levels through the colour table. Level 0 is skipped. Blending uses
// k = 255 - alpha with a rounding of 127; green and red also add bit 7 of
// the product. Without blending the table colour is added.
void PXLRenderContext::RunColourTable() {
  const PXLImageInfo& source = *plan_.source;
  const PXLBlitGeometry& g = plan_.blit;
  const int32_t step = target_->bitsPerPixel / 8;
  const bool blend = plan_.alphaBlend;
  for (int32_t r = 0; r < g.height; ++r) {
    const uint8_t* levels = SourceRow(source, g.sourceTop + r) + g.sourceLeft;
    uint8_t* pixel = TargetRow(g.targetTop + r) + static_cast<ptrdiff_t>(g.targetLeft) * step;
    for (int32_t i = 0; i < g.width; ++i, pixel += step) {
      // Level 0 leaves the target pixel as it was.
      if (levels[i] == 0) continue;
      const uint32_t entry = lookup_[levels[i]];
      // k is the weight the target keeps: an entry alpha of 255 gives k = 0, so only the table
      // colour remains.
      const uint32_t k = 255 - (entry >> 24);
      for (int channel = 0; channel < 3; ++channel) {
        const uint32_t p = entry >> (8 * channel) & 0xFF;
        if (!blend) {
          // Without blending the channels are added and clamped, e.g. target 200 plus table 100
          // gives 255.
          pixel[channel] = static_cast<uint8_t>(Saturate(pixel[channel] + p));
          continue;
        }
        // Example with k = 128 and target 201: product 25728 + 127 = 25855, and 25855 >> 8 = 100.
        // Bit 7 of the product is set, so channels 1 and 2 get 101 before adding p, while channel
        // 0 (the low byte) gets 100.
        const uint32_t product = pixel[channel] * k + 127;
        const uint32_t roundUp = channel == 0 ? 0 : (product >> 7 & 1);
        pixel[channel] = static_cast<uint8_t>(Saturate((product >> 8) + p + roundUp));
      }
    }
  }
}

// Fills line_ with count 32-bit words from one source row starting at sourceLeft; line_ must
// already hold count words.
void PXLRenderContext::FetchUntransformed(int32_t sourceRow, int32_t sourceLeft, int32_t count) {
  const PXLImageInfo& source = *plan_.source;
  const uint8_t* from = SourceRow(source, sourceRow);
  uint32_t* to = line_;
  switch (source.bitsPerPixel) {
    case 32: {
      // forceAlpha is ORed into every word; a value of 0 keeps the source's own alpha.
      const uint32_t force = plan_.pipeline.forceAlpha;
      for (int32_t i = 0; i < count; ++i) to[i] = Load32(from + 4 * (sourceLeft + i)) | force;
      break;
    }
    case 24:
      for (int32_t i = 0; i < count; ++i)
        to[i] = Load24(from + 3 * (sourceLeft + i)) | 0xFF000000u;
      break;
    case 16:
      for (int32_t i = 0; i < count; ++i) {
        // The 16-bit pixel is read little-endian. Bits 0-4, 5-9 and 10-14 each pass through
        // expand5_ into one byte, bit 15 is ignored and alpha becomes 0xFF. For example, 0x7FFF
        // gives expand5_[31] in all three bytes.
        const uint32_t v = from[2 * (sourceLeft + i)] | from[2 * (sourceLeft + i) + 1] << 8;
        to[i] = expand5_[v & 31] | expand5_[v >> 5 & 31] << 8 |
                static_cast<uint32_t>(expand5_[v >> 10 & 31]) << 16 | 0xFF000000u;
      }
      break;
    default:
      // Every other depth is read as one byte per pixel and mapped through lookup_.
      for (int32_t i = 0; i < count; ++i) to[i] = lookup_[from[sourceLeft + i]];
      break;
  }
}

// Samples at (u >> 16, v >> 16); the spans keep every sample inside the
// source rectangle.
void PXLRenderContext::FetchTransformed(int64_t u, int64_t v, int32_t count) {
  const PXLImageInfo& source = *plan_.source;
  const int64_t du = plan_.mapping.i00;
  const int64_t dv = plan_.mapping.i10;
  const ptrdiff_t pitch = source.bytesPerLine;
  const uint8_t* pixels = source.pixels;
  uint32_t* to = line_;
  // su and sv are 16.16 fixed-point coordinates; the shift keeps the whole pixel and size gives
  // the bytes per pixel.
  auto at = [&](int64_t su, int64_t sv, int32_t size) {
    return pixels + static_cast<ptrdiff_t>(sv >> 16) * pitch +
           static_cast<ptrdiff_t>(su >> 16) * size;
  };
  switch (source.bitsPerPixel) {
    case 32: {
      const uint32_t force = plan_.pipeline.forceAlpha;
      for (int32_t i = 0; i < count; ++i, u += du, v += dv) to[i] = Load32(at(u, v, 4)) | force;
      break;
    }
    case 24:
      for (int32_t i = 0; i < count; ++i, u += du, v += dv)
        to[i] = Load24(at(u, v, 3)) | 0xFF000000u;
      break;
    case 16:
      for (int32_t i = 0; i < count; ++i, u += du, v += dv) {
        const uint8_t* p = at(u, v, 2);
        const uint32_t w = p[0] | p[1] << 8;
        to[i] = expand5_[w & 31] | expand5_[w >> 5 & 31] << 8 |
                static_cast<uint32_t>(expand5_[w >> 10 & 31]) << 16 | 0xFF000000u;
      }
      break;
    default:
      for (int32_t i = 0; i < count; ++i, u += du, v += dv) to[i] = lookup_[*at(u, v, 1)];
      break;
  }
}

// Writes count words into targetRow from column targetLeft; targetY selects the matching depth row
// when the depth test is on.
void PXLRenderContext::BlendLine(uint8_t* targetRow, int32_t targetLeft, int32_t targetY,
                                 const uint32_t* words, int32_t count) {
  const PipelinePlan& p = plan_.pipeline;
  // When scaling is not fused, the words were already scaled in the colour stage or need no
  // scaling, so 256 leaves them as they are.
  const uint32_t scale = p.fuseScale ? plan_.scale : 256;
  // On a 32-bit target without a depth test the whole line goes through one kernel call. Replacing
  // copies the words, alpha included.
  if (target_->bitsPerPixel == 32 && !plan_.depthTest) {
    uint32_t* to = reinterpret_cast<uint32_t*>(targetRow) + targetLeft;
    if (!p.over)
      std::memcpy(to, words, static_cast<size_t>(count) * 4);
    else if (p.fuseScale)
      kernels_->blendOverScaled(to, words, count, scale);
    else
      kernels_->blendOver(to, words, count);
    return;
  }
  // 24-bit targets and the depth test, one pixel at a time.
  const int32_t step = target_->bitsPerPixel / 8;
  const int32_t* depthRow =
      plan_.depthTest ? reinterpret_cast<const int32_t*>(
                            depthTarget_->pixels +
                            static_cast<ptrdiff_t>(targetY) * depthTarget_->bytesPerLine) +
                            targetLeft
                      : nullptr;
  uint8_t* pixel = targetRow + static_cast<ptrdiff_t>(targetLeft) * step;
  for (int32_t i = 0; i < count; ++i, pixel += step) {
    // A pixel is skipped when plan_.depth is greater than the stored depth, so drawing happens
    // only where plan_.depth is less than or equal to it.
    if (depthRow != nullptr && plan_.depth > depthRow[i]) continue;
    const uint32_t s = scale == 256 ? words[i] : PXLScaleWord(words[i], scale);
    // A 24-bit target pixel is read with alpha 0xFF for the blend, and Store24 drops the alpha
    // again on the way out.
    const uint32_t d = step == 4 ? Load32(pixel) : Load24(pixel) | 0xFF000000u;
    const uint32_t result = p.over ? PXLBlendOverWord(d, s) : s;
    if (step == 4)
      std::memcpy(pixel, &result, 4);
    else
      Store24(pixel, result);
  }
}

void PXLRenderContext::RunPipeline() {
  const PipelinePlan& p = plan_.pipeline;
  const PXLImageInfo& source = *plan_.source;
  // The added colour is applied before the transparency scale, so the colour is scaled along with
  // the source.
  auto colourStage = [&](int32_t count) {
    if (p.addColour) kernels_->addColour(line_, count, plan_.colour, p.mmxForm);
    if (p.scale && !p.fuseScale) kernels_->scaleBytes(line_, count, plan_.scale);
  };

  if (!plan_.transformed) {
    const PXLBlitGeometry& g = plan_.blit;
    // Whole-rectangle blending needs a 32-bit target and no depth test; otherwise direct rows are
    // blended line by line below.
    if (p.direct && target_->bitsPerPixel == 32 && !plan_.depthTest) {
      // The common sprite: whole source rows blended straight in.
      kernels_->blendOverRect(
          TargetRow(g.targetTop) + 4 * static_cast<ptrdiff_t>(g.targetLeft),
          target_->bytesPerLine,
          SourceRow(source, g.sourceTop) + 4 * static_cast<ptrdiff_t>(g.sourceLeft),
          source.bytesPerLine, g.width, g.height, p.fuseScale ? plan_.scale : 256);
      return;
    }
    for (int32_t r = 0; r < g.height; ++r) {
      const int32_t row = g.targetTop + r;
      const uint32_t* words = line_;
      // Direct rows skip the fetch and the colour stage and blend the source row's words in place.
      if (p.direct) {
        words = reinterpret_cast<const uint32_t*>(SourceRow(source, g.sourceTop + r)) +
                g.sourceLeft;
      } else {
        FetchUntransformed(g.sourceTop + r, g.sourceLeft, g.width);
        colourStage(g.width);
      }
      BlendLine(TargetRow(row), g.targetLeft, row, words, g.width);
    }
    return;
  }

  const PXLInverseMapping& mapping = plan_.mapping;
  // The walker yields one span per target row from firstRow to lastRow, holding the columns whose
  // sample falls inside the source rectangle.
  PXLSpanWalker spans(mapping, clip_);
  for (int32_t rows = mapping.lastRow - mapping.firstRow + 1; rows > 0; --rows) {
    int32_t row = 0;
    int32_t first = 0;
    int32_t count = 0;
    int64_t u = 0;
    int64_t v = 0;
    // Next advances to the following row even when a row has no span, so skipping keeps the loop
    // count and the walker's rows in step.
    if (!spans.Next(&row, &first, &count, &u, &v)) continue;
    if (p.sampled) {
      // The common turned sprite: samples blended as they are read.
      const PXLSampleWalk walk{source.pixels, source.bytesPerLine, u, v, mapping.i00,
                               mapping.i10, p.forceAlpha};
      // The sampled kernel writes straight into the target row as 32-bit words, reading each
      // sample from walk; it does not go through line_ or BlendLine.
      kernels_->blendOverSampled(reinterpret_cast<uint32_t*>(TargetRow(row)) + first, walk, count,
                                 p.fuseScale ? plan_.scale : 256);
      continue;
    }
    FetchTransformed(u, v, count);
    colourStage(count);
    BlendLine(TargetRow(row), first, row, line_, count);
  }
}
