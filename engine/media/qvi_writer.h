#pragma once
// Writing image and music files: the header records and the stream records
// of a QVIFile, and a whole image file from its parts.
#include <cstdint>

#include "engine/core/strings.h"
#include "engine/media/kvb_file.h"
#include "engine/media/qvi_file.h"

// How a text record is stored: UTF-16LE behind the bytes 0xFF 0xFE, or
// text in the system code page.
enum class QVITextEncoding { kUtf16, kCodePage };

// Body encoders of the fixed records (little-endian words).
void EncodeQVIFileHeader(const QVIFileHeader& header, uint8_t* bytes);
void EncodeQVIImageInfo(const QVIImageInfo& info, uint8_t* bytes);
void EncodeQVISoundInfo(const QVISoundInfo& info, uint8_t* bytes);

// Each writes one complete record at the current position of a container
// being written; 0 on success, 1 on a short write.
int WriteQVIFileHeaderRecord(KVBFile* container, const QVIFileHeader& header);
// tag: kQVITagImageInfo or kQVITagPreviewInfo.
int WriteQVIImageInfoRecord(KVBFile* container, const char* tag, const QVIImageInfo& info);
int WriteQVISoundInfoRecord(KVBFile* container, const QVISoundInfo& info);
// tag: kQVITagCopyright or kQVITagDescription.
int WriteQVITextRecord(KVBFile* container, const char* tag, const EWideString& text,
                       QVITextEncoding encoding);
// count entries (at most 256) of blue, green, red, 0.
int WriteQVIPaletteRecord(KVBFile* container, const uint32_t* palette, uint32_t count);

// The parts of an image file. Null pointers and zero counts leave the
// record out.
struct QVIImageFileParts {
  QVIFileHeader fileHeader{kQVIMaxFileVersion, {0, 0, 0, 0}};
  QVIImageInfo imageInfo{};
  const QVIImageInfo* previewInfo = nullptr;
  const EWideString* copyright = nullptr;
  const EWideString* description = nullptr;
  QVITextEncoding textEncoding = QVITextEncoding::kUtf16;
  const uint32_t* palette = nullptr;
  uint32_t paletteCount = 0;
  const uint8_t* frame = nullptr;  // the coded picture ("ImageFrm")
  uint32_t frameLength = 0;
};

// A complete image file written to a created file object (kFileCreate):
// file header, "Header  " with "FileHdr " first, then "Stream  " with the
// palette and the frame. 0 on success, 1 on a failed write.
int WriteQVIImageFile(YAMFileObject* file, const QVIImageFileParts& parts);
