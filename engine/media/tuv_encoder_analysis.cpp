#include "engine/media/tuv_encoder_analysis.h"

#include <algorithm>

#include "engine/media/tuv_encoder_transform.h"

namespace {

constexpr uint32_t kSegments = 8;
// Attack strength (energy of a segment over the loudest of the two before
// it) at which a block is cut into eight and into four sub-blocks.
constexpr double kStrongAttack = 20.0;
constexpr double kMildAttack = 8.0;
// Below this mean square per frame of the differenced signal (an amplitude
// of about 12) a rise is not heard as an attack.
constexpr double kQuietFloor = 150.0;
constexpr uint32_t kMaxDegree = 3;
constexpr uint32_t kSmallestSubBlock = 32;

}  // namespace

std::vector<uint32_t> ChooseBlockDegrees(const std::vector<const double*>& channels,
                                         uint32_t blocks, uint32_t subbandSize) {
  const uint32_t segment = subbandSize / kSegments;
  // The differenced signal: attacks stand out, slow swells do not.
  std::vector<double> energy(static_cast<size_t>(blocks) * kSegments, 0.0);
  for (const double* signal : channels) {
    for (uint32_t s = 0; s < energy.size(); s++) {
      double sum = 0.0;
      for (uint32_t t = s * segment; t < (s + 1) * segment; t++) {
        const double d = t > 0 ? signal[t] - signal[t - 1] : 0.0;
        sum += d * d;
      }
      energy[s] += sum;
    }
  }
  const double floor = kQuietFloor * segment * static_cast<double>(channels.size());
  uint32_t maxDegree = kMaxDegree;
  while (maxDegree > 0 && (subbandSize >> maxDegree) < kSmallestSubBlock) maxDegree--;

  std::vector<uint32_t> degrees(blocks, 0);
  for (uint32_t i = 0; i < blocks; i++) {
    double attack = 0.0;
    for (uint32_t k = 0; k < kSegments; k++) {
      const uint32_t s = i * kSegments + k;
      if (s == 0) continue;
      double before = energy[s - 1];
      if (s >= 2) before = std::max(before, energy[s - 2]);
      attack = std::max(attack, energy[s] / (before + floor));
    }
    uint32_t degree = 0;
    if (attack >= kStrongAttack) {
      degree = 3;
    } else if (attack >= kMildAttack) {
      degree = 2;
    }
    degrees[i] = std::min(degree, maxDegree);
  }
  return degrees;
}

std::vector<TUVSubBlock> PlanSubBlocks(const std::vector<uint32_t>& degrees,
                                       uint32_t subbandSize) {
  std::vector<TUVSubBlock> plan;
  const auto blocks = static_cast<uint32_t>(degrees.size());
  for (uint32_t i = 0; i < blocks; i++) {
    const uint32_t n = subbandSize >> degrees[i];
    const bool opens = i == 0 || degrees[i] != degrees[i - 1];
    if (opens && i > 0) {
      plan.push_back({TUVSubBlockKind::kClosing, subbandSize >> degrees[i - 1], i, {}});
    }
    for (uint32_t k = 0; k < (1u << degrees[i]); k++) {
      const TUVSubBlockKind kind =
          opens && k == 0 ? TUVSubBlockKind::kOpening : TUVSubBlockKind::kOrdinary;
      plan.push_back({kind, n, i, {}});
    }
  }
  if (blocks > 0) {
    plan.push_back({TUVSubBlockKind::kClosing, subbandSize >> degrees[blocks - 1], blocks, {}});
  }
  return plan;
}

void AnalyseSubBlocks(const double* signal, std::vector<TUVSubBlock>* plan) {
  // Each output block (ordinary or closing sub-block) gives its cosine
  // coefficients R: D = (R[2j] - R[2j+1]) / 2 is its own, A = (R[2j] +
  // R[2j+1]) / 2 belongs to the sub-block before it.
  std::vector<std::vector<double>> sums(plan->size());
  std::vector<std::vector<double>> differences(plan->size());
  std::vector<double> coefficients;
  uint32_t time = 0;
  for (size_t s = 0; s < plan->size(); s++) {
    const TUVSubBlock& sub = (*plan)[s];
    const uint32_t n = sub.size;
    if (sub.kind == TUVSubBlockKind::kOpening) continue;
    coefficients.resize(n);
    TUVForwardCosine(signal + time, n, coefficients.data());
    time += n;
    std::vector<double>& a = sums[s - 1];
    std::vector<double>& d = differences[s];
    a.resize(n / 2);
    d.resize(n / 2);
    for (uint32_t j = 0; j < n / 2; j++) {
      a[j] = (coefficients[2 * j] + coefficients[2 * j + 1]) / 2.0;
      d[j] = (coefficients[2 * j] - coefficients[2 * j + 1]) / 2.0;
    }
  }
  for (size_t s = 0; s < plan->size(); s++) {
    TUVSubBlock& sub = (*plan)[s];
    const uint32_t n = sub.size;
    sub.values.assign(n, 0.0);
    double* x = sub.values.data();
    switch (sub.kind) {
      case TUVSubBlockKind::kOpening:
        for (uint32_t j = 0; j < n / 2; j++) x[2 * j + 1] = sums[s][j];
        break;
      case TUVSubBlockKind::kOrdinary:
        for (uint32_t j = 0; j < n / 2; j++) {
          x[2 * j] = sums[s][j] + differences[s][j];
          x[2 * j + 1] = sums[s][j] - differences[s][j];
        }
        break;
      case TUVSubBlockKind::kClosing:
        for (uint32_t j = 0; j < n / 2; j++) x[2 * j + 1] = -differences[s][j];
        break;
    }
    TUVTablesFor(n).RotateInverse(x);
  }
}
