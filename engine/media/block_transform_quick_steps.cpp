#include "engine/media/block_transform_quick_steps.h"

#include <algorithm>
#include <cmath>

#include "engine/media/image_info.h"

namespace {

// The encoder's colour conversion (luminance (3B + 14G + 7R) / 24, then
// U = 4 (B - Y) / 7 and V = 2 (R - Y) / 3) with the divisions turned into
// products, for 16 pixels at once: divisions cost more than the rest of
// reading a macroblock.
void ConvertLine(const float blue[16], const float green[16], const float red[16], float* y,
                 float* u, float* v) {
  constexpr float kBlue = 3.0f / 24.0f, kGreen = 14.0f / 24.0f, kRed = 7.0f / 24.0f;
  constexpr float kU = 4.0f / 7.0f, kV = 2.0f / 3.0f;
  for (int x = 0; x < 16; x++) {
    const float luminance = kBlue * blue[x] + kGreen * green[x] + kRed * red[x];
    y[x] = luminance;
    u[x] = kU * (blue[x] - luminance);
    v[x] = kV * (red[x] - luminance);
  }
}

// A colour difference at half resolution, each sample the mean of the
// pixels that the decoder's enlargement gives it, weighed as it does: a
// sample y lands on line 2y whole and on the lines between it and its
// neighbours by half (the last line repeats sample 7); across, sample x
// lands on pixel 2x whole, on 2x + 1 by half (pixel 1 whole) and on
// 2x + 3 by half. Plain 2×2 means would sit half a pixel off both ways.
void HalveDifference(const float full[256], float half[64]) {
  float lines[8][16];
  for (int x = 0; x < 16; x++) {
    const float* column = full + x;
    lines[0][x] = (column[0] + 0.5f * column[16]) * (1.0f / 1.5f);
    for (int y = 1; y < 7; y++) {
      lines[y][x] = 0.25f * column[16 * (2 * y - 1)] + 0.5f * column[16 * 2 * y] +
                    0.25f * column[16 * (2 * y + 1)];
    }
    lines[7][x] = (0.5f * column[16 * 13] + column[16 * 14] + column[16 * 15]) * (1.0f / 2.5f);
  }
  for (int y = 0; y < 8; y++) {
    const float* line = lines[y];
    float* out = half + 8 * y;
    out[0] = (line[0] + line[1] + 0.5f * line[3]) * (1.0f / 2.5f);
    for (int x = 1; x < 7; x++) {
      out[x] = 0.5f * line[2 * x] + 0.25f * line[2 * x + 1] + 0.25f * line[2 * x + 3];
    }
    out[7] = (line[14] + 0.5f * line[15]) * (1.0f / 1.5f);
  }
}

}  // namespace

void ReadMacroblock(const BlockTransformSource& picture, uint32_t channels, bool bottomUp,
                    uint32_t i, uint32_t j, MacroblockSamples* mb) {
  const uint32_t bytes = static_cast<uint32_t>(picture.bitsPerPixel) / 8;
  uint32_t offsets[16];
  for (uint32_t x = 0; x < 16; x++) {
    offsets[x] = bytes * std::min<uint32_t>(16 * j + x, static_cast<uint32_t>(picture.width) - 1);
  }
  for (uint32_t y = 0; y < 16; y++) {
    const int32_t sourceY = std::min<int32_t>(static_cast<int32_t>(16 * i + y), picture.height - 1);
    const int32_t row = bottomUp ? picture.height - 1 - sourceY : sourceY;
    const uint8_t* line = picture.pixels + static_cast<intptr_t>(row) * picture.bytesPerLine;
    if (channels == 1) {
      for (uint32_t x = 0; x < 16; x++) mb->full[0][16 * y + x] = line[offsets[x]];
      continue;
    }
    float blue[16], green[16], red[16];
    for (uint32_t x = 0; x < 16; x++) {
      const uint8_t* p = line + offsets[x];
      blue[x] = p[0];
      green[x] = p[1];
      red[x] = p[2];
    }
    ConvertLine(blue, green, red, &mb->full[0][16 * y], &mb->full[1][16 * y], &mb->full[2][16 * y]);
    if (channels == 4) {
      for (uint32_t x = 0; x < 16; x++) mb->full[3][16 * y + x] = line[offsets[x] + 3];
    }
  }
  if (channels < 3) return;
  for (int c = 0; c < 2; c++) HalveDifference(mb->full[1 + c], mb->half[c]);
}

void TakeBlockSamples(const MacroblockSamples& mb, const MacroblockLayout& layout, uint32_t b,
                      float aim, float samples[64]) {
  const BlockPlace& place = layout.place[b];
  if (layout.blocksPerSide[place.channel] == 1) {
    const float* half = mb.half[place.channel - 1];
    for (int p = 0; p < 64; p++) samples[p] = half[p] + aim;
    return;
  }
  const float* full = mb.full[place.channel] + 16 * 8 * place.row + 8 * place.column;
  for (uint32_t y = 0; y < 8; y++) {
    for (uint32_t x = 0; x < 8; x++) samples[8 * y + x] = full[16 * y + x] + aim;
  }
}

float RoundingAim(int secondShift) {
  return 0.5f + 0.5f * 16385.0f / std::ldexp(1.0f, secondShift);
}

void QuantiseMacroblockQuickly(const MacroblockLayout& layout, const QuantiserTables& tables,
                               const QuickQuantiser quantisers[2], const float* blocks,
                               const float* flatDifferenceDc, int8_t scales[2], int8_t* levels) {
  const uint32_t B = layout.blocks;
  int8_t values[16 * 64];
  for (uint8_t table = 0; table < 2; table++) {
    const float* members[16];
    uint32_t places[16];
    uint32_t count = 0;
    for (uint32_t b = 0; b < B; b++) {
      if (layout.place[b].table != table) continue;
      places[count] = b;
      members[count++] = blocks + 64 * b;
    }
    if (count == 0) continue;
    const int8_t scale = quantisers[table].Quantise(members, count, values);
    scales[table] = scale;
    if (table == 1 && flatDifferenceDc) {
      uint16_t multipliers[64];
      ComputeMultipliers(tables.entries[1], scale, multipliers);
      const float reciprocal = 8.0f / static_cast<float>(std::max<int32_t>(multipliers[0], 1));
      for (uint32_t c = 0; c < count; c++) {
        int8_t* block = &values[64 * c];
        if (std::any_of(block + 1, block + 64, [](int8_t v) { return v != 0; })) continue;
        const float level = std::nearbyint((members[c][0] - *flatDifferenceDc) * reciprocal);
        block[0] = static_cast<int8_t>(std::clamp(level, -128.0f, 127.0f));
      }
    }
    for (uint32_t c = 0; c < count; c++) {
      for (uint32_t k = 0; k < 64; k++) levels[k * B + places[c]] = values[64 * c + k];
    }
  }
}
