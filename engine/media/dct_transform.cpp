#include "engine/media/dct_transform.h"

#include <array>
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

// out[k][x] = Σ_t c(k, t) in[t][x] for the eight columns x at once, with
// c(k, t) = cos(π(2t + 1)k / 16): the even frequencies from the sums of
// rows t and 7 - t, the odd ones from their differences.
void CosineSums(const float in[8][8], float out[8][8]) {
  static const auto cosine = [] {
    std::array<std::array<float, 8>, 8> c{};
    for (int k = 0; k < 8; k++) {
      for (int t = 0; t < 8; t++) {
        c[k][t] = static_cast<float>(std::cos(std::numbers::pi * (2 * t + 1) * k / 16.0));
      }
    }
    return c;
  }();
  float sum[4][8], difference[4][8];
  for (int t = 0; t < 4; t++) {
    for (int x = 0; x < 8; x++) {
      sum[t][x] = in[t][x] + in[7 - t][x];
      difference[t][x] = in[t][x] - in[7 - t][x];
    }
  }
  // Frequencies 0 and 4 are even about the middle of the sums, 2 and 6 odd.
  float outer[8], inner[8], outerDifference[8], innerDifference[8];
  for (int x = 0; x < 8; x++) {
    outer[x] = sum[0][x] + sum[3][x];
    inner[x] = sum[1][x] + sum[2][x];
    outerDifference[x] = sum[0][x] - sum[3][x];
    innerDifference[x] = sum[1][x] - sum[2][x];
  }
  for (int x = 0; x < 8; x++) {
    out[0][x] = outer[x] + inner[x];
    out[4][x] = cosine[4][0] * outer[x] + cosine[4][1] * inner[x];
    out[2][x] = cosine[2][0] * outerDifference[x] + cosine[2][1] * innerDifference[x];
    out[6][x] = cosine[6][0] * outerDifference[x] + cosine[6][1] * innerDifference[x];
  }
  for (int k = 1; k < 8; k += 2) {
    const float c0 = cosine[k][0], c1 = cosine[k][1], c2 = cosine[k][2], c3 = cosine[k][3];
    for (int x = 0; x < 8; x++) {
      out[k][x] = c0 * difference[0][x] + c1 * difference[1][x] + c2 * difference[2][x] +
                  c3 * difference[3][x];
    }
  }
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
  // orthogonal with Σ_x c(u, x)² = 8 for u = 0 and 4 otherwise. Down the
  // columns, then (transposed) along the rows.
  float sums[8][8], turned[8][8], both[8][8];
  CosineSums(reinterpret_cast<const float(*)[8]>(samples), sums);  // sums[v][x]
  for (int v = 0; v < 8; v++) {
    for (int x = 0; x < 8; x++) turned[x][v] = sums[v][x];
  }
  CosineSums(turned, both);  // both[u][v]
  static const auto scales = [] {
    std::array<float, 64> s{};
    constexpr float kNorm[8] = {0.125f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    for (int k = 0; k < 64; k++) s[k] = kNorm[k / 8] * kNorm[k % 8];
    return s;
  }();
  const float inverseGain = std::ldexp(1.0f, firstShift + secondShift - 28);
  for (int v = 0; v < 8; v++) {
    for (int u = 0; u < 8; u++) {
      coefficients[8 * v + u] = both[u][v] * scales[8 * v + u] * inverseGain;
    }
  }
}
