// halvo-pack sound encode and sound decode, run as a program: WAV files in,
// music files out, and back through the game's decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pack_tool_runner.h"

namespace {

using pack_test::ReadText;
using pack_test::RunPack;
using pack_test::ScratchFolder;

// Each generated tone takes phase 2*kPi*f*t/rate, which is one cycle every rate/f frames.
constexpr double kPi = 3.14159265358979323846;

// Holds what WriteWave puts in the header and ReadWave reads back. ReadWave never sets formatTag,
// so a decoded Wave keeps the default 1.
struct Wave {
  uint32_t rate = 44100;
  uint16_t channels = 1;
  uint16_t bits = 16;
  std::vector<uint8_t> data;  // interleaved; 8-bit unsigned or 16-bit little-endian
  uint16_t formatTag = 1;     // 1 integer PCM, 3 IEEE float (32 bits, little-endian)

  // A frame is one sample per channel: 2 channels of 16 bits take 4 bytes, so 80000 bytes are
  // 20000 frames.
  uint32_t Frames() const { return static_cast<uint32_t>(data.size() / (channels * bits / 8)); }
  // Counts samples across all channels and joins two little-endian bytes; meaningful only for
  // 16-bit data with i below data.size()/2.
  int16_t Sample16(size_t i) const {
    return static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
};

// Appends the low 'bytes' bytes of value, least significant first; Put(out, 0x1234, 2) appends
// 0x34 then 0x12.
void Put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// RIFF size is 36 plus the data, which covers everything after the first 8 bytes. The fmt chunk is
// always 16 bytes long, and byte rate and block align follow from rate, channels and bits: 44100
// Hz stereo 16-bit gives 176400 and 4.
void WriteWave(const std::string& path, const Wave& wave) {
  std::string out = "RIFF";
  Put(out, 36 + static_cast<uint32_t>(wave.data.size()), 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, wave.formatTag, 2);
  Put(out, wave.channels, 2);
  Put(out, wave.rate, 4);
  Put(out, wave.rate * wave.channels * wave.bits / 8, 4);
  Put(out, wave.channels * wave.bits / 8, 2);
  Put(out, wave.bits, 2);
  out += "data";
  Put(out, static_cast<uint32_t>(wave.data.size()), 4);
  out.append(wave.data.begin(), wave.data.end());
  std::ofstream(path, std::ios::binary) << out;
}

// The canonical 44-byte header that the tool writes.
bool ReadWave(const std::string& path, Wave* wave) {
  // Reads only the fixed offsets: channels at 22, rate at 24, bits at 34, data size at 40, samples
  // from 44. Any extra chunk before "data" fails the check at 36.
  const std::string text = ReadText(path);
  if (text.size() < 44 || text.compare(0, 4, "RIFF") != 0 || text.compare(36, 4, "data") != 0) {
    return false;
  }
  // The cast through uint8_t keeps a negative char from filling the high bits.
  auto get = [&](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++) value |= static_cast<uint32_t>(static_cast<uint8_t>(text[at + i])) << (8 * i);
    return value;
  };
  wave->channels = static_cast<uint16_t>(get(22, 2));
  wave->rate = get(24, 4);
  wave->bits = static_cast<uint16_t>(get(34, 2));
  wave->data.assign(text.begin() + 44, text.begin() + 44 + get(40, 4));
  return true;
}

// Each channel gets a half-scale sine at 440 Hz plus 110 Hz per channel index, plus a 0.2 tone at
// 2500 Hz that is on for frames 3000-5999, 9000-11999 and so on. The sum peaks at 0.7, so 8-bit
// samples stay within 128±84 and 16-bit ones within ±21000.
Wave MakeWave(uint16_t channels, uint16_t bits, uint32_t frames, uint32_t rate = 44100) {
  // Brace initialisation leaves formatTag at 1, which is integer PCM.
  Wave wave{rate, channels, bits, {}};
  for (uint32_t t = 0; t < frames; t++) {
    for (uint16_t c = 0; c < channels; c++) {
      const double v = std::sin(2 * kPi * (440 + 110 * c) * t / rate) * 0.5 +
                       0.2 * std::sin(2 * kPi * 2500 * t / rate) * ((t / 3000) % 2);
      if (bits == 8) {
        wave.data.push_back(static_cast<uint8_t>(std::lround(128 + 120 * v)));
      } else {
        // Going through int16_t keeps the two's-complement bits of negative values for the byte
        // split.
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lround(30000 * v)));
        wave.data.push_back(static_cast<uint8_t>(s));
        wave.data.push_back(static_cast<uint8_t>(s >> 8));
      }
    }
  }
  return wave;
}

// Compares the original's energy with the energy of the sample-by-sample difference, in dB;
// decoded must hold at least as many 16-bit samples. If the two match exactly, it returns 200
// instead of dividing by zero. Noise at a hundredth of the signal energy gives 20 dB.
double SignalToNoise(const Wave& original, const Wave& decoded) {
  double signal = 0.0;
  double noise = 0.0;
  for (size_t i = 0; i < original.data.size() / 2; i++) {
    const double d = static_cast<double>(original.Sample16(i)) - decoded.Sample16(i);
    signal += static_cast<double>(original.Sample16(i)) * original.Sample16(i);
    noise += d * d;
  }
  return noise == 0.0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

// Every channel and bit-depth combination must come back from lossless encode and decode byte for
// byte, with the same rate, channels and bits. The small --chunk and --key-interval values bring
// those options into play on 9000 frames.
TEST(PackSoundTest, LosslessRoundTripsKeepEverySample) {
  const struct {
    uint16_t channels, bits;
  } cases[] = {{2, 16}, {1, 16}, {1, 8}, {2, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
    // A new folder for each case, so no case reads files left by the previous one.
    ScratchFolder folder;
    const Wave wave = MakeWave(c.channels, c.bits, 9000, 22050);
    WriteWave(folder.File("in.wav"), wave);
    auto run = RunPack(folder, {"sound", "encode", folder.File("in.wav"), folder.File("out.tuv"),
                                "--codec", "lossless", "--chunk", "1000", "--key-interval", "3"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    run = RunPack(folder, {"sound", "decode", folder.File("out.tuv"), folder.File("back.wav")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    Wave back;
    ASSERT_TRUE(ReadWave(folder.File("back.wav"), &back));
    EXPECT_EQ(back.rate, 22050u);
    EXPECT_EQ(back.channels, c.channels);
    EXPECT_EQ(back.bits, c.bits);
    // Vector equality checks both the length and every byte.
    EXPECT_TRUE(back.data == wave.data);
  }
}

// Float and lossy sources come back at their own level, not scaled to their
// own peak: a quiet float WAV of a 16-bit signal keeps every value (full
// scale clips), and an Ogg tone at a quarter of full scale peaks near 8192.
TEST(PackSoundTest, FloatAndOggSourcesKeepTheirLevel) {
  ScratchFolder folder;
  // Format tag 3 with 32 bits makes WriteWave write an IEEE float WAV, mono at 22050 Hz.
  Wave floats{22050, 1, 32, {}, 3};
  std::vector<int16_t> expected;
  // At 2000 the tone is far below full scale, so a float conversion back to 16 bits should give
  // each value exactly.
  for (uint32_t t = 0; t < 4000; t++) {
    expected.push_back(static_cast<int16_t>(std::lround(2000 * std::sin(2 * kPi * 300 * t / 22050.0))));
  }
  // Beyond full scale, both ways.
  const float overs[] = {1.5f, -2.0f};
  // 1.5 must clip to 32767 and -2.0 to -32768.
  expected.push_back(32767);
  expected.push_back(-32768);
  auto putFloat = [&floats](float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; i++) floats.data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  };
  // The bound i + 2 skips the two clipping entries just appended; each value is divided by 32768,
  // so 2000 becomes about 0.061.
  for (size_t i = 0; i + 2 < expected.size(); i++) putFloat(expected[i] / 32768.0f);
  for (float over : overs) putFloat(over);
  WriteWave(folder.File("float.wav"), floats);

  // Lossless encoding and decoding: what comes back is what was read.
  auto roundTrip = [&folder](const std::string& input, Wave* back) {
    auto run = RunPack(folder, {"sound", "encode", input, folder.File("out.tuv"), "--codec",
                                "lossless"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    run = RunPack(folder, {"sound", "decode", folder.File("out.tuv"), folder.File("back.wav")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_TRUE(ReadWave(folder.File("back.wav"), back));
    ASSERT_EQ(back->bits, 16);
  };

  Wave back;
  roundTrip(folder.File("float.wav"), &back);
  // 4000 tone samples plus 2 clipped ones are 4002 samples, or 8004 bytes.
  ASSERT_EQ(back.data.size(), 2 * expected.size());
  for (size_t i = 0; i < expected.size(); i++) ASSERT_EQ(back.Sample16(i), expected[i]) << i;

  // HALVO_TEST_DATA must be set in the environment. A quarter of full scale is 32768/4 = 8192, and
  // 400 leaves room for lossy coding.
  roundTrip(std::string(std::getenv("HALVO_TEST_DATA")) + "/sound/quarter_scale_1khz.ogg", &back);
  int peak = 0;
  for (size_t i = 0; i < back.data.size() / 2; i++) {
    peak = std::max(peak, std::abs(static_cast<int>(back.Sample16(i))));
  }
  EXPECT_NEAR(peak, 8192, 400);
}

// Each option set must appear literally in the transformation and architecture lines of info. The
// stereo result must also keep its length and reach that case's minimum signal-to-noise ratio.
TEST(PackSoundTest, TransformCodecOptionsReachTheFile) {
  struct Case {
    std::vector<std::string> options;
    const char* transformation;
    const char* architecture;
    // Lower quality accepts a lower ratio: quality 90 requires 55 dB, while quality 30 accepts 26.
    double minimum;  // dB
  };
  const Case cases[] = {
      {{}, "0x00000105", "-4", 38},
      {{"--separate-channels"}, "0x00000005", "-4", 38},
      {{"--joint-stereo", "--arch", "arith", "--quality", "90"}, "0x00000105", "-16", 55},
      {{"--separate-channels", "--arch", "gamma", "--subband-degree", "8", "--chunk", "3000"},
       "0x00000005", "-1", 38},
      {{"--joint-stereo", "--subband-degree", "12", "--quality", "30"}, "0x00000105", "-4", 26},
  };
  for (const Case& c : cases) {
    std::string name;
    // The trace name is empty for the default case.
    for (const std::string& word : c.options) name += word + " ";
    SCOPED_TRACE(name);
    ScratchFolder folder;
    const Wave wave = MakeWave(2, 16, 20000);
    WriteWave(folder.File("in.wav"), wave);
    std::vector<std::string> args = {"sound", "encode", folder.File("in.wav"), folder.File("out.tuv")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto run = RunPack(folder, args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    run = RunPack(folder, {"info", folder.File("out.tuv")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("transformation: ") + c.transformation), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(std::string("architecture: ") + c.architecture), std::string::npos);
    run = RunPack(folder, {"sound", "decode", folder.File("out.tuv"), folder.File("back.wav")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    Wave back;
    ASSERT_TRUE(ReadWave(folder.File("back.wav"), &back));
    // Equal sizes mean SignalToNoise reads no further than the decoded data.
    ASSERT_EQ(back.data.size(), wave.data.size());
    EXPECT_GE(SignalToNoise(wave, back), c.minimum);
  }
}

// info must print each tag and the rewind point as a key line followed by its value, indented four
// spaces.
TEST(PackSoundTest, RewindPointAndTagsGoIntoTheDescription) {
  ScratchFolder folder;
  WriteWave(folder.File("in.wav"), MakeWave(1, 16, 50000));
  auto run = RunPack(folder, {"sound", "encode", folder.File("in.wav"), folder.File("out.tuv"),
                              "--rewind", "44100", "--tag", "title=Stage 1", "--chunk", "8192"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  run = RunPack(folder, {"info", folder.File("out.tuv")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("title:\n    Stage 1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("rewind-point:\n    44100"), std::string::npos) << run.out;
}

// One second at 48000 Hz must become exactly 22050 frames at 22050 Hz.
TEST(PackSoundTest, RateChangeKeepsTheTone) {
  ScratchFolder folder;
  Wave wave{48000, 1, 16, {}};
  for (uint32_t t = 0; t < 48000; t++) {
    const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lround(20000 * std::sin(2 * kPi * 1000 * t / 48000.0))));
    wave.data.push_back(static_cast<uint8_t>(s));
    wave.data.push_back(static_cast<uint8_t>(s >> 8));
  }
  WriteWave(folder.File("in.wav"), wave);
  auto run = RunPack(folder, {"sound", "encode", folder.File("in.wav"), folder.File("out.tuv"),
                              "--rate", "22050", "--codec", "lossless"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  run = RunPack(folder, {"sound", "decode", folder.File("out.tuv"), folder.File("back.wav")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  Wave back;
  ASSERT_TRUE(ReadWave(folder.File("back.wav"), &back));
  EXPECT_EQ(back.rate, 22050u);
  ASSERT_EQ(back.Frames(), 22050u);
  // Away from the edges the samples follow the same tone at the new rate.
  Wave expected{22050, 1, 16, {}};
  Wave middle{22050, 1, 16, {}};
  // Frames 1000 to 20999 skip both ends, where resampling has fewer neighbours. The reference is
  // the same 1000 Hz tone computed directly at 22050 Hz, so phase and level must both match to
  // reach 40 dB.
  for (uint32_t t = 1000; t < 21000; t++) {
    const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lround(20000 * std::sin(2 * kPi * 1000 * t / 22050.0))));
    expected.data.push_back(static_cast<uint8_t>(s));
    expected.data.push_back(static_cast<uint8_t>(s >> 8));
    middle.data.push_back(back.data[2 * t]);
    middle.data.push_back(back.data[2 * t + 1]);
  }
  EXPECT_GE(SignalToNoise(expected, middle), 40.0);
}

// Two sounds with different rates and channel counts are mixed by play --out into the game's
// output format.
TEST(PackSoundTest, PlayCapturesTheMixToAWaveFile) {
  ScratchFolder folder;
  WriteWave(folder.File("a.wav"), MakeWave(2, 16, 13000));
  WriteWave(folder.File("b.wav"), MakeWave(1, 16, 9000, 22050));
  for (const char* name : {"a", "b"}) {
    const auto run = RunPack(folder, {"sound", "encode", folder.File(std::string(name) + ".wav"),
                                      folder.File(std::string(name) + ".tuv"), "--chunk", "4096"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
  }
  const auto run = RunPack(folder, {"sound", "play", folder.File("a.tuv"), folder.File("b.tuv"),
                                    "--volume", "0.5", "--out", folder.File("mix.wav")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  Wave mix;
  ASSERT_TRUE(ReadWave(folder.File("mix.wav"), &mix));
  // The game's output format, and at least as long as the longer sound.
  EXPECT_EQ(mix.rate, 44100u);
  EXPECT_EQ(mix.channels, 2u);
  EXPECT_EQ(mix.bits, 16u);
  // b.wav is 9000 frames at 22050 Hz, which is 18000 frames at 44100 Hz; that is longer than
  // a.wav's 13000.
  EXPECT_GE(mix.Frames(), 18000u);
  int32_t loudest = 0;
  for (size_t i = 0; i < mix.data.size() / 2; i++) {
    loudest = std::max<int32_t>(loudest, std::abs(mix.Sample16(i)));
  }
  // The sources peak near 21000, so at half volume the mix should still pass 5000.
  EXPECT_GT(loudest, 5000);
}

TEST(PackSoundTest, RefusalsAndUsageErrors) {
  ScratchFolder folder;
  WriteWave(folder.File("in.wav"), MakeWave(1, 16, 1000));
  std::ofstream(folder.File("junk.wav"), std::ios::binary) << "not a sound file at all";
  const std::string in = folder.File("in.wav");
  const std::string out = folder.File("out.tuv");
  // Status 2 marks usage errors: missing arguments, values out of range, unknown or conflicting
  // options. Status 1 marks work that fails on well-formed arguments: a rewind point at the
  // 1000-frame length, junk or missing input, or decoding or playing a WAV as if it were a sound
  // file.
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"sound", "encode", in}, 2},
      {{"sound", "encode", in, out, "--quality", "0"}, 2},
      {{"sound", "encode", in, out, "--quality", "101"}, 2},
      {{"sound", "encode", in, out, "--codec", "mp3"}, 2},
      {{"sound", "encode", in, out, "--codec", "lossless", "--quality", "50"}, 2},
      {{"sound", "encode", in, out, "--arch", "lzw"}, 2},
      {{"sound", "encode", in, out, "--joint-stereo", "--separate-channels"}, 2},
      {{"sound", "encode", in, out, "--codec", "lossless", "--separate-channels"}, 2},
      {{"sound", "encode", in, out, "--subband-degree", "13"}, 2},
      {{"sound", "encode", in, out, "--chunk", "0"}, 2},
      {{"sound", "encode", in, out, "--chunk", "1048577"}, 2},
      {{"sound", "encode", in, out, "--rewind", "5", "--tag", "rewind-point=7"}, 2},
      {{"sound", "encode", in, out, "--tag", "=x"}, 2},
      {{"sound", "encode", in, out, "--rewind", "1000"}, 1},
      {{"sound", "encode", folder.File("junk.wav"), out}, 1},
      {{"sound", "encode", folder.File("missing.wav"), out}, 1},
      {{"sound", "decode", in, folder.File("back.wav")}, 1},
      {{"sound", "decode", in}, 2},
      {{"sound", "mix", in}, 2},
      {{"sound", "play"}, 2},
      {{"sound", "play", in, "--loop"}, 2},
      {{"sound", "play", in, "--volume", "2"}, 2},
      {{"sound", "play", in, "--seconds", "0"}, 2},
      {{"sound", "play", folder.File("missing.tuv"), "--out", folder.File("x.wav")}, 1},
      {{"sound", "play", in, "--out", folder.File("x.wav")}, 1},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const std::string& word : c.args) name += word + " ";
    const auto run = RunPack(folder, c.args);
    EXPECT_EQ(run.exitStatus, c.status) << name << "\n" << run.err;
    // Every refusal must also say something on stderr.
    EXPECT_FALSE(run.err.empty()) << name;
  }
}

}  // namespace
