/*
 * Turns the sound-stream records of an opened file into PCM on demand. ReadChunk pulls the next
 * record into an owned chunk, QueueChunk keeps at most two queued and advances the reader frame,
 * and TakeNextChunk tops the queue up before handing out its head, which DecodeChunk feeds to the
 * decoder through the shared decoding context. Seek points and the end of the stream go into a
 * frame-sorted index as they are read. Seek either skips forward inside the queue or jumps the
 * file to an indexed seek point and decodes forward, discarding output, up to the chunk holding
 * the target. Close clears all of this state and may be called more than once.
 */
#include "engine/sound/tuv_dynamic_player.h"

#include <cstring>

#include "engine/core/heap.h"

namespace {

// Bytes read ahead of the coded data in each record; a record no longer than this carries no coded
// bytes.
constexpr uint32_t kRecordHeaderBytes = sizeof(TUVRecordHeader);

// The coded bytes of a chunk live in a block the chunk owns; its memory
// file reads them for the decoding context.
class TUVOwnedChunk final : public TUVChunk {
 public:
  // The memory file is released before the block it reads from is freed.
  ~TUVOwnedChunk() override {
    coded.Release();
    if (bytes) yamHeapFree(nullptr, bytes, 0);
  }
  uint8_t* bytes = nullptr;
};

}  // namespace

TUVDynamicPlayer::~TUVDynamicPlayer() { Close(); }

TUVDecoder* TUVDynamicPlayer::CreateDecoder() { return new TUVDecoder; }

// Every buffer DecodeChunk returns goes back through FreeWaveBuffer, so an override of one must
// match the other.
uint8_t* TUVDynamicPlayer::AllocateWaveBuffer(uint32_t size) {
  return static_cast<uint8_t*>(yamHeapAllocate(nullptr, size, 0));
}

void TUVDynamicPlayer::FreeWaveBuffer(uint8_t* buffer) {
  if (buffer) yamHeapFree(nullptr, buffer, 0);
}

const char* TUVDynamicPlayer::Open(YAMFileObject* file) {
  // Closing first lets a reopened player start with an empty queue and index.
  Close();
  if (file_.Open(file, kQVIOpenStream) != QVIFile::kOpenSucceeded) {
    file_.Close();
    return kQviOpenFailed;
  }
  if ((file_.GetContents() & kQVIHasSoundInfo) == 0) {
    file_.Close();
    return kNoSoundInfo;
  }
  info_ = file_.GetSoundInfo();
  decoder_ = CreateDecoder();
  if (decoder_ == nullptr || decoder_->Initialize(info_) != 0) {
    Close();
    return kDecoderInitFailed;
  }
  context_ = new QUVRADecodeContext(kContextBufferBytes);
  if (context_ == nullptr || !context_->HasBuffer()) {
    Close();
    return kDecoderInitFailed;
  }
  queue_.Reserve(kQueueCapacity);
  reader_ = 0;
  // The first record is read at once, so IsAtStart is true right after Open for a stream that has
  // records.
  if (TUVChunk* chunk = ReadChunk()) QueueChunk(chunk);
  return nullptr;
}

void TUVDynamicPlayer::Close() {
  {
    platform::CriticalSectionLock hold(lock_);
    queue_.DeleteAll();
    index_.DeleteAll();
  }
  if (decoder_) {
    decoder_->Delete();
    delete decoder_;
    decoder_ = nullptr;
  }
  delete context_;
  context_ = nullptr;
  file_.Close();
  reader_ = 0;
  info_ = QVISoundInfo{};
}

// The reader frame is not advanced here: QueueChunk or Seek does that once the chunk is accepted.
TUVChunk* TUVDynamicPlayer::ReadChunk() {
  // Two tries: the second one starts again at the beginning of the stream.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint32_t position = file_.GetPosition();
    if (file_.DescendRecord(kQVITagSoundStream) != 0) {
      if (reader_ == 0) return nullptr;  // not a single record in the stream
      // The end of the stream is indexed too, so that the stream's length
      // is known to later seeks.
      if (!IsIndexed(reader_)) AddIndexEntry(reader_, position);
      // After the rewind, the second attempt reads the first record with start 0, which is how
      // wrap-around reaches the queue.
      reader_ = 0;
      file_.Seek(0, kSeekBegin);
      continue;
    }
    const uint64_t recordLength = file_.GetCurrentRecord()->length;
    // With a header of h bytes, a record of h + 100 bytes gives 100 coded bytes, and a record
    // shorter than the header gives 0 instead of wrapping.
    const uint32_t codedLength =
        recordLength > kRecordHeaderBytes ? static_cast<uint32_t>(recordLength - kRecordHeaderBytes)
                                          : 0;
    auto* chunk = new TUVOwnedChunk;
    if (chunk == nullptr) {
      file_.AscendRecord();
      return nullptr;
    }
    chunk->start = reader_;
    if (file_.Read(chunk->header.bytes, kRecordHeaderBytes) != kRecordHeaderBytes)
      std::memset(chunk->header.bytes, 0, kRecordHeaderBytes);
    if (codedLength > 0) {
      chunk->bytes = static_cast<uint8_t*>(yamHeapAllocate(nullptr, codedLength, 0));
      // If the allocation fails, the chunk still comes back with its header, but its coded file is
      // never opened.
      const uint32_t got = chunk->bytes ? file_.Read(chunk->bytes, codedLength) : 0;
      if (chunk->bytes) chunk->coded.Open(chunk->bytes, got);
    }
    file_.AscendRecord();
    // The index keeps the file position from before the descent, which is where Seek later jumps
    // to.
    if (chunk->IsSeekPoint() && !IsIndexed(reader_)) AddIndexEntry(reader_, position);
    return chunk;
  }
  return nullptr;
}

void TUVDynamicPlayer::QueueChunk(TUVChunk* chunk) {
  platform::CriticalSectionLock hold(lock_);
  // Over capacity the chunk is deleted and the reader frame stays where it was.
  if (queue_.GetCount() >= kQueueCapacity) {
    delete chunk;
    return;
  }
  queue_.Add(chunk);
  reader_ += chunk->Frames();
}

TUVChunk* TUVDynamicPlayer::TakeNextChunk() {
  // Records are read outside the lock; only the queue changes are guarded.
  while (queue_.GetCount() < kQueueCapacity) {
    TUVChunk* chunk = ReadChunk();
    if (chunk == nullptr) break;
    QueueChunk(chunk);
  }
  platform::CriticalSectionLock hold(lock_);
  if (queue_.GetCount() == 0) return nullptr;
  TUVChunk* chunk = queue_.GetAt(0);
  queue_.RemoveAt(0);
  return chunk;
}

uint8_t* TUVDynamicPlayer::DecodeChunk(TUVChunk* chunk, uint32_t* size) {
  *size = 0;
  // Checked before the multiplication, which would wrap for a hostile count.
  if (chunk->Frames() > kTUVMaxRecordFrames) return nullptr;
  *size = chunk->Frames() * GetBlockSize();
  uint8_t* buffer = AllocateWaveBuffer(*size);
  if (buffer == nullptr) return nullptr;
  chunk->coded.Seek(0, kSeekBegin);
  // The context is detached again after decoding, so it keeps no pointer into a chunk that is
  // about to be deleted.
  context_->AttachInputFile(&chunk->coded);
  const int result = decoder_->DecodeSound(context_, chunk->header, buffer);
  context_->AttachInputFile(nullptr);
  if (result != 0) {
    FreeWaveBuffer(buffer);
    return nullptr;
  }
  return buffer;
}

void TUVDynamicPlayer::DecodeAndDiscard(TUVChunk* chunk) {
  uint32_t size = 0;
  // The chunk is still decoded so the decoder's running state carries across skipped chunks.
  FreeWaveBuffer(DecodeChunk(chunk, &size));
}

uint8_t* TUVDynamicPlayer::GetNextWaveBuffer(uint32_t* size) {
  *size = 0;
  if (!IsOpen()) return nullptr;
  TUVChunk* chunk = TakeNextChunk();
  if (chunk == nullptr) return nullptr;
  uint8_t* buffer = DecodeChunk(chunk, size);
  // The chunk is consumed whether or not it decoded; the caller owns the returned buffer.
  delete chunk;
  return buffer;
}

uint8_t* TUVDynamicPlayer::SeekAndGet(uint32_t target, uint32_t* size, uint32_t* offset) {
  *size = 0;
  *offset = 0;
  if (!IsOpen()) return nullptr;
  Seek(target);
  TUVChunk* chunk = TakeNextChunk();
  if (chunk == nullptr) return nullptr;
  uint8_t* buffer = nullptr;
  // After a wrapped read the queue head may not hold the target; that chunk is consumed and null
  // comes back.
  if (chunk->Contains(target)) {
    buffer = DecodeChunk(chunk, size);
    // For example, target 1500 in a chunk starting at 1024 with block size 4 gives (1500 − 1024) ×
    // 4 = 1904 bytes.
    if (buffer) *offset = (target - chunk->start) * GetBlockSize();
  }
  delete chunk;
  return buffer;
}

bool TUVDynamicPlayer::IsAtStart() {
  if (!IsOpen()) return false;
  // An empty queue is given one read first, so the wrapped first chunk becomes visible once the
  // last one has been taken.
  if (queue_.GetCount() == 0) {
    if (TUVChunk* chunk = ReadChunk()) QueueChunk(chunk);
  }
  platform::CriticalSectionLock hold(lock_);
  return queue_.GetCount() > 0 && queue_.GetAt(0)->start == 0;
}

void TUVDynamicPlayer::Seek(uint32_t target) {
  platform::CriticalSectionLock hold(lock_);
  int32_t holder = -1;
  for (int32_t i = 0; i < queue_.GetCount(); ++i) {
    if (queue_.GetAt(i)->Contains(target)) {
      holder = i;
      break;
    }
  }
  if (holder >= 0) {
    // Decoding goes on from the last queued seek point before the target,
    // so that the decoder's state is right when the target's chunk comes.
    int32_t from = 0;
    for (int32_t i = holder; i >= 0; --i) {
      if (queue_.GetAt(i)->IsSeekPoint()) {
        from = i;
        break;
      }
    }
    for (int32_t i = 0; i < from; ++i) {
      delete queue_.GetAt(0);
      queue_.RemoveAt(0);
    }
    // Chunks from the seek point up to the target are decoded and dropped; the loop ends because
    // the holder is still queued.
    while (!queue_.GetAt(0)->Contains(target)) {
      TUVChunk* chunk = queue_.GetAt(0);
      queue_.RemoveAt(0);
      DecodeAndDiscard(chunk);
      delete chunk;
    }
    return;
  }

  // The target is not queued, so reading starts over from the file.
  queue_.DeleteAll();
  uint32_t frame = 0;
  uint32_t position = 0;
  if (!FindStart(target, &frame, &position)) return;
  file_.Seek(static_cast<int32_t>(position), kSeekBegin);
  reader_ = frame;
  for (;;) {
    const uint32_t expected = reader_;
    TUVChunk* chunk = ReadChunk();
    if (chunk == nullptr) return;
    // A chunk from the start (the stream wrapped around before reaching the
    // target) is queued as well: the caller then finds the target missing.
    if (chunk->End() <= target && chunk->start == expected) {
      // The reader is advanced by hand here, since this chunk never passes through QueueChunk.
      reader_ += chunk->Frames();
      DecodeAndDiscard(chunk);
      delete chunk;
      continue;
    }
    QueueChunk(chunk);
    return;
  }
}

bool TUVDynamicPlayer::FindStart(uint32_t target, uint32_t* frame, uint32_t* position) {
  if (const TUVSeekEntry* entry = LookUp(target)) {
    *frame = entry->frame;
    *position = entry->filePosition;
    return true;
  }
  // Behind the index: walk forward from its last entry by record headers.
  reader_ = 0;
  uint32_t at = 0;
  if (index_.GetCount() > 0) {
    const TUVSeekEntry* last = index_.GetAt(index_.GetCount() - 1);
    reader_ = last->frame;
    at = last->filePosition;
  }
  file_.Seek(static_cast<int32_t>(at), kSeekBegin);
  bool met = false;
  for (;;) {
    at = file_.GetPosition();
    // Reaching the end without meeting the target returns false even when key records were seen,
    // and Seek then leaves the queue empty.
    if (file_.DescendRecord(kQVITagSoundStream) != 0) return false;  // the end: nothing queued
    TUVRecordHeader header{};
    if (file_.Read(header.bytes, kRecordHeaderBytes) != kRecordHeaderBytes)
      std::memset(header.bytes, 0, kRecordHeaderBytes);
    file_.AscendRecord();
    // Each key record met is indexed and becomes the latest place to start from.
    if (header.IsKey()) {
      if (!IsIndexed(reader_)) AddIndexEntry(reader_, at);
      met = true;
      *frame = reader_;
      *position = at;
    }
    const uint32_t end = reader_ + header.SampleCount();
    if (target >= reader_ && target < end) break;
    reader_ = end;
  }
  // False when the target's record came before any key record in the scan.
  return met;
}

const TUVSeekEntry* TUVDynamicPlayer::LookUp(uint32_t target) const {
  const int32_t count = index_.GetCount();
  if (count == 0) return nullptr;
  // With entries at 0, 4096 and 8192, target 5000 ends at 4096, while target 9000 returns null and
  // leaves FindStart to walk.
  if (target < index_.GetAt(0)->frame || target > index_.GetAt(count - 1)->frame) return nullptr;
  int32_t low = 0;
  int32_t high = count - 1;
  while (low < high) {
    // Rounding the middle up keeps low moving when high is low + 1; rounding down would leave
    // middle equal to low and loop forever.
    const int32_t middle = (low + high + 1) / 2;
    if (index_.GetAt(middle)->frame <= target) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return index_.GetAt(low);
}

// An exact-match binary search over the sorted index, used to avoid duplicate entries.
bool TUVDynamicPlayer::IsIndexed(uint32_t frame) const {
  int32_t low = 0;
  int32_t high = index_.GetCount() - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const uint32_t at = index_.GetAt(middle)->frame;
    if (at == frame) return true;
    if (at < frame) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return false;
}

void TUVDynamicPlayer::AddIndexEntry(uint32_t frame, uint32_t position) {
  platform::CriticalSectionLock hold(lock_);
  int32_t at = index_.GetCount();
  while (at > 0 && index_.GetAt(at - 1)->frame > frame) --at;
  if (auto* entry = new TUVSeekEntry(frame, position)) index_.InsertAt(at, entry);
}
