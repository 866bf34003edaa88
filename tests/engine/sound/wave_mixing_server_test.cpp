// The mixing server on a device and clock the test drives: buffer sizes,
// errors, a new sound landing at the play position plus its lead while
// another plays, volume changes reaching sound already mixed, buffer
// reports in order, and sources ending.
#include "engine/sound/wave_mixing_server.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/sound/wave_sound.h"
#include "tests/engine/sound/sound_test_support.h"

namespace {

using sound_test::LoadStereo;
using sound_test::ServerTest;

struct OpenCase {
  uint32_t milliseconds;
  uint32_t rate;
  uint32_t channels;
  uint32_t bits;
  uint32_t bufferFrames;
};

class MixingServerOpen : public ServerTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(MixingServerOpen, RoundsBuffersUpToWholeGranulesAndStartsBothSilent) {
  const OpenCase& c = GetParam();
  ASSERT_EQ(server().Open(c.milliseconds, 33, c.rate, c.channels, c.bits), nullptr);
  EXPECT_EQ(server().GetBufferFrames(), c.bufferFrames);
  EXPECT_EQ(backend_->audio.opened.sampleRate, c.rate);
  EXPECT_EQ(backend_->audio.opened.channels, c.channels);
  EXPECT_EQ(backend_->audio.opened.bitsPerSample, c.bits);
  ASSERT_EQ(stream().queue.size(), 2u);
  EXPECT_FALSE(stream().paused);
  const uint32_t bytes = c.bufferFrames * c.channels * c.bits / 8;
  const uint8_t silence = c.bits == 8 ? 128 : 0;
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(stream().queue[k]->length, bytes);
    EXPECT_EQ(stream().queue[k]->data, server().GetOutputBuffer(k));
    EXPECT_EQ(server().GetFill(k), c.bufferFrames);
    const std::vector<uint8_t> data(stream().queue[k]->data, stream().queue[k]->data + bytes);
    EXPECT_EQ(data, std::vector<uint8_t>(bytes, silence));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, MixingServerOpen,
                         testing::Values(OpenCase{350, 44100, 2, 16, 16384},
                                         OpenCase{350, 22050, 1, 8, 8192},
                                         OpenCase{100, 44100, 2, 16, 8192},
                                         OpenCase{1000, 48000, 2, 16, 49152}));

TEST_F(ServerTest, OpenRefusesChannelsAndBitDepthsItCannotMix) {
  EXPECT_STREQ(server().Open(350, 33, 44100, 3, 16), "無効なチャネル数を指定しています。");
  EXPECT_STREQ(server().Open(350, 33, 44100, 0, 16), "無効なチャネル数を指定しています。");
  EXPECT_STREQ(server().Open(350, 33, 44100, 2, 24), "無効なビット分解能を指定しています。");
  EXPECT_FALSE(server().IsOpen());
  backend_->audio.refuse = true;
  EXPECT_STREQ(server().Open(350, 33, 44100, 2, 16), "音声出力デバイスを開けませんでした。");
  EXPECT_FALSE(server().IsOpen());
}

TEST_F(ServerTest, BufferAndPlayErrors) {
  EWaveSound sound(&server());
  LoadStereo(sound, std::vector<int16_t>(100, 1));
  uint8_t bytes[16] = {};
  EXPECT_EQ(server().AllocBuffer(&sound, bytes, 16), nullptr);
  EXPECT_STREQ(server().Play(&sound, nullptr, 20), "音声出力デバイスが開かれていません。");

  OpenGameServer();
  EXPECT_STREQ(server().Play(&sound, nullptr, 20),
               "無効な音声バッファハンドルが指定されています。");
  EWaveStreamBuffer formatless;
  EWaveBuffer* buffer = server().AllocBuffer(&formatless, bytes, 16);
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(server().Play(&formatless, buffer, 20),
               "無効な音声ストリームバッファを指定します。");
  EXPECT_EQ(server().GetSourceCount(), 0);
  EXPECT_EQ(server().FreeBuffer(buffer), nullptr);
  EXPECT_STREQ(server().FreeBuffer(buffer), "不正な音声バッファハンドルです。");
  server().Close();
  EXPECT_STREQ(server().FreeBuffer(buffer), "音声出力デバイスが開かれていません。");
}

TEST_F(ServerTest, OneShotLandsItsLeadAfterThePlayPositionWhileMusicPlays) {
  OpenGameServer();
  EWaveSound music(&server());
  LoadStereo(music, std::vector<int16_t>(2000, 1000));
  ASSERT_EQ(music.Play(-1, true, nullptr, 33, 0), 0);
  std::vector<int16_t> ramp(300);
  for (int i = 0; i < 300; ++i) ramp[i] = static_cast<int16_t>(i + 1);
  EWaveSound shot(&server());
  LoadStereo(shot, ramp);

  AdvanceTo(1100);
  server().OnTimer();
  ASSERT_EQ(shot.Play(-1, false, nullptr, 20, 0), 0);
  // (100 ms + 20 ms) × 44.1 = 5292 frames, rounded up to 8.
  const uint32_t start = 5296;
  EXPECT_EQ(Out(0, start - 1), 1000);
  for (uint32_t i = 0; i < 300; ++i) {
    ASSERT_EQ(Out(0, start + i, 0), 1001 + static_cast<int>(i)) << i;
    ASSERT_EQ(Out(0, start + i, 1), 1001 + static_cast<int>(i)) << i;
  }
  EXPECT_EQ(Out(0, start + 300), 1000);
  // The music itself started 33 ms after the opening.
  EXPECT_EQ(Out(0, 1455), 0);
  EXPECT_EQ(Out(0, 1456), 1000);
  EXPECT_EQ(server().GetSourceCount(), 2);
}

TEST_F(ServerTest, TurningDownReachesSoundMixedBeforeFromThePlayPositionOn) {
  OpenGameServer();
  EWaveSound sound(&server());
  LoadStereo(sound, std::vector<int16_t>(1000, 8000));
  ASSERT_EQ(sound.Play(-1, true, nullptr, 33, 0), 0);

  AdvanceTo(1100);
  sound.SetVolume(0.5f, 0.5f);
  // (100 ms + 33 ms) × 44.1 = 5865 frames, rounded up to 8.
  EXPECT_EQ(Out(0, 5871), 8000);
  EXPECT_EQ(Out(0, 5872), 4000);
  EXPECT_EQ(Out(0, 16383, 1), 4000);
  EXPECT_EQ(Out(1, 0), 4000);
  EXPECT_EQ(Out(1, 16383, 1), 4000);

  // What is mixed afterwards has the new volume from the start.
  AdvanceTo(1372);
  FinishFrontBuffer();
  ASSERT_EQ(server().GetCurrentIndex(), 1);
  ASSERT_EQ(server().GetFill(0), 1456u);
  EXPECT_EQ(Out(0, 0), 4000);
  EXPECT_EQ(Out(0, 1455), 4000);

  // Stopping takes the sound out from the play position on.
  AdvanceTo(1400);
  sound.Stop();
  // (28 ms + 33 ms) × 44.1 = 2690 frames, rounded up to 8.
  EXPECT_EQ(Out(1, 2695), 4000);
  EXPECT_EQ(Out(1, 2696), 0);
  EXPECT_EQ(Out(0, 0), 0);
  EXPECT_EQ(server().GetSourceCount(), 0);
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_EQ(sound.GetVolume()[0], 0.5f);
}

// A client that hands out a few chunks of PCM and records the reports.
class ChunkClient : public EWaveStreamBuffer {
 public:
  ChunkClient(int chunks, uint32_t frames)
      : chunks_(chunks, std::vector<int16_t>(frames * 2, 500)) {
    const EWaveFormat format = MakePcmWaveFormat(44100, 2, 16);
    SetFormat(&format);
  }
  EWaveBuffer* Take(EWaveOutDevice* device) {
    const std::vector<int16_t>& chunk = chunks_[next_++];
    return device->AllocBuffer(this, chunk.data(), static_cast<uint32_t>(chunk.size() * 2));
  }
  EWaveBuffer* GetNextBuffer(EWaveOutDevice* device) override {
    return next_ < static_cast<int>(chunks_.size()) ? Take(device) : nullptr;
  }
  void OnBufferDone(EWaveBuffer*, const uint8_t* data, uint32_t) override {
    for (size_t i = 0; i < chunks_.size(); ++i) {
      if (data == reinterpret_cast<const uint8_t*>(chunks_[i].data())) reported.push_back(i);
    }
  }

  std::vector<size_t> reported;

 private:
  std::vector<std::vector<int16_t>> chunks_;
  int next_ = 0;
};

TEST_F(ServerTest, ReportsBuffersAsTheyAreHeardAndDropsASourceAfterItsLastReport) {
  OpenGameServer();
  ChunkClient client(3, 10000);
  ASSERT_EQ(server().Play(&client, client.Take(&server()), 20), nullptr);  // heard from 888
  EXPECT_EQ(server().GetSourceCount(), 1);

  // The first buffer ends: 15 496 frames heard, so chunk 0 (10 000) is due
  // and reported one round later.
  AdvanceTo(1372);
  FinishFrontBuffer();
  EXPECT_TRUE(client.reported.empty());
  AdvanceTo(1405);
  server().OnTimer();
  EXPECT_EQ(client.reported, (std::vector<size_t>{0}));

  // One buffer later all 30 000 frames have been heard.
  AdvanceTo(1744);
  FinishFrontBuffer();
  EXPECT_EQ(client.reported, (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(server().GetSourceCount(), 0);
}

TEST_F(ServerTest, RemovingASourceReportsFinishedCurrentAndQueuedBuffers) {
  OpenGameServer();
  ChunkClient client(3, 20000);
  ASSERT_EQ(server().Play(&client, client.Take(&server()), 20), nullptr);
  // 31 880 frames are converted ahead: chunk 0 has been read, chunk 1 is
  // being read, and chunk 2 joins the queue behind it.
  ASSERT_EQ(server().Play(&client, client.Take(&server()), 20), nullptr);
  server().RemoveSource(&client);
  EXPECT_EQ(client.reported, (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(server().GetSourceCount(), 0);
  // Taken out from the play position (33 ms ahead) on.
  EXPECT_EQ(Out(0, 1455), 500);
  EXPECT_EQ(Out(0, 1456), 0);
  EXPECT_EQ(Out(1, 0), 0);
}

TEST_F(ServerTest, SourcePositionCountsTheClientsOwnFrames) {
  OpenGameServer();
  EWaveSound sound(&server());
  const EWaveFormat format = MakePcmWaveFormat(22050, 1, 8);
  sound.SetFormat(&format);
  auto* data = static_cast<uint8_t*>(yamHeapAllocate(nullptr, 20000, 0));
  std::memset(data, 200, 20000);
  sound.SetData(data, 20000, true);
  ASSERT_EQ(sound.Play(-1, false, nullptr, 20, 0), 0);  // heard from output frame 888

  AdvanceTo(1010);
  EXPECT_EQ(server().GetSourcePosition(&sound), 0u);
  AdvanceTo(1100);
  // (4410 − 888) output frames are 1761 frames at 22 050 Hz.
  EXPECT_EQ(server().GetSourcePosition(&sound), 1761u);
  // The half-rate mono source is doubled into both channels.
  const int16_t level = (200 - 128) * 256;
  EXPECT_EQ(Out(0, 887), 0);
  EXPECT_EQ(Out(0, 888, 0), level);
  EXPECT_EQ(Out(0, 889, 1), level);
}

TEST_F(ServerTest, ClosingWaitsForBothBuffersAndTheServerOpensAgain) {
  OpenGameServer();
  EWaveSound sound(&server());
  LoadStereo(sound, std::vector<int16_t>(1000, 1));
  ASSERT_EQ(sound.Play(true, nullptr), 0);
  server().Close();
  EXPECT_FALSE(server().IsOpen());
  EXPECT_EQ(server().GetSourceCount(), 0);
  ASSERT_EQ(server().Open(100, 33, 22050, 1, 8), nullptr);
  EXPECT_EQ(server().GetBufferFrames(), 4096u);
  EXPECT_EQ(server().GetFramesPlayed(), 0u);
}

}  // namespace
