/*
 * Wraps a player over an in-memory copy of a coded file and feeds its PCM to a wave-out device.
 * Open copies the file, opens the player, reads the rewind point from the description tags and
 * sets the PCM format. In decoded mode it then decodes everything into the sound's own data and
 * releases the player and the copy. In streamed mode the device pulls buffers through
 * GetNextBuffer, each one a copy that KeepCopy registers in the address-sorted pending list and
 * OnBufferDone removes. allReturned_ is reset while copies are out and set once the list empties,
 * which is what Stop and Close wait on.
 */
#include "engine/sound/tuv_sound_stream.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/core/heap.h"
#include "engine/media/qvi_tag_info.h"
#include "engine/sound/wave_out_device.h"

namespace {

// A file of 150000 bytes is copied in pieces of 65536, 65536 and 18928 bytes.
constexpr uint32_t kCopyPieceBytes = 65536;

// Copies length bytes from the file's position into the memory file.
uint32_t CopyIntoMemory(YAMFileObject* file, EMemoryFile* memory, uint32_t length) {
  auto* piece = static_cast<uint8_t*>(yamHeapAllocate(nullptr, kCopyPieceBytes, 0));
  if (piece == nullptr) return 0;
  uint32_t copied = 0;
  while (copied < length) {
    const uint32_t got = file->Read(piece, std::min(kCopyPieceBytes, length - copied));
    // A read of 0 ends the copy early, and the count returned is then below length.
    if (got == 0) break;
    memory->Write(piece, got);
    copied += got;
  }
  yamHeapFree(nullptr, piece, 0);
  return copied;
}

}  // namespace

TUVSoundStream::~TUVSoundStream() { Close(); }

const char* TUVSoundStream::Open(YAMFileObject* file, int32_t mode) {
  Close();
  const uint32_t length = file ? file->GetLength() : 0;
  memory_ = new EMemoryFile;
  if (memory_ == nullptr || memory_->Create(length) != 0) {
    Close();
    return kOpenFailed;
  }
  CopyIntoMemory(file, memory_, length);
  memory_->Seek(static_cast<int32_t>(length), kSeekBegin);
  // Rewound so the player reads the copy from its start.
  memory_->Seek(0, kSeekBegin);

  player_ = CreatePlayer();
  if (player_ == nullptr || player_->Open(memory_) != nullptr) {
    Close();
    return kOpenFailed;
  }
  // The rewind point stays at frame 0 unless the file carries description tags.
  rewindPoint_ = 0;
  const QVIFile& qvi = player_->GetFile();
  if ((qvi.GetContents() & kQVIHasDescription) != 0) {
    QVITagInfo tags;
    tags.CreateTagInfo(qvi.GetDescription());
    rewindPoint_ = static_cast<uint32_t>(tags.GetRewindPoint());
  }
  const EWaveFormat format =
      MakePcmWaveFormat(player_->GetSampleRate(), static_cast<uint16_t>(player_->GetChannels()),
                        static_cast<uint16_t>(player_->GetBitsPerSample()));
  SetFormat(&format);
  // Decoded mode needs no further decoding, so the player is closed and the copy freed; Play and
  // GetNextBuffer then defer to EWaveSound.
  if (mode == kModeDecoded) {
    DecodeAll();
    player_->Close();
    delete memory_;
    memory_ = nullptr;
  }
  mode_ = mode;
  return nullptr;
}

void TUVSoundStream::DecodeAll() {
  // For example, 44100 frames of 16-bit stereo need 44100 × 4 = 176400 bytes.
  const uint64_t wanted = uint64_t{player_->GetTotalFrames()} * player_->GetBlockSize();
  const uint32_t total = static_cast<uint32_t>(wanted);
  uint8_t* data =
      total ? static_cast<uint8_t*>(yamHeapAllocate(nullptr, total, kYamHeapZeroFill)) : nullptr;
  // The data is zero-filled and set before decoding, so frames that are never reached stay silent.
  SetData(data, data ? total : 0, true);
  if (data == nullptr) return;

  uint32_t filled = 0;
  const auto put = [&](uint8_t* pcm, uint32_t size, uint32_t offset) {
    // The offset skips PCM before frame 0 in the first chunk, and the clip to total − filled keeps
    // a long final chunk from running past data.
    const uint32_t piece = size > offset ? std::min(size - offset, total - filled) : 0;
    std::memcpy(data + filled, pcm + offset, piece);
    filled += piece;
    player_->FreeWaveBuffer(pcm);
  };
  uint32_t size = 0;
  uint32_t offset = 0;
  uint8_t* pcm = player_->SeekAndGet(0, &size, &offset);
  if (pcm == nullptr) return;  // nothing decodes: the sound stays silent
  put(pcm, size, offset);
  // IsAtStart turns true once the wrapped first chunk is queued, which ends the loop after one
  // pass.
  while (!player_->IsAtStart()) {
    pcm = player_->GetNextWaveBuffer(&size);
    // A chunk that fails to decode ends the sound here rather than moving
    // the rest to the wrong frames.
    if (pcm == nullptr) break;
    put(pcm, size, 0);
  }
}

void TUVSoundStream::Close() {
  if (playing_) Stop();
  // Waits for buffers still at the device before their pending copies are deleted.
  allReturned_.Wait(kReturnWaitMs);
  {
    platform::CriticalSectionLock hold(lock_);
    pending_.DeleteAll();
    // Set after the list empties, so a later wait does not block.
    allReturned_.Set();
    if (player_) {
      player_->Close();
      delete player_;
      player_ = nullptr;
    }
    delete memory_;
    memory_ = nullptr;
    rewindPoint_ = 0;
  }
  EWaveSound::Unload();
}

int TUVSoundStream::Play(int32_t startFrame, bool loop, platform::Event* event, uint32_t leadMs,
                         int32_t firstFrame) {
  playError_ = nullptr;
  if (mode_ == kModeDecoded) return EWaveSound::Play(startFrame, loop, event, leadMs, firstFrame);
  if (device_ == nullptr || player_ == nullptr || !player_->IsOpen()) {
    playError_ = kNoSoundData;
    return 1;
  }
  // A source that is already playing is taken off the device before it starts again.
  if (playing_) device_->RemoveSource(this);
  // The volume goes to the device before the stream's lock is taken: the
  // device's thread takes the two locks in the other order.
  const float volume[2] = {volume_[0], volume_[1]};
  device_->SetSourceVolume(this, volume);

  const uint8_t* copy = nullptr;
  uint32_t length = 0;
  {
    platform::CriticalSectionLock hold(lock_);
    notifyEvent_ = event;
    loop_ = loop ? 1 : 0;
    if (startFrame != -1) rewindPoint_ = static_cast<uint32_t>(startFrame);
    uint32_t size = 0;
    uint32_t offset = 0;
    // A negative firstFrame starts at frame 0.
    uint8_t* pcm =
        player_->SeekAndGet(static_cast<uint32_t>(std::max(firstFrame, 0)), &size, &offset);
    if (pcm) copy = KeepCopy(pcm, size, offset, &length);
    if (copy == nullptr) {
      playError_ = kNoSoundData;
      return 1;
    }
  }
  // Outside the lock: the device calls back into the stream.
  playing_ = 1;
  // playing_ must already be set, because GetNextBuffer, called from the device, hands out nothing
  // while it is clear.
  EWaveBuffer* buffer = device_->AllocBuffer(this, copy, length);
  const char* error = device_->Play(this, buffer);
  if (error) {
    playing_ = 0;
    if (buffer) device_->FreeBuffer(buffer);
    // The unplayed copy leaves the pending list, so allReturned_ can be set again.
    DropCopy(copy);
    playError_ = error;
    return 1;
  }
  return 0;
}

void TUVSoundStream::Stop() {
  if (!playing_) return;
  {
    platform::CriticalSectionLock hold(lock_);
    // Cleared under the lock, so the device's thread stops getting buffers.
    playing_ = 0;
  }
  if (device_) device_->RemoveSource(this);
  allReturned_.Wait(kReturnWaitMs);
}

EWaveBuffer* TUVSoundStream::GetNextBuffer(EWaveOutDevice* device) {
  if (mode_ == kModeDecoded) return EWaveSound::GetNextBuffer(device);
  platform::CriticalSectionLock hold(lock_);
  if (!playing_ || player_ == nullptr) return nullptr;
  uint32_t size = 0;
  uint32_t offset = 0;
  uint8_t* pcm;
  // At the end of the stream a non-looping sound stops; a looping one seeks to the rewind point,
  // and the offset skips the frames before it in its chunk.
  if (player_->IsAtStart()) {
    if (!loop_) return nullptr;
    pcm = player_->SeekAndGet(rewindPoint_, &size, &offset);
  } else {
    pcm = player_->GetNextWaveBuffer(&size);
  }
  if (pcm == nullptr) return nullptr;
  uint32_t length = 0;
  const uint8_t* copy = KeepCopy(pcm, size, offset, &length);
  if (copy == nullptr) return nullptr;
  EWaveBuffer* buffer = device->AllocBuffer(this, copy, length);
  if (buffer == nullptr) DropCopy(copy);
  return buffer;
}

void TUVSoundStream::OnBufferDone(EWaveBuffer* buffer, const uint8_t* data, uint32_t length) {
  platform::CriticalSectionLock hold(lock_);
  bool found = false;
  const int32_t at = FindPending(data, &found);
  // Data that is not in the pending list belongs to the base class's own buffers.
  if (!found) {
    EWaveSound::OnBufferDone(buffer, data, length);
    return;
  }
  if (device_) device_->FreeBuffer(buffer);
  delete pending_.GetAt(at);
  pending_.RemoveAt(at);
  // Only the last returned copy signals; a non-looping stream is then finished and the caller's
  // event is set.
  if (pending_.GetCount() > 0) return;
  allReturned_.Set();
  if (!loop_) {
    playing_ = 0;
    if (notifyEvent_) notifyEvent_->Set();
  }
}

const uint8_t* TUVSoundStream::KeepCopy(uint8_t* pcm, uint32_t size, uint32_t offset,
                                        uint32_t* length) {
  *length = 0;
  auto* copy = new TUVPendingCopy;
  // Only the PCM from offset on is copied, and the player's buffer is freed in every case.
  if (copy && size > offset) copy->queue.Write(pcm + offset, size - offset);
  player_->FreeWaveBuffer(pcm);
  if (copy == nullptr) return nullptr;
  copy->data = copy->queue.Peek(0, length);
  if (copy->data == nullptr || *length == 0) {
    delete copy;
    *length = 0;
    return nullptr;
  }
  platform::CriticalSectionLock hold(lock_);
  bool found = false;
  // Inserting at FindPending's position keeps the list sorted by address for later binary
  // searches.
  pending_.InsertAt(FindPending(copy->data, &found), copy);
  allReturned_.Reset();
  return copy->data;
}

void TUVSoundStream::DropCopy(const uint8_t* data) {
  platform::CriticalSectionLock hold(lock_);
  bool found = false;
  const int32_t at = FindPending(data, &found);
  if (!found) return;
  delete pending_.GetAt(at);
  pending_.RemoveAt(at);
  if (pending_.GetCount() == 0) allReturned_.Set();
}

int32_t TUVSoundStream::FindPending(const uint8_t* data, bool* found) const {
  // Sorted by address; std::less gives pointers of different blocks a
  // total order.
  const std::less<const uint8_t*> before;
  int32_t low = 0;
  // A lower-bound search: for entries at addresses a < b < c, looking up b gives 1 with found
  // true, and anything between a and b gives 1 with found false.
  int32_t high = pending_.GetCount();
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    if (before(pending_.GetAt(middle)->data, data)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  *found = low < pending_.GetCount() && pending_.GetAt(low)->data == data;
  return low;
}
