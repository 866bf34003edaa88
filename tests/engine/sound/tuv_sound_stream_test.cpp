// Music and effects from coded audio files through the mixing server on a
// device and clock the test drives: a looping stream repeats from its
// rewind point without a gap, a stream that does not loop ends and signals,
// effects are decoded completely at Open, and failures give their texts.
#include "engine/sound/tuv_sound_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/sound/sound_test_support.h"
#include "tests/engine/sound/tuv_test_files.h"

namespace {

using tuv_test::MusicFile;
using tuv_test::Pattern;
using tuv_test::PatternStream;
using tuv_test::Records;

// Must match the length of the server's output buffers, since HearBuffers copies exactly this many
// frames from each one.
constexpr uint32_t kBufferFrames = 16384;
// 16384 frames at 44100 Hz last about 371.5 ms, so advancing by 372 ms carries the clock past the
// end of the playing buffer.
constexpr uint32_t kBufferMs = 372;  // a little more than one output buffer

// Each test gets an opened game server and a PatternStream bound to it. The stream's decoder
// appends the start frame of every record it decodes to log_, so tests can see what was decoded
// and in which order.
class StreamTest : public sound_test::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    OpenGameServer();
    stream_.reset(new PatternStream(&server(), &log_));
  }
  void TearDown() override {
    // The stream goes before the server it plays on, so it can hand back its buffers while the
    // device still exists.
    stream_.reset();
    ServerTest::TearDown();
  }

  // Writes the described file into memory and opens it; a null result means success, otherwise
  // Open returns its error text.
  void Open(const MusicFile& music, int32_t mode) {
    EMemoryFile file;
    tuv_test::WriteMusicFile(music, &file);
    ASSERT_EQ(stream_->Open(&file, mode), nullptr);
  }
  // Keeps the left channel of the playing buffer (always mixed completely),
  // then lets the device finish it one buffer length later.
  void HearBuffers(int count) {
    for (int i = 0; i < count; ++i) {
      // The buffer is read before the device finishes it, because finishing hands it back to the
      // server, which mixes the next round into it.
      const int k = server().GetCurrentIndex();
      for (uint32_t f = 0; f < kBufferFrames; ++f) heard_.push_back(Out(k, f));
      AdvanceTo(clock().NowMs() + kBufferMs);
      FinishFrontBuffer();
    }
  }
  // Where the first sound was heard.
  size_t FirstSound() const {
    // Returns heard_.size() when everything heard is silent; since Pattern is never 0, the first
    // nonzero sample is the first frame the stream played.
    size_t at = 0;
    while (at < heard_.size() && heard_[at] == 0) ++at;
    return at;
  }

  std::vector<uint32_t> log_;
  std::unique_ptr<PatternStream> stream_;
  std::vector<int16_t> heard_;
};

TEST_F(StreamTest, ALoopingStreamContinuesAtItsRewindPointWithoutAGap) {
  // Four records of 22050 frames make 88200 frames. The description record sets the rewind point
  // to 44100, and a rewind argument of -1 to Play keeps it.
  Open(MusicFile{Records(4, 22050), 0, 2, 44100, 16, true, u"#rewind-point\r\n44100\r\n"},
       TUVSoundStream::kModeStreamed);
  EXPECT_EQ(stream_->GetRewindPoint(), 44100u);
  EXPECT_EQ(stream_->GetDataLength(), 0u);  // nothing is decoded ahead
  ASSERT_EQ(stream_->Play(-1, true, nullptr, 33, 0), 0);
  EXPECT_TRUE(stream_->IsPlaying());
  // Nine buffers are 147456 frames, and the stream starts 33 ms in. That is well over the 132300
  // needed for the whole file plus one repeat of its second half.
  HearBuffers(9);

  const size_t start = FirstSound();
  ASSERT_LT(start, static_cast<size_t>(kBufferFrames));
  const size_t length = heard_.size() - start;
  ASSERT_GT(length, 88200u + 44100u);
  // Worked: i = 88199 is frame 88199, i = 88200 wraps to 44100, and i = 132300 wraps to 44100
  // again.
  for (size_t i = 0; i < length; ++i) {
    // Frames 0 to 88199, then 44100 to 88199 over and over.
    const uint32_t frame =
        static_cast<uint32_t>(i < 88200 ? i : 44100 + (i - 88200) % 44100);
    ASSERT_EQ(heard_[start + i], Pattern(frame)) << "heard frame " << i;
  }
  EXPECT_TRUE(stream_->IsPlaying());
  // A looping stream still has buffers at the server, so not all of them have come back.
  EXPECT_FALSE(stream_->AllReturned());
}

TEST_F(StreamTest, PlayMovesTheRewindPointAndStartsAtTheFirstFrameGiven) {
  // Three records of 10000 frames, 30000 in all.
  Open(MusicFile{Records(3, 10000)}, TUVSoundStream::kModeStreamed);
  EXPECT_EQ(stream_->GetRewindPoint(), 0u);  // no description
  // Starting at frame 12000 with the rewind point moved to 25000, 18000 frames reach the end, then
  // frames 25000 to 29999 repeat. So both i = 18000 and i = 23000 hear frame 25000.
  ASSERT_EQ(stream_->Play(25000, true, nullptr, 33, 12000), 0);
  EXPECT_EQ(stream_->GetRewindPoint(), 25000u);
  HearBuffers(4);
  const size_t start = FirstSound();
  for (size_t i = 0; i < 18000 + 5000 * 5; ++i) {
    const uint32_t frame =
        static_cast<uint32_t>(i < 18000 ? 12000 + i : 25000 + (i - 18000) % 5000);
    ASSERT_EQ(heard_[start + i], Pattern(frame)) << "heard frame " << i;
  }
}

TEST_F(StreamTest, AStreamThatDoesNotLoopEndsReportsEveryBufferAndSignals) {
  // 3000 frames in all, less than one output buffer, so four buffers are ample for the stream to
  // end and every buffer to come back.
  Open(MusicFile{Records(3, 1000)}, TUVSoundStream::kModeStreamed);
  platform::Event finished(true, false);
  ASSERT_EQ(stream_->Play(-1, false, &finished, 33, 0), 0);
  EXPECT_FALSE(stream_->AllReturned());
  HearBuffers(4);

  EXPECT_FALSE(stream_->IsPlaying());
  EXPECT_TRUE(finished.IsSignalled());
  EXPECT_TRUE(stream_->AllReturned());
  EXPECT_EQ(stream_->GetPendingCount(), 0);
  EXPECT_EQ(server().GetSourceCount(), 0);
  const size_t start = FirstSound();
  for (uint32_t f = 0; f < 3000; ++f) ASSERT_EQ(heard_[start + f], Pattern(f)) << f;
  // Everything after frame 2999 is silence: the stream neither loops nor repeats its last data.
  for (size_t i = start + 3000; i < heard_.size(); ++i) ASSERT_EQ(heard_[i], 0) << i;
}

TEST_F(StreamTest, StopTakesEveryBufferBack) {
  Open(MusicFile{Records(8, 4000)}, TUVSoundStream::kModeStreamed);
  ASSERT_EQ(stream_->Play(-1, true, nullptr, 33, 0), 0);
  HearBuffers(1);
  // After one buffer the stream still has buffers queued at the server.
  EXPECT_GT(stream_->GetPendingCount(), 0);
  stream_->Stop();
  EXPECT_FALSE(stream_->IsPlaying());
  EXPECT_EQ(stream_->GetPendingCount(), 0);
  EXPECT_TRUE(stream_->AllReturned());
  EXPECT_EQ(server().GetSourceCount(), 0);
  // Playing again starts from the beginning.
  log_.clear();
  ASSERT_EQ(stream_->Play(-1, true, nullptr, 33, 0), 0);
  // Clearing the log first makes its first entry the first record decoded by the new Play. Start
  // frame 0 shows playback did not resume where Stop left off.
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_.front(), 0u);
}

TEST_F(StreamTest, CloseStopsAndForgetsTheFile) {
  Open(MusicFile{Records(4, 4000)}, TUVSoundStream::kModeStreamed);
  ASSERT_EQ(stream_->Play(-1, true, nullptr, 33, 0), 0);
  stream_->Close();
  EXPECT_FALSE(stream_->IsPlaying());
  // Close drops the format and the player, so a later Play fails with 1.
  EXPECT_EQ(stream_->GetFormat(), nullptr);
  EXPECT_EQ(stream_->GetPlayer(), nullptr);
  EXPECT_EQ(server().GetSourceCount(), 0);
  EXPECT_EQ(stream_->Play(-1, true, nullptr, 33, 0), 1);
}

TEST_F(StreamTest, EffectsAreDecodedCompletelyAtOpen) {
  // Records of 4096, 4096 and 1808 frames give 10000 frames; at two channels of 16 bits that is
  // 40000 bytes.
  Open(MusicFile{{{4096}, {4096}, {1808}}}, TUVSoundStream::kModeDecoded);
  EXPECT_EQ(stream_->GetMode(), TUVSoundStream::kModeDecoded);
  ASSERT_EQ(stream_->GetDataLength(), 40000u);
  const uint8_t* data = stream_->GetData();
  for (uint32_t f = 0; f < 10000; ++f) ASSERT_EQ(sound_test::Sample(data, f, 0), Pattern(f)) << f;
  EXPECT_EQ(sound_test::Sample(data, 9999, 1), -Pattern(9999));
  // Each record is decoded exactly once, in order, during Open, and the player is closed
  // afterwards.
  EXPECT_EQ(log_, (std::vector<uint32_t>{0, 4096, 8192}));
  EXPECT_FALSE(stream_->GetPlayer()->IsOpen());
  const EWaveFormat* format = stream_->GetFormat();
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->channels, 2);
  EXPECT_EQ(format->samplesPerSec, 44100u);
  EXPECT_EQ(format->bitsPerSample, 16);

  // It plays as a sound held in memory, heard 20 ms on.
  ASSERT_EQ(stream_->Play(-1, false, nullptr, 20, 0), 0);
  // A 20 ms lead is 882 frames at 44100 Hz, rounded up to a multiple of 8 it is 888, so frame 887
  // is still silent.
  EXPECT_EQ(Out(0, 887), 0);
  EXPECT_EQ(Out(0, 888), Pattern(0));
}

TEST_F(StreamTest, EffectDataIsCutToTheFramesTheFileAnnounces) {
  // The records hold 12000 frames but the sound information announces 10000, so the data stops at
  // 40000 bytes.
  Open(MusicFile{Records(3, 4000), 10000}, TUVSoundStream::kModeDecoded);
  ASSERT_EQ(stream_->GetDataLength(), 40000u);
  EXPECT_EQ(sound_test::Sample(stream_->GetData(), 9999, 0), Pattern(9999));
}

TEST_F(StreamTest, AnEffectWithoutRecordsIsSilence) {
  Open(MusicFile{{}, 500}, TUVSoundStream::kModeDecoded);
  // 500 announced frames at 4 bytes each give 2000 bytes, all zero since no record was decoded.
  ASSERT_EQ(stream_->GetDataLength(), 2000u);
  EXPECT_EQ(std::vector<uint8_t>(stream_->GetData(), stream_->GetData() + 2000),
            std::vector<uint8_t>(2000, 0));
}

TEST_F(StreamTest, MusicWithoutRecordsCannotBePlayed) {
  Open(MusicFile{{}, 500}, TUVSoundStream::kModeStreamed);
  // Play returns 1 with the decode error text; as nothing was queued, every buffer counts as
  // returned.
  EXPECT_EQ(stream_->Play(-1, true, nullptr, 33, 0), 1);
  EXPECT_STREQ(stream_->GetPlayError(), "音声データを取得できませんでした。");
  EXPECT_FALSE(stream_->IsPlaying());
  EXPECT_TRUE(stream_->AllReturned());
}

TEST_F(StreamTest, AFileThatIsNoMusicFileDoesNotOpen) {
  EMemoryFile file;
  ASSERT_EQ(file.Create(0), 0);
  // 200 bytes of 'x' do not form the container, so Open fails with its text and leaves no format,
  // and Play then fails.
  const std::string bytes(200, 'x');
  file.Write(bytes.data(), 200);
  file.Seek(0, kSeekBegin);
  EXPECT_STREQ(stream_->Open(&file, TUVSoundStream::kModeDecoded), "TUV ファイルを開けませんでした。");
  EXPECT_EQ(stream_->GetFormat(), nullptr);
  EXPECT_EQ(stream_->Play(-1, false, nullptr, 20, 0), 1);
}

}  // namespace
