#pragma once
// TUVSoundStream: a sound object over a coded audio file. The whole file is
// copied into memory at Open; then it is either decoded completely into the
// sound's data (mode 2, effects: it plays as a plain EWaveSound) or decoded
// chunk by chunk while it plays (mode 1, music), repeating from the file's
// rewind point when it loops.
//
// In mode 1 every buffer handed to the device is a copy of the decoded PCM,
// kept in the pending list until the device reports it played; Stop and
// Close wait at most 1000 ms for the last of them.
#include <cstdint>

#include "engine/core/file_object.h"
#include "engine/core/ptr_array.h"
#include "engine/core/stream_buffer.h"
#include "engine/sound/tuv_dynamic_player.h"
#include "engine/sound/wave_sound.h"
#include "platform/sync.h"

// PCM handed to the device, and the data pointer it is known by.
class TUVPendingCopy : public YAMObject {
  YAM_RUNTIME_CLASS(TUVPendingCopy, YAMObject)

 public:
  const uint8_t* data = nullptr;
  EStreamBuffer queue;
};

class TUVSoundStream : public EWaveSound {
  YAM_RUNTIME_CLASS(TUVSoundStream, EWaveSound)

 public:
  static constexpr const char* kOpenFailed = "TUV ファイルを開けませんでした。";
  static constexpr const char* kNoSoundData = "音声データを取得できませんでした。";
  static constexpr int32_t kModeStreamed = 1;  // music: decoded while it plays
  static constexpr int32_t kModeDecoded = 2;   // effects: decoded at Open
  static constexpr uint32_t kReturnWaitMs = 1000;

  explicit TUVSoundStream(EWaveOutDevice* device = nullptr) : EWaveSound(device) {}
  ~TUVSoundStream() override;

  // Copies the file from its current position into memory and opens it in
  // the given mode. Null on success, otherwise the error text. The caller
  // may close its file afterwards.
  const char* Open(YAMFileObject* file, int32_t mode);
  void Close();

  // start (-1: keep) becomes the rewind point of a looping stream;
  // firstFrame is where the stream starts playing. 0 when the device took
  // the sound, 1 otherwise (GetPlayError tells why).
  int Play(int32_t startFrame, bool loop, platform::Event* event, uint32_t leadMs,
           int32_t firstFrame) override;
  using EWaveSound::Play;
  void Stop() override;

  EWaveBuffer* GetNextBuffer(EWaveOutDevice* device) override;
  void OnBufferDone(EWaveBuffer* buffer, const uint8_t* data, uint32_t length) override;

  int32_t GetMode() const { return mode_; }
  uint32_t GetRewindPoint() const { return rewindPoint_; }
  int32_t GetPendingCount() const { return pending_.GetCount(); }
  bool AllReturned() { return allReturned_.IsSignalled(); }
  // The text of the last failed Play, or null.
  const char* GetPlayError() const { return playError_; }
  const TUVDynamicPlayer* GetPlayer() const { return player_; }

 protected:
  // The player the stream decodes with; a subclass may give another.
  virtual TUVDynamicPlayer* CreatePlayer() { return new TUVDynamicPlayer; }

 private:
  // Decodes the whole stream into the sound's data (mode 2).
  void DecodeAll();
  // Copies the PCM from offset on into the pending list and frees the
  // player's buffer; the copy's data pointer and length, or null.
  const uint8_t* KeepCopy(uint8_t* pcm, uint32_t size, uint32_t offset, uint32_t* length);
  // Takes a copy that the device never got back out of the list.
  void DropCopy(const uint8_t* data);
  // The position of data in the pending list, or where it would go.
  int32_t FindPending(const uint8_t* data, bool* found) const;

  TUVDynamicPlayer* player_ = nullptr;
  EMemoryFile* memory_ = nullptr;
  uint32_t rewindPoint_ = 0;
  platform::Event allReturned_{true, true};
  EOwningPtrArray<TUVPendingCopy> pending_;
  int32_t mode_ = kModeDecoded;
  const char* playError_ = nullptr;
};
