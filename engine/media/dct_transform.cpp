#include "engine/media/dct_transform.h"

#include <cmath>
#include <numbers>

#include "engine/media/block_transform_tables.h"

namespace {

int16_t Saturate16(int32_t v) {
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// The vector unit's sum of products: 32 bits, wrapping around.
int32_t WrappedDot(const int16_t* a, const int16_t* b, int stride) {
  uint32_t sum = 0;
  for (int i = 0; i < 8; i++) {
    sum += static_cast<uint32_t>(static_cast<int32_t>(a[i]) * b[i * stride]);
  }
  return static_cast<int32_t>(sum);
}

}  // namespace

void InverseCosineTransformPlain(int16_t block[64], int firstShift, int secondShift) {
  int16_t t[8][8];  // t[x][v]
  for (int v = 0; v < 8; v++) {
    for (int x = 0; x < 8; x++) {
      t[x][v] = Saturate16(WrappedDot(block + 8 * v, kInverseCosine[x], 1) >> firstShift);
    }
  }
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) {
      block[8 * y + x] = Saturate16(WrappedDot(t[x], kInverseCosine[y], 1) >> secondShift);
    }
  }
}

void InverseCosineTransform(int16_t block[64], int firstShift, int secondShift) {
  if (!InverseCosineTransformVector(block, firstShift, secondShift)) {
    InverseCosineTransformPlain(block, firstShift, secondShift);
  }
}

InverseCosineTransformFunc SelectInverseCosineTransform() {
  if (InverseCosineTransformFunc avx2 = InverseCosineTransformAvx2()) return avx2;
  return InverseCosineTransform;
}

void ForwardCosineTransform(const float samples[64], int firstShift, int secondShift,
                            float coefficients[64]) {
  // The inverse is out = g Σ_v Σ_u X[v][u] c(u, x) c(v, y) with c the
  // cosines and g = 2^28 / 2^(firstShift + secondShift); the cosines are
  // orthogonal with Σ_x c(u, x)² = 8 for u = 0 and 4 otherwise. Each pass
  // works on all eight frequencies of a row at once (the loops the
  // compiler turns into vector code), adding up in the same order as a
  // sum per frequency would.
  struct Basis {
    float c[8][8];  // c[t][k] = cos(π(2t + 1)k / 16)
  };
  static const Basis cosines = [] {
    Basis b{};
    for (int t = 0; t < 8; t++) {
      for (int k = 0; k < 8; k++) {
        b.c[t][k] = static_cast<float>(std::cos(std::numbers::pi * (2 * t + 1) * k / 16.0));
      }
    }
    return b;
  }();
  constexpr float kNorm[8] = {0.125f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
  const auto& basis = cosines.c;
  const float inverseGain = std::ldexp(1.0f, firstShift + secondShift - 28);  // a power of two
  float rows[8][8];  // rows[y][u]
  for (int y = 0; y < 8; y++) {
    float sum[8] = {};
    for (int x = 0; x < 8; x++) {
      const float sample = samples[8 * y + x];
      for (int u = 0; u < 8; u++) sum[u] += sample * basis[x][u];
    }
    for (int u = 0; u < 8; u++) rows[y][u] = sum[u] * kNorm[u];
  }
  for (int v = 0; v < 8; v++) {
    float sum[8] = {};
    for (int y = 0; y < 8; y++) {
      const float c = basis[y][v];
      for (int u = 0; u < 8; u++) sum[u] += rows[y][u] * c;
    }
    for (int u = 0; u < 8; u++) coefficients[8 * v + u] = sum[u] * kNorm[v] * inverseGain;
  }
}
