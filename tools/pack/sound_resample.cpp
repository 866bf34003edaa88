#include "sound_resample.h"

#include <algorithm>
#include <cmath>

namespace pack {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Input samples on each side of an output sample.
constexpr int32_t kHalfTaps = 24;
// A little below the lower Nyquist frequency, so that the window's
// transition band does not fold back.
constexpr double kPassBand = 0.92;

// Blackman window over -1 .. 1.
double Window(double x) {
  if (x <= -1.0 || x >= 1.0) return 0.0;
  return 0.42 + 0.5 * std::cos(kPi * x) + 0.08 * std::cos(2.0 * kPi * x);
}

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

}  // namespace

std::vector<int16_t> ResampleSound(const std::vector<int16_t>& samples, uint32_t channels,
                                   uint32_t fromRate, uint32_t toRate) {
  const auto frames = static_cast<int64_t>(samples.size() / channels);
  const auto outFrames = static_cast<int64_t>(
      std::llround(static_cast<double>(frames) * toRate / fromRate));
  std::vector<int16_t> out(static_cast<size_t>(outFrames) * channels);
  if (frames == 0) return out;
  const double step = static_cast<double>(fromRate) / toRate;
  // Going down in rate, the filter narrows with it (and spans more input).
  const double cutoff = kPassBand * std::min(1.0, 1.0 / step);
  const double span = kHalfTaps / cutoff;
  std::vector<double> weights;
  for (int64_t t = 0; t < outFrames; t++) {
    const double centre = t * step;
    const auto first = static_cast<int64_t>(std::ceil(centre - span));
    const auto last = static_cast<int64_t>(std::floor(centre + span));
    weights.clear();
    double total = 0.0;
    for (int64_t k = first; k <= last; k++) {
      const double x = k - centre;
      const double w = cutoff * Sinc(cutoff * x) * Window(x / span);
      weights.push_back(w);
      total += w;
    }
    for (uint32_t c = 0; c < channels; c++) {
      double sum = 0.0;
      for (int64_t k = first; k <= last; k++) {
        // The edges repeat the first and last frames.
        const int64_t source = std::clamp<int64_t>(k, 0, frames - 1);
        sum += weights[static_cast<size_t>(k - first)] *
               samples[static_cast<size_t>(source) * channels + c];
      }
      sum /= total;
      out[static_cast<size_t>(t) * channels + c] =
          static_cast<int16_t>(std::lround(std::clamp(sum, -32768.0, 32767.0)));
    }
  }
  return out;
}

}  // namespace pack
