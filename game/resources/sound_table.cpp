/*
 * Keeps sounds by id in parallel arrays (streams, paths, and the resident, music, started and
 * volume values) that Allocate sizes together and FreeArrays releases together, and owns the
 * mixing server that every loaded sound is attached to. Define reads #setsoundmax and #setsound
 * lines and then opens the server. LoadList marks the ids its #loadsound lines name, closes the
 * rest and opens the missing ones in a mode chosen by the music flag. Start and its callers allow
 * one start per id until FrameStep clears the started flags.
 */
#include "game/resources/sound_table.h"

#include <cstring>
#include <string>

#include "engine/core/command_file.h"
#include "engine/core/file_object.h"
#include "engine/core/heap.h"
#include "game/resources/load_diagnostic.h"
#include "platform/message_box.h"

namespace {

constexpr const char* kCouldNotRead = "を読み込めませんでした。";
constexpr const char* kErrorCaption = "エラー";
constexpr const char* kCannotOpen = "cannot open the file";

// "path を読み込めませんでした。", caption "エラー", error icon.
void ShowReadFailure(const char* path) {
  const EString text = EString(path) + EString::FromUtf8(kCouldNotRead);
  const EString caption = EString::FromUtf8(kErrorCaption);
  platform::ShowMessageBox(text.GetText(), caption.GetText(),
                           platform::kMbOk | platform::kMbIconError);
}

// The block is zero-filled, so every flag starts cleared; a null result is caught by Allocate's
// check.
uint8_t* AllocateFlags(int32_t count) {
  return static_cast<uint8_t*>(
      yamHeapAllocate(nullptr, static_cast<size_t>(count), kYamHeapZeroFill));
}

}  // namespace

CSoundTable::CSoundTable() = default;

CSoundTable::~CSoundTable() {
  // The sounds stop and give their buffers back before the server closes.
  FreeArrays();
  server_.Close();
}

void CSoundTable::FreeArrays() {
  delete[] sounds_;
  delete[] paths_;
  yamHeapFree(nullptr, resident_, 0);
  yamHeapFree(nullptr, music_, 0);
  yamHeapFree(nullptr, started_, 0);
  yamHeapFree(nullptr, volume_, 0);
  sounds_ = nullptr;
  paths_ = nullptr;
  resident_ = nullptr;
  music_ = nullptr;
  started_ = nullptr;
  volume_ = nullptr;
  // Clearing count_ makes every id invalid, so the by-id operations do nothing until the next
  // Allocate.
  count_ = 0;
}

void CSoundTable::Allocate(int32_t count) {
  // A second #setsoundmax replaces the arrays and closes their sounds.
  FreeArrays();
  nextDefinition_ = 0;
  if (count <= 0) return;
  sounds_ = new TUVSoundStream[static_cast<size_t>(count)];
  paths_ = new EString[static_cast<size_t>(count)];
  resident_ = AllocateFlags(count);
  music_ = AllocateFlags(count);
  started_ = AllocateFlags(count);
  // Unlike the flag arrays, the volumes are not zero-filled; the loop below sets each one to 1.0
  // once every allocation has succeeded.
  volume_ = static_cast<float*>(
      yamHeapAllocate(nullptr, sizeof(float) * static_cast<size_t>(count), 0));
  // Any null result frees the whole set, so count_ is never left nonzero while an array is
  // missing.
  if (!sounds_ || !paths_ || !resident_ || !music_ || !started_ || !volume_) {
    FreeArrays();
    return;
  }
  for (int32_t id = 0; id < count; ++id) volume_[id] = 1.0f;
  count_ = count;
}

void CSoundTable::Define(const char* path) {
  const CommandKeyword keywords[] = {
      {"setsoundmax",
       [this](EStreamWideString& arguments, CommandFileContext& context) {
         Allocate(context.LimitCount(arguments.GetInteger32(0), kMaxSoundIds));
       }},
      {"setsound",
       [this](EStreamWideString& arguments, CommandFileContext& context) {
         if (nextDefinition_ >= count_) {
           context.ReportSurplus();
           return;
         }
         // Ids follow file order, and each definition resets that id's flags and sets its volume
         // back to 1.0.
         const int32_t id = nextDefinition_++;
         paths_[id] = EString(arguments.GetWord());
         resident_[id] = 0;
         music_[id] = 0;
         started_[id] = 0;
         volume_[id] = 1.0f;
       }},
  };
  CommandFileReader(keywords).ReadFile(path);
  defined_ = 1;
  // The server is opened only after parsing, and again on each Define call.
  server_.Open(kServerMilliseconds, kServerIgnored, kServerRate, kServerChannels, kServerBits);
}

void CSoundTable::ReadList(const char* path) {
  // Only resident flags are cleared; the music flag is rewritten only for the ids this list names.
  if (count_ > 0) std::memset(resident_, 0, static_cast<size_t>(count_));
  const CommandKeyword keywords[] = {
      {"loadsound",
       [this](EStreamWideString& arguments, CommandFileContext& context) {
         const int32_t id = arguments.GetInteger32(0);
         // The optional second number follows a comma: "#loadsound 5,1" makes id 5 resident as
         // music, while "#loadsound 5,2" makes it resident but not music, since only exactly 1
         // counts.
         arguments.SkipOneOf(u",");
         const int32_t music = arguments.GetInteger32(0);
         // The id is checked only after both numbers have been read from the line.
         if (!IsValid(id)) {
           context.ReportSurplus("sound " + std::to_string(id) + " is not defined in Sound/DefineSound.txt");
           return;
         }
         resident_[id] = 1;
         music_[id] = music == 1 ? 1 : 0;
       }},
  };
  CommandFileReader(keywords).ReadFile(path);
}

bool CSoundTable::LoadSound(int32_t id) {
  const char* path = paths_[id].GetText();
  ERawFile file;
  // A file that cannot be opened leaves the resident set but still returns true, so LoadList goes
  // on with the next id.
  if (file.Open(path, kFileOpenData) != 0) {
    ReportLoadFailure(path, kCannotOpen);
    ShowOpenFailure(path);
    resident_[id] = 0;
    return true;
  }
  // The mode follows the music flag set by the load list: kModeStreamed for music, kModeDecoded
  // otherwise.
  const int32_t mode = music_[id] ? TUVSoundStream::kModeStreamed : TUVSoundStream::kModeDecoded;
  // A non-null string from Open is the reason; it goes to stderr and to a message box, and the
  // false return stops LoadList.
  if (const char* error = sounds_[id].Open(&file, mode)) {
    ReportLoadFailure(path, error);
    ShowReadFailure(path);
    return false;
  }
  // Only a sound that opened is attached to the server.
  sounds_[id].SetDevice(&server_);
  return true;
}

int CSoundTable::LoadList(const char* path) {
  if (!defined_) return 1;
  ReadList(path);
  for (int32_t id = 0; id < count_; ++id) {
    if (resident_[id] == 0) {
      sounds_[id].Close();
    } else if (sounds_[id].GetFormat() == nullptr && !LoadSound(id)) {
      return 1;
    }
  }
  return 0;
}

void CSoundTable::Start(int32_t id, bool loop, uint32_t leadMs) {
  // Unknown, non-resident or already started ids are ignored, which keeps each id to one start
  // between FrameStep calls.
  if (!IsValid(id) || resident_[id] == 0 || started_[id] != 0) return;
  sounds_[id].Play(-1, loop, nullptr, leadMs, 0);
  started_[id] = 1;
}

void CSoundTable::Play(int32_t id, int32_t loop) { Start(id, loop != 0, kEffectLeadMs); }

void CSoundTable::PlayMusic(int32_t id) {
  // This is checked here as well as in Start, so the music flag is set only when Start really
  // plays the sound.
  if (!IsValid(id) || resident_[id] == 0 || started_[id] != 0) return;
  Start(id, true, kMusicLeadMs);
  music_[id] = 1;
}

void CSoundTable::Stop(int32_t id) {
  if (IsValid(id)) sounds_[id].Stop();
}

void CSoundTable::SetVolume(int32_t id, float volume) {
  if (!IsValid(id)) return;
  volume_[id] = volume;
  // The same value goes to both channels, and the stored copy is what GetVolume returns.
  const float pair[2] = {volume, volume};
  server_.SetSourceVolume(&sounds_[id], pair);
}

float CSoundTable::GetVolume(int32_t id) const { return IsValid(id) ? volume_[id] : 0.0f; }

void CSoundTable::StopAll() {
  const float full[2] = {1.0f, 1.0f};
  // The started flags are left alone, so an id started this frame cannot start again until
  // FrameStep.
  for (int32_t id = 0; id < count_; ++id) {
    volume_[id] = 1.0f;
    server_.SetSourceVolume(&sounds_[id], full);
    sounds_[id].Stop();
  }
}

void CSoundTable::FrameStep() {
  for (int32_t id = 0; id < count_; ++id) {
    // A sound that still plays may be started again from the next frame
    // on. So may one that no longer plays (stopped in the frame it started,
    // failed to start or shorter than a frame): music that stopped can be
    // started again.
    started_[id] = 0;
  }
}
