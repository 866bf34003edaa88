// The whole output path on the headless backend: a sound played through
// the mixing server and the null device, which takes buffers as the virtual
// clock moves, lands in the captured WAV file exactly where it was heard.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/sound/wave_mixing_server.h"
#include "engine/sound/wave_sound.h"
#include "platform/backend.h"
#include "platform/headless/headless_audio.h"
#include "tests/engine/sound/sound_test_support.h"

namespace {

class HeadlessCapture : public testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::TempDir() + "halvo_mixer_capture.wav";
    platform::Backend::Install(platform::CreateHeadlessBackend({.virtualClock = true}));
    std::string error;
    ASSERT_TRUE(platform::Backend::Get().Audio().CaptureTo(path_, &error)) << error;
  }
  void TearDown() override {
    platform::Backend::Install(nullptr);
    std::remove(path_.c_str());
  }

  // Moves the clock in 10 ms steps; the device takes what is due each time.
  void PlayFor(uint32_t ms) {
    auto& audio = dynamic_cast<platform::HeadlessAudioOutput&>(platform::Backend::Get().Audio());
    for (uint32_t t = 0; t < ms; t += 10) {
      platform::Backend::Get().GetClock().SleepMs(10);
      audio.PumpAll();
    }
  }

  std::vector<uint8_t> ReadCapture() {
    std::string error;
    EXPECT_TRUE(platform::Backend::Get().Audio().CaptureTo("", &error));
    std::ifstream file(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
  }

  std::string path_;
};

uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

TEST_F(HeadlessCapture, HoldsWhatTheDevicePlayedWithTheSoundWhereItWasHeard) {
  std::vector<int16_t> pattern(20000);
  for (size_t i = 0; i < pattern.size(); ++i) {
    pattern[i] = static_cast<int16_t>((i * 37) % 50000 - 25000);
  }
  {
    EWaveMixingServer server;
    ASSERT_EQ(server.Open(350, 33, 44100, 2, 16), nullptr);
    EWaveSound sound(&server);
    sound_test::LoadStereo(sound, pattern);
    PlayFor(100);
    ASSERT_EQ(sound.Play(-1, false, nullptr, 20, 0), 0);
    // 600 ms stay within the two buffers mixed before the first came back.
    PlayFor(500);
    server.Close();
  }
  const std::vector<uint8_t> file = ReadCapture();
  const uint32_t frames = 600 * 44100 / 1000;
  ASSERT_EQ(file.size(), 44u + frames * 4);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(Read32(file, 4), 36 + frames * 4);
  EXPECT_EQ(Read32(file, 24), 44100u);
  EXPECT_EQ(Read32(file, 40), frames * 4);

  // (100 ms + 20 ms) × 44.1 = 5292, rounded up to 5296.
  const uint32_t start = 5296;
  const uint8_t* data = file.data() + 44;
  for (uint32_t f = 0; f < frames; ++f) {
    const int16_t expected =
        f >= start && f - start < pattern.size() ? pattern[f - start] : int16_t{0};
    ASSERT_EQ(sound_test::Sample(data, f, 0), expected) << f;
    ASSERT_EQ(sound_test::Sample(data, f, 1), expected) << f;
  }
}

}  // namespace
