// The fast inverse cosine transform of the transform sound codec.
//
// Splitting X into its even and odd entries,
//   y[t]         = E[t] + O[t]
//   y[n - 1 - t] = E[t] - O[t]      (t < n/2)
// where E is the same transform of the even entries (size n/2) and O the
// quarter-wave transform of the odd ones. The quarter-wave transform of m
// values pairs x[2j] with x[m-1-2j] into m/2 complex values, turns them by
// e^(-iπj/m), runs an m/2-point Fourier transform and turns the result by
// e^(-iπ(4j+1)/(4m)): its real parts are the even outputs, its negated
// imaginary parts the odd outputs counted from the end. Every step is a
// rotation or a sum, so float rounding stays small at every size.
#include <cmath>
#include <cstring>

#include "engine/core/heap.h"
#include "engine/media/tuv_decoder_transform.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t BitReverse(uint32_t value, uint32_t bits) {
  uint32_t result = 0;
  for (uint32_t b = 0; b < bits; b++) result |= ((value >> b) & 1) << (bits - 1 - b);
  return result;
}

// One group of a radix-2 stage: a += b·w, b = a - b·w with
// w = e^(-iπk/h) = wc - i·ws.
void Butterflies(float* __restrict ar, float* __restrict ai, float* __restrict br,
                 float* __restrict bi, const float* __restrict wc, const float* __restrict ws,
                 uint32_t h) {
  for (uint32_t k = 0; k < h; k++) {
    const float xr = br[k] * wc[k] + bi[k] * ws[k];
    const float xi = bi[k] * wc[k] - br[k] * ws[k];
    br[k] = ar[k] - xr;
    bi[k] = ai[k] - xi;
    ar[k] += xr;
    ai[k] += xi;
  }
}

// low holds E; low[t] = E[t] + O[t] and high[half - 1 - t] = E[t] - O[t].
void CombineHalves(float* __restrict low, float* __restrict high, const float* __restrict odd,
                   uint32_t half) {
  for (uint32_t t = 0; t < half; t++) {
    const float e = low[t];
    low[t] = e + odd[t];
    high[half - 1 - t] = e - odd[t];
  }
}

}  // namespace

bool TUVCosineTransform::Build(uint32_t maxSize) {
  Release();
  if (maxSize < kBaseSize || maxSize > kTUVMaxSubBlock || (maxSize & (maxSize - 1)) != 0) {
    return false;
  }
  // Six float tables and the reversal table, each indexed up to maxSize/2.
  const size_t entries = maxSize / 2;
  const size_t bytes = entries * (6 * sizeof(float) + sizeof(uint16_t));
  tables_ = static_cast<float*>(yamHeapAllocate(nullptr, bytes, kYamHeapZeroFill));
  if (!tables_) return false;
  maxSize_ = maxSize;
  preCosine_ = tables_;
  preSine_ = preCosine_ + entries;
  postCosine_ = preSine_ + entries;
  postSine_ = postCosine_ + entries;
  twiddleCosine_ = postSine_ + entries;
  twiddleSine_ = twiddleCosine_ + entries;
  reversal_ = reinterpret_cast<uint16_t*>(twiddleSine_ + entries);

  for (uint32_t t = 0; t < kBaseSize; t++) {
    for (uint32_t k = 0; k < kBaseSize; k++) {
      base_[t * kBaseSize + k] =
          static_cast<float>(std::cos(kPi * (2.0 * t + 1.0) * k / (2.0 * kBaseSize)));
    }
  }
  // Quarter-wave sizes m = 8 .. maxSize/2.
  for (uint32_t m = kBaseSize; m <= maxSize / 2; m *= 2) {
    const uint32_t half = m / 2;
    for (uint32_t j = 0; j < half; j++) {
      const double pre = kPi * j / m;
      const double post = kPi * (4.0 * j + 1.0) / (4.0 * m);
      preCosine_[half + j] = static_cast<float>(std::cos(pre));
      preSine_[half + j] = static_cast<float>(std::sin(pre));
      postCosine_[half + j] = static_cast<float>(std::cos(post));
      postSine_[half + j] = static_cast<float>(std::sin(post));
    }
  }
  // Fourier sizes f = 4 .. maxSize/4 and their stage twiddles e^(-iπk/h).
  for (uint32_t f = 1, bits = 0; f <= maxSize / 4; f *= 2, bits++) {
    for (uint32_t i = 0; i < f; i++) reversal_[f + i] = static_cast<uint16_t>(BitReverse(i, bits));
  }
  for (uint32_t h = 1; h < maxSize / 4; h *= 2) {
    for (uint32_t k = 0; k < h; k++) {
      twiddleCosine_[h + k] = static_cast<float>(std::cos(kPi * k / h));
      twiddleSine_[h + k] = static_cast<float>(std::sin(kPi * k / h));
    }
  }
  return true;
}

void TUVCosineTransform::Release() {
  yamHeapFree(nullptr, tables_, 0);
  tables_ = nullptr;
  maxSize_ = 0;
}

void TUVCosineTransform::Fourier(float* re, float* im, uint32_t size) const {
  for (uint32_t i = 0; i < size; i += 2) {
    const float ar = re[i], ai = im[i], br = re[i + 1], bi = im[i + 1];
    re[i] = ar + br;
    im[i] = ai + bi;
    re[i + 1] = ar - br;
    im[i + 1] = ai - bi;
  }
  for (uint32_t h = 2; h < size; h *= 2) {
    for (uint32_t g = 0; g < size; g += 2 * h) {
      Butterflies(re + g, im + g, re + g + h, im + g + h, twiddleCosine_ + h, twiddleSine_ + h, h);
    }
  }
}

void TUVCosineTransform::QuarterWave(float* x, uint32_t m, float* scratch) const {
  const uint32_t half = m / 2;
  float* re = scratch;
  float* im = scratch + half;
  const float* pc = preCosine_ + half;
  const float* ps = preSine_ + half;
  const uint16_t* reversal = reversal_ + half;
  for (uint32_t j = 0; j < half; j++) {
    const float a = x[2 * j];
    const float b = x[m - 1 - 2 * j];
    const uint32_t r = reversal[j];
    re[r] = a * pc[j] + b * ps[j];
    im[r] = b * pc[j] - a * ps[j];
  }
  Fourier(re, im, half);
  const float* qc = postCosine_ + half;
  const float* qs = postSine_ + half;
  for (uint32_t j = 0; j < half; j++) {
    x[2 * j] = re[j] * qc[j] + im[j] * qs[j];
    x[m - 1 - 2 * j] = re[j] * qs[j] - im[j] * qc[j];
  }
}

void TUVCosineTransform::Inverse(const float* in, float* out, uint32_t n, float* scratch) const {
  if (n <= kBaseSize) {
    float x[kBaseSize];
    std::memcpy(x, in, sizeof(x));
    for (uint32_t t = 0; t < kBaseSize; t++) {
      const float* row = base_ + t * kBaseSize;
      float sum = 0.0f;
      for (uint32_t k = 0; k < kBaseSize; k++) sum += row[k] * x[k];
      out[t] = sum;
    }
    return;
  }
  const uint32_t half = n / 2;
  float* __restrict even = scratch;
  float* __restrict odd = scratch + half;
  for (uint32_t k = 0; k < half; k++) {
    even[k] = in[2 * k];
    odd[k] = in[2 * k + 1];
  }
  QuarterWave(odd, half, scratch + n);
  Inverse(even, out, half, scratch + n);
  CombineHalves(out, out + half, odd, half);
}
