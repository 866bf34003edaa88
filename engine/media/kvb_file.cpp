/*
 * Reads and writes the container format as a stack of entered records over a wrapped file object.
 * Open pushes a root record for everything behind the 64-byte file header. DescendRecord pushes a
 * child and AscendRecord pops it; in between, Read, Write, Seek, GetPosition and GetLength work
 * relative to the current record's body start. While writing, each record's length grows to the
 * largest position reached and is stored into its 16-byte record header on ascent, so every record
 * entered must be left again, which Close does for those still open.
 */
#include "engine/media/kvb_file.h"

#include <cstring>
#include <new>

#include "engine/core/heap.h"
#include "engine/media/little_endian.h"

namespace {

constexpr uint8_t kSignature[8] = {'H', 'a', 'l', 'v', 'o', 0x1A, 0x00, 0x00};

struct KnownFile {
  uint32_t identifier;
  const char* description;
};

constexpr KnownFile kKnownFiles[] = {
    {kKVBArchiveFile, "QUVRA-Archive file"},
    {kKVBRasterImageFile, "Halvo Rasterized Image format"},
    {kKVBSurfaceAttributeFile, "PXL-3D surface attribute file"},
    {kKVBModelObjectFile, "PXL-3D model object file"},
    {kKVBUndefinedFile, "undefined KVB file"},
};

// Fixed layout: signature at 0, identifier at 8, reserved word at 12 and description at 16, with
// words little-endian whatever the host order.
void EncodeHeader(const KVBFileHeader& header, uint8_t* bytes) {
  std::memcpy(bytes, header.signature, 8);
  StoreLE32(bytes + 8, header.fileIdentifier);
  StoreLE32(bytes + 12, header.reserved);
  std::memcpy(bytes + 16, header.formatDescription, 48);
}

void DecodeHeader(const uint8_t* bytes, KVBFileHeader* header) {
  std::memcpy(header->signature, bytes, 8);
  header->fileIdentifier = LoadLE32(bytes + 8);
  header->reserved = LoadLE32(bytes + 12);
  std::memcpy(header->formatDescription, bytes + 16, 48);
}

bool HighWordClear(uint64_t length) { return (length >> 32) == 0; }

}  // namespace

// Linear search; kKVBUndefinedFile is itself in the table, so the fallback in MakeKVBFileHeader
// always finds a text.
const char* KVBFileDescription(uint32_t fileIdentifier) {
  for (const KnownFile& known : kKnownFiles) {
    if (known.identifier == fileIdentifier) return known.description;
  }
  return nullptr;
}

KVBFileHeader MakeKVBFileHeader(uint32_t fileIdentifier) {
  KVBFileHeader header{};
  std::memcpy(header.signature, kSignature, 8);
  header.fileIdentifier = fileIdentifier;
  const char* description = KVBFileDescription(fileIdentifier);
  if (description == nullptr) description = KVBFileDescription(kKVBUndefinedFile);
  // The header starts zeroed, so a description shorter than 48 bytes stays NUL-padded.
  std::strncpy(header.formatDescription, description, sizeof(header.formatDescription));
  return header;
}

KVBFile::~KVBFile() { Close(); }

int KVBFile::GetRecordDepth() const {
  int depth = 0;
  for (const KVBRecord* record = current_; record != nullptr; record = record->parent) ++depth;
  return depth;
}

void KVBFile::PushRecord(uint32_t writing, uint32_t start, const uint8_t* tag, uint64_t length) {
  void* memory = yamHeapAllocate(nullptr, sizeof(KVBRecord), kYamHeapZeroFill);
  // On allocation failure nothing is pushed and current_ stays as it was.
  if (memory == nullptr) return;
  auto* record = new (memory) KVBRecord{};
  record->parent = current_;
  record->writing = writing;
  record->start = start;
  if (tag != nullptr) std::memcpy(record->tag, tag, 8);
  record->length = length;
  current_ = record;
}

void KVBFile::PopRecord() {
  KVBRecord* record = current_;
  if (record == nullptr) return;
  current_ = record->parent;
  yamHeapFree(nullptr, record, 0);
}

int KVBFile::Open(YAMFileObject* file, const KVBFileHeader* header) {
  // Closing first makes a reused container patch and drop whatever records it still had.
  Close();
  traceMessage_ = nullptr;
  file_ = file;
  if (file == nullptr) return 1;
  attributes_ = file->GetAttributes();

  uint8_t bytes[kKVBFileHeaderSize];
  if ((attributes_ & kFileCreate) != 0 && header != nullptr) {
    EncodeHeader(*header, bytes);
    if (file->Write(bytes, kKVBFileHeaderSize) < kKVBFileHeaderSize) {
      Trace(kHeaderWriteFailed);
      return 1;
    }
    header_ = *header;
    PushRecord(1, file->GetPosition(), nullptr, 0);
    return current_ != nullptr ? 0 : 1;
  }

  // Without a header the container reads even over a created file; clearing the bit sends later
  // Write and Seek calls down the reading path.
  attributes_ &= ~kFileCreate;
  if (file->Read(bytes, kKVBFileHeaderSize) < kKVBFileHeaderSize) {
    Trace(kHeaderReadFailed);
    return 1;
  }
  DecodeHeader(bytes, &header_);
  if (header_.reserved != 0 || std::memcmp(header_.signature, kSignature, 8) != 0) {
    Trace(kBadHeader);
    return 1;
  }
  const uint32_t start = file->GetPosition();
  const uint32_t fileLength = file->GetLength();
  // Example: a 1000-byte file gives a root starting at 64 with length 936.
  PushRecord(0, start, nullptr, fileLength >= start ? fileLength - start : 0);
  return current_ != nullptr ? 0 : 1;
}

void KVBFile::Close() {
  // Written records are left properly so that their lengths get patched;
  // read records are only forgotten, which leaves the file's position
  // alone (the file may already have been refilled for the next Open).
  while (current_ != nullptr) {
    if (current_->writing != 0) {
      AscendRecord();
    } else {
      PopRecord();
    }
  }
  // Only a duplicate owns its file; a file handed to Open stays with the caller.
  if (ownsFile_) delete file_;
  file_ = nullptr;
  ownsFile_ = false;
}

YAMFileObject* KVBFile::Duplicate() {
  if (file_ == nullptr) return nullptr;
  auto* copy = new KVBFile;
  if (copy == nullptr) return nullptr;
  YAMFileObject* underlying = file_->Duplicate();
  if (underlying == nullptr) {
    delete copy;
    return nullptr;
  }
  // Starting the duplicate at the same absolute position keeps relative positions equal in both
  // containers.
  underlying->Seek(static_cast<int32_t>(file_->GetPosition()), kSeekBegin);
  copy->file_ = underlying;
  copy->ownsFile_ = true;
  copy->attributes_ = attributes_;
  copy->header_ = header_;
  // Copy the stack bottom first so that the copy keeps the same order.
  const int depth = GetRecordDepth();
  for (int level = depth - 1; level >= 0; --level) {
    const KVBRecord* record = current_;
    // Walking level links up from current_ reaches the record that far below the top; level depth
    // - 1 is the root.
    for (int i = 0; i < level; ++i) record = record->parent;
    copy->PushRecord(record->writing, record->start, record->tag, record->length);
  }
  // PushRecord fails silently, so a shorter stack means an allocation failed.
  if (copy->GetRecordDepth() != depth) {
    delete copy;
    return nullptr;
  }
  return copy;
}

uint32_t KVBFile::GetPosition() {
  if (file_ == nullptr || current_ == nullptr) return 0;
  return file_->GetPosition() - current_->start;
}

uint32_t KVBFile::GetLength() {
  return current_ != nullptr ? static_cast<uint32_t>(current_->length) : 0;
}

uint32_t KVBFile::Read(void* buffer, uint32_t count) {
  if (file_ == nullptr || current_ == nullptr) return 0;
  if (HighWordClear(current_->length)) {
    const uint64_t position = GetPosition();
    // Example: length 100, position 90 and count 20 clip to 10; at or past the end the count
    // becomes 0.
    if (position + count > current_->length) {
      count = position < current_->length ? static_cast<uint32_t>(current_->length - position) : 0;
    }
  }
  if (count == 0) return 0;
  return file_->Read(buffer, count);
}

uint32_t KVBFile::Write(const void* buffer, uint32_t count) {
  if (file_ == nullptr || current_ == nullptr) return 0;
  // In read mode a write is bounded by the record just as a read is, and it never changes the
  // record's length.
  if ((attributes_ & kFileCreate) == 0) {
    if (HighWordClear(current_->length)) {
      const uint64_t position = GetPosition();
      if (position + count > current_->length) {
        count =
            position < current_->length ? static_cast<uint32_t>(current_->length - position) : 0;
      }
    }
    if (count == 0) return 0;
    return file_->Write(buffer, count);
  }
  const uint32_t written = file_->Write(buffer, count);
  // A written record's length is the largest position reached so far.
  if (current_->writing != 0) {
    const uint64_t position = GetPosition();
    if (position > current_->length) current_->length = position;
  }
  return written;
}

uint32_t KVBFile::Seek(int32_t offset, int origin) {
  if (file_ == nullptr || current_ == nullptr) return 0;
  const bool writing = (attributes_ & kFileCreate) != 0;
  const uint32_t position = GetPosition();
  // Folds the current position into the length first, so a kSeekEnd below measures from everything
  // written so far.
  if (writing && HighWordClear(current_->length) && position > current_->length) {
    current_->length = position;
  }
  // The target is relative to the record, e.g. Seek(-10, kSeekEnd) on a 100-byte record gives 90.
  uint32_t target = static_cast<uint32_t>(offset);
  if (origin == kSeekCurrent) {
    target += position;
  } else if (origin == kSeekEnd) {
    target += static_cast<uint32_t>(current_->length);
  }
  if (HighWordClear(current_->length)) {
    // While writing, a seek past the end extends the record. A target that wrapped below the start
    // has its top bit set and is clamped instead.
    if (writing && static_cast<int32_t>(target) >= 0) {
      if (target > current_->length) current_->length = target;
    } else if (target > current_->length) {
      // Reading, or a target before the record start while writing: stay
      // inside the record rather than grow it to a length no reader takes.
      target = static_cast<uint32_t>(current_->length);
    }
  }
  const uint32_t reached =
      file_->Seek(static_cast<int32_t>(current_->start + target), kSeekBegin);
  return reached - current_->start;
}

int KVBFile::SetEndOfFile() {
  if (file_ == nullptr || current_ == nullptr) return 1;
  current_->length = GetPosition();
  return file_->SetEndOfFile();
}

int KVBFile::DescendRecord(const void* tag) {
  if (file_ == nullptr || current_ == nullptr) return 1;
  uint8_t bytes[kKVBRecordHeaderSize];

  if ((attributes_ & kFileCreate) != 0) {
    // The header goes out with a zero length placeholder through this container's own Write, so
    // the parent's length covers it.
    if (tag == nullptr) return 1;
    std::memcpy(bytes, tag, 8);
    StoreLE64(bytes + 8, 0);
    if (Write(bytes, kKVBRecordHeaderSize) < kKVBRecordHeaderSize) return 1;
    PushRecord(1, file_->GetPosition(), bytes, 0);
    return current_ != nullptr ? 0 : 1;
  }

  uint32_t got = Read(bytes, kKVBRecordHeaderSize);
  for (;;) {
    if (got < kKVBRecordHeaderSize) return 1;
    const uint64_t length = LoadLE64(bytes + 8);
    // Lengths needing more than 32 bits are refused, apart from the run-to-end marker.
    if (length != kKVBLengthToEnd && !HighWordClear(length)) return 1;
    if (tag == nullptr || std::memcmp(bytes, tag, 8) == 0) {
      const uint32_t start = file_->GetPosition();
      uint64_t bodyLength = length;
      if (length == kKVBLengthToEnd) {
        const uint32_t fileLength = file_->GetLength();
        // Example: a body starting at 200 in a 1000-byte file gets length 800.
        bodyLength = fileLength >= start ? fileLength - start : 0;
      }
      PushRecord(0, start, bytes, bodyLength);
      return current_ != nullptr ? 0 : 1;
    }
    // A record that runs to the end of the file has no sibling behind it.
    if (length == kKVBLengthToEnd) return 1;
    // Past the end of the current record there is nothing more to find.
    const uint64_t bodyEnd = uint64_t{GetPosition()} + length;
    // Example: parent length 100, position 40 after the header and a 60-byte body give an end of
    // 100, so the search stops at the parent's end and fails.
    if (HighWordClear(current_->length) && bodyEnd >= current_->length) {
      Seek(0, kSeekEnd);
      return 1;
    }
    // Skips the unmatched body directly on the file, then reads the next header.
    file_->Seek(static_cast<int32_t>(file_->GetPosition() + static_cast<uint32_t>(length)),
                kSeekBegin);
    got = Read(bytes, kKVBRecordHeaderSize);
  }
}

int KVBFile::AscendRecord() {
  if (current_ == nullptr) return 0;
  if (current_->writing != 0 && file_ != nullptr) {
    const uint32_t position = GetPosition();
    if (position > current_->length) current_->length = position;
  }
  // The root stands for the whole file behind the file header and has no
  // record header of its own to patch.
  if (current_->writing != 0 && current_->parent != nullptr && file_ != nullptr) {
    uint8_t bytes[kKVBRecordHeaderSize];
    std::memcpy(bytes, current_->tag, 8);
    StoreLE64(bytes + 8, current_->length);
    // The record header lies 16 bytes before the body start; its tag and final length are
    // rewritten there.
    file_->Seek(static_cast<int32_t>(current_->start - kKVBRecordHeaderSize), kSeekBegin);
    file_->Write(bytes, kKVBRecordHeaderSize);
  }
  // Runs before the pop, so the position is still counted from the child's start; this leaves the
  // file just past the child's body, where the parent continues.
  if (file_ != nullptr) Seek(static_cast<int32_t>(current_->length), kSeekBegin);
  PopRecord();
  return 0;
}
