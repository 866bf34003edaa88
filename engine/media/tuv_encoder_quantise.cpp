#include "engine/media/tuv_encoder_quantise.h"

#include <algorithm>
#include <cmath>

#include "engine/media/tuv_encoder.h"
#include "engine/media/tuv_encoder_transform.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kExponentBias = 15;
constexpr int32_t kLargestExponent = 16;
// Rounding towards zero a little: values just above half a step are not
// worth their bits.
constexpr double kRoundingOffset = 0.4;
constexpr int32_t kLargestInteger = 32767;
constexpr double kDefaultStep = 400.0;
// A loud band may take a step of this share of its root mean square (34 dB
// below the band) where that is coarser than the floor's step.
constexpr double kLoudBandShare = 0.02;

bool UsesAllEntries(const TUVSubBlock& sub) { return sub.kind == TUVSubBlockKind::kOrdinary; }

}  // namespace

TUVQuantiser::TUVQuantiser(int quality) {
  quality = std::clamp(quality, 1, 100);
  // The default quality quantises with a step of 400 (on the scale of an
  // orthonormal transform of 16-bit samples), about 33 dB below typical
  // music; every 10 quality points halve or double the step.
  step = std::clamp(kDefaultStep * std::pow(2.0, (kTUVDefaultQuality - quality) / 10.0), 1.0,
                    65535.0);
  // Below the top qualities a loud band hides a coarser step of its own.
  bandShare = quality >= 90 ? 0.0 : kLoudBandShare;
}

void TUVQuantiser::ChooseCodes(const std::vector<const TUVSubBlock*>& subs, uint32_t* weightCode,
                               uint32_t* scaleCode) const {
  const uint32_t n = subs[0]->size;
  const TUVSubbandTables& tables = TUVTablesFor(n);
  const double* edges = tables.BandEdges();
  const double scale = std::clamp(std::round(step), 1.0, 65535.0);
  // The values are on the decoder's scale: b·sqrt(2/n) per step.
  const double unit = std::sqrt(2.0 / n);
  uint32_t code = 0;
  for (uint32_t k = 0; k < 6; k++) {
    // The coefficients i with edge k <= i < edge k + 1.
    const auto from = k == 0 ? 0u : static_cast<uint32_t>(std::ceil(edges[k]));
    const auto to = static_cast<uint32_t>(std::ceil(edges[k + 1]));
    double sum = 0.0;
    uint32_t count = 0;
    for (const TUVSubBlock* sub : subs) {
      const uint32_t first = UsesAllEntries(*sub) ? from : (from | 1);
      const uint32_t stride = UsesAllEntries(*sub) ? 1 : 2;
      for (uint32_t i = first; i < to; i += stride) {
        sum += sub->values[i] * sub->values[i];
        count++;
      }
    }
    const double rms = count > 0 ? std::sqrt(sum / count) / unit : 0.0;
    const double wanted = std::max(scale, bandShare * rms);
    int32_t exponent = static_cast<int32_t>(std::lround(2.0 * std::log2(wanted / scale)));
    exponent = std::clamp(exponent, -kExponentBias, kLargestExponent);
    code |= static_cast<uint32_t>(exponent + kExponentBias) << (5 * k);
  }
  *weightCode = code;  // level gain code 0: gain 1

  // The integers are 16-bit: a sub-block too loud for the step gets a
  // larger scale (the weights scale with it, all but the last entry's).
  std::vector<double> factors(n);
  tables.DequantFactors(code, static_cast<uint32_t>(scale), factors.data());
  double needed = scale;
  for (const TUVSubBlock* sub : subs) {
    for (uint32_t i = 0; i + 1 < n; i++) {
      const double ratio = std::fabs(sub->values[i]) / factors[i];
      if (ratio >= kLargestInteger) needed = std::max(needed, scale * (ratio + 1.0) / kLargestInteger);
    }
  }
  *scaleCode = static_cast<uint32_t>(std::min(std::ceil(needed), 65535.0));
}

void TUVQuantiser::Quantise(const TUVSubBlock& sub, uint32_t weightCode, uint32_t scaleCode,
                            std::vector<int32_t>* integers) {
  const uint32_t n = sub.size;
  std::vector<double> factors(n);
  TUVTablesFor(n).DequantFactors(weightCode, scaleCode, factors.data());
  integers->clear();
  const uint32_t first = UsesAllEntries(sub) ? 0 : 1;
  const uint32_t stride = UsesAllEntries(sub) ? 1 : 2;
  for (uint32_t i = first; i < n; i += stride) {
    const double ratio = std::fabs(sub.values[i]) / factors[i];
    auto q = static_cast<int32_t>(std::min(std::floor(ratio + kRoundingOffset),
                                           static_cast<double>(kLargestInteger)));
    integers->push_back(sub.values[i] < 0 ? -q : q);
  }
}

namespace {

// The angle (in eighths of π) whose turn leaves the least in sum of
// magnitudes over the given entries; applies it.
uint32_t TurnPairBest(std::vector<double>& x, std::vector<double>& y, uint32_t first,
                      uint32_t stride, uint32_t angles, double step) {
  uint32_t best = 0;
  double bestCost = 0.0;
  for (uint32_t r = 0; r < angles; r++) {
    const double c = std::cos(r * kPi / 8.0);
    const double s = std::sin(r * kPi / 8.0);
    // About the bits the pair costs: a value spends the logarithm of its
    // size in steps, so noise moved into a quiet channel counts fully.
    double cost = 0.0;
    for (size_t i = first; i < x.size(); i += stride) {
      cost += std::log2(1.0 + std::fabs(x[i] * c + y[i] * s) / step) +
              std::log2(1.0 + std::fabs(y[i] * c - x[i] * s) / step);
    }
    if (r == 0 || cost < bestCost) {
      best = r;
      bestCost = cost;
    }
  }
  const double c = std::cos(best * kPi / 8.0);
  const double s = std::sin(best * kPi / 8.0);
  for (size_t i = first; i < x.size(); i += stride) {
    const double left = x[i];
    const double right = y[i];
    // The decoder turns (x, y) into (x·cos - y·sin, x·sin + y·cos).
    x[i] = left * c + right * s;
    y[i] = right * c - left * s;
  }
  return best;
}

}  // namespace

uint32_t TUVQuantiser::ChooseStereoRotation(TUVSubBlock* first, TUVSubBlock* second) const {
  // The step on the values' scale.
  const double unit = std::max(1.0, step) * std::sqrt(2.0 / first->size);
  if (first->kind != TUVSubBlockKind::kOrdinary) {
    return TurnPairBest(first->values, second->values, 1, 2, 4, unit);
  }
  const uint32_t even = TurnPairBest(first->values, second->values, 0, 2, 4, unit);
  const uint32_t odd = TurnPairBest(first->values, second->values, 1, 2, 4, unit);
  return (even << 2) | odd;
}
