/*
 * Decodes the fixed header records from little-endian words and the text records into wide
 * strings, and walks the container in Open. Open descends into the header record, reads the file
 * header, then hands each further child to ReadHeaderRecord. ReadHeaderRecord fills the matching
 * structure and sets a contents bit, and only when its read succeeds. Open then optionally enters
 * the stream record and reads palettes until the first image frame. Refuse stores the message that
 * GetOpenMessage returns and yields kOpenRefused.
 */
#include "engine/media/qvi_file.h"

#include <cstring>

#include "engine/core/heap.h"
#include "engine/media/little_endian.h"

namespace {

// Reads sizeof(Record) / 4 words, then copies them over the record; this works because each record
// consists only of 32-bit fields.
template <typename Record>
void DecodeWords(const uint8_t* bytes, Record* record) {
  uint32_t words[sizeof(Record) / 4];
  for (size_t i = 0; i < sizeof(Record) / 4; ++i) words[i] = LoadLE32(bytes + i * 4);
  std::memcpy(record, words, sizeof(Record));
}

// Exactly eight bytes are compared, so the blank padding of the tag constants counts and their
// closing zero does not.
bool TagIs(const KVBRecord* record, const char* tag) {
  return record != nullptr && std::memcmp(record->tag, tag, 8) == 0;
}

}  // namespace

void DecodeQVIFileHeader(const uint8_t* bytes, QVIFileHeader* header) { DecodeWords(bytes, header); }
void DecodeQVIImageInfo(const uint8_t* bytes, QVIImageInfo* info) { DecodeWords(bytes, info); }
void DecodeQVISoundInfo(const uint8_t* bytes, QVISoundInfo* info) { DecodeWords(bytes, info); }

EWideString DecodeQVIText(const uint8_t* bytes, uint32_t length) {
  EWideString text;
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // An odd trailing byte is dropped: a length of 7 gives 2 code units.
    const uint32_t count = (length - 2) / 2;
    // Build the text in a heap block: the body need not be aligned for
    // 16-bit access.
    auto* wide = static_cast<char16_t*>(
        yamHeapAllocate(nullptr, (static_cast<size_t>(count) + 1) * sizeof(char16_t), 0));
    if (wide == nullptr) return text;
    for (uint32_t i = 0; i < count; ++i) {
      // The low byte comes first.
      wide[i] = static_cast<char16_t>(bytes[2 + i * 2] | bytes[3 + i * 2] << 8);
    }
    wide[count] = 0;
    text.Assign(wide, count);
    if (text.GetBuffer() == nullptr) text.AllocText(1);  // an empty text still has a buffer
    yamHeapFree(nullptr, wide, 0);
    return text;
  }
  // Code page text ends at the first zero byte or behind the last byte.
  auto* ansi = static_cast<char*>(yamHeapAllocate(nullptr, static_cast<size_t>(length) + 1, 0));
  if (ansi == nullptr) return text;
  std::memcpy(ansi, bytes, length);
  ansi[length] = 0;
  text = EWideString(static_cast<const char*>(ansi));
  yamHeapFree(nullptr, ansi, 0);
  return text;
}

QVIFile::~QVIFile() { FreeSequence(); }

void QVIFile::FreeSequence() {
  // The count is reset together with the pointer, so GetSequence and GetSequenceCount stay in
  // step.
  if (sequence_ != nullptr) yamHeapFree(nullptr, sequence_, 0);
  sequence_ = nullptr;
  sequenceCount_ = 0;
}

int QVIFile::Refuse(const char* message) {
  openMessage_ = message;
  return kOpenRefused;
}

bool QVIFile::ReadBody(uint8_t** bytes, uint32_t* length) {
  *bytes = nullptr;
  *length = 0;
  const KVBRecord* record = GetCurrentRecord();
  // A length field may promise more than the file holds: allocate only for
  // what can actually arrive.
  const uint32_t fileLength = GetFile()->GetLength();
  // The body is clamped to the bytes behind its start. Example: file length 100, start 90, record
  // length 50 gives 10; a start at or past the end gives 0.
  uint64_t available = fileLength > record->start ? fileLength - record->start : 0;
  if (record->length < available) available = record->length;
  auto* body = static_cast<uint8_t*>(
      yamHeapAllocate(nullptr, static_cast<size_t>(available) + 2, kYamHeapZeroFill));
  if (body == nullptr) return false;
  *length = available > 0 ? Read(body, static_cast<uint32_t>(available)) : 0;
  *bytes = body;
  return true;
}

void QVIFile::ReadHeaderRecord() {
  const KVBRecord* record = GetCurrentRecord();
  uint8_t bytes[sizeof(QVIImageInfo)];
  // Each fixed record needs a full read; on a short read its structure and contents bit stay
  // unchanged.
  if (TagIs(record, kQVITagPreviewInfo)) {
    if (Read(bytes, sizeof(QVIImageInfo)) == sizeof(QVIImageInfo)) {
      DecodeQVIImageInfo(bytes, &previewInfo_);
      contents_ |= kQVIHasPreviewInfo;
    }
  } else if (TagIs(record, kQVITagImageInfo)) {
    if (Read(bytes, sizeof(QVIImageInfo)) == sizeof(QVIImageInfo)) {
      DecodeQVIImageInfo(bytes, &imageInfo_);
      contents_ |= kQVIHasImageInfo;
    }
  } else if (TagIs(record, kQVITagSoundInfo)) {
    if (Read(bytes, sizeof(QVISoundInfo)) == sizeof(QVISoundInfo)) {
      DecodeQVISoundInfo(bytes, &soundInfo_);
      contents_ |= kQVIHasSoundInfo;
    }
  } else if (TagIs(record, kQVITagSequence)) {
    FreeSequence();
    uint8_t* body = nullptr;
    uint32_t got = 0;
    // The count comes from the declared length. Example: length 20 gives 2 entries, needing 16
    // bytes read; the other 4 bytes are ignored. A kept body belongs to sequence_ until
    // FreeSequence.
    const uint32_t count = static_cast<uint32_t>(record->length / 8);
    if (ReadBody(&body, &got)) {
      if (got >= count * 8) {
        sequence_ = body;
        sequenceCount_ = count;
        contents_ |= kQVIHasSequence;
      } else {
        yamHeapFree(nullptr, body, 0);
      }
    }
  } else if (TagIs(record, kQVITagCopyright) || TagIs(record, kQVITagDescription)) {
    const bool copyright = TagIs(record, kQVITagCopyright);
    // The bit is set before the body is read, so it stays set even when the allocation fails.
    contents_ |= copyright ? kQVIHasCopyright : kQVIHasDescription;
    uint8_t* body = nullptr;
    uint32_t got = 0;
    if (ReadBody(&body, &got)) {
      (copyright ? copyright_ : description_) = DecodeQVIText(body, got);
      yamHeapFree(nullptr, body, 0);
    }
  }
}

int QVIFile::Open(YAMFileObject* file, int level) {
  contents_ = 0;
  openMessage_ = nullptr;
  FreeSequence();
  // A failed container open reports kOpenWalkFailed, with no message.
  if (KVBFile::Open(file, nullptr) != 0) return kOpenWalkFailed;
  if (level <= kQVIOpenContainer) return kOpenSucceeded;

  if (DescendRecord(kQVITagHeader) != 0 || DescendRecord(kQVITagFileHeader) != 0) {
    return kOpenWalkFailed;
  }
  uint8_t bytes[sizeof(QVIFileHeader)];
  if (Read(bytes, sizeof(bytes)) < sizeof(bytes)) return Refuse(kFileHeaderUnreadable);
  DecodeQVIFileHeader(bytes, &fileHeader_);
  // Leaves the file header record and stays inside the header record for the loop below.
  AscendRecord();
  contents_ |= kQVIHasFileHeader;
  // The version is checked after decoding, so a refused file still reports kQVIHasFileHeader.
  if (fileHeader_.version > kQVIMaxFileVersion) return Refuse(kBadFileVersion);

  // Each remaining child of the header record is read in turn; the loop ends when no further child
  // can be entered.
  while (DescendRecord(nullptr) == 0) {
    ReadHeaderRecord();
    AscendRecord();
  }
  AscendRecord();
  // At least one of the image and sound info records is required.
  if ((contents_ & (kQVIHasImageInfo | kQVIHasSoundInfo)) == 0) return Refuse(kNoInfoHeader);

  if (level == kQVIOpenHeader) return kOpenSucceeded;
  if (DescendRecord(kQVITagStream) != 0) return kOpenWalkFailed;
  if (level == kQVIOpenStream) return kOpenSucceeded;

  // Reached for kQVIOpenImage and any higher level. Records are skipped until the first image
  // frame; running out of records gives kOpenWalkFailed.
  for (;;) {
    if (DescendRecord(nullptr) != 0) return kOpenWalkFailed;
    const KVBRecord* record = GetCurrentRecord();
    if (TagIs(record, kQVITagImageFrame)) return kOpenSucceeded;
    if (TagIs(record, kQVITagPalette)) {
      // Zero-initialised, so a short read leaves the missing entries zero.
      uint8_t paletteBytes[kQVIPaletteBytes] = {};
      Read(paletteBytes, kQVIPaletteBytes);
      for (uint32_t i = 0; i < 256; ++i) palette_[i] = LoadLE32(paletteBytes + i * 4);
      contents_ |= kQVIHasPalette;
    }
    AscendRecord();
  }
}
