#include "engine/media/block_transform_quantiser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/media/block_transform_tables.h"
#include "engine/media/dct_transform.h"
#include "engine/media/lapped_transform.h"

namespace {

// The usual luminance and chrominance tables (natural order) that the
// quality setting scales, as in common JPEG encoders.
constexpr uint8_t kLuminanceSteps[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChrominanceSteps[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The largest flat values a block's DC must reach within a signed byte:
// luminance 255, colour differences ±128.
constexpr float kLargestFlat[2] = {255.0f, 128.0f};

constexpr int32_t kScaleSearch = 24;  // how far a macroblock's scale may rise

constexpr int32_t kFinestPercent = 18;  // the usual tables' scale at quality 91
constexpr int32_t kFinestQuality = 91;
constexpr int32_t kFlatFrom = 30;
constexpr float kMostFlatness = 0.5f;   // reached at quality 95
constexpr float kFlatStep = 20.0f;      // the flat table's step at quality 50

// With halved colour differences the error that their enlargement leaves at
// colour edges sets how close the picture can come, and the luminance,
// aimed at making up for it, spends its finest levels where they buy
// little: its steps grow, geometrically with the quality from 30, to this
// many times at quality 91 (where the steps stop getting finer), the
// colour differences' a little.
constexpr float kHalvedLuminanceCoarsening = 2.0f;
constexpr float kHalvedDifferenceCoarsening = 1.25f;

// A non-zero level of a higher frequency must lower the squared error by
// more than this many squared steps: about what its bits buy elsewhere.
constexpr float kLevelCost = 0.7f;

// Scale factor of a scale byte relative to 8 × (q + 1), without rounding.
float ScaleFactor(int32_t scale) {
  const int32_t shift = (scale >> 1) + 3;
  return std::ldexp((scale & 1) ? 1.5f : 1.0f, shift - 3);
}

}  // namespace

const CoefficientGains& GetCoefficientGains(uint32_t transformation) {
  // Measured through the integer inverse with a large value, on a 3 × 3
  // field of blocks so that the lapped overlaps reach every neighbour.
  auto measure = [](bool lapped) {
    CoefficientGains gains{};
    constexpr int32_t kImpulse = 2048;
    const int first = lapped ? kLappedFirstShift : kDctFirstShift;
    const int second = lapped ? kLappedSecondShift : kDctSecondShift;
    for (int k = 0; k < 64; k++) {
      int16_t vertical[3][64] = {};
      double energy = 0;
      for (int row = 0; row < 3; row++) {
        int16_t horizontal[64] = {};
        for (int column = 0; column < 3; column++) {
          alignas(16) int16_t block[64] = {};
          const bool centre = row == 1 && column == 1;
          if (centre) block[kZigzag[k]] = kImpulse;
          if (!lapped && !centre) continue;
          if (lapped) LappedInverseStagesPlain(block, horizontal, vertical[column]);
          InverseCosineTransformPlain(block, first, second);
          for (int16_t v : block) energy += static_cast<double>(v) * v;
        }
      }
      gains.energy[k] = static_cast<float>(energy / (static_cast<double>(kImpulse) * kImpulse));
    }
    // A flat area of 1 through the encoder's forward transform.
    float flat[64], wanted[64], overlapped[64], coded[64];
    std::fill(flat, flat + 64, 1.0f);
    ForwardCosineTransform(flat, first, second, wanted);
    if (lapped) {
      LappedForwardHorizontal(wanted, wanted, overlapped);
      LappedForwardVertical(overlapped, overlapped, coded);
    } else {
      std::copy(wanted, wanted + 64, coded);
    }
    gains.flatDc = std::fabs(coded[0]);
    return gains;
  };
  static const CoefficientGains cosine = measure(false);
  static const CoefficientGains lapped = measure(true);
  return transformation == kBlockTransformLapped ? lapped : cosine;
}

QuantiserTables BuildQuantiserTables(int32_t quality, uint32_t transformation, bool halfChroma) {
  const CoefficientGains& gains = GetCoefficientGains(transformation);
  quality = std::clamp(quality, 1, 100);
  // Past quality 91 finer steps mostly buy grain: the decoder's precision
  // (a block's mean in steps of about 2 for bright luminance, coefficients
  // in signed bytes) caps what they give back, so the steps stop there.
  const int32_t percent =
      std::max(kFinestPercent, quality < 50 ? 5000 / quality : 200 - 2 * quality);
  // From quality 30 on the tables lean towards one step for every
  // frequency, which gives the smallest squared error for the bits; the
  // usual tables' coarse high frequencies stay half in.
  const float flatness =
      quality <= kFlatFrom ? 0.0f
                           : kMostFlatness * std::min(1.0f, static_cast<float>(quality - kFlatFrom) /
                                                                (95.0f - kFlatFrom));
  const float flatStep = std::max(1.0f, kFlatStep * static_cast<float>(percent) / 100.0f);
  const float coarseningShare =
      halfChroma ? std::clamp(static_cast<float>(quality - kFlatFrom) / (kFinestQuality - kFlatFrom),
                              0.0f, 1.0f)
                 : 0.0f;
  const float coarsening[2] = {std::pow(kHalvedLuminanceCoarsening, coarseningShare),
                               std::pow(kHalvedDifferenceCoarsening, coarseningShare)};
  QuantiserTables out{};
  for (int t = 0; t < 2; t++) {
    const uint8_t* base = t == 0 ? kLuminanceSteps : kChrominanceSteps;
    float wanted[64];
    for (int k = 0; k < 64; k++) {
      const int position = kZigzag[k];
      const float usual =
          static_cast<float>(std::clamp((base[position] * percent + 50) / 100, 1, 255));
      const float step =
          std::exp((1.0f - flatness) * std::log(usual) + flatness * std::log(flatStep));
      // A coded step puts √gain times itself into the picture.
      wanted[k] = coarsening[t] * step / std::sqrt(gains.energy[k]);
    }
    wanted[0] = std::max(wanted[0], kLargestFlat[t] * gains.flatDc / 127.0f * 1.01f);
    const float largest = *std::max_element(wanted, wanted + 64);
    int32_t scale = -40;
    while (largest / ScaleFactor(scale) > 256.0f) scale++;
    out.baseScale[t] = static_cast<int8_t>(scale);
    std::copy(gains.energy, gains.energy + 64, out.gains);
    for (int k = 0; k < 64; k++) {
      const float entry = std::round(wanted[k] / ScaleFactor(scale)) - 1.0f;
      out.entries[t][k] = static_cast<uint8_t>(std::clamp(entry, 0.0f, 255.0f));
    }
  }
  return out;
}

// True when every multiplier of the table at this scale is exact in 16 bits.
static bool MultipliersFit(const uint8_t table[64], int32_t scale) {
  const uint8_t largest = *std::max_element(table, table + 64);
  return (largest + 1.0f) * 8.0f * ScaleFactor(scale) <= 65535.0f;
}

int8_t QuantiseBlocks(const float* const* blocks, uint32_t count, const uint8_t table[64],
                      int8_t baseScale, const float gains[64], int8_t* out) {
  int32_t limit = std::min(baseScale + kScaleSearch, 127);
  while (limit > baseScale && !MultipliersFit(table, limit)) limit--;
  // From the finest scale up: clipping a few large values can cost less
  // than coarser steps for every value of the table (the DC above all), so
  // the scale with the smallest error wins; the search ends at the first
  // scale where nothing is clipped.
  int8_t candidate[16 * 64];
  float bestError = INFINITY;
  int32_t best = baseScale;
  for (int32_t scale = baseScale;; scale++) {
    uint16_t multipliers[64];
    ComputeMultipliers(table, static_cast<int8_t>(scale), multipliers);
    bool clipped = false;
    float error = 0;
    for (uint32_t b = 0; b < count; b++) {
      for (int k = 0; k < 64; k++) {
        const int32_t multiplier = std::max<int32_t>(multipliers[k], 1);
        const float x = blocks[b][k];
        // The decoder's value of a level is (level × multiplier) >> 3,
        // which rounds down: of the levels around x take the one whose value
        // comes closest, counting the cost of a non-zero level.
        const int32_t below =
            static_cast<int32_t>(std::floor(x * 8.0f / static_cast<float>(multiplier)));
        int32_t chosen = 0;
        float chosenCost = INFINITY;
        const float penalty = k == 0 ? 0.0f : kLevelCost * multiplier * multiplier / 64.0f;
        for (int32_t level : {below - 1, below, below + 1, below + 2}) {
          const int32_t value = (level * multiplier) >> 3;
          const float difference = x - static_cast<float>(value);
          const float cost = difference * difference + (level != 0 ? penalty : 0.0f);
          if (cost < chosenCost) {
            chosenCost = cost;
            chosen = level;
          }
        }
        if (chosen > 127 || chosen < -128) {
          clipped = true;
          chosen = std::clamp(chosen, -128, 127);
        }
        const float difference = x - static_cast<float>((chosen * multiplier) >> 3);
        error += gains[k] * difference * difference;
        candidate[64 * b + k] = static_cast<int8_t>(chosen);
      }
    }
    if (error < bestError) {
      bestError = error;
      best = scale;
      std::memcpy(out, candidate, 64 * count);
    }
    if (!clipped || scale >= limit) return static_cast<int8_t>(best);
  }
}

namespace {

// The fast quantiser's rounding: each value times its reciprocal step,
// clamped to a signed byte and rounded to the nearest (ties to even, as
// nearbyint), then cleared where it stays below its lone-level bar.
// Clamped first, a value rounds by adding and taking away 1.5 × 2^23.
constexpr float kRound = 12582912.0f;

#if defined(__SSE2__)
// biggest[k] becomes the larger of itself and |values[k]|.
void RaiseBiggest(const float values[64], float biggest[64]) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  for (int k = 0; k < 64; k += 4) {
    const __m128 size = _mm_andnot_ps(sign, _mm_loadu_ps(values + k));
    _mm_storeu_ps(biggest + k, _mm_max_ps(_mm_loadu_ps(biggest + k), size));
  }
}

void RoundLevels(const float values[64], const float reciprocal[64], const float lone[64],
                 int8_t out[64]) {
  const __m128 low = _mm_set1_ps(-128.0f), high = _mm_set1_ps(127.0f);
  const __m128 round = _mm_set1_ps(kRound), sign = _mm_set1_ps(-0.0f);
  for (int k = 0; k < 64; k += 16) {
    __m128i words[4];
    for (int q = 0; q < 4; q++) {
      const int at = k + 4 * q;
      __m128 t = _mm_mul_ps(_mm_loadu_ps(values + at), _mm_loadu_ps(reciprocal + at));
      t = _mm_min_ps(_mm_max_ps(t, low), high);
      const __m128 kept = _mm_cmpge_ps(_mm_andnot_ps(sign, t), _mm_loadu_ps(lone + at));
      const __m128 level = _mm_and_ps(_mm_sub_ps(_mm_add_ps(t, round), round), kept);
      words[q] = _mm_cvttps_epi32(level);
    }
    const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(words[0], words[1]),
                                          _mm_packs_epi32(words[2], words[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), bytes);
  }
}
#else
void RaiseBiggest(const float values[64], float biggest[64]) {
  for (int k = 0; k < 64; k++) biggest[k] = std::max(biggest[k], std::abs(values[k]));
}

void RoundLevels(const float values[64], const float reciprocal[64], const float lone[64],
                 int8_t out[64]) {
  for (int k = 0; k < 64; k++) {
    const float t = std::clamp(values[k] * reciprocal[k], -128.0f, 127.0f);
    out[k] = std::abs(t) < lone[k] ? 0 : static_cast<int8_t>((t + kRound) - kRound);
  }
}
#endif

}  // namespace

QuickQuantiser::QuickQuantiser(const uint8_t table[64], int8_t baseScale) : baseScale_(baseScale) {
  static_assert(kScales == kScaleSearch + 1);
  limit_ = std::min(baseScale + kScaleSearch, 127);
  while (limit_ > baseScale && !MultipliersFit(table, limit_)) limit_--;
  for (int k = 0; k < 64; k++) inverseSteps_[k] = 1.0f / (table[k] + 1.0f);
  for (int32_t scale = baseScale; scale <= limit_; scale++) {
    uint16_t multipliers[64];
    ComputeMultipliers(table, static_cast<int8_t>(scale), multipliers);
    scaleFactors_[scale - baseScale] = ScaleFactor(scale);
    float* reciprocal = reciprocals_[scale - baseScale];
    for (int k = 0; k < 64; k++) {
      reciprocal[k] = 8.0f / static_cast<float>(std::max<int32_t>(multipliers[k], 1));
    }
  }
}

int8_t QuickQuantiser::Quantise(const float* const* blocks, uint32_t count, int8_t* out) const {
  // The largest level each frequency needs at 8 × (q + 1), then the finest
  // scale at which all of them fit a signed byte.
  float biggest[64] = {};
  for (uint32_t b = 0; b < count; b++) RaiseBiggest(blocks[b], biggest);
  float largest = 0;
  for (int k = 0; k < 64; k++) largest = std::max(largest, biggest[k] * inverseSteps_[k]);
  int32_t scale = baseScale_;
  while (scale < limit_ && largest / scaleFactors_[scale - baseScale_] > 127.5f) scale++;
  // The nearest level; a higher frequency's level of 1 only when it gains
  // more than its cost (kLevelCost squared steps), as in QuantiseBlocks.
  static constexpr auto kLone = [] {
    std::array<float, 64> lone{};
    for (int k = 1; k < 64; k++) lone[k] = 0.5f * (1.0f + kLevelCost);
    return lone;
  }();
  for (uint32_t b = 0; b < count; b++) {
    RoundLevels(blocks[b], reciprocals_[scale - baseScale_], kLone.data(), out + 64 * b);
  }
  return static_cast<int8_t>(scale);
}
