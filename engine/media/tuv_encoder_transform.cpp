/*
 * Supplies the cosine transform and the per-size tables the encoder shares with the decoder's
 * synthesis. Tables and complex-transform twiddles for each power-of-two size are built on first
 * use under call_once and then reused. A table holds band edges, from which DequantFactors
 * interpolates the band weights, and levels of pairwise turns kept as floats, which Rotate applies
 * and RotateInverse undoes. The inverse cosine reuses the forward complex transform on conjugates.
 */
#include "engine/media/tuv_encoder_transform.h"

#include <cmath>
#include <complex>
#include <memory>
#include <mutex>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kMinDegree = 5;
constexpr uint32_t kMaxDegree = 12;
// Band widths as powers of two relative to n: for n = 256 they are 4, 4, 8, 16, 32, 64, 128, which
// sum to n.
constexpr int32_t kBandSteps[7] = {-6, -6, -5, -4, -3, -2, -1};

// Turns (p, q) into (p·cos + q·sin, q·cos - p·sin), as the decoder does.
inline void TurnPair(double& p, double& q, double sine, double cosine) {
  const double a = p * cosine + q * sine;
  const double b = q * cosine - p * sine;
  p = a;
  q = b;
}

// The exact inverse of the turn above, also for angles kept as floats
// (whose sine and cosine are not quite of length one).
inline void TurnPairBack(double& p, double& q, double sine, double cosine) {
  const double length = sine * sine + cosine * cosine;
  const double a = (p * cosine - q * sine) / length;
  const double b = (q * cosine + p * sine) / length;
  p = a;
  q = b;
}

// An in-place radix-2 complex transform with the twiddles of one size.
class Fourier {
 public:
  explicit Fourier(uint32_t n) : n_(n), twiddle_(n / 2), shift_(n) {
    for (uint32_t k = 0; k < n / 2; k++) twiddle_[k] = std::polar(1.0, -2.0 * kPi * k / n);
    for (uint32_t k = 0; k < n; k++) {
      shift_[k] = std::polar(1.0, -kPi * k / (2.0 * n));
    }
  }

  void Transform(std::complex<double>* a) const {
    for (uint32_t i = 1, j = 0; i < n_; i++) {
      uint32_t bit = n_ >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(a[i], a[j]);
    }
    for (uint32_t length = 2; length <= n_; length <<= 1) {
      const uint32_t stride = n_ / length;
      for (uint32_t start = 0; start < n_; start += length) {
        for (uint32_t k = 0; k < length / 2; k++) {
          const std::complex<double> w = twiddle_[k * stride] * a[start + k + length / 2];
          a[start + k + length / 2] = a[start + k] - w;
          a[start + k] += w;
        }
      }
    }
  }

  const std::complex<double>& Shift(uint32_t k) const { return shift_[k]; }

 private:
  uint32_t n_;
  std::vector<std::complex<double>> twiddle_;
  std::vector<std::complex<double>> shift_;  // e^(-iπk / 2n)
};

const Fourier& FourierFor(uint32_t n) {
  static std::unique_ptr<Fourier> table[kMaxDegree + 1];
  static std::once_flag once[kMaxDegree + 1];
  const uint32_t degree = static_cast<uint32_t>(__builtin_ctz(n));
  std::call_once(once[degree], [&] { table[degree] = std::make_unique<Fourier>(n); });
  return *table[degree];
}

}  // namespace

TUVSubbandTables::TUVSubbandTables(uint32_t n) : n_(n) {
  const int32_t m = __builtin_ctz(n);
  double sum = 0.0;
  for (int i = 0; i < 7; i++) {
    const double width = std::ldexp(1.0, m + kBandSteps[i]);
    // Each edge is its band's centre: for n = 256, 2, 6, 12, 24, 48, 96, 192.
    edges_[i] = sum + width / 2;
    sum += width;
  }
  for (uint32_t stride = 16;; stride *= 8) {
    Level level{};
    level.stride = stride;
    level.count = n / stride;
    const double step = kPi / (2.0 * n);
    double angle[7];
    for (int i = 0; i < 7; i++) {
      double total = 1.0;
      double x = 0.0;
      for (int j = 0; j < i; j++) {
        x += stride;
        total = std::sin(angle[j]) * total + std::cos(x * step) * std::cos(angle[j]);
      }
      x += stride;
      angle[i] = std::atan2(total, std::cos(x * step));
      // Kept as floats like the decoder's, which is why TurnPairBack divides by the length.
      level.sine[i] = static_cast<float>(std::sin(angle[i]));
      level.cosine[i] = static_cast<float>(std::cos(angle[i]));
    }
    levels_.push_back(level);
    // Strides grow 16, 128, 1024 until a level has at most eight entries: n = 256 gets two levels
    // (16 entries, then 2), n = 32 only one.
    if (level.count <= 8) break;
  }
}

void TUVSubbandTables::Rotate(double* x) const {
  const Level& top = levels_.back();
  auto at = [x](const Level& level, uint32_t k) -> double& {
    // The last entry of each stride-long group: stride 16 gives entries 15, 31, 47 and so on.
    return x[level.stride * k + level.stride - 1];
  };
  for (int32_t j = static_cast<int32_t>(top.count) - 2; j >= 0; j--) {
    TurnPair(at(top, j), at(top, j + 1), top.sine[j], top.cosine[j]);
  }
  for (size_t l = levels_.size() - 1; l-- > 0;) {
    const Level& level = levels_[l];
    for (uint32_t g = 0; g < level.count; g += 8) {
      for (int32_t j = 6; j >= 0; j--) {
        TurnPair(at(level, g + j), at(level, g + j + 1), level.sine[j], level.cosine[j]);
      }
    }
  }
}

void TUVSubbandTables::RotateInverse(double* x) const {
  auto at = [x](const Level& level, uint32_t k) -> double& {
    return x[level.stride * k + level.stride - 1];
  };
  // Undoes Rotate in reverse order, lower levels first and pairs left to right; neighbouring pairs
  // share an entry, so the order matters.
  for (size_t l = 0; l + 1 < levels_.size(); l++) {
    const Level& level = levels_[l];
    for (uint32_t g = 0; g < level.count; g += 8) {
      for (uint32_t j = 0; j < 7; j++) {
        TurnPairBack(at(level, g + j), at(level, g + j + 1), level.sine[j], level.cosine[j]);
      }
    }
  }
  const Level& top = levels_.back();
  for (uint32_t j = 0; j + 1 < top.count; j++) {
    TurnPairBack(at(top, j), at(top, j + 1), top.sine[j], top.cosine[j]);
  }
}

void TUVSubbandTables::DequantFactors(uint32_t weightCode, uint32_t scaleCode,
                                      double* factors) const {
  double weight[7];
  for (int k = 0; k < 6; k++) {
    const int32_t e = static_cast<int32_t>((weightCode >> (5 * k)) & 31) - 15;
    // A 5-bit field less 15 gives a half-power of two: field 17 gives e = 2 and weight 0.5.
    weight[k] = 1.0 / std::pow(2.0, e / 2.0);
  }
  weight[6] = 1.0;
  for (uint32_t i = 0; i < n_; i++) {
    double w = 1.0;
    const double at = static_cast<double>(i);
    if (at < edges_[0]) {
      w = weight[0];
    } else if (at < edges_[6]) {
      uint32_t j = 1;
      while (at >= edges_[j]) j++;
      // Linear between band centres; below the first centre the first weight holds, from the last
      // centre on the weight is 1.
      w = weight[j - 1] +
          (at - edges_[j - 1]) * (weight[j] - weight[j - 1]) / (edges_[j] - edges_[j - 1]);
    }
    factors[i] = w;
  }
  const double gain = static_cast<double>(((weightCode >> 30) & 3) + 2) / 2.0;
  // The gain from the top two bits, 1, 1.5, 2 or 2.5, applies to entries 15, 31, 47 and on, those
  // the first rotation level turns.
  for (uint32_t i = 15; i < n_; i += 16) factors[i] *= gain;
  factors[n_ - 1] = scaleCode;
  const double scale = scaleCode * std::sqrt(2.0 / n_);
  // Each factor is what one integer stands for, scaleCode·sqrt(2/n) over the weight; the last
  // entry, set to scaleCode first, ends at sqrt(2/n).
  for (uint32_t i = 0; i < n_; i++) factors[i] = scale / factors[i];
}

const TUVSubbandTables& TUVTablesFor(uint32_t n) {
  static std::unique_ptr<TUVSubbandTables> table[kMaxDegree + 1];
  static std::once_flag once[kMaxDegree + 1];
  uint32_t degree = static_cast<uint32_t>(__builtin_ctz(n));
  // Sizes are clamped to 32..4096; n must be a non-zero power of two for its trailing zeros to
  // give its degree.
  if (degree < kMinDegree) degree = kMinDegree;
  if (degree > kMaxDegree) degree = kMaxDegree;
  std::call_once(once[degree],
                 [&] { table[degree] = std::make_unique<TUVSubbandTables>(1u << degree); });
  return *table[degree];
}

void TUVForwardCosine(const double* samples, uint32_t n, double* coefficients) {
  // Makhoul's arrangement: even samples forwards, odd samples backwards,
  // one complex transform and a quarter-sample shift.
  std::vector<std::complex<double>> v(n);
  for (uint32_t t = 0; t < n / 2; t++) {
    v[t] = samples[2 * t];
    v[n - 1 - t] = samples[2 * t + 1];
  }
  const Fourier& fourier = FourierFor(n);
  fourier.Transform(v.data());
  // A constant c with n = 4 makes v[0] = 4c and the rest zero, so coefficient 0 is c and all
  // others 0.
  coefficients[0] = v[0].real() / n;
  for (uint32_t k = 1; k < n; k++) {
    coefficients[k] = 2.0 * (v[k] * fourier.Shift(k)).real() / n;
  }
}

void TUVInverseCosine(const double* coefficients, uint32_t n, double* samples) {
  // The inverse of the arrangement above: V[k] = (C[k] - i·C[n - k]) e^(iπk/2n)
  // with C the unscaled cosine sums, then v = conj(FFT(conj(V))) / n.
  std::vector<std::complex<double>> v(n);
  v[0] = coefficients[0] * n;
  for (uint32_t k = 1; k < n; k++) {
    const double c = coefficients[k] * n / 2.0;
    const double cMirror = coefficients[n - k] * n / 2.0;
    v[k] = std::complex<double>(c, -cMirror) * std::conj(FourierFor(n).Shift(k));
  }
  // Conjugating before a forward transform gives the inverse transform's conjugate; only real
  // parts are read, so the second conjugation is not needed.
  for (auto& value : v) value = std::conj(value);
  FourierFor(n).Transform(v.data());
  for (uint32_t t = 0; t < n / 2; t++) {
    samples[2 * t] = v[t].real() / n;
    samples[2 * t + 1] = v[n - 1 - t].real() / n;
  }
}
