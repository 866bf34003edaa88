// Sounds held in memory, played through the mixing server: where a loop
// starts again, starts beyond the data, volumes at gain precision, and the
// end of a sound that does not loop.
#include "engine/sound/wave_sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/sound/sound_test_support.h"

namespace {

using sound_test::LoadStereo;
using sound_test::ServerTest;

std::vector<int16_t> Ramp(int frames) {
  std::vector<int16_t> values(frames);
  for (int i = 0; i < frames; ++i) values[i] = static_cast<int16_t>(i);
  return values;
}

// Heard from output frame 888: 20 ms after the opening at 44 100 Hz.
constexpr uint32_t kStart = 888;

TEST_F(ServerTest, ALoopStartedAtFrame1000RepeatsFromFrame1000) {
  OpenGameServer();
  EWaveSound sound(&server());
  LoadStereo(sound, Ramp(1500));
  ASSERT_EQ(sound.Play(1000, true, nullptr, 20, 0), 0);
  EXPECT_TRUE(sound.IsPlaying());
  for (uint32_t k = 0; k + kStart < 16384; ++k) {
    ASSERT_EQ(Out(0, kStart + k), 1000 + static_cast<int>(k % 500)) << k;
  }
  for (uint32_t k = 0; k < 16384; ++k) {
    ASSERT_EQ(Out(1, k, 1), 1000 + static_cast<int>((k + 16384 - kStart) % 500)) << k;
  }
}

TEST_F(ServerTest, AStartBeyondTheDataPlaysTheWholeSound) {
  OpenGameServer();
  EWaveSound sound(&server());
  LoadStereo(sound, Ramp(1500));
  ASSERT_EQ(sound.Play(5000, false, nullptr, 20, 0), 0);
  EXPECT_EQ(Out(0, kStart - 1), 0);
  for (uint32_t k = 0; k < 1500; ++k) ASSERT_EQ(Out(0, kStart + k), static_cast<int>(k)) << k;
  EXPECT_EQ(Out(0, kStart + 1500), 0);
}

TEST_F(ServerTest, AVolumeOf03IsAppliedAs03125) {
  OpenGameServer();
  EWaveSound sound(&server());
  LoadStereo(sound, std::vector<int16_t>(100, 16000));
  sound.SetVolume(0.3f, 0.3f);
  ASSERT_EQ(sound.Play(-1, false, nullptr, 20, 0), 0);
  EXPECT_EQ(sound.GetVolume()[0], 0.3f);
  EXPECT_EQ(Out(0, kStart, 0), 5000);
  EXPECT_EQ(Out(0, kStart + 99, 1), 5000);
}

TEST_F(ServerTest, ASoundThatDoesNotLoopSignalsItsEventOnceHeardToTheEnd) {
  OpenGameServer();
  EWaveSound sound(&server());
  LoadStereo(sound, std::vector<int16_t>(1000, 3));
  platform::Event finished(true, false);
  ASSERT_EQ(sound.Play(-1, false, &finished, 20, 0), 0);
  AdvanceTo(1372);
  FinishFrontBuffer();
  EXPECT_TRUE(sound.IsPlaying());
  EXPECT_FALSE(finished.IsSignalled());
  AdvanceTo(1405);
  server().OnTimer();
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_TRUE(finished.IsSignalled());
  EXPECT_EQ(server().GetSourceCount(), 0);
}

TEST_F(ServerTest, PlayingAgainReplacesTheSource) {
  OpenGameServer();
  EWaveSound sound(&server());
  LoadStereo(sound, std::vector<int16_t>(1000, 3));
  ASSERT_EQ(sound.Play(true, nullptr), 0);
  AdvanceTo(1050);
  ASSERT_EQ(sound.Play(-1, true, nullptr), 0);
  EXPECT_EQ(server().GetSourceCount(), 1);
  sound.Stop();
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_EQ(server().GetSourceCount(), 0);
}

TEST_F(ServerTest, ASoundWithoutDataOrDeviceDoesNotPlay) {
  OpenGameServer();
  EWaveSound empty(&server());
  EXPECT_EQ(empty.Play(false, nullptr), 1);
  EWaveSound deviceless;
  LoadStereo(deviceless, std::vector<int16_t>(10, 1));
  EXPECT_EQ(deviceless.Play(false, nullptr), 1);
  EXPECT_FALSE(deviceless.IsPlaying());
  EXPECT_EQ(server().GetSourceCount(), 0);
}

}  // namespace
