// Band edges, rotation angles, dequantisation weights and the coefficient
// rotation of the transform sound codec.
#include <cmath>

#include "engine/media/tuv_decoder_transform.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Band widths as powers of two relative to the sub-block size.
constexpr int32_t kBandSteps[kTUVBandEdges] = {-6, -6, -5, -4, -3, -2, -1};
// Level elements whose weights the weight code's gain raises.
constexpr uint32_t kGainStride = 16;

// (p, q) → (p·cos + q·sin, q·cos - p·sin).
inline void TurnPair(float& p, float& q, float sine, float cosine) {
  const float a = p * cosine + q * sine;
  const float b = q * cosine - p * sine;
  p = a;
  q = b;
}

void BuildLevelAngles(uint32_t n, TUVRotationLevel* level) {
  // Each angle is chosen from the ones before it, so that a level element
  // rotated back into its group follows the cosine basis of its stride.
  const double step = kPi / (2.0 * n);
  const double stride = level->stride;
  double sine[kTUVLevelAngles];
  double cosine[kTUVLevelAngles];
  for (uint32_t i = 0; i < kTUVLevelAngles; i++) {
    double sum = 1.0;
    double x = 0.0;
    for (uint32_t j = 0; j < i; j++) {
      x += stride;
      sum = sine[j] * sum + std::cos(x * step) * cosine[j];
    }
    x += stride;
    const double angle = std::atan2(sum, std::cos(x * step));
    sine[i] = std::sin(angle);
    cosine[i] = std::cos(angle);
    level->sine[i] = static_cast<float>(sine[i]);
    level->cosine[i] = static_cast<float>(cosine[i]);
  }
}

}  // namespace

void BuildTUVSubBlockTables(uint32_t n, TUVSubBlockTables* tables) {
  tables->size = n;
  const int32_t m = __builtin_ctz(n);
  float sum = 0.0f;
  for (uint32_t i = 0; i < kTUVBandEdges; i++) {
    const float width = std::ldexp(1.0f, m + kBandSteps[i]);
    tables->edges[i] = sum + width / 2;
    sum += width;
  }
  tables->levelCount = 0;
  for (uint32_t stride = kGainStride; tables->levelCount < kTUVMaxRotationLevels; stride *= 8) {
    TUVRotationLevel& level = tables->levels[tables->levelCount++];
    level.stride = stride;
    level.count = n / stride;
    BuildLevelAngles(n, &level);
    if (level.count <= 8) break;
  }
}

void BuildTUVInverseWeights(const TUVSubBlockTables& tables, uint32_t weightCode,
                            uint32_t scaleCode, float* inverse) {
  const uint32_t n = tables.size;
  const float* edges = tables.edges;
  float weight[kTUVBandEdges];
  for (uint32_t k = 0; k < kTUVBandEdges - 1; k++) {
    const int32_t e = static_cast<int32_t>((weightCode >> (5 * k)) & 31) - 15;
    weight[k] = static_cast<float>(std::exp2(-0.5 * e));
  }
  weight[kTUVBandEdges - 1] = 1.0f;

  // Coefficient i lies below an edge e when i < e; between two edges its
  // weight is interpolated from their real positions.
  uint32_t i = 0;
  for (; static_cast<float>(i) < edges[0]; i++) inverse[i] = weight[0];
  for (uint32_t j = 1; j < kTUVBandEdges; j++) {
    const float from = edges[j - 1];
    const float start = weight[j - 1];
    const float slope = (weight[j] - start) / (edges[j] - from);
    for (; static_cast<float>(i) < edges[j]; i++) {
      inverse[i] = start + (static_cast<float>(i) - from) * slope;
    }
  }
  for (; i < n; i++) inverse[i] = 1.0f;

  const float gain = static_cast<float>(((weightCode >> 30) & 3) + 2) * 0.5f;
  for (uint32_t g = kGainStride - 1; g < n; g += kGainStride) inverse[g] *= gain;
  inverse[n - 1] = static_cast<float>(scaleCode);
  for (uint32_t k = 0; k < n; k++) inverse[k] = 1.0f / inverse[k];
}

void RotateTUVCoefficients(const TUVSubBlockTables& tables, float* x) {
  const TUVRotationLevel& top = tables.levels[tables.levelCount - 1];
  {
    float* element = x + top.stride - 1;
    const uint32_t s = top.stride;
    for (int32_t j = static_cast<int32_t>(top.count) - 2; j >= 0; j--) {
      TurnPair(element[s * j], element[s * (j + 1)], top.sine[j], top.cosine[j]);
    }
  }
  for (uint32_t l = tables.levelCount - 1; l-- > 0;) {
    const TUVRotationLevel& level = tables.levels[l];
    const uint32_t s = level.stride;
    for (uint32_t g = 0; g < level.count; g += 8) {
      float* element = x + s * g + s - 1;
      for (int32_t j = 6; j >= 0; j--) {
        TurnPair(element[s * j], element[s * (j + 1)], level.sine[j], level.cosine[j]);
      }
    }
  }
}
