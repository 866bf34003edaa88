// The sample kernels: gains, conversion between formats and rates, adding
// with saturation, changing the gain of mixed sound, and the vector path
// giving the plain path's results.
#include "engine/sound/wave_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/core/library.h"
#include "engine/core/processor.h"

namespace {

using namespace wave_kernel;

// The 44100 Hz 16-bit stereo format that most tests convert into and mix into.
const EWaveFormat kStereo16 = MakePcmWaveFormat(44100, 2, 16);

// A volume and the gain expected from it, in fixed point where 65536 is 1.0.
struct GainCase {
  float volume;
  int32_t gain;
};

class GainRounding : public testing::TestWithParam<GainCase> {};

TEST_P(GainRounding, KeepsFourSignificantBits) {
  EXPECT_EQ(GainFromVolume(GetParam().volume), GetParam().gain) << GetParam().volume;
}

// 0.3 lies in [0.25, 0.5), so it is counted in 32nds: 9.6 rounds to 10, and 10/32 = 0.3125 gives
// 20480. 0.001 is counted in 8192nds, where 8.192 rounds to 8, giving 64. 2.0 and 1e9 give 65536
// and -3 gives -65536. 1e-7 is under half a gain step, so it gives 0.
INSTANTIATE_TEST_SUITE_P(
    Volumes, GainRounding,
    testing::Values(GainCase{1.0f, 65536}, GainCase{0.5f, 32768}, GainCase{0.3f, 20480},
                    GainCase{2.0f, 65536}, GainCase{1e9f, 65536}, GainCase{0.0f, 0},
                    GainCase{-0.0f, 0}, GainCase{-0.5f, -32768}, GainCase{-3.0f, -65536},
                    // 1.9 × 2^-1: 15.2 sixteenths round down, 15.52 round up to 1.0.
                    GainCase{0.95f, 61440}, GainCase{0.97f, 65536},
                    // 1.5625 × 2^-1 is exactly 12.5 sixteenths: half rounds up.
                    GainCase{0.78125f, 53248}, GainCase{0.001f, 64}, GainCase{1e-7f, 0}));

TEST(FrameCounts, SourceFramesRoundUpAndOutputFramesRoundDown) {
  // 5 output frames at 44100 Hz from 22050 Hz need 2.5 source frames, rounded up to 3; a quarter
  // frame still needs 1.
  EXPECT_EQ(SourceFramesFor(5, 22050, 44100), 3u);
  EXPECT_EQ(SourceFramesFor(1, 11025, 44100), 1u);
  EXPECT_EQ(SourceFramesFor(0, 22050, 44100), 0u);
  EXPECT_EQ(SourceFramesFor(100, 88200, 44100), 200u);
  EXPECT_EQ(OutputFramesFrom(3, 22050, 44100), 6u);
  // 3 frames at 32000 Hz make about 4.13 frames at 44100 Hz, kept as 4.
  EXPECT_EQ(OutputFramesFrom(3, 32000, 44100), 4u);
  EXPECT_EQ(OutputFramesFrom(1, 88200, 44100), 1u);
  EXPECT_EQ(OutputFramesFrom(0, 88200, 44100), 0u);
}

std::vector<int16_t> ConvertToStereo16(const EWaveFormat& source, const void* data,
                                       uint32_t frames) {
  // Filled with 0x5555 so that any sample Convert leaves unwritten stands out against the expected
  // values.
  std::vector<int16_t> out(frames * 2, 0x5555);
  EXPECT_EQ(Convert(kStereo16, out.data(), source, data, frames), 0);
  return out;
}

TEST(Convert, HalfRateMono8BitDoublesEveryFrameWithTheSecondHalfway) {
  const uint8_t source[] = {128, 192, 64};  // 0, 16384, -16384
  // Six output frames come from three source frames. Even frames take a source frame and odd ones
  // the midpoint, giving 0, 8192, 16384, 0 and -16384.
  const auto out = ConvertToStereo16(MakePcmWaveFormat(22050, 1, 8), source, 6);
  // After the last source frame it repeats.
  const std::vector<int16_t> expected = {0, 0, 8192,   8192,   16384,  16384,
                                         0, 0, -16384, -16384, -16384, -16384};
  EXPECT_EQ(out, expected);
}

TEST(Convert, DoubleRateStereoAveragesEachChannelOverTwoFrames) {
  const int16_t source[] = {100, -100, 201, -201, -7, 7, -8, 8};
  const auto out = ConvertToStereo16(MakePcmWaveFormat(88200, 2, 16), source, 2);
  // Pairs are averaged with halves rounded toward negative infinity: 150.5 gives 150, -150.5 gives
  // -151, -7.5 gives -8 and 7.5 gives 7.
  const std::vector<int16_t> expected = {150, -151, -8, 7};
  EXPECT_EQ(out, expected);
}

TEST(Convert, OtherRatiosInterpolateWithTwelveBitFractions) {
  // 33 075 Hz to 44 100 Hz: three source frames for four, stepping 3/4.
  const int16_t source[] = {0, 4096, 8192};
  std::vector<int16_t> out(4);
  ASSERT_EQ(Convert(MakePcmWaveFormat(44100, 1, 16), out.data(), MakePcmWaveFormat(33075, 1, 16),
                    source, 4),
            0);
  // Output positions are 0, 0.75, 1.5 and 2.25 source frames. 0.75 is 3072/4096, so frame 1 is
  // 3072, and frame 2 lies halfway between 4096 and 8192. Position 2.25 lies past the last frame,
  // which is held.
  const std::vector<int16_t> expected = {0, 3072, 6144, 8192};
  EXPECT_EQ(out, expected);
}

TEST(Convert, SameFormatIsCopied) {
  const int16_t source[] = {1, -2, 3, -4};
  const auto out = ConvertToStereo16(kStereo16, source, 2);
  EXPECT_EQ(out, std::vector<int16_t>(std::begin(source), std::end(source)));
}

TEST(Convert, NarrowsToTheOutputFormat) {
  const int16_t source[] = {256, -32768, 16384, 16384};
  uint8_t stereo8[4];
  // Each 16-bit sample keeps its top byte offset by 128: 256 gives 129, -32768 gives 0 and 16384
  // gives 192.
  ASSERT_EQ(Convert(MakePcmWaveFormat(44100, 2, 8), stereo8, kStereo16, source, 2), 0);
  EXPECT_EQ(std::vector<uint8_t>(stereo8, stereo8 + 4), (std::vector<uint8_t>{129, 0, 192, 192}));
  int16_t mono16[2];
  // Mono sums the two channels and shifts right by one, so two equal samples of 16384 stay 16384.
  ASSERT_EQ(Convert(MakePcmWaveFormat(44100, 1, 16), mono16, kStereo16, source, 2), 0);
  EXPECT_EQ(mono16[0], (256 - 32768) >> 1);
  EXPECT_EQ(mono16[1], 16384);
  // 8-bit mono keeps the mixer's shift by 17: only the sign of the sum
  // survives.
  uint8_t mono8[2];
  ASSERT_EQ(Convert(MakePcmWaveFormat(44100, 1, 8), mono8, kStereo16, source, 2), 0);
  // (256 - 32768) >> 17 is -1, giving 127; 32768 >> 17 is 0, giving 128.
  EXPECT_EQ(mono8[0], 127);
  EXPECT_EQ(mono8[1], 128);
}

TEST(Kernels, RefuseFormatsTheyCannotMix) {
  uint8_t buffer[64] = {};
  const float volume[2] = {1.0f, 1.0f};
  // A channel count of 3, a depth of 24 bits and a rate of 0 are each refused by every kernel,
  // whether the bad format is the destination or the source.
  for (const EWaveFormat& bad : {MakePcmWaveFormat(44100, 3, 16), MakePcmWaveFormat(44100, 2, 24),
                                 MakePcmWaveFormat(0, 2, 16)}) {
    EXPECT_EQ(Silence(bad, buffer, 4), kWaveBadFormat);
    EXPECT_EQ(Convert(kStereo16, buffer, bad, buffer + 32, 4), kWaveBadFormat);
    EXPECT_EQ(Convert(bad, buffer, kStereo16, buffer + 32, 4), kWaveBadFormat);
    EXPECT_EQ(MixAdd(bad, buffer, buffer + 32, volume, 4), kWaveBadFormat);
    EXPECT_EQ(ChangeGain(bad, buffer, buffer + 32, volume, volume, 4), kWaveBadFormat);
  }
}

TEST(Silence, IsZeroFor16BitAnd128For8Bit) {
  uint8_t buffer[8];
  std::memset(buffer, 7, sizeof(buffer));
  // Three stereo 8-bit frames are six bytes set to 128; the last two bytes keep their 7, so
  // nothing beyond the frames is touched.
  ASSERT_EQ(Silence(MakePcmWaveFormat(22050, 2, 8), buffer, 3), 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8),
            (std::vector<uint8_t>{128, 128, 128, 128, 128, 128, 7, 7}));
  ASSERT_EQ(Silence(MakePcmWaveFormat(22050, 1, 16), buffer, 2), 0);
  // Two mono 16-bit frames overwrite only four bytes, leaving the 128 from the previous call in
  // byte 4.
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), (std::vector<uint8_t>{0, 0, 0, 0, 128}));
}

TEST(MixAdd, TwoFullScaleSourcesSaturateInsteadOfWrapping) {
  const float unity[2] = {1.0f, 1.0f};
  const int16_t loud[] = {32767, -32768, 30000, -30000};
  std::vector<int16_t> out(4, 0);
  // At unity on stereo the samples are added unscaled, so the second add would give 65534 and
  // -65536 and is held at the 16-bit limits.
  MixAdd(kStereo16, out.data(), loud, unity, 2);
  MixAdd(kStereo16, out.data(), loud, unity, 2);
  EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 32767, -32768}));

  // Mono goes through the gain even at 1.0, which drops the lowest bit.
  std::vector<int16_t> mono(2, 0);
  const EWaveFormat mono16 = MakePcmWaveFormat(44100, 1, 16);
  // The gain path halves the sample, multiplies and shifts by 15: (32767 >> 1) × 65536 >> 15 =
  // 32766, while -32768 stays exact.
  MixAdd(mono16, mono.data(), loud, unity, 2);
  EXPECT_EQ(mono, (std::vector<int16_t>{32766, -32768}));
  // 32766 + 32766 = 65532, saturated to 32767.
  MixAdd(mono16, mono.data(), loud, unity, 2);
  EXPECT_EQ(mono, (std::vector<int16_t>{32767, -32768}));
}

TEST(MixAdd, AppliesVolumeAtGainPrecisionPerChannel) {
  const int16_t source[] = {16000, 16000, -16000, -16000};
  std::vector<int16_t> out(4, 0);
  const float volume[2] = {0.3f, 0.5f};
  MixAdd(kStereo16, out.data(), source, volume, 2);
  // 0.3 is applied as 0.3125.
  EXPECT_EQ(out, (std::vector<int16_t>{5000, 8000, -5000, -8000}));

  const float silent[2] = {0.0f, 0.0f};
  // Zero volume leaves the destination as it was.
  MixAdd(kStereo16, out.data(), source, silent, 2);
  EXPECT_EQ(out, (std::vector<int16_t>{5000, 8000, -5000, -8000}));
}

TEST(MixAdd, EightBitSamplesAddAroundTheMiddleAndClip) {
  const EWaveFormat stereo8 = MakePcmWaveFormat(22050, 2, 8);
  const uint8_t source[] = {255, 0};
  uint8_t out[] = {128, 128};
  const float half[2] = {0.5f, 0.5f};
  // Around the middle, 255 is +127 and 0 is -128. At half volume they add 63 and -64, with 63.5
  // kept as 63.
  MixAdd(stereo8, out, source, half, 1);
  EXPECT_EQ(out[0], 128 + 63);
  EXPECT_EQ(out[1], 128 - 64);
  const float unity[2] = {1.0f, 1.0f};
  // At unity, 191 + 127 and 64 - 128 fall outside 0 to 255 and are clipped.
  MixAdd(stereo8, out, source, unity, 1);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
}

// Mixing with one volume and then changing it gives the same as mixing
// with the new volume: exactly when both go through the gain and their
// difference is itself a gain, otherwise within one step (full volume on
// stereo adds unscaled, and an inexact difference is taken out and added
// again).
struct GainChange {
  float from;
  float to;
  // The largest difference allowed per sample between the two ways of mixing.
  int tolerance;
};

class ChangeGainTest : public testing::TestWithParam<GainChange> {};

TEST_P(ChangeGainTest, MatchesMixingWithTheNewVolume) {
  // A fixed seed keeps the samples the same on every run. Both outputs start at 100, so the
  // existing content must carry through both paths alike.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> sample(-12000, 12000);
  std::vector<int16_t> data(512);
  for (int16_t& value : data) value = static_cast<int16_t>(sample(random));
  const float from[2] = {GetParam().from, GetParam().from};
  const float to[2] = {GetParam().to, GetParam().to};
  std::vector<int16_t> changed(512, 100);
  std::vector<int16_t> direct(512, 100);
  MixAdd(kStereo16, changed.data(), data.data(), from, 256);
  // ChangeGain takes the new volume before the old one.
  ChangeGain(kStereo16, changed.data(), data.data(), to, from, 256);
  MixAdd(kStereo16, direct.data(), data.data(), to, 256);
  for (size_t i = 0; i < data.size(); ++i) {
    EXPECT_NEAR(changed[i], direct[i], GetParam().tolerance) << i;
  }
}

// 0.25 to 0.75 is exact: both gains are exact, and their difference 0.5 is itself a gain. 0.9 to
// 0.1 becomes 14/16 to 13/128, whose difference 99/128 needs seven significant bits, hence one
// step of tolerance.
INSTANTIATE_TEST_SUITE_P(Volumes, ChangeGainTest,
                         testing::Values(GainChange{1.0f, 0.5f, 1}, GainChange{0.5f, 0.0f, 0},
                                         GainChange{0.25f, 0.75f, 0}, GainChange{0.3f, 0.7f, 1},
                                         GainChange{0.9f, 0.1f, 1}));

TEST(ChangeGain, EqualGainsChangeNothing) {
  const int16_t data[] = {1000, 1000};
  int16_t out[] = {5, 5};
  const float a[2] = {0.3f, 0.3f};
  const float b[2] = {0.31f, 0.31f};  // rounds to the same 0.3125
  // 0.31 × 32 = 9.92 rounds to 10, the same 10/32 as 0.3, so the gains are equal and the output
  // keeps its 5s.
  ChangeGain(kStereo16, out, data, b, a, 1);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 5);
}

TEST(MixAdd16, VectorPathGivesThePlainResults) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  // Gains cover full scale, both signs, zero, and magnitudes of only a few units.
  const int32_t gains[][2] = {{65536, 65536}, {65536, 61440},   {-65536, 65536},
                              {32768, 20480}, {-20480, 9},      {15, -13},
                              {0, 65536},     {-65536, -65536}, {1, 32768}};
  for (int channels = 1; channels <= 2; ++channels) {
    for (const auto& gain : gains) {
      std::vector<int16_t> data(1001);
      std::vector<int16_t> plain(1001);
      for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<int16_t>(sample(random));
        plain[i] = static_cast<int16_t>(sample(random));
      }
      // Both paths start from the same random destination, so saturation against existing content
      // is compared too.
      std::vector<int16_t> vector = plain;
      MixAdd16Plain(plain.data(), data.data(), 1001, channels, gain);
      MixAdd16Vector(vector.data(), data.data(), 1001, channels, gain);
      EXPECT_EQ(plain, vector) << channels << " channels, gains " << gain[0] << ", " << gain[1];
    }
  }
}

TEST(MixAdd16, FollowsTheEnabledProcessorSetWithTheSameResults) {
  const int16_t data[] = {32767, -32768, 1001, -999, 7, -7, 12345, -12345, 3, 5};
  const float volume[2] = {0.3f, 0.95f};
  std::vector<int16_t> results[2];
  // MixAdd runs once with MMX disabled and once with it enabled, on the same data and volumes.
  for (int withMmx = 0; withMmx < 2; ++withMmx) {
    if (withMmx) {
      nuvEnableProcessorType(kProcessorMmx);
    } else {
      nuvDisableProcessorType(kProcessorMmx);
    }
    results[withMmx].assign(10, 1000);
    MixAdd(kStereo16, results[withMmx].data(), data, volume, 5);
  }
  // MMX is left disabled once the test ends.
  nuvDisableProcessorType(kProcessorMmx);
  EXPECT_EQ(results[0], results[1]);
  // 0.3 is applied as 20480 and 0.95 as 61440. The sample is halved first, so 32767 adds (16383 ×
  // 20480) >> 15 = 10239, and -32768 adds -30720.
  EXPECT_EQ(results[0][0], 1000 + ((16383 * 20480) >> 15));
  EXPECT_EQ(results[0][1], 1000 + ((-16384 * 61440) >> 15));
}

}  // namespace
