#include "engine/media/block_transform_quantiser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/media/block_transform_tables.h"

namespace {

// The usual luminance and chrominance tables (natural order) that the
// quality setting scales, as in common JPEG encoders.
constexpr uint8_t kLuminanceSteps[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChrominanceSteps[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The smallest DC steps that keep a block's DC within a signed byte:
// luminance DC reaches 4 × 255, colour-difference DC ±4 × 128.
constexpr float kMinimumDcStep[2] = {1020.0f / 127.0f, 512.0f / 127.0f};

constexpr int32_t kScaleSearch = 24;  // how far a macroblock's scale may rise

// Scale factor of a scale byte relative to 8 × (q + 1), without rounding.
float ScaleFactor(int32_t scale) {
  const int32_t shift = (scale >> 1) + 3;
  return std::ldexp((scale & 1) ? 1.5f : 1.0f, shift - 3);
}

}  // namespace

QuantiserTables BuildQuantiserTables(int32_t quality) {
  quality = std::clamp(quality, 1, 100);
  const int32_t percent = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  QuantiserTables out{};
  for (int t = 0; t < 2; t++) {
    const uint8_t* base = t == 0 ? kLuminanceSteps : kChrominanceSteps;
    float wanted[64];
    for (int k = 0; k < 64; k++) {
      const int position = kZigzag[k];
      const int32_t step = std::clamp((base[position] * percent + 50) / 100, 1, 255);
      // The inverse transform weights frequency 0 by 1 where the
      // orthonormal one weights it by 1/√2: along each direction where the
      // frequency is 0 a coefficient is the orthonormal one / √2.
      const int u = position % 8, v = position / 8;
      wanted[k] = static_cast<float>(step) * (u == 0 ? std::sqrt(0.5f) : 1.0f) *
                  (v == 0 ? std::sqrt(0.5f) : 1.0f);
    }
    wanted[0] = std::max(wanted[0], kMinimumDcStep[t] * 1.01f);
    const float largest = *std::max_element(wanted, wanted + 64);
    int32_t scale = -40;
    while (largest / ScaleFactor(scale) > 256.0f) scale++;
    out.baseScale[t] = static_cast<int8_t>(scale);
    for (int k = 0; k < 64; k++) {
      const float entry = std::round(wanted[k] / ScaleFactor(scale)) - 1.0f;
      out.entries[t][k] = static_cast<uint8_t>(std::clamp(entry, 0.0f, 255.0f));
    }
  }
  return out;
}

void StepsAtScale(const uint8_t table[64], int8_t scale, float steps[64]) {
  uint16_t multipliers[64];
  ComputeMultipliers(table, scale, multipliers);
  for (int k = 0; k < 64; k++) steps[k] = multipliers[k] / 8.0f;
}

// True when every multiplier of the table at this scale is exact in 16 bits.
static bool MultipliersFit(const uint8_t table[64], int32_t scale) {
  const uint8_t largest = *std::max_element(table, table + 64);
  return (largest + 1.0f) * 8.0f * ScaleFactor(scale) <= 65535.0f;
}

int8_t QuantiseBlocks(const float* const* blocks, uint32_t count, const uint8_t table[64],
                      int8_t baseScale, int8_t* out) {
  int32_t limit = std::min(baseScale + kScaleSearch, 127);
  while (limit > baseScale && !MultipliersFit(table, limit)) limit--;
  // Errors of frequency-0 rows and columns count more in the picture (the
  // coefficients are the orthonormal ones / √2 along such a direction).
  static const float* const weights = [] {
    static float w[64];
    for (int k = 0; k < 64; k++) {
      const int position = kZigzag[k];
      w[k] = (position % 8 == 0 ? 2.0f : 1.0f) * (position / 8 == 0 ? 2.0f : 1.0f);
    }
    return w;
  }();
  // From the finest scale up: clipping a few large values can cost less
  // than coarser steps for every value of the table (the DC above all), so
  // the scale with the smallest error wins; the search ends at the first
  // scale where nothing is clipped.
  int8_t candidate[16 * 64];
  float bestError = INFINITY;
  int32_t best = baseScale;
  for (int32_t scale = baseScale;; scale++) {
    float steps[64];
    StepsAtScale(table, static_cast<int8_t>(scale), steps);
    bool clipped = false;
    float error = 0;
    for (uint32_t b = 0; b < count; b++) {
      for (int k = 0; k < 64; k++) {
        const float step = std::max(steps[k], 1.0f / 8);
        const float x = blocks[b][k] / step;
        // A dead zone around 0 for the higher frequencies: small values
        // cost more bits than they give back.
        const float bias = k == 0 ? 0.5f : 0.38f;
        float rounded = std::copysign(std::floor(std::fabs(x) + bias), x);
        if (rounded > 127.0f || rounded < -128.0f) {
          clipped = true;
          rounded = std::clamp(rounded, -128.0f, 127.0f);
        }
        const float difference = (x - rounded) * step;
        error += weights[k] * difference * difference;
        candidate[64 * b + k] = static_cast<int8_t>(rounded);
      }
    }
    if (error < bestError) {
      bestError = error;
      best = scale;
      std::memcpy(out, candidate, 64 * count);
    }
    if (!clipped || scale >= limit) return static_cast<int8_t>(best);
  }
}
