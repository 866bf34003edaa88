// The transform sound encoder: its analysis steps, its sub-block plans and
// the quality of what TUVDecoder makes of its records.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/media/tuv_encoder_analysis.h"
#include "engine/media/tuv_encoder_transform.h"
#include "tuv_encoder_test_support.h"

namespace {

using namespace tuv_test;

constexpr double kPi = 3.14159265358979323846;

// Forward then inverse must return every sample within 1e-6, for sizes from 2 to 4096.
TEST(TUVEncoderTransformTest, ForwardCosineIsUndoneByTheDecodersSum) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> value(-1000.0, 1000.0);
  for (uint32_t n : {2u, 32u, 256u, 4096u}) {
    SCOPED_TRACE(n);
    std::vector<double> samples(n), coefficients(n), back(n);
    for (double& s : samples) s = value(random);
    TUVForwardCosine(samples.data(), n, coefficients.data());
    TUVInverseCosine(coefficients.data(), n, back.data());
    for (uint32_t t = 0; t < n; t++) ASSERT_NEAR(back[t], samples[t], 1e-6);
    // The plain sum takes n² cosines, about 16.8 million at 4096, so it is only checked up to 256.
    if (n > 256) continue;
    // y[t] = X[0] + Σ X[k] cos(π (2t + 1) k / 2n), summed plainly.
    for (uint32_t t = 0; t < n; t++) {
      double sum = coefficients[0];
      // Coefficient 0 enters the sum unscaled, and the cosine terms for k ≥ 1 sum to zero over t.
      // X[0] must therefore be the mean of the samples.
      for (uint32_t k = 1; k < n; k++) sum += coefficients[k] * std::cos(kPi * (2 * t + 1) * k / (2.0 * n));
      ASSERT_NEAR(sum, samples[t], 1e-6);
    }
  }
}

TEST(TUVEncoderTransformTest, RotationIsUndoneAndTouchesOnlyLevelElements) {
  for (uint32_t n = 32; n <= 4096; n *= 2) {
    SCOPED_TRACE(n);
    const TUVSubbandTables& tables = TUVTablesFor(n);
    std::vector<double> x(n), original(n);
    // A sine on top of a ramp gives distinct, non-zero entries, so any movement shows.
    for (uint32_t i = 0; i < n; i++) original[i] = x[i] = std::sin(i * 0.37) * 100.0 + i;
    tables.RotateInverse(x.data());
    bool moved = false;
    for (uint32_t i = 0; i < n; i++) {
      // Every entry whose index is not 15 mod 16 must stay bit-identical, while at least one of
      // the others must move by more than 1e-3.
      if (i % 16 != 15) {
        ASSERT_EQ(x[i], original[i]) << i;
      }
      moved |= std::fabs(x[i] - original[i]) > 1e-3;
    }
    EXPECT_TRUE(moved);
    tables.Rotate(x.data());
    // Rotate must undo RotateInverse within 1e-9.
    for (uint32_t i = 0; i < n; i++) ASSERT_NEAR(x[i], original[i], 1e-9) << i;
  }
}

TEST(TUVEncoderTransformTest, BandEdgesAndDequantisationFactors) {
  const TUVSubbandTables& tables = TUVTablesFor(1024);
  // For 1024 entries, the edges run 8, 24, 48, and then each one doubles the one before.
  const double expected[7] = {8, 24, 48, 96, 192, 384, 768};
  for (int i = 0; i < 7; i++) EXPECT_EQ(tables.BandEdges()[i], expected[i]);

  // Exponent code 15 is weight 1; code 17 halves the weight of band 0,
  // so below its edge the step doubles and rises back linearly to band 1.
  const uint32_t flat = 15 | 15 << 5 | 15 << 10 | 15 << 15 | 15 << 20 | 15 << 25;
  // This clears only band 0's five bits and sets code 17 there.
  const uint32_t coarseLow = (flat & ~31u) | 17;
  std::vector<double> factors(1024);
  tables.DequantFactors(flat, 40, factors.data());
  // The step of 40 scaled by sqrt(2 / 1024): 40 × 0.0442 ≈ 1.77.
  const double s = 40 * std::sqrt(2.0 / 1024);
  EXPECT_NEAR(factors[0], s, 1e-12);
  EXPECT_NEAR(factors[500], s, 1e-12);
  // Entry 1023 is the exception: its factor is sqrt(2 / 1024) without the step of 40.
  EXPECT_NEAR(factors[1023], std::sqrt(2.0 / 1024), 1e-12);  // the last weight is the scale
  tables.DequantFactors(coarseLow, 40, factors.data());
  // Entry 7 is below band 0's edge of 8, so weight 0.5 doubles the step to 2s.
  EXPECT_NEAR(factors[7], 2 * s, 1e-12);
  // Entry 16 is halfway between edges 8 and 24, so the weight is 0.75 and the factor is s / 0.75.
  EXPECT_NEAR(factors[16], s / 0.75, 1e-12);  // halfway from weight 0.5 to 1
  EXPECT_NEAR(factors[24], s, 1e-12);
  // Gain code 2 (a factor of 2) lowers the step of every sixteenth entry.
  tables.DequantFactors(flat | 2u << 30, 40, factors.data());
  // Entry 15 is the first sixteenth entry, so gain 2 halves its step. Entry 14 keeps the plain
  // step.
  EXPECT_NEAR(factors[15], s / 2, 1e-12);
  EXPECT_NEAR(factors[14], s, 1e-12);
}

std::string Describe(const std::vector<TUVSubBlock>& plan) {
  std::string text;
  for (const TUVSubBlock& sub : plan) {
    // O marks an opening sub-block, C a closing one and o an ordinary one, each followed by its
    // size.
    text += sub.kind == TUVSubBlockKind::kOpening ? "O" : sub.kind == TUVSubBlockKind::kClosing ? "C" : "o";
    text += std::to_string(sub.size) + " ";
  }
  return text;
}

TEST(TUVEncoderTransformTest, PlansOpenEachRecordAndCloseEachSizeChange) {
  // Degree 2 splits 1024 into 1024 >> 2 = 256. Coefficients are 128 + 3 × 256 + 128 = 1024.
  EXPECT_EQ(Describe(PlanSubBlocks({2}, 1024)), "O256 o256 o256 o256 C256 ");
  // Degree 0 gives O256 C256, which is 128 + 128 coefficients. Degree 3 gives 256 >> 3 = 32, and
  // 16 + 7 × 32 + 16 = 256.
  EXPECT_EQ(Describe(PlanSubBlocks({0, 3}, 256)),
            "O256 C256 O32 o32 o32 o32 o32 o32 o32 o32 C32 ");
  // Blocks of equal degree share one opening and one closing: O512 o512 C512 covers both degree-0
  // blocks (256 + 512 + 256 = 1024).
  EXPECT_EQ(Describe(PlanSubBlocks({0, 0, 1}, 512)), "O512 o512 C512 O256 o256 C256 ");

  // Whatever the degrees, the record carries B·S coefficients and gives
  // B·S samples: opening and closing sub-blocks carry half their size.
  std::mt19937 random(11);
  for (int round = 0; round < 50; round++) {
    std::vector<uint32_t> degrees(1 + random() % 9);
    for (uint32_t& d : degrees) d = random() % 4;
    uint32_t coefficients = 0;
    uint32_t samples = 0;
    for (const TUVSubBlock& sub : PlanSubBlocks(degrees, 256)) {
      // Opening and closing sub-blocks carry half their size in coefficients, and every sub-block
      // except the opening one yields its full size in samples.
      coefficients += sub.kind == TUVSubBlockKind::kOrdinary ? sub.size : sub.size / 2;
      if (sub.kind != TUVSubBlockKind::kOpening) samples += sub.size;
    }
    EXPECT_EQ(coefficients, degrees.size() * 256);
    EXPECT_EQ(samples, degrees.size() * 256);
  }
}

TEST(TUVEncoderTransformTest, ShortSubBlocksFollowAttacks) {
  const uint32_t s = 1024;
  std::vector<double> steady(4 * s), click(4 * s, 0.0), silence(4 * s, 0.0);
  for (uint32_t t = 0; t < 4 * s; t++) steady[t] = 8000 * std::sin(t * 0.05);
  // The click starts at frame 2348, inside block 2 (frames 2048 to 3071), and decays with a
  // 2000-frame time constant.
  for (uint32_t t = 2 * s + 300; t < 4 * s; t++) click[t] = 12000 * std::sin(t * 1.3) * std::exp(-(t - 2.0 * s - 300) / 2000.0);
  EXPECT_EQ(ChooseBlockDegrees({steady.data()}, 4, s), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(ChooseBlockDegrees({silence.data()}, 4, s), (std::vector<uint32_t>{0, 0, 0, 0}));
  // Only the block holding the attack is split, and to degree 3. The steady sine and silence stay
  // whole.
  EXPECT_EQ(ChooseBlockDegrees({click.data()}, 4, s), (std::vector<uint32_t>{0, 0, 3, 0}));
  // The smallest sub-block has 32 entries.
  EXPECT_EQ(ChooseBlockDegrees({click.data()}, 16, 256)[9], 3u);
}

// Test signals of a few seconds' character, at 44.1 kHz.
Pcm MakeSignal(const std::string& kind, uint32_t frames) {
  Pcm pcm;
  pcm.channels = kind == "stereo" ? 2 : 1;
  pcm.samples.resize(static_cast<size_t>(frames) * pcm.channels);
  // The fixed seed makes every call with the same kind give the same noise.
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (uint32_t t = 0; t < frames; t++) {
    const double time = t / 44100.0;
    double v = 0.0;
    if (kind == "sine") {
      v = 12000 * std::sin(2 * kPi * 440 * time);
    } else if (kind == "chirp") {
      // The phase's derivative is 50 + 12000 × time / duration, so the pitch rises from 50 Hz to
      // 12050 Hz over the signal.
      v = 10000 * std::sin(2 * kPi * (50 * time + 0.5 * 12000 * time * time / (frames / 44100.0)));
    } else if (kind == "bursts") {
      // Every 11025 frames (a quarter second) there are 2000 frames of noise decaying with a
      // 600-frame time constant, followed by silence.
      const uint32_t phase = t % 11025;
      v = phase < 2000 ? 9000 * noise(random) * std::exp(-static_cast<double>(phase) / 600.0) : 0.0;
    }
    if (kind == "stereo") {
      // The right channel is 0.8 times the left plus faint noise, which makes the channels
      // strongly correlated.
      const double tone = 9000 * std::sin(2 * kPi * 330 * time) + 3000 * std::sin(2 * kPi * 1250 * time);
      pcm.samples[2 * t] = Clamp16(tone);
      pcm.samples[2 * t + 1] = Clamp16(0.8 * tone + 20 * noise(random));
    } else {
      // Any kind other than the four named ones leaves v at 0, giving mono silence.
      pcm.samples[t] = Clamp16(v);
    }
  }
  return pcm;
}

TEST(TUVTransformRoundTripTest, SignalToNoiseOverSignalsAndCodes) {
  struct Case {
    const char* signal;
    int quality;
    int32_t arch;
    uint32_t degree;
    bool joint;
    double minimum;  // dB
  };
  const Case cases[] = {
      {"sine", kTUVDefaultQuality, kQVIArchHuffman, 10, false, 38},
      {"sine", 100, kQVIArchHuffman, 10, false, 58},
      {"sine", 90, kQVIArchArithmetic, 8, false, 53},
      {"chirp", kTUVDefaultQuality, kQVIArchGamma, 12, false, 32},
      {"chirp", 90, kQVIArchArithmetic, 11, false, 50},
      {"bursts", kTUVDefaultQuality, kQVIArchHuffman, 10, false, 24},
      {"bursts", 90, kQVIArchArithmetic, 9, false, 42},
      {"stereo", kTUVDefaultQuality, kQVIArchHuffman, 10, false, 37},
      {"stereo", kTUVDefaultQuality, kQVIArchHuffman, 10, true, 37},
      {"stereo", 90, kQVIArchArithmetic, 12, true, 48},
      {"stereo", 30, kQVIArchGamma, 8, true, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.signal << " quality " << c.quality << " arch " << c.arch
                                    << " degree " << c.degree << (c.joint ? " joint" : ""));
    // 30000 frames over 8192-frame chunks give four records, the last holding 5424 frames.
    const Pcm pcm = MakeSignal(c.signal, 30000);  // not a multiple of any block
    TUVEncodeOptions options;
    options.quality = c.quality;
    options.architecture = c.arch;
    options.subbandDegree = c.degree;
    options.jointStereo = c.joint;
    options.chunkFrames = 8192;
    options.keyInterval = 2;
    TUVEncodedSound sound;
    ASSERT_EQ(EncodeTUVSound(pcm.Source(), options, &sound), 0);
    EXPECT_EQ(sound.info.transformation, c.joint ? kTUVTransformJoint : kTUVTransformSeparate);
    std::vector<int16_t> decoded;
    ASSERT_TRUE(Decode16(sound, &decoded));
    // The decoded length must match exactly, even though no block size divides 30000.
    ASSERT_EQ(decoded.size(), pcm.samples.size());
    EXPECT_GE(SignalToNoise(pcm.samples, decoded), c.minimum);
  }
}

TEST(TUVTransformRoundTripTest, SilenceStaysSilent) {
  for (bool joint : {false, true}) {
    Pcm pcm{2, 44100, std::vector<int16_t>(2 * 5000, 0)};
    TUVEncodeOptions options;
    options.jointStereo = joint;
    TUVEncodedSound sound;
    ASSERT_EQ(EncodeTUVSound(pcm.Source(), options, &sound), 0);
    std::vector<int16_t> decoded;
    ASSERT_TRUE(Decode16(sound, &decoded));
    // Silence must come back bit-exact under both stereo codings.
    EXPECT_EQ(decoded, pcm.samples);
  }
}

TEST(TUVTransformRoundTripTest, CorrelatedStereoCostsLessJointly) {
  const Pcm pcm = MakeSignal("stereo", 30000);
  size_t bytes[2] = {};
  for (bool joint : {false, true}) {
    TUVEncodeOptions options;
    options.jointStereo = joint;
    TUVEncodedSound sound;
    ASSERT_EQ(EncodeTUVSound(pcm.Source(), options, &sound), 0);
    // The bool indexes the array: 0 for separate coding, 1 for joint.
    for (const TUVRecord& record : sound.records) bytes[joint] += record.coded.size();
  }
  EXPECT_LT(bytes[1], bytes[0]);
}

TEST(TUVTransformRoundTripTest, HigherQualityMeansMoreBitsAndLessNoise) {
  const Pcm pcm = MakeSignal("chirp", 20000);
  double lastNoise = 1e9;
  size_t lastBytes = 0;
  for (int quality : {20, 50, 80, 100}) {
    SCOPED_TRACE(quality);
    TUVEncodeOptions options;
    options.quality = quality;
    TUVEncodedSound sound;
    ASSERT_EQ(EncodeTUVSound(pcm.Source(), options, &sound), 0);
    size_t bytes = 0;
    for (const TUVRecord& record : sound.records) bytes += record.coded.size();
    std::vector<int16_t> decoded;
    ASSERT_TRUE(Decode16(sound, &decoded));
    // Noise is the negated signal-to-noise ratio, so it must strictly fall as quality rises.
    const double noise = -SignalToNoise(pcm.samples, decoded);
    // The byte count must strictly grow at each step, starting against 0.
    EXPECT_GT(bytes, lastBytes);
    EXPECT_LT(noise, lastNoise);
    lastBytes = bytes;
    lastNoise = noise;
  }
}

}  // namespace
