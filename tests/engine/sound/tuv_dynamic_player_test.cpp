// The music player on files whose records a pattern decoder turns into
// known samples: records come in order and wrap around to frame 0, seeks
// reuse the queue, follow the index or walk forward by record headers, and
// opening fails with the player's own texts.
#include "engine/sound/tuv_dynamic_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/sound/tuv_test_files.h"

namespace {

using tuv_test::MusicFile;
using tuv_test::Pattern;
using tuv_test::PatternPlayer;
using tuv_test::Record;
using tuv_test::Records;

// memcpy reads a 16-bit sample at any byte offset without alignment concerns.
int16_t LeftAt(const uint8_t* pcm, uint32_t byteOffset) {
  int16_t value;
  std::memcpy(&value, pcm + byteOffset, 2);
  return value;
}

class PlayerTest : public testing::Test {
 protected:
  void Open(const MusicFile& music) {
    tuv_test::WriteMusicFile(music, &file_);
    // Open returns null on success and the error text otherwise.
    ASSERT_EQ(player_.Open(&file_), nullptr);
  }
  // The start frame of the next chunk, taken and decoded; -1 for none.
  int64_t Next() {
    uint32_t size = 0;
    // PatternPlayer appends each decoded record's start frame to log_, so the back of the log
    // names this chunk. Every buffer taken must be handed back with FreeWaveBuffer.
    uint8_t* pcm = player_.GetNextWaveBuffer(&size);
    if (!pcm) return -1;
    const uint32_t start = log_.back();
    EXPECT_EQ(LeftAt(pcm, 0), Pattern(start));
    player_.FreeWaveBuffer(pcm);
    return start;
  }
  std::vector<uint32_t> IndexFrames() const {
    std::vector<uint32_t> frames;
    for (int32_t i = 0; i < player_.GetIndexCount(); ++i)
      frames.push_back(player_.GetIndexEntry(i)->frame);
    return frames;
  }

  EMemoryFile file_;
  std::vector<uint32_t> log_;  // the start frame of every record decoded
  // The false argument is the refuseDecoder flag of the failure cases, so this decoder accepts.
  PatternPlayer player_{&log_, false};
};

TEST_F(PlayerTest, OpeningQueuesTheFirstRecordAndTakesTheFormatFromTheFile) {
  // Three 1000-frame records give 3000 frames. Queueing the first record moves the reader to frame
  // 1000 without decoding anything.
  Open(MusicFile{Records(3, 1000), 0, 1, 22050, 16});
  EXPECT_EQ(player_.GetChannels(), 1u);
  EXPECT_EQ(player_.GetSampleRate(), 22050u);
  EXPECT_EQ(player_.GetBitsPerSample(), 16u);
  EXPECT_EQ(player_.GetTotalFrames(), 3000u);
  ASSERT_EQ(player_.GetQueuedCount(), 1);
  EXPECT_EQ(player_.GetQueued(0)->start, 0u);
  EXPECT_EQ(player_.GetReaderPosition(), 1000u);
  EXPECT_EQ(IndexFrames(), std::vector<uint32_t>{0});
  EXPECT_TRUE(player_.IsAtStart());
  EXPECT_TRUE(log_.empty());  // nothing is decoded before it is asked for
}

TEST_F(PlayerTest, RecordsComeInOrderAndTheStreamWrapsAroundToFrameZero) {
  Open(MusicFile{{{1000}, {500, false}, {2000}}});
  uint32_t size = 0;
  uint8_t* pcm = player_.GetNextWaveBuffer(&size);
  ASSERT_NE(pcm, nullptr);
  // 1000 frames at 4 bytes each make 4000, so the default file is stereo 16-bit. The right channel
  // carries the negated pattern.
  EXPECT_EQ(size, 4000u);
  EXPECT_EQ(LeftAt(pcm, 999 * 4), Pattern(999));
  EXPECT_EQ(LeftAt(pcm, 999 * 4 + 2), -Pattern(999));
  player_.FreeWaveBuffer(pcm);
  EXPECT_FALSE(player_.IsAtStart());
  pcm = player_.GetNextWaveBuffer(&size);
  EXPECT_EQ(size, 2000u);
  player_.FreeWaveBuffer(pcm);
  pcm = player_.GetNextWaveBuffer(&size);
  EXPECT_EQ(size, 8000u);
  // The third record starts at 1000 + 500 = 1500 and holds 2000 frames × 4 = 8000 bytes.
  EXPECT_EQ(LeftAt(pcm, 0), Pattern(1500));
  player_.FreeWaveBuffer(pcm);
  // The end of the stream is indexed on the way round.
  EXPECT_TRUE(player_.IsAtStart());
  // The index holds frame 0, the seek-point record at 1500 (not 1000, which is no seek point), and
  // the stream's end at 3500.
  EXPECT_EQ(IndexFrames(), (std::vector<uint32_t>{0, 1500, 3500}));
  EXPECT_EQ(log_, (std::vector<uint32_t>{0, 1000, 1500}));
  // After the wrap, the next buffer starts again at frame 0.
  pcm = player_.GetNextWaveBuffer(&size);
  EXPECT_EQ(LeftAt(pcm, 0), Pattern(0));
  player_.FreeWaveBuffer(pcm);
}

TEST_F(PlayerTest, SeekingInsideTheNextQueuedRecordDecodesNothingExtra) {
  Open(MusicFile{Records(4, 1000)});
  uint32_t size = 0;
  uint32_t offset = 0;
  // Frame 300 is in the first queued record, at byte 300 × 4 = 1200.
  uint8_t* pcm = player_.SeekAndGet(300, &size, &offset);
  ASSERT_NE(pcm, nullptr);
  EXPECT_EQ(size, 4000u);
  EXPECT_EQ(offset, 1200u);
  EXPECT_EQ(LeftAt(pcm, offset), Pattern(300));
  player_.FreeWaveBuffer(pcm);
  EXPECT_EQ(log_, std::vector<uint32_t>{0});

  // Record 1 is queued by now.
  pcm = player_.SeekAndGet(1999, &size, &offset);
  ASSERT_NE(pcm, nullptr);
  // Frame 1999 is frame 999 of record 1, at byte 999 × 4.
  EXPECT_EQ(offset, 999u * 4);
  EXPECT_EQ(LeftAt(pcm, offset), Pattern(1999));
  player_.FreeWaveBuffer(pcm);
  EXPECT_EQ(log_, (std::vector<uint32_t>{0, 1000}));
}

TEST_F(PlayerTest, ATargetInARecordThatIsNoSeekPointIsDecodedFromTheSeekPointBefore) {
  Open(MusicFile{{{1000}, {1000, false}, {1000, false}, {1000}}});
  uint32_t size = 0;
  uint32_t offset = 0;
  // The record holding 2500 starts at 2000, which is no seek point. Decoding therefore restarts at
  // 0 and runs through 1000 and 2000.
  uint8_t* pcm = player_.SeekAndGet(2500, &size, &offset);
  ASSERT_NE(pcm, nullptr);
  EXPECT_EQ(LeftAt(pcm, offset), Pattern(2500));
  player_.FreeWaveBuffer(pcm);
  EXPECT_EQ(log_, (std::vector<uint32_t>{0, 1000, 2000}));
  // The record after it was read (and indexed) to fill the queue; it is
  // taken as it is.
  EXPECT_EQ(IndexFrames(), (std::vector<uint32_t>{0, 3000}));
  // Frame 3000 is served from the record already queued, at offset 0, and decoding it is the only
  // new work.
  pcm = player_.SeekAndGet(3000, &size, &offset);
  ASSERT_NE(pcm, nullptr);
  EXPECT_EQ(offset, 0u);
  player_.FreeWaveBuffer(pcm);
  EXPECT_EQ(log_, (std::vector<uint32_t>{0, 1000, 2000, 3000}));
}

TEST_F(PlayerTest, SeekingPastTheLastIndexedSeekPointWalksForwardAndIndexesOnTheWay) {
  // Seek points at 0, 3000, 6000 and 9000.
  std::vector<Record> records;
  // Every third record is a seek point.
  for (int i = 0; i < 10; ++i) records.push_back(Record{1000, i % 3 == 0});
  Open(MusicFile{records});
  EXPECT_EQ(IndexFrames(), std::vector<uint32_t>{0});

  uint32_t size = 0;
  uint32_t offset = 0;
  // Only 0 is indexed, so the player walks record headers forward, indexing 3000 and 6000. It then
  // decodes from 6000, and 7500 lies 500 frames into the record at 7000.
  uint8_t* pcm = player_.SeekAndGet(7500, &size, &offset);
  ASSERT_NE(pcm, nullptr);
  EXPECT_EQ(offset, 500u * 4);
  EXPECT_EQ(LeftAt(pcm, offset), Pattern(7500));
  player_.FreeWaveBuffer(pcm);
  // Only the record at the last seek point before the target was decoded
  // ahead of the target's own.
  EXPECT_EQ(log_, (std::vector<uint32_t>{6000, 7000}));
  // 9000 stays out of the index because the walk stops at the target.
  EXPECT_EQ(IndexFrames(), (std::vector<uint32_t>{0, 3000, 6000}));
  EXPECT_EQ(Next(), 8000);

  // Back to an indexed seek point: no walk, straight from 3000.
  log_.clear();
  // 3000 is in the index now, so decoding starts there without any walk.
  pcm = player_.SeekAndGet(4200, &size, &offset);
  ASSERT_NE(pcm, nullptr);
  EXPECT_EQ(LeftAt(pcm, offset), Pattern(4200));
  player_.FreeWaveBuffer(pcm);
  EXPECT_EQ(log_, (std::vector<uint32_t>{3000, 4000}));
}

TEST_F(PlayerTest, SeekingBeyondTheStreamGivesNothing) {
  Open(MusicFile{Records(2, 1000)});
  // Both outputs are preset to non-zero so that the reset of size to 0 shows.
  uint32_t size = 1;
  uint32_t offset = 1;
  EXPECT_EQ(player_.SeekAndGet(2500, &size, &offset), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(log_.empty());
}

TEST_F(PlayerTest, ARecordThatFailsToDecodeGivesNoBufferAndTheStreamGoesOn) {
  // The third field marks the middle record as failing, which yields no buffer; playback then goes
  // on with the record at 2000.
  Open(MusicFile{{{1000}, {1000, true, true}, {1000}}});
  EXPECT_EQ(Next(), 0);
  EXPECT_EQ(Next(), -1);
  EXPECT_EQ(Next(), 2000);
}

TEST_F(PlayerTest, AFileWithoutRecordsOpensButGivesNothing) {
  Open(MusicFile{{}, 5000});
  EXPECT_EQ(player_.GetQueuedCount(), 0);
  // With nothing queued, the player does not count as being at the start.
  EXPECT_FALSE(player_.IsAtStart());
  uint32_t size = 0;
  uint32_t offset = 0;
  EXPECT_EQ(player_.GetNextWaveBuffer(&size), nullptr);
  EXPECT_EQ(player_.SeekAndGet(0, &size, &offset), nullptr);
}

TEST_F(PlayerTest, CloseForgetsQueueAndIndex) {
  Open(MusicFile{Records(3, 1000)});
  player_.Close();
  EXPECT_FALSE(player_.IsOpen());
  EXPECT_EQ(player_.GetQueuedCount(), 0);
  EXPECT_EQ(player_.GetIndexCount(), 0);
  uint32_t size = 0;
  EXPECT_EQ(player_.GetNextWaveBuffer(&size), nullptr);
}

struct OpenFailure {
  const char* name;
  MusicFile music;
  bool garbage;
  bool refuseDecoder;
  const char* message;
};

class PlayerOpenFailure : public testing::TestWithParam<OpenFailure> {};

TEST_P(PlayerOpenFailure, GivesTheExactText) {
  const OpenFailure& c = GetParam();
  EMemoryFile file;
  // A hundred 'x' bytes form no container. The file is rewound so Open reads from the beginning.
  if (c.garbage) {
    ASSERT_EQ(file.Create(0), 0);
    const std::string bytes(100, 'x');
    file.Write(bytes.data(), 100);
    file.Seek(0, kSeekBegin);
  } else {
    tuv_test::WriteMusicFile(c.music, &file);
  }
  std::vector<uint32_t> log;
  PatternPlayer player(&log, c.refuseDecoder);
  // The text must match exactly, and a failed open leaves the player closed.
  EXPECT_STREQ(player.Open(&file), c.message);
  EXPECT_FALSE(player.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerOpenFailure,
    testing::Values(
        OpenFailure{"NotAContainer", MusicFile{}, true, false, "QVI ファイルを開けませんでした。"},
        OpenFailure{"ImageFile", MusicFile{Records(1, 100), 0, 2, 44100, 16, false}, false, false,
                    "ファイルに音声情報が含まれていません。"},
        OpenFailure{"DecoderRefuses", MusicFile{Records(1, 100)}, false, true,
                    "TUV デコーダの初期化に失敗しました。"}),
    [](const testing::TestParamInfo<OpenFailure>& param) { return std::string(param.param.name); });

}  // namespace
