// The sound table on a sound output the test drives: the definition file
// and the server it opens, load lists (music only for exactly 1, sounds
// kept across lists, files that cannot be opened or read), starting at
// most once per frame, ids that do nothing, and volumes.
#include "game/resources/sound_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "tests/engine/core/scratch_directory.h"
#include "tests/engine/sound/sound_test_support.h"
#include "tests/engine/sound/tuv_test_files.h"

namespace {

// Creates any parent folders, overwrites an older file and flushes the platform path cache so the
// table sees the new bytes.
void WriteBytes(const std::string& path, const void* bytes, size_t count) {
  const std::filesystem::path file(path);
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
  out.close();
  platform::FlushPathCache();
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, text.data(), text.size());
}

// A sound file of the given length: 16-bit stereo at 44 100 Hz without
// coded records, so it is silence when decoded completely.
void WriteSoundFile(const std::string& path, uint32_t frames) {
  EMemoryFile memory;
  // Lengths are in frames: the 88200 frames below are two seconds at 44100 Hz, and 1000 frames
  // decode to 4000 bytes at four bytes per stereo frame.
  tuv_test::WriteMusicFile(tuv_test::MusicFile{{}, frames}, &memory);
  WriteBytes(path, memory.GetData(), memory.GetLength());
}

class SoundTableTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each box is recorded and answered with OK, so failures can be compared as text without
    // blocking.
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      boxes_.push_back(box);
      return static_cast<int>(platform::kIdOk);
    });
    // The fake backend is installed before the table is built; backend_ keeps a pointer that does
    // not own it, used to reach its audio queue and clock after ownership passes to the platform.
    auto backend = std::make_unique<sound_test::FakeSoundBackend>();
    backend_ = backend.get();
    platform::Backend::Install(std::move(backend));
    table_ = std::make_unique<CSoundTable>();
    WriteText("Sound/DefineSound.txt",
              "#setsoundmax:4;\r\n"
              "#setsound:Sound\\a.tuv;\r\n"
              "#setsound:Sound\\b.tuv;\r\n"
              "#setsound:Sound\\c.tuv;\r\n"
              "#setsound:Sound\\d.tuv;\r\n");
    WriteSoundFile("Sound/a.tuv", 88200);
    WriteSoundFile("Sound/b.tuv", 1000);
    WriteSoundFile("Sound/c.tuv", 500);
    WriteSoundFile("Sound/d.tuv", 500);
  }
  void TearDown() override {
    // The table is destroyed before the backend is uninstalled, the reverse of the order in SetUp.
    table_.reset();
    platform::Backend::Install(nullptr);
    platform::SetMessageBoxHook({});
  }

  void Define() {
    table_->Define(kSoundDefinitionPath);
    // Define reports problems only as boxes, so none may appear here.
    ASSERT_TRUE(Texts().empty());
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& box : boxes_) texts.push_back(box.textUtf8);
    boxes_.clear();
    return texts;
  }
  // Which ids hold a loaded sound, as a string of 0 and 1.
  std::string Loaded() const {
    std::string s;
    for (int32_t id = 0; id < table_->GetCount(); ++id)
      s += table_->GetSound(id)->GetFormat() ? '1' : '0';
    return s;
  }
  std::string Resident() const {
    std::string s;
    for (int32_t id = 0; id < table_->GetCount(); ++id) s += table_->IsResident(id) ? '1' : '0';
    return s;
  }
  EWaveMixingServer& Server() { return table_->GetServer(); }
  // The device finishes the playing output buffer now.
  void FinishFrontBuffer() {
    // Takes the oldest queued buffer from the last opened output, as the device would after
    // playing it, and hands it back to the server with the fake clock's time.
    platform::AudioBuffer* buffer = backend_->audio.last->queue.front();
    backend_->audio.last->queue.pop_front();
    Server().OnBufferDone(buffer, backend_->clock.NowMs());
  }

  ScratchDirectory scratch_;
  std::vector<platform::MessageBoxRequest> boxes_;
  sound_test::FakeSoundBackend* backend_ = nullptr;
  std::unique_ptr<CSoundTable> table_;
};

TEST_F(SoundTableTest, DefinitionGivesIdsInFileOrderAndOpensTheServer) {
  Define();
  EXPECT_TRUE(table_->IsDefined());
  EXPECT_EQ(table_->GetCount(), 4);
  EXPECT_STREQ(table_->GetPath(1)->GetText(), "Sound\\b.tuv");
  EXPECT_EQ(table_->GetPath(4), nullptr);
  EXPECT_EQ(Resident(), "0000");
  EXPECT_EQ(table_->GetVolume(3), 1.0f);
  ASSERT_TRUE(Server().IsOpen());
  // 16384 frames per output buffer is about 371.5 ms at 44100 Hz, which is the span TwoPlays
  // advances the clock by.
  EXPECT_EQ(Server().GetBufferFrames(), 16384u);
  EXPECT_EQ(backend_->audio.opened.sampleRate, 44100u);
  EXPECT_EQ(backend_->audio.opened.channels, 2u);
  EXPECT_EQ(backend_->audio.opened.bitsPerSample, 16u);
}

TEST_F(SoundTableTest, AMissingDefinitionFileIsReportedAndLeavesAnEmptyTable) {
  std::filesystem::remove("Sound/DefineSound.txt");
  platform::FlushPathCache();
  table_->Define(kSoundDefinitionPath);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Sound\\DefineSound.txtを開けませんでした。"});
  EXPECT_TRUE(table_->IsDefined());
  EXPECT_EQ(table_->GetCount(), 0);
  // The server opens even without definitions, and an empty list loads nothing and returns 0.
  EXPECT_TRUE(Server().IsOpen());
  WriteText("list.txt", "");
  EXPECT_EQ(table_->LoadList("list.txt"), 0);
}

TEST_F(SoundTableTest, ListsBeforeDefineChangeNothing) {
  WriteText("list.txt", "#loadsound:0,0;");
  // Without Define, the list call returns 1.
  EXPECT_EQ(table_->LoadList("list.txt"), 1);
  EXPECT_TRUE(Texts().empty());  // the list was not even read
  EXPECT_FALSE(table_->IsDefined());
}

TEST_F(SoundTableTest, MusicIsOnlyAnIdWhoseSecondNumberIsExactlyOne) {
  Define();
  // A second number of 1 marks music and 2 does not; a line with one number loads as an effect.
  WriteText("list.txt", "#loadsound:0,1;\r\n#loadsound:1,2;\r\n#loadsound:2;\r\n");
  EXPECT_EQ(table_->LoadList("list.txt"), 0);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Resident(), "1110");
  EXPECT_EQ(Loaded(), "1110");
  EXPECT_TRUE(table_->IsMusic(0));
  EXPECT_FALSE(table_->IsMusic(1));
  EXPECT_FALSE(table_->IsMusic(2));
  // Music is kept coded; effects are decoded completely.
  EXPECT_EQ(table_->GetSound(0)->GetMode(), TUVSoundStream::kModeStreamed);
  EXPECT_EQ(table_->GetSound(0)->GetDataLength(), 0u);
  EXPECT_EQ(table_->GetSound(1)->GetMode(), TUVSoundStream::kModeDecoded);
  // 1000 frames × 2 channels × 2 bytes gives 4000 bytes of decoded data, played through the
  // table's server.
  EXPECT_EQ(table_->GetSound(1)->GetDataLength(), 4000u);
  EXPECT_EQ(table_->GetSound(1)->GetDevice(), &Server());
}

TEST_F(SoundTableTest, ANewListKeepsWhatStaysAndClosesTheRest) {
  Define();
  WriteText("first.txt", "#loadsound:0,0;#loadsound:1,0;");
  WriteText("second.txt", "#loadsound:1,0;#loadsound:2,0;");
  ASSERT_EQ(table_->LoadList("first.txt"), 0);
  const uint8_t* kept = table_->GetSound(1)->GetData();
  std::filesystem::remove("Sound/b.tuv");  // id 1 is not read again
  platform::FlushPathCache();
  EXPECT_EQ(table_->LoadList("second.txt"), 0);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Loaded(), "0110");
  EXPECT_EQ(Resident(), "0110");
  // The data pointer is unchanged, so id 1 was kept rather than decoded again.
  EXPECT_EQ(table_->GetSound(1)->GetData(), kept);
}

TEST_F(SoundTableTest, AFileThatCannotBeOpenedIsDroppedAndLoadingGoesOn) {
  Define();
  std::filesystem::remove("Sound/b.tuv");
  platform::FlushPathCache();
  WriteText("list.txt", "#loadsound:0,0;#loadsound:1,0;#loadsound:3,0;");
  // Loading goes on past the open failure, and the list still returns 0.
  EXPECT_EQ(table_->LoadList("list.txt"), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Sound\\b.tuvを開けませんでした。"});
  EXPECT_EQ(Resident(), "1001");
  EXPECT_EQ(Loaded(), "1001");
}

TEST_F(SoundTableTest, AFileThatCannotBeReadStopsTheList) {
  Define();
  // This file opens, but its content is not a sound file, which makes it a read failure rather
  // than a missing file.
  WriteText("Sound/c.tuv", "not a sound file at all");
  WriteText("list.txt", "#loadsound:0,0;#loadsound:2,1;#loadsound:3,0;");
  ::testing::internal::CaptureStderr();
  // The list returns 1 and stops at id 2.
  EXPECT_EQ(table_->LoadList("list.txt"), 1);
  // The box names the file; the debugger output says why as well.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "halvo: Sound\\c.tuv: " + std::string(TUVSoundStream::kOpenFailed) + "\n");
  EXPECT_EQ(Texts(), std::vector<std::string>{"Sound\\c.tuvを読み込めませんでした。"});
  EXPECT_EQ(Loaded(), "1000");  // id 3 was not reached
}

TEST_F(SoundTableTest, TwoPlaysInOneFrameStartTheSoundOnce) {
  Define();
  WriteText("list.txt", "#loadsound:0,0;");
  ASSERT_EQ(table_->LoadList("list.txt"), 0);
  TUVSoundStream* sound = table_->GetSound(0);
  table_->Play(0, 0);  // heard from output frame 888, 20 ms on
  EXPECT_TRUE(table_->IsStarted(0));
  EXPECT_TRUE(sound->IsPlaying());
  // One output buffer later a restart would put the sound's position back
  // to 0.
  backend_->clock.Advance(372);
  // After 372 ms the first buffer is done, so the sound has advanced by the part of that buffer
  // after frame 888.
  FinishFrontBuffer();
  // In the same frame the second Play does not restart, so the position stays at 16384 − 888 =
  // 15496.
  table_->Play(0, 0);
  EXPECT_EQ(Server().GetSourcePosition(sound), 16384u - 888u);

  // FrameStep clears the started flags, so the next Play restarts from 0 on the same single
  // source.
  table_->FrameStep();
  EXPECT_FALSE(table_->IsStarted(0));
  table_->Play(0, 0);
  EXPECT_TRUE(table_->IsStarted(0));
  EXPECT_EQ(Server().GetSourcePosition(sound), 0u);
  EXPECT_EQ(Server().GetSourceCount(), 1);
}

TEST_F(SoundTableTest, IdsThatAreNotResidentOrOutsideTheTableDoNothing) {
  Define();
  WriteText("list.txt", "#loadsound:1,0;");
  ASSERT_EQ(table_->LoadList("list.txt"), 0);
  // -1 and 4 lie outside the table, and 0 is defined but was not in the list.
  for (int32_t id : {-1, 0, 4}) {
    table_->Play(id, 1);
    table_->PlayMusic(id);
    table_->Stop(id);
    table_->SetVolume(id, 0.5f);
    EXPECT_FALSE(table_->IsStarted(id)) << id;
  }
  EXPECT_FALSE(table_->GetSound(0)->IsPlaying());
  EXPECT_EQ(Server().GetSourceCount(), 0);
  // Ids outside the table read as volume 0.
  EXPECT_EQ(table_->GetVolume(-1), 0.0f);
  EXPECT_EQ(table_->GetVolume(4), 0.0f);
  EXPECT_EQ(table_->GetVolume(0), 0.5f);  // the volume is kept even so
}

TEST_F(SoundTableTest, VolumesAreKeptPerIdAndStopAllResetsThem) {
  Define();
  WriteText("list.txt", "#loadsound:0,0;#loadsound:1,0;");
  ASSERT_EQ(table_->LoadList("list.txt"), 0);
  table_->Play(0, 1);
  table_->SetVolume(0, 0.5f);
  table_->SetVolume(1, 0.25f);
  EXPECT_EQ(table_->GetVolume(0), 0.5f);
  EXPECT_EQ(table_->GetVolume(1), 0.25f);
  // The volume set for an id reaches that sound stream's own volume.
  EXPECT_EQ(table_->GetSound(0)->GetVolume()[0], 0.5f);
  EXPECT_EQ(table_->GetSound(1)->GetVolume()[1], 0.25f);

  // StopAll stops playback, removes every source from the server and sets all id volumes back to
  // 1.
  table_->StopAll();
  EXPECT_EQ(table_->GetVolume(0), 1.0f);
  EXPECT_EQ(table_->GetVolume(1), 1.0f);
  EXPECT_EQ(table_->GetSound(0)->GetVolume()[0], 1.0f);
  EXPECT_FALSE(table_->GetSound(0)->IsPlaying());
  EXPECT_EQ(Server().GetSourceCount(), 0);
}

TEST_F(SoundTableTest, MusicStoppedInTheFrameItStartedCanBeStartedAgain) {
  Define();
  WriteText("list.txt", "#loadsound:1,0;");
  ASSERT_EQ(table_->LoadList("list.txt"), 0);
  table_->PlayMusic(1);
  EXPECT_TRUE(table_->IsMusic(1));
  EXPECT_TRUE(table_->GetSound(1)->IsPlaying());
  table_->Stop(1);
  // As with Play, a second start in the same frame is refused, even after Stop.
  table_->PlayMusic(1);  // still the same frame
  EXPECT_FALSE(table_->GetSound(1)->IsPlaying());

  // After FrameStep the music can start again.
  table_->FrameStep();
  table_->PlayMusic(1);
  EXPECT_TRUE(table_->GetSound(1)->IsPlaying());
}

}  // namespace
