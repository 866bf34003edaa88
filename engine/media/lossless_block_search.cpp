/*
 * Turns a block's byte planes into symbols for an operation code and looks for cheap codes. Each
 * candidate goes through Differences, SubtractInterChannel and GatherSymbols, the reverse of the
 * decoder's steps. QuickChoice and the first stage of Rank score residuals by a rough bit count
 * per byte; Rank then judges a few finalists by the caller's cost function. All methods share the
 * scratch buffers. Commit must follow MakeSymbols for the chosen code, because it moves the
 * contexts that MakeSymbols reads.
 */
#include "engine/media/lossless_block_search.h"

#include <algorithm>
#include <cstring>

#include "engine/media/lossless_block_ops.h"

namespace {

// The inter-channel codes that do something different, and 0.
constexpr uint32_t kInterChannelCodes[] = {0, 5, 6, 7, 9, 10, 11, 13, 14, 15};
// How many of the best-looking difference and inter-channel choices go on
// to the full estimate with every arrangement.
constexpr uint32_t kFinalists = 3;

// A rough bit count of one residual byte, used to rank the choices.
struct ResidualCost {
  uint8_t bits[256];
  ResidualCost() {
    for (uint32_t b = 0; b < 256; b++) {
      const int32_t v = static_cast<int8_t>(b);
      const uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v);
      // The magnitude m of the byte read as signed costs 1 bit at zero, else 2 + 2·floor(log2 m):
      // 0xFF (−1) costs 2, 3 costs 4, 0x80 (−128) costs 16.
      bits[b] = static_cast<uint8_t>(m == 0 ? 1 : 2 + 2 * (31 - __builtin_clz(m)));
    }
  }
};

}  // namespace

// The four arrangement tables are built once per coder, so gathering symbols needs no per-block
// setup.
LosslessBlockCoder::LosslessBlockCoder(uint32_t side, uint32_t channels)
    : side_(side),
      area_(side * side),
      channels_(channels),
      samples_(side * side * channels),
      work_(samples_),
      variant_(samples_),
      left_(channels * side),
      top_(channels * side),
      trial_(samples_) {
  for (uint32_t a = 0; a < 4; a++) {
    arrangement_[a].resize(samples_);
    BuildArrangementTable(arrangement_[a].data(), a, side, channels);
  }
}

// The contexts are copied into left_ and top_, so a trial leaves the caller's untouched. Columns
// are differenced before lines, the reverse of the decoder's integration, so line differences are
// taken on column-differenced values, the same values the decoder sums.
void LosslessBlockCoder::Differences(const uint8_t* planes, uint32_t op, const uint8_t* left,
                                     const uint8_t* top, uint8_t* work) {
  std::memcpy(work, planes, samples_);
  std::memcpy(left_.data(), left, left_.size());
  std::memcpy(top_.data(), top, top_.size());
  if (op & kOpVertical) DifferenceColumns(work, channels_, side_, top_.data());
  DifferenceLines(work, channels_ * side_, side_, left_.data(), (op & kOpHorizontal) != 0);
}

void LosslessBlockCoder::MakeSymbols(const uint8_t* planes, uint32_t op, const uint8_t* left,
                                     const uint8_t* top, int8_t* symbols) {
  Differences(planes, op, left, top, work_.data());
  SubtractInterChannel(work_.data(), area_, channels_, op);
  GatherSymbols(symbols, work_.data(), arrangement_[(op >> kOpArrangementShift) & 3].data(),
                samples_);
}

// Runs the same difference steps on the caller's contexts, which then end as the decoder's buffers
// do; the inter-channel step and the arrangement do not touch the contexts. DifferenceLines runs
// even without the horizontal flag, so left still takes each line's last value.
void LosslessBlockCoder::Commit(const uint8_t* planes, uint32_t op, uint8_t* left, uint8_t* top) {
  std::memcpy(work_.data(), planes, samples_);
  if (op & kOpVertical) DifferenceColumns(work_.data(), channels_, side_, top);
  DifferenceLines(work_.data(), channels_ * side_, side_, left, (op & kOpHorizontal) != 0);
}

uint32_t LosslessBlockCoder::QuickChoice(const uint8_t* planes, const uint8_t* left,
                                         const uint8_t* top, const BlockSearchSpace& space) {
  static const ResidualCost residual;
  // With nothing to choose the fixed code is returned; no arrangement is ever tried, so every
  // other result carries arrangement 0.
  if (!space.differences && !space.interChannel) return space.fixedOperation;
  // P0 += P1 and P2 += P1: blue and red as differences to green.
  constexpr uint32_t kFromGreen = 11;
  const uint32_t differenceCodes[] = {kOpHorizontal | kOpVertical, kOpHorizontal, kOpVertical};
  // Unlike Rank, free differences here never try code 0 (no differences); otherwise the fixed
  // code's difference flags are the only choice.
  const uint32_t differenceCount = space.differences ? 3 : 1;
  const bool interChannel = space.interChannel && channels_ >= 3;
  uint32_t best = space.fixedOperation;
  uint64_t fewest = UINT64_MAX;
  for (uint32_t d = 0; d < differenceCount; d++) {
    const uint32_t differences =
        space.differences ? differenceCodes[d] : space.fixedOperation & (kOpHorizontal | kOpVertical);
    Differences(planes, differences, left, top, work_.data());
    uint64_t plain = 0;
    for (uint32_t i = 0; i < samples_; i++) plain += residual.bits[work_[i]];
    if (plain < fewest) {
      fewest = plain;
      best = differences;
    }
    if (!interChannel) continue;
    // Only the blue and red planes change.
    uint64_t fromGreen = plain;
    for (uint32_t i = 0; i < area_; i++) {
      const uint8_t green = work_[area_ + i];
      fromGreen += residual.bits[static_cast<uint8_t>(work_[i] - green)];
      fromGreen += residual.bits[static_cast<uint8_t>(work_[2 * area_ + i] - green)];
      fromGreen -= residual.bits[work_[i]];
      fromGreen -= residual.bits[work_[2 * area_ + i]];
    }
    if (fromGreen < fewest) {
      fewest = fromGreen;
      best = differences | kFromGreen;
    }
  }
  return best;
}

std::vector<uint32_t> LosslessBlockCoder::Rank(const uint8_t* planes, const uint8_t* left,
                                               const uint8_t* top, const BlockSearchSpace& space,
                                               const BlockCostFunction& cost, uint32_t count) {
  static const ResidualCost residual;
  struct Ranked {
    uint64_t bits;
    uint32_t op;
  };
  const auto cheaper = [](const Ranked& a, const Ranked& b) { return a.bits < b.bits; };
  const uint32_t differenceCodes[] = {kOpHorizontal | kOpVertical, 0, kOpHorizontal, kOpVertical};
  const uint32_t differenceCount = space.differences ? 4 : 1;
  const uint32_t interCount =
      space.interChannel && channels_ >= 3 ? std::size(kInterChannelCodes) : 1;
  if (!space.differences && interCount == 1 && !space.arrangements) {
    return {space.fixedOperation};
  }

  // Rank the value choices by a rough residual size.
  std::vector<Ranked> values;
  for (uint32_t d = 0; d < differenceCount; d++) {
    const uint32_t differences =
        space.differences ? differenceCodes[d] : space.fixedOperation & (kOpHorizontal | kOpVertical);
    // The differences depend only on the flags, so they are made once into variant_ and copied to
    // work_ for each inter-channel code.
    Differences(planes, differences, left, top, variant_.data());
    for (uint32_t c = 0; c < interCount; c++) {
      const uint32_t op = differences | kInterChannelCodes[c];
      std::memcpy(work_.data(), variant_.data(), samples_);
      SubtractInterChannel(work_.data(), area_, channels_, op);
      uint64_t bits = 0;
      for (uint32_t i = 0; i < samples_; i++) bits += residual.bits[work_[i]];
      values.push_back({bits, op});
    }
  }
  // The stable sorts keep enumeration order among equal counts.
  std::stable_sort(values.begin(), values.end(), cheaper);
  // With arrangements, the three cheapest go on: 3 × 4 = 12 cost calls. Without them, every value
  // choice is costed in arrangement 0; with free differences and three channels that is 4 × 10 =
  // 40 calls.
  const size_t finalists =
      space.arrangements ? std::min<size_t>(kFinalists, values.size()) : values.size();

  // Judge the finalists in every arrangement by the coder's own estimate.
  std::vector<Ranked> ranked;
  const uint32_t arrangementCount = space.arrangements ? 4 : 1;
  for (size_t f = 0; f < finalists; f++) {
    for (uint32_t a = 0; a < arrangementCount; a++) {
      const uint32_t op = values[f].op | (a << kOpArrangementShift);
      MakeSymbols(planes, op, left, top, trial_.data());
      ranked.push_back({cost(trial_.data(), op), op});
    }
  }
  std::stable_sort(ranked.begin(), ranked.end(), cheaper);
  std::vector<uint32_t> best;
  // Fewer than count codes come back when there are fewer candidates.
  for (size_t i = 0; i < ranked.size() && i < count; i++) best.push_back(ranked[i].op);
  return best;
}
