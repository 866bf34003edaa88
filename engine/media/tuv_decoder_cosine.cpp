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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Two radix-2 stages at once over 4h points held as quarters p, q, r, s:
// stage h joins (p, q) and (r, s) with w = e^(-iπk/h), stage 2h then joins
// (p, r) with e^(-iπk/2h) and (q, s) with e^(-iπ(k+h)/2h). The same sums as
// two Butterflies passes, with half the loads and stores.
void DoubleButterflies(float* __restrict pr, float* __restrict pi, float* __restrict qr,
                       float* __restrict qi, float* __restrict rr, float* __restrict ri,
                       float* __restrict sr, float* __restrict si, const float* __restrict wc,
                       const float* __restrict ws, const float* __restrict vc,
                       const float* __restrict vs, uint32_t h) {
  for (uint32_t k = 0; k < h; k++) {
    const float xr = qr[k] * wc[k] + qi[k] * ws[k];
    const float xi = qi[k] * wc[k] - qr[k] * ws[k];
    const float yr = sr[k] * wc[k] + si[k] * ws[k];
    const float yi = si[k] * wc[k] - sr[k] * ws[k];
    const float ar = pr[k] + xr, ai = pi[k] + xi;
    const float br = pr[k] - xr, bi = pi[k] - xi;
    const float cr = rr[k] + yr, ci = ri[k] + yi;
    const float dr = rr[k] - yr, di = ri[k] - yi;
    const float zr = cr * vc[k] + ci * vs[k];
    const float zi = ci * vc[k] - cr * vs[k];
    const float ur = dr * vc[k + h] + di * vs[k + h];
    const float ui = di * vc[k + h] - dr * vs[k + h];
    pr[k] = ar + zr;
    pi[k] = ai + zi;
    rr[k] = ar - zr;
    ri[k] = ai - zi;
    qr[k] = br + ur;
    qi[k] = bi + ui;
    sr[k] = br - ur;
    si[k] = bi - ui;
  }
}

// low holds E; low[t] = E[t] + O[t] and high[half - 1 - t] = E[t] - O[t].
// half is a multiple of four.
void CombineHalves(float* __restrict low, float* __restrict high, const float* __restrict odd,
                   uint32_t half) {
#if defined(__SSE2__)
  for (uint32_t t = 0; t < half; t += 4) {
    const __m128 e = _mm_loadu_ps(low + t);
    const __m128 o = _mm_loadu_ps(odd + t);
    const __m128 difference = _mm_sub_ps(e, o);
    const __m128 reversed = _mm_shuffle_ps(difference, difference, _MM_SHUFFLE(0, 1, 2, 3));
    _mm_storeu_ps(low + t, _mm_add_ps(e, o));
    _mm_storeu_ps(high + half - 4 - t, reversed);
  }
#else
  for (uint32_t t = 0; t < half; t++) {
    const float e = low[t];
    low[t] = e + odd[t];
    high[half - 1 - t] = e - odd[t];
  }
#endif
}

// x[2j] = even[j] and x[2j + 1] = odd[half - 1 - j]; half is a multiple of
// four.
void InterleaveReversed(const float* __restrict even, const float* __restrict odd,
                        float* __restrict x, uint32_t half) {
#if defined(__SSE2__)
  for (uint32_t j = 0; j < half; j += 4) {
    const __m128 u = _mm_loadu_ps(even + j);
    const __m128 backward = _mm_loadu_ps(odd + half - 4 - j);
    const __m128 v = _mm_shuffle_ps(backward, backward, _MM_SHUFFLE(0, 1, 2, 3));
    _mm_storeu_ps(x + 2 * j, _mm_unpacklo_ps(u, v));
    _mm_storeu_ps(x + 2 * j + 4, _mm_unpackhi_ps(u, v));
  }
#else
  for (uint32_t j = 0; j < half; j++) {
    x[2 * j] = even[j];
    x[2 * j + 1] = odd[half - 1 - j];
  }
#endif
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
  // The first two radix-2 stages at once (size is at least 4): their
  // twiddles are 1 and -i.
  for (uint32_t i = 0; i < size; i += 4) {
    const float s0r = re[i] + re[i + 1], s0i = im[i] + im[i + 1];
    const float d0r = re[i] - re[i + 1], d0i = im[i] - im[i + 1];
    const float s1r = re[i + 2] + re[i + 3], s1i = im[i + 2] + im[i + 3];
    const float d1r = re[i + 2] - re[i + 3], d1i = im[i + 2] - im[i + 3];
    re[i] = s0r + s1r;
    im[i] = s0i + s1i;
    re[i + 2] = s0r - s1r;
    im[i + 2] = s0i - s1i;
    re[i + 1] = d0r + d1i;
    im[i + 1] = d0i - d1r;
    re[i + 3] = d0r - d1i;
    im[i + 3] = d0i + d1r;
  }
  uint32_t h = 4;
  for (; 4 * h <= size; h *= 4) {
    const float* wc = twiddleCosine_ + h;
    const float* ws = twiddleSine_ + h;
    const float* vc = twiddleCosine_ + 2 * h;
    const float* vs = twiddleSine_ + 2 * h;
    for (uint32_t g = 0; g < size; g += 4 * h) {
      float* r = re + g;
      float* i = im + g;
      DoubleButterflies(r, i, r + h, i + h, r + 2 * h, i + 2 * h, r + 3 * h, i + 3 * h, wc, ws, vc,
                        vs, h);
    }
  }
  if (h < size) {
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
  uint32_t j = 0;
#if defined(__SSE2__)
  // Four pairs at a time (half is a multiple of four): a = x[2j ..] and
  // b = x[m - 1 - 2j ..] counted backwards.
  for (; j < half; j += 4) {
    const __m128 front0 = _mm_loadu_ps(x + 2 * j);
    const __m128 front1 = _mm_loadu_ps(x + 2 * j + 4);
    const __m128 back0 = _mm_loadu_ps(x + m - 8 - 2 * j);
    const __m128 back1 = _mm_loadu_ps(x + m - 4 - 2 * j);
    const __m128 a = _mm_shuffle_ps(front0, front1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 b = _mm_shuffle_ps(back1, back0, _MM_SHUFFLE(1, 3, 1, 3));
    const __m128 c = _mm_loadu_ps(pc + j);
    const __m128 s = _mm_loadu_ps(ps + j);
    alignas(16) float real[4];
    alignas(16) float imaginary[4];
    _mm_store_ps(real, _mm_add_ps(_mm_mul_ps(a, c), _mm_mul_ps(b, s)));
    _mm_store_ps(imaginary, _mm_sub_ps(_mm_mul_ps(b, c), _mm_mul_ps(a, s)));
    for (uint32_t k = 0; k < 4; k++) {
      const uint32_t r = reversal[j + k];
      re[r] = real[k];
      im[r] = imaginary[k];
    }
  }
#endif
  for (; j < half; j++) {
    const float a = x[2 * j];
    const float b = x[m - 1 - 2 * j];
    const uint32_t r = reversal[j];
    re[r] = a * pc[j] + b * ps[j];
    im[r] = b * pc[j] - a * ps[j];
  }
  Fourier(re, im, half);
  const float* __restrict qc = postCosine_ + half;
  const float* __restrict qs = postSine_ + half;
  float* __restrict u = re;
  float* __restrict v = im;
  for (uint32_t k = 0; k < half; k++) {
    const float r = u[k];
    const float i = v[k];
    u[k] = r * qc[k] + i * qs[k];
    v[k] = r * qs[k] - i * qc[k];
  }
  // x[m - 1 - 2j] = v[j] is x[2j' + 1] = v[half - 1 - j'].
  InterleaveReversed(u, v, x, half);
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
