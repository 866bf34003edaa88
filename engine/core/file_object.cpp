/*
 * Implements the two concrete file objects: ERawFile passes each call on to a platform file handle
 * and remembers the full path it opened, while EMemoryFile keeps a length, a position and a
 * capacity over a block that is either owned and grown through the engine heap or borrowed
 * read-only from the caller. Each public method defined here takes the object's lock, and the
 * private KeepPath and Grow rely on their callers holding it. On a memory file the kFileWrite bit
 * marks the block as owned, and only that bit lets Release free the block and lets Write and Seek
 * grow it.
 */
#include "engine/core/file_object.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/heap.h"

// ---------------------------------------------------------------------------
// ERawFile

namespace {

// Each of the five named bits sets its own flag; any other bit is ignored.
platform::FileOpenMode ModeFor(uint32_t attributes) {
  platform::FileOpenMode mode;
  mode.create = (attributes & kFileCreate) != 0;
  mode.read = (attributes & kFileRead) != 0;
  mode.write = (attributes & kFileWrite) != 0;
  mode.shareRead = (attributes & kFileShareRead) != 0;
  mode.shareWrite = (attributes & kFileShareWrite) != 0;
  return mode;
}

// Any other origin value seeks from the beginning.
platform::SeekOrigin OriginFor(int origin) {
  switch (origin) {
    case kSeekCurrent:
      return platform::SeekOrigin::kCurrent;
    case kSeekEnd:
      return platform::SeekOrigin::kEnd;
    default:
      return platform::SeekOrigin::kBegin;
  }
}

}  // namespace

ERawFile::~ERawFile() { Close(); }

// A null path is passed on as an empty name. The path and the name offset are replaced only on
// success.
int ERawFile::Open(const char* path, uint32_t attributes) {
  platform::CriticalSectionLock hold(lock_);
  Close();
  std::string_view name = path ? std::string_view(path) : std::string_view();
  if (!handle_.Open(name, ModeFor(attributes))) {
    attributes_ = 0;
    return 1;
  }
  attributes_ = attributes;
  KeepPath(EString(platform::FullAnsiPath(name)));
  return 0;
}

void ERawFile::Close() {
  platform::CriticalSectionLock hold(lock_);
  handle_.Close();
}

void ERawFile::KeepPath(const EString& fullPath) {
  path_ = fullPath;
  // The name starts after the last separator; double-byte characters are
  // stepped over whole so that a trail byte is never taken for one.
  nameOffset_ = path_.GetDirectory().GetLength();
}

// The reopen clears create so the copy cannot make a new file; if the reopen fails, the copy's
// attribute word is 0.
YAMFileObject* ERawFile::Duplicate() {
  platform::CriticalSectionLock hold(lock_);
  auto* copy = new ERawFile;
  if (!copy) return nullptr;
  copy->path_ = path_;
  copy->nameOffset_ = nameOffset_;
  copy->attributes_ = attributes_;
  if ((attributes_ & kFileRead) && !path_.IsEmpty()) {
    platform::FileOpenMode mode = ModeFor(attributes_);
    mode.create = false;
    if (!copy->handle_.Open(path_.GetView(), mode)) copy->attributes_ = 0;
  } else {
    copy->handle_ = handle_.DuplicateHandle();
  }
  return copy;
}

uint32_t ERawFile::Read(void* buffer, uint32_t count) {
  platform::CriticalSectionLock hold(lock_);
  return handle_.Read(buffer, count);
}

uint32_t ERawFile::Write(const void* buffer, uint32_t count) {
  platform::CriticalSectionLock hold(lock_);
  return handle_.Write(buffer, count);
}

uint32_t ERawFile::GetLength() {
  platform::CriticalSectionLock hold(lock_);
  return handle_.Length();
}

uint32_t ERawFile::Seek(int32_t offset, int origin) {
  platform::CriticalSectionLock hold(lock_);
  // A failed move gives 0xFFFFFFFF, the system's invalid position.
  return static_cast<uint32_t>(handle_.Seek(offset, OriginFor(origin)));
}

uint32_t ERawFile::GetPosition() {
  platform::CriticalSectionLock hold(lock_);
  return static_cast<uint32_t>(handle_.Position());
}

int ERawFile::SetEndOfFile() {
  platform::CriticalSectionLock hold(lock_);
  return handle_.Truncate() ? 0 : 1;
}

// ---------------------------------------------------------------------------
// EMemoryFile

EMemoryFile::~EMemoryFile() { Release(); }

// A capacity of 0 may yield a null block and still succeeds with capacity 0; Write grows the block
// from there.
int EMemoryFile::Create(uint32_t capacity) {
  platform::CriticalSectionLock hold(lock_);
  Release();
  block_ = static_cast<uint8_t*>(yamHeapAllocate(nullptr, capacity, 0));
  if (!block_ && capacity != 0) return 1;
  capacity_ = block_ ? capacity : 0;
  attributes_ = kFileCreate | kFileRead | kFileWrite;
  return 0;
}

void EMemoryFile::Open(void* block, uint32_t size) {
  platform::CriticalSectionLock hold(lock_);
  Release();
  block_ = static_cast<uint8_t*>(block);
  length_ = size;
  capacity_ = size;
  position_ = 0;
  attributes_ = kFileRead;
}

// Only a block marked kFileWrite is owned, so only that one goes back to the heap; a borrowed
// block is just forgotten.
void EMemoryFile::Release() {
  platform::CriticalSectionLock hold(lock_);
  if (attributes_ & kFileWrite) yamHeapFree(nullptr, block_, 0);
  block_ = nullptr;
  length_ = 0;
  position_ = 0;
  capacity_ = 0;
  attributes_ = 0;
}

// Rounds end plus count up to a multiple of 4096, leaving at least count bytes of room: end 5000
// and count 1000 ask for 8192. Fails with the block unchanged when that size passes 32 bits or
// reallocation fails.
bool EMemoryFile::Grow(uint32_t end, uint32_t count) {
  if (end <= capacity_) return true;
  uint64_t wanted = (uint64_t{end} + count + 4095) & ~uint64_t{4095};
  if (wanted > UINT32_MAX) return false;
  void* block = yamHeapReallocate(nullptr, block_, static_cast<size_t>(wanted), 0);
  if (!block) return false;
  block_ = static_cast<uint8_t*>(block);
  capacity_ = static_cast<uint32_t>(wanted);
  return true;
}

// Write sets the copy's length as well as its content; spare capacity and the source position are
// not carried over.
YAMFileObject* EMemoryFile::Duplicate() {
  platform::CriticalSectionLock hold(lock_);
  auto* copy = new EMemoryFile;
  if (!copy) return nullptr;
  if (copy->Create(length_) != 0) {
    delete copy;
    return nullptr;
  }
  copy->Write(block_, length_);
  copy->Seek(0, kSeekBegin);
  return copy;
}

uint32_t EMemoryFile::Read(void* buffer, uint32_t count) {
  platform::CriticalSectionLock hold(lock_);
  uint32_t left = position_ < length_ ? length_ - position_ : 0;
  count = std::min(count, left);
  if (count == 0) return 0;
  std::memcpy(buffer, block_ + position_, count);
  position_ += count;
  return count;
}

uint32_t EMemoryFile::Write(const void* buffer, uint32_t count) {
  platform::CriticalSectionLock hold(lock_);
  if (!(attributes_ & kFileWrite)) {
    // The caller's block cannot grow: the write stops at its end.
    uint32_t room = position_ < capacity_ ? capacity_ - position_ : 0;
    count = std::min(count, room);
  }
  if (count == 0) return 0;
  // Computed in 64 bits so that a write whose end passes UINT32_MAX fails whole instead of
  // wrapping.
  uint64_t end64 = uint64_t{position_} + count;
  if (end64 > UINT32_MAX) return 0;
  auto end = static_cast<uint32_t>(end64);
  // For a borrowed block, end cannot pass capacity here, so Grow returns at once without
  // reallocating.
  if (end > length_) {
    if (!Grow(end, count)) return 0;
    length_ = end;
  }
  std::memcpy(block_ + position_, buffer, count);
  position_ = end;
  return count;
}

uint32_t EMemoryFile::GetLength() {
  platform::CriticalSectionLock hold(lock_);
  return length_;
}

uint32_t EMemoryFile::Seek(int32_t offset, int origin) {
  platform::CriticalSectionLock hold(lock_);
  // Clamped to 0..UINT32_MAX: from position 10, Seek(-20, kSeekCurrent) gives 0.
  int64_t base = origin == kSeekCurrent ? position_ : origin == kSeekEnd ? length_ : 0;
  int64_t target = std::clamp<int64_t>(base + offset, 0, UINT32_MAX);
  position_ = static_cast<uint32_t>(target);
  if (position_ > length_ && (attributes_ & kFileWrite)) {
    // The block grows with the length so that the content stays readable;
    // the bytes gained read as 0.
    if (Grow(position_, 0)) {
      std::memset(block_ + length_, 0, position_ - length_);
      length_ = position_;
    }
  }
  // On a borrowed block, or when growing fails, the position may stay past the length, where Read
  // returns 0.
  return position_;
}

uint32_t EMemoryFile::GetPosition() {
  platform::CriticalSectionLock hold(lock_);
  return position_;
}

int EMemoryFile::SetEndOfFile() {
  platform::CriticalSectionLock hold(lock_);
  // A caller's block keeps its size; past its end there is nothing to keep.
  length_ = (attributes_ & kFileWrite) ? position_ : std::min(position_, capacity_);
  return 0;
}
