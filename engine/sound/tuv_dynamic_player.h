#pragma once
// TUVDynamicPlayer: reads the "SoundStm" records of a coded audio file in
// order, keeps the next two of them queued as chunks, decodes a chunk into
// PCM when it is asked for, wraps around to frame 0 at the end of the
// stream and seeks to any frame through an index of the chunks at which
// decoding may start (seek points).
//
// Consumers notice the end of the stream by IsAtStart: after the last chunk
// the next one queued starts at frame 0 again.
#include <cstdint>

#include "engine/core/file_object.h"
#include "engine/core/ptr_array.h"
#include "engine/core/yam_object.h"
#include "engine/media/quvra_decode_context.h"
#include "engine/media/qvi_file.h"
#include "engine/media/tuv_decoder.h"
#include "platform/sync.h"

// One "SoundStm" record read from the file: its header and coded bytes.
class TUVChunk : public YAMObject {
  YAM_RUNTIME_CLASS(TUVChunk, YAMObject)

 public:
  uint32_t Frames() const { return header.SampleCount(); }
  uint32_t End() const { return start + Frames(); }
  bool IsSeekPoint() const { return header.IsKey(); }
  bool Contains(uint32_t frame) const { return frame >= start && frame < End(); }

  EMemoryFile coded;  // the record's bytes behind the header
  uint32_t start = 0;  // the frame the chunk starts at
  TUVRecordHeader header{};
};

// A frame at which decoding may start (or the end of the stream), and where
// its record lies inside "Stream  ".
class TUVSeekEntry : public YAMObject {
  YAM_RUNTIME_CLASS(TUVSeekEntry, YAMObject)

 public:
  TUVSeekEntry(uint32_t frameAt, uint32_t position) : frame(frameAt), filePosition(position) {}
  uint32_t frame;
  uint32_t filePosition;
};

class TUVDynamicPlayer : public YAMObject {
  YAM_RUNTIME_CLASS(TUVDynamicPlayer, YAMObject)

 public:
  static constexpr const char* kQviOpenFailed = "QVI ファイルを開けませんでした。";
  static constexpr const char* kNoSoundInfo = "ファイルに音声情報が含まれていません。";
  static constexpr const char* kDecoderInitFailed = "TUV デコーダの初期化に失敗しました。";
  static constexpr uint32_t kContextBufferBytes = 65536;
  static constexpr int32_t kQueueCapacity = 2;

  TUVDynamicPlayer() = default;
  ~TUVDynamicPlayer() override;
  TUVDynamicPlayer(const TUVDynamicPlayer&) = delete;
  TUVDynamicPlayer& operator=(const TUVDynamicPlayer&) = delete;

  // Seeks to target and decodes the chunk that holds it: *size bytes of
  // PCM, the target at *offset bytes. Null when the target is not in the
  // stream or the chunk does not decode.
  virtual uint8_t* SeekAndGet(uint32_t target, uint32_t* size, uint32_t* offset);
  // True when the next chunk starts at frame 0: the stream has wrapped
  // around (or was just opened).
  virtual bool IsAtStart();
  // The next chunk decoded into *size bytes of PCM, or null.
  virtual uint8_t* GetNextWaveBuffer(uint32_t* size);
  virtual uint8_t* AllocateWaveBuffer(uint32_t size);
  virtual void FreeWaveBuffer(uint8_t* buffer);
  virtual TUVDecoder* CreateDecoder();

  // Null on success, otherwise the error text. The file object must stay
  // open while the player is.
  const char* Open(YAMFileObject* file);
  void Close();
  bool IsOpen() const { return decoder_ != nullptr; }

  // From the file's sound information.
  uint32_t GetChannels() const { return info_.channels; }
  uint32_t GetSampleRate() const { return info_.samplesPerSecond; }
  uint32_t GetBitsPerSample() const { return info_.bitsPerSample; }
  uint32_t GetTotalFrames() const { return info_.totalSamples; }
  uint32_t GetBlockSize() const { return info_.channels * info_.bitsPerSample / 8; }
  const QVIFile& GetFile() const { return file_; }

  // Looks into the queue and the index (for tests and diagnostics).
  int32_t GetQueuedCount() const { return queue_.GetCount(); }
  const TUVChunk* GetQueued(int32_t index) const { return queue_.GetAt(index); }
  int32_t GetIndexCount() const { return index_.GetCount(); }
  const TUVSeekEntry* GetIndexEntry(int32_t index) const { return index_.GetAt(index); }
  uint32_t GetReaderPosition() const { return reader_; }

 private:
  // The next record as a chunk starting at the reader position, wrapping
  // around at the end of the stream; null when the stream has no record.
  TUVChunk* ReadChunk();
  // Appends the chunk while fewer than two are queued and advances the
  // reader past it; otherwise deletes it.
  void QueueChunk(TUVChunk* chunk);
  // Fills the queue, then removes and returns its first chunk.
  TUVChunk* TakeNextChunk();
  // Decodes the chunk into a new wave buffer; null on failure.
  uint8_t* DecodeChunk(TUVChunk* chunk, uint32_t* size);
  void DecodeAndDiscard(TUVChunk* chunk);
  void Seek(uint32_t target);
  // Positions file and reader at the entry for target, walking forward by
  // record headers when target lies behind the index. False when there is
  // nowhere to start from.
  bool FindStart(uint32_t target, uint32_t* frame, uint32_t* position);
  // The entry with the largest frame at or before target; null when target
  // lies before the first or after the last entry.
  const TUVSeekEntry* LookUp(uint32_t target) const;
  bool IsIndexed(uint32_t frame) const;
  void AddIndexEntry(uint32_t frame, uint32_t position);

  QVIFile file_;
  QUVRADecodeContext* context_ = nullptr;
  TUVDecoder* decoder_ = nullptr;
  EOwningPtrArray<TUVChunk> queue_;
  EOwningPtrArray<TUVSeekEntry> index_;
  platform::CriticalSection lock_;
  uint32_t reader_ = 0;
  QVISoundInfo info_{};
};
