// The transform codec on hand-made records whose output can be worked out
// by hand: a single coefficient in an opening or closing sub-block leaves
// one pair R[0], R[1] for the inverse transform, so the samples follow
// R[0] + R[1]·cos(π(2t + 1) / 2n).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tuv_decoder_test_support.h"

namespace {

using namespace tuv_decoder_test;

constexpr double kPi = 3.14159265358979323846;

double Pair(double r0, double r1, uint32_t n, uint32_t t) {
  return r0 + r1 * std::cos(kPi * (2.0 * t + 1.0) / (2.0 * n));
}

int16_t Sample(double value) {
  return static_cast<int16_t>(std::nearbyint(std::clamp(value, -32768.0, 32767.0)));
}

void ExpectSamples(const std::vector<int16_t>& out, uint32_t channels, uint32_t channel,
                   uint32_t from, uint32_t count, auto expected) {
  for (uint32_t t = 0; t < count; t++) {
    const double value = expected(t);
    ASSERT_NEAR(out[(from + t) * channels + channel], Sample(value), 1)
        << "sample " << from + t << " of channel " << channel << " wants " << value;
  }
}

// The coefficient stream of a key record in the architecture's code.
void PutCoefficients(RecordWriter& writer, int32_t architecture,
                     const std::vector<int16_t>& coefficients, uint32_t unit) {
  if (architecture == kQVIArchArithmetic) {
    writer.ArithmeticWords(coefficients);
  } else {
    writer.HuffmanBytes(CoefficientBytes(coefficients, unit));
  }
}

struct DcCase {
  int16_t opening;
  uint32_t scale;
  int16_t expected;
};

// S = 512, two blocks of degree 0: an opening sub-block with q at entry 1
// and an ordinary one with 2q at entry 0 overlap into R = (2qs, 0, ...), a
// constant q·b/8 (s = b·sqrt(2/512) = b/16) held exactly in floats.
TEST(TUVSynthesisTest, ConstantOutputIsRoundedHalfToEvenAndClamped) {
  const DcCase cases[] = {
      {3, 8, 3},         {4, 5, 2},          {12, 5, 8},          {-4, 5, -2},
      {-12, 5, -8},      {320, 1000, 32767}, {-400, 1000, -32768},
  };
  for (int32_t architecture : {kQVIArchGamma, kQVIArchHuffman, kQVIArchArithmetic}) {
    for (const DcCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "architecture " << architecture << ", q " << c.opening
                                      << ", b " << c.scale);
      TUVDecoder decoder;
      ASSERT_EQ(decoder.Initialize(TransformInfo(1, 9, architecture)), 0);
      RecordWriter writer;
      writer.Marker();
      writer.Degree(0);
      writer.Pair(kFlatWeights, c.scale);
      writer.Degree(0);
      writer.Pair(kFlatWeights, c.scale);
      writer.Pair(kFlatWeights, c.scale);  // closing
      writer.Marker();
      std::vector<int16_t> coefficients(1024, 0);
      coefficients[0] = c.opening;
      coefficients[256] = static_cast<int16_t>(2 * c.opening);
      PutCoefficients(writer, architecture, coefficients, 512);

      std::vector<int16_t> out;
      ASSERT_EQ(DecodeRecord(decoder, writer.GetBytes(), 1024, true, &out), 0);
      for (uint32_t t = 0; t < 512; t++) ASSERT_EQ(out[t], c.expected) << t;
    }
  }
}

TEST(TUVSynthesisTest, ArithmeticRecordAfterAKeyRecordKeepsItsModels) {
  // Two records of the constant layout above; the second only restarts the
  // arithmetic code, its models go on from the first.
  InitializeQUVRADecoderTables();
  TUVDecoder decoder;
  ASSERT_EQ(decoder.Initialize(TransformInfo(1, 9, kQVIArchArithmetic)), 0);
  ArithmeticSymbolEncoder encoder;
  encoder.Reset();
  RecordContext context;
  const int16_t openings[2] = {24, -40};  // constants 24 and -40 at b = 8
  for (int r = 0; r < 2; r++) {
    SCOPED_TRACE(r);
    RecordWriter writer;
    writer.Marker();
    writer.Degree(0);
    writer.Pair(kFlatWeights, 8);
    writer.Degree(0);
    writer.Pair(kFlatWeights, 8);
    writer.Pair(kFlatWeights, 8);
    writer.Marker();
    std::vector<int16_t> coefficients(1024, 0);
    coefficients[0] = openings[r];
    coefficients[256] = static_cast<int16_t>(2 * openings[r]);
    if (r > 0) encoder.GetCoder().Start();
    BitWriter stream;
    encoder.EncodeWords(stream, coefficients.data(), 1024);
    encoder.Finish(stream);
    writer.Append(stream);
    context.SetRecord(writer.GetBytes());
    std::vector<int16_t> out(1024);
    ASSERT_EQ(decoder.DecodeSound(&context, RecordHeader(1024, r == 0), out.data()), 0);
    EXPECT_EQ(out[0], openings[r]);
    EXPECT_EQ(out[511], openings[r]);
  }
}

TEST(TUVSynthesisTest, SampleCountBelowWholeBlocksWritesExactlyThatMany) {
  // 1000 samples at S = 512: two blocks, the closing sub-block cut short.
  TUVDecoder decoder;
  ASSERT_EQ(decoder.Initialize(TransformInfo(1, 9)), 0);
  RecordWriter writer;
  writer.Marker();
  for (int block = 0; block < 2; block++) {
    writer.Degree(0);
    writer.Pair(kFlatWeights, 64);
  }
  writer.Pair(kFlatWeights, 64);
  writer.Marker();
  std::vector<int16_t> coefficients(1024, 0);
  coefficients[0] = 100;
  coefficients[256] = 200;
  writer.HuffmanBytes(CoefficientBytes(coefficients, 512));

  std::vector<int16_t> out;
  ASSERT_EQ(DecodeRecord(decoder, writer.GetBytes(), 1000, true, &out), 0);
  ASSERT_EQ(out.size(), 1001u);
  EXPECT_EQ(out[0], 800);  // 2 × 100 × 64/16
  EXPECT_EQ(out[511], 800);
  // The closing sub-block: the ordinary one left (q s, 0, ...) behind.
  ExpectSamples(out, 1, 0, 512, 488, [](uint32_t t) { return Pair(400, 400, 512, t); });
  EXPECT_EQ(out[1000], 0x5A5A);
}

TEST(TUVSynthesisTest, FirstBlockOfDegreeTwoOpensThenPlaysThreeSubBlocks) {
  // S = 256, one block of degree 2: sub-blocks of 64, coefficients
  // opening 32 | 3 × 64 | closing 32.
  for (uint32_t channels : {1u, 2u}) {
    SCOPED_TRACE(channels);
    TUVDecoder decoder;
    ASSERT_EQ(decoder.Initialize(TransformInfo(channels, 8)), 0);
    RecordWriter writer;
    writer.Marker();
    for (uint32_t c = 0; c < channels; c++) {
      writer.Degree(2);
      for (int k = 0; k < 4; k++) writer.Pair(kFlatWeights, 90);
    }
    for (uint32_t c = 0; c < channels; c++) writer.Pair(kFlatWeights, 90);
    writer.Marker();
    // Block 0 of channel 0 takes positions 0..223, channel 1 224..447, the
    // closings follow.
    std::vector<int16_t> coefficients(256 * channels, 0);
    coefficients[0] = 10;
    if (channels == 2) coefficients[224] = -20;
    writer.HuffmanBytes(CoefficientBytes(coefficients, 256));

    std::vector<int16_t> out;
    ASSERT_EQ(DecodeRecord(decoder, writer.GetBytes(), 256, true, &out), 0);
    const double v = 10 * 90 * std::sqrt(2.0 / 64);
    ExpectSamples(out, channels, 0, 0, 64, [&](uint32_t t) { return Pair(v, v, 64, t); });
    ExpectSamples(out, channels, 0, 64, 192, [](uint32_t) { return 0.0; });
    if (channels == 2) {
      ExpectSamples(out, 2, 1, 0, 64, [&](uint32_t t) { return Pair(-2 * v, -2 * v, 64, t); });
      ExpectSamples(out, 2, 1, 64, 192, [](uint32_t) { return 0.0; });
    }
  }
}

TEST(TUVSynthesisTest, DegreeChangeClosesTheOldSizeAndOpensTheNew) {
  // S = 256, degrees 0 then 3: opening 128 | closing 128 (size 256) |
  // opening 16 | 7 × 32 | closing 16 (size 32).
  TUVDecoder decoder;
  ASSERT_EQ(decoder.Initialize(TransformInfo(1, 8)), 0);
  RecordWriter writer;
  writer.Marker();
  writer.Degree(0);
  writer.Pair(kFlatWeights, 50);
  writer.Degree(3);
  writer.Pair(kFlatWeights, 50);  // closing sub-block of size 256
  for (int k = 0; k < 8; k++) writer.Pair(kFlatWeights, 40);
  writer.Pair(kFlatWeights, 40);
  writer.Marker();
  std::vector<int16_t> coefficients(512, 0);
  coefficients[128] = 30;  // closing sub-block, entry 1
  coefficients[256] = 7;   // opening sub-block of size 32, entry 1
  writer.HuffmanBytes(CoefficientBytes(coefficients, 256));

  std::vector<int16_t> out;
  ASSERT_EQ(DecodeRecord(decoder, writer.GetBytes(), 512, true, &out), 0);
  // Closing: entry 0 = -entry 1, butterfly (0, -v), overlap R = (-v, v).
  const double closing = 30 * 50 * std::sqrt(2.0 / 256);
  ExpectSamples(out, 1, 0, 0, 256, [&](uint32_t t) { return Pair(-closing, closing, 256, t); });
  const double opening = 7 * 40 * std::sqrt(2.0 / 32);
  ExpectSamples(out, 1, 0, 256, 32, [&](uint32_t t) { return Pair(opening, opening, 32, t); });
  ExpectSamples(out, 1, 0, 288, 224, [](uint32_t) { return 0.0; });
}

TEST(TUVSynthesisTest, OpeningLevelElementIsGainedAndRotated) {
  // S = 256, one block of degree 3 (n = 32). Opening coefficient 7 is entry
  // 15, a level element: its weight takes the gain (code 2: twice), and the
  // top level turns the pair (x[15], x[31]) by θ_0 before the odd entries
  // are copied down.
  TUVDecoder decoder;
  ASSERT_EQ(decoder.Initialize(TransformInfo(1, 8)), 0);
  RecordWriter writer;
  writer.Marker();
  writer.Degree(3);
  writer.Pair(kFlatWeights | 2u << 30, 100);
  for (int k = 0; k < 8; k++) writer.Pair(kFlatWeights, 100);
  writer.Marker();
  std::vector<int16_t> coefficients(256, 0);
  coefficients[7] = 40;
  writer.HuffmanBytes(CoefficientBytes(coefficients, 256));

  std::vector<int16_t> out;
  ASSERT_EQ(DecodeRecord(decoder, writer.GetBytes(), 256, true, &out), 0);
  const double v = 40 * 100 * std::sqrt(2.0 / 32) / 2;
  const double angle = std::atan2(1.0, std::cos(kPi / 4));
  const double p15 = v * std::cos(angle);
  const double p31 = -v * std::sin(angle);
  auto basis = [](uint32_t k, uint32_t t) { return std::cos(kPi * (2.0 * t + 1.0) * k / 64); };
  ExpectSamples(out, 1, 0, 0, 32, [&](uint32_t t) {
    return p15 * (basis(14, t) + basis(15, t)) + p31 * (basis(30, t) + basis(31, t));
  });
  ExpectSamples(out, 1, 0, 32, 224, [](uint32_t) { return 0.0; });
}

// Conformance vectors for the sub-blocks of 32 and 64 coefficients, whose
// band edges are not whole (0.25, 0.75, 1.5, 3, ... and 0.5, 1.5, 3, ...).
// One block of S = 256 opens with a single coefficient q at opening entry
// e = 2j + 1 under the band weights w = 2, 1, 0.5, 1, 0.25, 4; the opening
// pair (v, v) at entries e - 1, e plays in the first ordinary sub-block as
// v·(basis(e - 1) + basis(e)), with v = q·b·sqrt(2/n) / W[e] and W[e]
// interpolated between the real edges around e, worked out by hand.
TEST(TUVSynthesisTest, SmallSubBlocksWeighBetweenRealBandEdges) {
  const uint32_t fields[6] = {13, 15, 17, 15, 19, 11};
  uint32_t code = 0;
  for (int k = 0; k < 6; k++) code |= fields[k] << (5 * k);
  struct Case {
    uint32_t degree;  // n = 256 >> degree
    uint32_t j;       // the opening coefficient
    double weight;    // W at entry 2j + 1
  };
  const Case cases[] = {
      {3, 0, 1.0 + 0.25 * (0.5 - 1.0) / 0.75},  // n = 32, entry 1 between 0.75 and 1.5
      {3, 1, 1.0},                              // entry 3 on the edge 3
      {3, 2, 1.0 + 2.0 * (0.25 - 1.0) / 3.0},   // entry 5 between 3 and 6
      {2, 0, 2.0 + 0.5 * (1.0 - 2.0) / 1.0},    // n = 64, entry 1 between 0.5 and 1.5
      {2, 1, 0.5},                              // entry 3 on the edge 3
      {2, 2, 0.5 + 2.0 * (1.0 - 0.5) / 3.0},    // entry 5 between 3 and 6
  };
  constexpr int16_t kQ = 300;
  constexpr uint32_t kScale = 90;
  for (const Case& c : cases) {
    const uint32_t n = 256u >> c.degree;
    SCOPED_TRACE(testing::Message() << "n " << n << ", entry " << 2 * c.j + 1);
    TUVDecoder decoder;
    ASSERT_EQ(decoder.Initialize(TransformInfo(1, 8)), 0);
    RecordWriter writer;
    writer.Marker();
    writer.Degree(c.degree);
    writer.Pair(code, kScale);  // the opening sub-block
    for (uint32_t k = 1; k < (1u << c.degree); k++) writer.Pair(kFlatWeights, kScale);
    writer.Pair(kFlatWeights, kScale);  // closing
    writer.Marker();
    std::vector<int16_t> coefficients(256, 0);
    coefficients[c.j] = kQ;
    writer.HuffmanBytes(CoefficientBytes(coefficients, 256));

    std::vector<int16_t> out;
    ASSERT_EQ(DecodeRecord(decoder, writer.GetBytes(), 256, true, &out), 0);
    const double v = kQ * kScale * std::sqrt(2.0 / n) / c.weight;
    const uint32_t e = 2 * c.j + 1;
    auto basis = [n](uint32_t k, uint32_t t) {
      return k == 0 ? 1.0 : std::cos(kPi * (2.0 * t + 1.0) * k / (2.0 * n));
    };
    ExpectSamples(out, 1, 0, 0, n, [&](uint32_t t) { return v * (basis(e - 1, t) + basis(e, t)); });
  }
}

TEST(TUVSynthesisTest, JointStereoTurnsTheChannelPair) {
  // S = 256, two blocks of degree 0: groups opening (2-bit rotation),
  // ordinary (4 bits: even angle, odd angle), closing (2 bits).
  TUVDecoder decoder;
  ASSERT_EQ(decoder.Initialize(TransformInfo(2, 8, kQVIArchHuffman, 0x105)), 0);
  RecordWriter writer;
  writer.Marker();
  writer.Degree(0);
  writer.Group(1, 2, kFlatWeights, 64);  // opening: π/8 on every entry
  writer.Degree(0);
  writer.Group(3 << 2 | 2, 4, kFlatWeights, 64);  // ordinary: 3π/8 even, π/4 odd
  writer.Group(0, 2, kFlatWeights, 64);
  writer.Marker();
  // Sub-block by sub-block, channel 0 then channel 1: opening 128 + 128,
  // ordinary 256 + 256, closing 128 + 128.
  std::vector<int16_t> coefficients(1024, 0);
  coefficients[0] = 8;      // opening, channel 0, entry 1
  coefficients[256] = 16;   // ordinary, channel 0, entry 0
  coefficients[513] = 4;    // ordinary, channel 1, entry 1
  writer.HuffmanBytes(CoefficientBytes(coefficients, 512));

  std::vector<int16_t> out;
  ASSERT_EQ(DecodeRecord(decoder, writer.GetBytes(), 512, true, &out), 0);
  const double s = 64 * std::sqrt(2.0 / 256);
  // Opening: (8s, 0) turned by π/8 gives each channel its P[0].
  const double p[2] = {8 * s * std::cos(kPi / 8), 8 * s * std::sin(kPi / 8)};
  // Ordinary: entry 0 (16s, 0) turned by 3π/8, entry 1 (0, 4s) by π/4.
  const double even[2] = {16 * s * std::cos(3 * kPi / 8), 16 * s * std::sin(3 * kPi / 8)};
  const double odd[2] = {-4 * s * std::sin(kPi / 4), 4 * s * std::cos(kPi / 4)};
  for (uint32_t c = 0; c < 2; c++) {
    SCOPED_TRACE(c);
    const double a = (even[c] + odd[c]) / 2;  // butterfly
    const double d = (even[c] - odd[c]) / 2;
    ExpectSamples(out, 2, c, 0, 256, [&](uint32_t t) { return Pair(p[c] + d, p[c] - d, 256, t); });
    ExpectSamples(out, 2, c, 256, 256, [&](uint32_t t) { return Pair(a, a, 256, t); });
  }
}

TEST(TUVSynthesisTest, CoefficientBytePairs) {
  // The single opening coefficient, from its high and low byte.
  struct Case {
    int8_t low, high;
    int16_t value;
  };
  const Case cases[] = {{-1, 0, -1}, {-1, -1, 255}, {-128, 0, -128}, {0x34, 0x12, 0x1234}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TUVDecoder decoder;
    ASSERT_EQ(decoder.Initialize(TransformInfo(1, 9)), 0);
    RecordWriter writer;
    writer.Marker();
    for (int block = 0; block < 2; block++) {
      writer.Degree(0);
      writer.Pair(kFlatWeights, 2);
    }
    writer.Pair(kFlatWeights, 2);
    writer.Marker();
    std::vector<int8_t> bytes(2048, 0);
    bytes[0] = c.high;
    bytes[1024] = c.low;
    writer.HuffmanBytes(bytes);
    std::vector<int16_t> out;
    ASSERT_EQ(DecodeRecord(decoder, writer.GetBytes(), 1024, true, &out), 0);
    const double v = c.value * 2 / 16.0;
    ExpectSamples(out, 1, 0, 0, 512, [&](uint32_t t) { return Pair(v, v, 512, t); });
  }
}

TEST(TUVSynthesisTest, BadRecordsAreRefused) {
  struct Case {
    const char* what;
    uint32_t firstMarker, lastMarker;
    uint32_t coefficientBytes;  // of the 512 the record needs
  };
  const Case cases[] = {
      {"well formed", 0, 0, 512},
      {"first marker set", 1, 0, 512},
      {"last marker set", 0, 1, 512},
      {"short coefficients", 0, 0, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TUVDecoder decoder;
    ASSERT_EQ(decoder.Initialize(TransformInfo(1, 8)), 0);
    RecordWriter writer;
    writer.Marker(c.firstMarker);
    writer.Degree(1);
    writer.Pair(kFlatWeights, 1);
    writer.Pair(kFlatWeights, 1);
    writer.Pair(kFlatWeights, 1);
    writer.Marker(c.lastMarker);
    writer.HuffmanBytes(std::vector<int8_t>(c.coefficientBytes, 1));
    std::vector<int16_t> out;
    EXPECT_EQ(DecodeRecord(decoder, writer.GetBytes(), 200, true, &out),
              c.coefficientBytes == 512 && c.firstMarker == 0 && c.lastMarker == 0 ? 0 : 1);
  }
  // Side information cut short: the last marker reads as the end of data.
  TUVDecoder decoder;
  ASSERT_EQ(decoder.Initialize(TransformInfo(1, 8)), 0);
  RecordWriter writer;
  writer.Marker();
  writer.Degree(0);
  std::vector<int16_t> out;
  EXPECT_EQ(DecodeRecord(decoder, writer.GetBytes(), 256, true, &out), 1);
}

}  // namespace
