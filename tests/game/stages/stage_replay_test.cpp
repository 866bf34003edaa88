// Replays: a stage that records writes exactly its buffer; a stage that
// plays reads its file, also one of the wrong size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/stages/stage_fixture.h"

namespace {

// Builds expected replay file bytes by encoding each record with EncodeInputRecord and joining the
// kInputRecordBytes-byte results, so the tests compare whole files without spelling out raw bytes.
std::string Records(const std::vector<InputRecord>& records) {
  std::string bytes;
  for (const InputRecord& record : records) {
    uint8_t encoded[kInputRecordBytes];
    EncodeInputRecord(record, encoded);
    bytes.append(reinterpret_cast<const char*>(encoded), kInputRecordBytes);
  }
  return bytes;
}

// Seven frames are played (Left, Right, then five with no buttons) but setreplaytime sized the
// buffer for 3. The position stops at 3, and the file holds only the records of the first three
// frames.
TEST_F(StageTest, ARecordingLongerThanItsBufferKeepsTheFirstFrames) {
  CStageScene& s = Start(std::string(kStartOnFloor) + "#savereplay:out.rpy;\r\n#setreplaytime:3;\r\n",
                         FloorMap());
  Frame(1u << kButtonLeft);
  Frame(1u << kButtonRight);
  Frames(5);
  EXPECT_EQ(s.GetReplayPosition(), 3);
  manager.Reset();  // the stage is deleted and writes its file
  EXPECT_EQ(scratch.ReadFile("out.rpy"),
            Records({{4, 4, 4, 0}, {8, 12, 8, 4}, {0, 8, 0, 8}}));
}

TEST_F(StageTest, AReplayOfLength0EndsOnTheFirstFrame) {
  scratch.WriteFile("in.rpy", "");
  Start(std::string(kStartOnFloor) + "#loadreplay:in.rpy;\r\n#setnextscene:1101;\r\n", FloorMap());
  Frame();
  // The play flag sends the stage to the title whatever setnextscene said.
  EXPECT_EQ(CurrentNumber(), kTitleScene);
  EXPECT_EQ(messages, std::vector<std::string>{});
}

// The file holds two records while setreplaytime asks for 4. The size message is shown, but the
// buffer is still made: record 1 takes its held value of 2 from the file, and record 2, beyond the
// file's data, is 0. Playback lasts the four frames, and the fifth leaves for the title.
TEST_F(StageTest, AReplayFileOfTheWrongSizeIsReportedAndStillUsed) {
  scratch.WriteFile("in.rpy", Records({{2, 2, 2, 0}, {2, 0, 0, 0}}));
  CStageScene& s =
      Start(std::string(kStartOnFloor) + "#loadreplay:in.rpy;\r\n#setreplaytime:4;\r\n", FloorMap());
  EXPECT_EQ(messages, std::vector<std::string>{"　なんかサイズ合わないんですけど平気ですか？"});
  ASSERT_NE(s.GetReplayBuffer(), nullptr);
  EXPECT_EQ(s.GetReplayBuffer()[1].held, 2);
  EXPECT_EQ(s.GetReplayBuffer()[2].held, 0);
  Frames(4);
  EXPECT_EQ(CurrentNumber(), kStageNumber);
  Frame();  // past the end: the playback is over
  EXPECT_EQ(CurrentNumber(), kTitleScene);
}

// A length of 5000000 makes the allocation fail, so the buffer stays null. When the stage is
// deleted and tries to save, a second message reports that saving failed.
TEST_F(StageTest, ABadReplayLengthIsMemoryThatCannotBeHad) {
  CStageScene& s = Start(std::string(kStartOnFloor) + "#savereplay:out.rpy;\r\n#setreplaytime:5000000;\r\n",
                         FloorMap());
  EXPECT_EQ(messages, std::vector<std::string>{"リプレイ用のメモリ確保に失敗しました"});
  EXPECT_EQ(s.GetReplayBuffer(), nullptr);
  Frames(3);
  messages.clear();
  manager.Reset();
  EXPECT_EQ(messages, std::vector<std::string>{"リプレイのセーブに失敗"});
}

TEST_F(StageTest, AnyButtonPressedDuringPlaybackGoesToTheTitle) {
  // A zeroed file of 8 bytes for each of the 50 frames, so the replay itself presses nothing and
  // only the live Up press can end playback.
  scratch.WriteFile("in.rpy", std::string(8 * 50, '\0'));
  Start(std::string(kStartOnFloor) + "#loadreplay:in.rpy;\r\n#setreplaytime:50;\r\n", FloorMap());
  Frames(3);
  EXPECT_EQ(CurrentNumber(), kStageNumber);
  Frame(1u << kButtonUp);
  EXPECT_EQ(CurrentNumber(), kTitleScene);
}

}  // namespace
