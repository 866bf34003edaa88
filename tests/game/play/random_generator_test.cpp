#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/play/random_generator.h"

namespace {

// MT19937 of 1998 written straight from its definition, as a sequence
// rather than a state array: seed word i is seed * 69069^i (mod 2^32),
// every later word is
//   x[n] = x[n - 227] ^ ((upper bit of x[n - 624] | low 31 bits of x[n - 623]) A)
// with A the matrix 0x9908B0DF, and output k is x[624 + k] tempered.
std::vector<uint32_t> ReferenceOutputs(uint32_t seed, int count) {
  std::vector<uint32_t> x;
  uint32_t power = 1;  // 69069^i
  for (int i = 0; i < 624; ++i, power *= 69069u) x.push_back(seed * power);

  std::vector<uint32_t> outputs;
  for (int k = 0; k < count; ++k) {
    const size_t n = x.size();
    const uint32_t joined = (x[n - 624] & 0x80000000u) | (x[n - 623] & 0x7FFFFFFFu);
    const uint32_t times_a = (joined >> 1) ^ ((joined & 1u) ? 0x9908B0DFu : 0u);
    x.push_back(x[n - 227] ^ times_a);

    uint32_t y = x.back();
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    outputs.push_back(y);
  }
  return outputs;
}

std::vector<uint32_t> Draw(CRandomGenerator& generator, int count) {
  std::vector<uint32_t> outputs;
  for (int i = 0; i < count; ++i) outputs.push_back(generator.Next());
  return outputs;
}

// Past 624 outputs the state has been regenerated once.
constexpr int kOutputs = 1500;

TEST(RandomGeneratorTest, SeededOutputsFollowThePublishedAlgorithm) {
  for (uint32_t seed : {4357u, 1u, 0xFFFFFFFFu}) {
    CRandomGenerator generator;
    generator.Seed(seed);
    EXPECT_EQ(Draw(generator, kOutputs), ReferenceOutputs(seed, kOutputs)) << "seed " << seed;
  }
}

TEST(RandomGeneratorTest, SeedZeroGivesOnlyZeros) {
  // The 1998 seeding wants a nonzero seed; every stage still seeds with 0.
  CRandomGenerator generator;
  generator.Seed(0);
  EXPECT_EQ(Draw(generator, kOutputs), std::vector<uint32_t>(kOutputs, 0u));
  EXPECT_EQ(ReferenceOutputs(0, kOutputs), std::vector<uint32_t>(kOutputs, 0u));
}

TEST(RandomGeneratorTest, UnseededGeneratorSeedsItselfWith4357) {
  CRandomGenerator generator;
  const std::vector<uint32_t> outputs = Draw(generator, kOutputs);
  EXPECT_EQ(outputs, ReferenceOutputs(4357, kOutputs));
  // The start of the published example run with this seed.
  EXPECT_EQ(std::vector<uint32_t>(outputs.begin(), outputs.begin() + 5),
            (std::vector<uint32_t>{3510405877u, 4290933890u, 2191955339u, 564929546u,
                                   152112058u}));
}

TEST(RandomGeneratorTest, SeedingAgainRestartsTheSequence) {
  CRandomGenerator generator;
  generator.Seed(1);
  Draw(generator, 700);
  generator.Seed(1);
  EXPECT_EQ(Draw(generator, 10), ReferenceOutputs(1, 10));
}

}  // namespace
