/*
 * Serialises the parts of a QVI image into a KVB container. Fixed records become little-endian
 * words, text becomes UTF-16LE behind FF FE or code-page bytes, and palette entries become four
 * bytes each. WriteQVIImageFile creates the container, writes a Header group and then a Stream
 * group, each opened by DescendRecord and closed by AscendRecord, and closes it. Step results are
 * OR-ed together, so later records are still attempted and any non-zero result makes the total
 * non-zero.
 */
#include "engine/media/qvi_writer.h"

#include <cstring>

#include "engine/core/heap.h"
#include "engine/media/kvb_writer.h"
#include "engine/media/little_endian.h"

namespace {

// Copies the record into 32-bit words and stores each one little-endian, so the bytes are the same
// on any host. For example, the word 0x00000102 becomes 02 01 00 00. Only sizeof(Record)/4 whole
// words are written.
template <typename Record>
void EncodeWords(const Record& record, uint8_t* bytes) {
  uint32_t words[sizeof(Record) / 4];
  std::memcpy(words, &record, sizeof(Record));
  for (size_t i = 0; i < sizeof(Record) / 4; ++i) StoreLE32(bytes + i * 4, words[i]);
}

}  // namespace

void EncodeQVIFileHeader(const QVIFileHeader& header, uint8_t* bytes) { EncodeWords(header, bytes); }
void EncodeQVIImageInfo(const QVIImageInfo& info, uint8_t* bytes) { EncodeWords(info, bytes); }
void EncodeQVISoundInfo(const QVISoundInfo& info, uint8_t* bytes) { EncodeWords(info, bytes); }

int WriteQVIFileHeaderRecord(KVBFile* container, const QVIFileHeader& header) {
  uint8_t bytes[sizeof(QVIFileHeader)];
  EncodeQVIFileHeader(header, bytes);
  return WriteKVBRecord(container, kQVITagFileHeader, bytes, sizeof(bytes));
}

int WriteQVIImageInfoRecord(KVBFile* container, const char* tag, const QVIImageInfo& info) {
  uint8_t bytes[sizeof(QVIImageInfo)];
  EncodeQVIImageInfo(info, bytes);
  return WriteKVBRecord(container, tag, bytes, sizeof(bytes));
}

int WriteQVISoundInfoRecord(KVBFile* container, const QVISoundInfo& info) {
  uint8_t bytes[sizeof(QVISoundInfo)];
  EncodeQVISoundInfo(info, bytes);
  return WriteKVBRecord(container, kQVITagSoundInfo, bytes, sizeof(bytes));
}

int WriteQVITextRecord(KVBFile* container, const char* tag, const EWideString& text,
                       QVITextEncoding encoding) {
  // Code-page text is converted to an EString, and its GetLength bytes are written with no
  // terminator.
  if (encoding == QVITextEncoding::kCodePage) {
    const EString ansi(text);
    return WriteKVBRecord(container, tag, ansi.GetText(), ansi.GetLength());
  }
  // Two bytes for the FF FE mark plus two per character; for example, "AB" gives 6 bytes: FF FE 41
  // 00 42 00.
  const uint32_t length = 2 + text.GetLength() * 2;
  auto* bytes = static_cast<uint8_t*>(yamHeapAllocate(nullptr, length, 0));
  if (bytes == nullptr) return 1;
  bytes[0] = 0xFF;
  bytes[1] = 0xFE;
  for (uint32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetAt(i);
    bytes[2 + i * 2] = static_cast<uint8_t>(c);
    bytes[3 + i * 2] = static_cast<uint8_t>(c >> 8);
  }
  const int result = WriteKVBRecord(container, tag, bytes, length);
  // The buffer is freed whether or not the write succeeded; a failed allocation returns 1 before
  // anything is written.
  yamHeapFree(nullptr, bytes, 0);
  return result;
}

int WriteQVIPaletteRecord(KVBFile* container, const uint32_t* palette, uint32_t count) {
  // Counts above 256 are cut to 256, so 300 entries write 1024 bytes. Low byte first turns a
  // 0x00RRGGBB value into blue, green, red, 0.
  if (count > 256) count = 256;
  uint8_t bytes[kQVIPaletteBytes];
  for (uint32_t i = 0; i < count; ++i) StoreLE32(bytes + i * 4, palette[i]);
  return WriteKVBRecord(container, kQVITagPalette, bytes, count * 4);
}

namespace {

int WriteHeaderRecords(KVBFile* container, const QVIImageFileParts& parts) {
  if (container->DescendRecord(kQVITagHeader) != 0) return 1;
  int failed = WriteQVIFileHeaderRecord(container, parts.fileHeader);
  if (parts.previewInfo != nullptr) {
    failed |= WriteQVIImageInfoRecord(container, kQVITagPreviewInfo, *parts.previewInfo);
  }
  failed |= WriteQVIImageInfoRecord(container, kQVITagImageInfo, parts.imageInfo);
  if (parts.copyright != nullptr) {
    failed |= WriteQVITextRecord(container, kQVITagCopyright, *parts.copyright,
                                 parts.textEncoding);
  }
  if (parts.description != nullptr) {
    failed |= WriteQVITextRecord(container, kQVITagDescription, *parts.description,
                                 parts.textEncoding);
  }
  container->AscendRecord();
  return failed;
}

int WriteStreamRecords(KVBFile* container, const QVIImageFileParts& parts) {
  if (container->DescendRecord(kQVITagStream) != 0) return 1;
  int failed = 0;
  if (parts.palette != nullptr && parts.paletteCount > 0) {
    failed |= WriteQVIPaletteRecord(container, parts.palette, parts.paletteCount);
  }
  failed |= WriteKVBRecord(container, kQVITagImageFrame, parts.frame, parts.frameLength);
  container->AscendRecord();
  return failed;
}

}  // namespace

int WriteQVIImageFile(YAMFileObject* file, const QVIImageFileParts& parts) {
  KVBFile container;
  // If the container cannot be created, nothing else is attempted. Stream records are still
  // written after a header failure, and Close runs in both cases.
  if (CreateKVBFile(&container, file, kKVBRasterImageFile) != 0) return 1;
  int failed = WriteHeaderRecords(&container, parts);
  failed |= WriteStreamRecords(&container, parts);
  container.Close();
  return failed;
}
