// Replays: the stage records the input it reads into a buffer of 8-byte
// records and writes it when it ends, or plays a recorded file back in place
// of the player's input.
#include <cstring>
#include <string_view>

#include "engine/core/command_file.h"
#include "engine/core/file_object.h"
#include "engine/core/heap.h"
#include "game/frame/services.h"
#include "game/scene/scene_manager.h"
#include "game/stages/stage_scene.h"
#include "platform/message_box.h"

namespace {

constexpr std::string_view kNoMemory = "リプレイ用のメモリ確保に失敗しました";
constexpr std::string_view kLoadFailed = "リプレイのロードに失敗";
constexpr std::string_view kSaveFailed = "リプレイのセーブに失敗";
constexpr std::string_view kSizeMismatch = "　なんかサイズ合わないんですけど平気ですか？";
constexpr std::string_view kWriteFailed = "において書き込みエラー";
constexpr std::string_view kErrorCaption = "エラー";
constexpr const char* kPlainErrorCaption = "Error";
constexpr uint32_t kRecordSize = kInputRecordBytes;
// Keeps a buffer element and a file record the same length, so replayLength_ records map onto
// replayLength_ file records.
static_assert(sizeof(InputRecord) == kRecordSize);
// Releasing any of the buttons 4 to 15 ends a playback.
constexpr uint16_t kPlaybackStopButtons = 0xFFF0;

// Converts both UTF-8 texts for the platform message box.
void ShowError(std::string_view textUtf8, std::string_view captionUtf8, uint32_t style) {
  platform::ShowMessageBox(EString::FromUtf8(textUtf8).GetText(),
                           EString::FromUtf8(captionUtf8).GetText(), style);
}

}  // namespace

int CStageScene::AllocateReplay(int32_t frames) {
  // Returns 1 and leaves an existing buffer as it is.
  if (replayBuffer_ != nullptr) return 1;
  // A length outside 0 .. 2^22 frames is memory that is not had.
  void* block = frames >= 0 && frames <= kMaxReplayFrames
                    ? yamHeapAllocate(nullptr, kRecordSize * static_cast<uint32_t>(frames) + 1, 0)
                    : nullptr;
  if (block == nullptr) {
    ShowError(kNoMemory, "Error", platform::kMbOk | platform::kMbIconError);
    return 2;
  }
  replayBuffer_ = static_cast<InputRecord*>(block);
  // Every record starts value-initialized, so records a short file leaves unread play back as
  // default records.
  for (int32_t i = 0; i < frames; ++i) replayBuffer_[i] = InputRecord{};
  replayLength_ = frames;
  return 0;
}

// replayLength_ is kept, and later loads or saves see no buffer and return 1.
void CStageScene::FreeReplay() {
  yamHeapFree(nullptr, replayBuffer_, 0);
  replayBuffer_ = nullptr;
}

// Needs AllocateReplay first, because the buffer's length decides how many records are read. A
// file of the wrong size is reported but still read.
int CStageScene::LoadReplay(const char* path) {
  if (replayBuffer_ == nullptr) {
    ShowError(kLoadFailed, kErrorCaption, platform::kMbOk);
    return 1;
  }
  ERawFile file;
  if (file.Open(path, kFileOpenData) != 0) ShowOpenFailure(path);
  if (file.GetLength() != kRecordSize * static_cast<uint32_t>(replayLength_))
    platform::ShowMessageBox(EString::FromUtf8(kSizeMismatch).GetText(), kPlainErrorCaption,
                             platform::kMbOk);
  // Records past the buffer's length have no place and are not read.
  uint8_t bytes[kRecordSize];
  // Reading stops at the first short read. A 3-record file in a 5-record buffer leaves records 3
  // and 4 as allocated.
  for (int32_t i = 0; i < replayLength_ && file.Read(bytes, kRecordSize) == kRecordSize; ++i)
    replayBuffer_[i] = DecodeInputRecord(bytes);
  return 0;
}

// Writes all replayLength_ records, each encoded to kRecordSize bytes. The first short write is
// reported with the path and returns 4.
int CStageScene::SaveReplay(const char* path) {
  if (replayBuffer_ == nullptr) {
    ShowError(kSaveFailed, kErrorCaption, platform::kMbOk);
    return 1;
  }
  ERawFile file;
  if (file.Open(path, kFileCreateAlone) != 0) ShowOpenFailure(path);
  uint8_t bytes[kRecordSize];
  for (int32_t i = 0; i < replayLength_; ++i) {
    EncodeInputRecord(replayBuffer_[i], bytes);
    if (file.Write(bytes, kRecordSize) != kRecordSize) {
      const EString text = EString(path) + EString::FromUtf8(kWriteFailed);
      platform::ShowMessageBox(text.GetText(), EString::FromUtf8(kErrorCaption).GetText(),
                               platform::kMbOk);
      return 4;
    }
  }
  return 0;
}

InputRecord CStageScene::RunReplayHook(const InputRecord& input) {
  InputRecord used = input;
  // During playback a recorded record replaces the live input until a release among buttons 4 to
  // 15 or the end of the buffer. Then the next scene is queued and this one ended, and the live
  // input is used for that frame.
  if (playReplay_ != 0) {
    if ((input.released & kPlaybackStopButtons) == 0 && replayBuffer_ != nullptr &&
        replayPosition_ < replayLength_) {
      used = replayBuffer_[replayPosition_];
    } else if (Services().sceneManager != nullptr) {
      Services().sceneManager->PushScene(nextScene_);
      Services().sceneManager->EndScene(this);
    }
  }
  // Recording stores the input actually used, so recording during playback copies the played
  // records.
  if (recordReplay_ != 0 && replayBuffer_ != nullptr && replayPosition_ < replayLength_)
    replayBuffer_[replayPosition_] = used;
  // The position advances once per frame while playing or recording, then stays at replayLength_.
  // With replayLength_ 100, a position of 100 stays 100.
  if (playReplay_ != 0 || recordReplay_ != 0) {
    const int32_t old = replayPosition_;
    ++replayPosition_;
    if (old >= replayLength_) replayPosition_ = replayLength_;
  }
  return used;
}
