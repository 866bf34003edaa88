/*
 * Checks the TUV transform pieces against direct formulas. The inverse cosine transform is
 * compared with an O(n²) double sum. The sub-block tables are checked for band edges, rotation
 * levels and angles. The rotation must move only every sixteenth coefficient. The inverse weights
 * are built from a packed band-weight code, a gain code and a scale. BuildTUVSubBlockTables fills
 * the tables for one size, and both RotateTUVCoefficients and BuildTUVInverseWeights read them.
 */
#include "engine/media/tuv_decoder_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Reference: y[t] = x[0] + Σ_{k≥1} x[k]·cos(π(2t+1)k/(2n)) in double, with x[0] taken at full
// weight, so the transform under test must use the same scaling.
std::vector<double> DirectInverseCosine(const std::vector<float>& x) {
  const size_t n = x.size();
  std::vector<double> y(n);
  for (size_t t = 0; t < n; t++) {
    double sum = x[0];
    for (size_t k = 1; k < n; k++) sum += x[k] * std::cos(kPi * (2.0 * t + 1.0) * k / (2.0 * n));
    y[t] = sum;
  }
  return y;
}

TEST(TUVCosineTransformTest, MatchesTheDefinitionAtEverySize) {
  TUVCosineTransform transform;
  // A single build for 4096 must serve every power of two from 8 up.
  ASSERT_TRUE(transform.Build(4096));
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  for (uint32_t n = 8; n <= 4096; n *= 2) {
    SCOPED_TRACE(n);
    std::vector<float> x(n);
    for (float& v : x) v = value(random);
    std::vector<float> scratch(TUVCosineTransform::ScratchSize(n));
    std::vector<float> y(n);
    transform.Inverse(x.data(), y.data(), n, scratch.data());
    const std::vector<double> expected = DirectInverseCosine(x);
    // The sums reach about 1000·sqrt(n); float rounding stays far below one
    // unit of a 16-bit sample.
    double worst = 0;
    for (uint32_t t = 0; t < n; t++) worst = std::max(worst, std::abs(y[t] - expected[t]));
    // The bound grows with sqrt(n)·log2(n): about 0.017 at n = 8 and 1.54 at n = 4096.
    EXPECT_LT(worst, 2e-6 * 1000 * std::sqrt(n) * std::log2(n));
    // In place gives the same values.
    std::vector<float> inPlace = x;
    transform.Inverse(inPlace.data(), inPlace.data(), n, scratch.data());
    // Exact equality: writing into the input buffer must change no result.
    EXPECT_EQ(inPlace, y);
  }
}

TEST(TUVCosineTransformTest, SmallerBuildsServeTheirSizes) {
  TUVCosineTransform transform;
  // 4 and 8192 lie outside the accepted sizes, and 96 is not a power of two.
  EXPECT_FALSE(transform.Build(4));
  EXPECT_FALSE(transform.Build(8192));
  EXPECT_FALSE(transform.Build(96));
  ASSERT_TRUE(transform.Build(32));
  std::vector<float> x(32, 0.0f);
  x[3] = 1.0f;
  std::vector<float> scratch(64), y(32);
  transform.Inverse(x.data(), y.data(), 32, scratch.data());
  for (uint32_t t = 0; t < 32; t++) {
    // With only x[3] set, the output is the single basis cosine cos(π(2t+1)·3/64).
    EXPECT_NEAR(y[t], std::cos(kPi * (2.0 * t + 1.0) * 3 / 64.0), 1e-6);
  }
}

TEST(TUVSubBlockTablesTest, BandEdgesAndRotationLevels) {
  struct Case {
    uint32_t n;
    float edges[7];
    std::vector<uint32_t> levelCounts;
  };
  // Edges are n/128 times 1, 3, 6, 12, 24, 48, 96. Level counts start at n/16 and shrink by 8 per
  // level, stopping before a level of one element, so 1024 gives 64 and 8 while 128 gives only 8.
  const Case cases[] = {
      {1024, {8, 24, 48, 96, 192, 384, 768}, {64, 8}},
      {4096, {32, 96, 192, 384, 768, 1536, 3072}, {256, 32, 4}},
      {256, {2, 6, 12, 24, 48, 96, 192}, {16, 2}},
      {128, {1, 3, 6, 12, 24, 48, 96}, {8}},
      // Widths below one coefficient keep their real size.
      {64, {0.5f, 1.5f, 3, 6, 12, 24, 48}, {4}},
      {32, {0.25f, 0.75f, 1.5f, 3, 6, 12, 24}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    TUVSubBlockTables tables;
    BuildTUVSubBlockTables(c.n, &tables);
    EXPECT_EQ(std::vector<float>(tables.edges, tables.edges + 7),
              std::vector<float>(c.edges, c.edges + 7));
    ASSERT_EQ(tables.levelCount, c.levelCounts.size());
    for (uint32_t l = 0; l < tables.levelCount; l++) {
      EXPECT_EQ(tables.levels[l].count, c.levelCounts[l]);
      // Strides are 16, 128, 1024, so count times stride equals n.
      EXPECT_EQ(tables.levels[l].stride, 16u << (3 * l));
    }
  }
}

TEST(TUVSubBlockTablesTest, FirstAngleOfALevelFollowsItsStride) {
  // θ_0 = atan2(1, cos(K·π/(2n))) for the level of stride K.
  TUVSubBlockTables tables;
  BuildTUVSubBlockTables(1024, &tables);
  for (uint32_t l = 0; l < tables.levelCount; l++) {
    const double k = tables.levels[l].stride;
    const double angle = std::atan2(1.0, std::cos(k * kPi / 2048.0));
    EXPECT_NEAR(tables.levels[l].sine[0], std::sin(angle), 1e-6);
    EXPECT_NEAR(tables.levels[l].cosine[0], std::cos(angle), 1e-6);
  }
  // The second angle builds on the first.
  const double t0 = std::atan2(1.0, std::cos(16 * kPi / 2048.0));
  // θ_1 = atan2(sin θ_0 + cos(Kπ/(2n))·cos θ_0, cos(2Kπ/(2n))) with K = 16 and n = 1024.
  const double sum = std::sin(t0) + std::cos(16 * kPi / 2048.0) * std::cos(t0);
  const double t1 = std::atan2(sum, std::cos(32 * kPi / 2048.0));
  EXPECT_NEAR(tables.levels[0].sine[1], std::sin(t1), 1e-6);
}

TEST(TUVSubBlockTablesTest, RotationTurnsOnlyLevelElementsAndKeepsEnergy) {
  for (uint32_t n : {32u, 256u, 1024u, 4096u}) {
    SCOPED_TRACE(n);
    TUVSubBlockTables tables;
    BuildTUVSubBlockTables(n, &tables);
    std::mt19937 random(n);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x) v = value(random);
    const std::vector<float> before = x;
    RotateTUVCoefficients(tables, x.data());
    double energyBefore = 0, energyAfter = 0;
    uint32_t changed = 0;
    for (uint32_t i = 0; i < n; i++) {
      energyBefore += double{before[i]} * before[i];
      energyAfter += double{x[i]} * x[i];
      // Only index 15 of each 16-wide group may move, and all n/16 of them must change. Energy
      // holding within 1e-4 shows the turns are rotations.
      if (i % 16 != 15) {
        EXPECT_EQ(x[i], before[i]) << i;
      } else if (x[i] != before[i]) {
        changed++;
      }
    }
    EXPECT_EQ(changed, n / 16);
    EXPECT_NEAR(energyAfter, energyBefore, 1e-4 * energyBefore);
  }
}

TEST(TUVSubBlockTablesTest, TopLevelPairOfTheSmallestSize) {
  // n = 32: one level of two elements, x[15] and x[31], turned by θ_0.
  TUVSubBlockTables tables;
  BuildTUVSubBlockTables(32, &tables);
  std::vector<float> x(32, 0.0f);
  x[15] = 1.0f;
  RotateTUVCoefficients(tables, x.data());
  // The unit at x[15] turns to (cos θ_0, -sin θ_0) across the pair.
  const double angle = std::atan2(1.0, std::cos(16 * kPi / 64.0));
  EXPECT_NEAR(x[15], std::cos(angle), 1e-6);
  EXPECT_NEAR(x[31], -std::sin(angle), 1e-6);
}

TEST(TUVSubBlockTablesTest, InverseWeightsFollowBandsGainAndScale) {
  TUVSubBlockTables tables;
  BuildTUVSubBlockTables(1024, &tables);
  // Band weight exponents e_k = field - 15: 2, 0, -2, 0, 0, 4; gain code 2.
  const uint32_t fields[6] = {17, 15, 13, 15, 15, 19};
  // Gain code 2 sits in bits 30 and 31, above the six 5-bit fields.
  uint32_t code = 2u << 30;
  for (int k = 0; k < 6; k++) code |= fields[k] << (5 * k);
  std::vector<float> inverse(1024);
  BuildTUVInverseWeights(tables, code, 300, inverse.data());
  // Exponents 2, 0, -2, 4 give weights 0.5, 1, 2, 0.25. Each band's weight holds up to its edge,
  // then ramps linearly to the next, reaching 1 at edge 768. Index 16, midway between 8 and 24,
  // therefore gets 0.75.
  auto weight = [](int e) { return std::pow(2.0, -e / 2.0); };
  EXPECT_NEAR(1 / inverse[0], weight(2), 1e-6);
  EXPECT_NEAR(1 / inverse[7], weight(2), 1e-6);
  EXPECT_NEAR(1 / inverse[8], weight(2), 1e-6);  // the first edge starts the ramp
  EXPECT_NEAR(1 / inverse[16], (weight(2) + weight(0)) / 2, 1e-6);
  EXPECT_NEAR(1 / inverse[36], (weight(0) + weight(-2)) / 2, 1e-6);
  const double ramp575 = weight(4) + (575.0 - 384) * (1.0 - weight(4)) / 384;
  // 575 is 15 mod 16, so gain 2 applies: 2·(0.25 + 191·0.75/384) ≈ 1.246.
  EXPECT_NEAR(1 / inverse[575], 2.0 * ramp575, 1e-5);  // on the gain stride
  EXPECT_NEAR(1 / inverse[576], (weight(4) + 1.0) / 2, 1e-6);
  // 800 is above the last edge and off the gain stride, so its weight is just 1.
  EXPECT_EQ(inverse[800], 1.0f);
  EXPECT_EQ(inverse[815], 0.5f);  // gain (2 + 2) / 2
  // The last coefficient takes 1/300 from the scale, not the gain-halved 0.5 that 815 gets.
  EXPECT_FLOAT_EQ(inverse[1023], 1.0f / 300);
}

// The small sub-blocks interpolate between real edges. The expected
// weights are worked out by hand from the band formula (edges 0.25, 0.75,
// 1.5, 3, 6, 12, 24 for 32 coefficients; 0.5, 1.5, 3, 6, 12, 24, 48 for
// 64) with band weights w = 2, 1, 0.5, 1, 0.25, 4 (exponents -2, 0, 2, 0,
// 4, -4) and 1 above the last edge.
TEST(TUVSubBlockTablesTest, SmallSubBlocksInterpolateBetweenRealEdges) {
  // Exponents -2, 0, 2, 0, 4, -4 give weights 2, 1, 0.5, 1, 0.25, 4, and the gain bits stay 0.
  const uint32_t fields[6] = {13, 15, 17, 15, 19, 11};
  uint32_t code = 0;
  for (int k = 0; k < 6; k++) code |= fields[k] << (5 * k);
  struct Case {
    uint32_t n;
    uint32_t index;
    double weight;
  };
  // For n = 32, index 9 lies between edges 6 and 12, so it gets 0.25 + 3·3.75/6 = 2.125.
  const Case cases[] = {
      {32, 0, 2.0},                               // below 0.25
      {32, 1, 1.0 + (1 - 0.75) * (0.5 - 1) / 0.75},  // between 0.75 and 1.5
      {32, 2, 0.5 + (2 - 1.5) * (1 - 0.5) / 1.5},    // between 1.5 and 3
      {32, 3, 1.0},                               // on the edge 3
      {32, 5, 1.0 + (5 - 3) * (0.25 - 1) / 3},      // between 3 and 6
      {32, 9, 0.25 + (9 - 6) * (4 - 0.25) / 6},     // between 6 and 12
      {32, 20, 4.0 + (20 - 12) * (1 - 4) / 12.0},   // between 12 and 24
      {32, 24, 1.0},                              // from the last edge on
      {64, 0, 2.0},                               // below 0.5
      {64, 1, 2.0 + (1 - 0.5) * (1 - 2) / 1.0},     // between 0.5 and 1.5
      {64, 2, 1.0 + (2 - 1.5) * (0.5 - 1) / 1.5},    // between 1.5 and 3
      {64, 4, 0.5 + (4 - 3) * (1 - 0.5) / 3},        // between 3 and 6
      {64, 47, 4.0 + (47 - 24) * (1 - 4) / 24.0},   // between 24 and 48
  };
  // Index 47 at n = 64 is on the gain stride but needs no extra factor, since the gain code is 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.index);
    TUVSubBlockTables tables;
    BuildTUVSubBlockTables(c.n, &tables);
    std::vector<float> inverse(c.n);
    BuildTUVInverseWeights(tables, code, 100, inverse.data());
    EXPECT_NEAR(1 / inverse[c.index], c.weight, 1e-6);
  }
}

}  // namespace
