#pragma once
// The engine's container file: a 64-byte file header followed by a tree of
// tagged, length-prefixed records. KVBFile sits on any file object and makes
// the record it has entered look like a file of its own: reads, writes,
// seeks and the length are relative to, and bounded by, that record.
//
// A container over a file whose attribute word has kFileCreate set, opened
// with a header, is written: the header goes out at once and each record's
// length is patched into its record header when the record is left.
#include <cstdint>

#include "engine/core/file_object.h"

inline constexpr uint32_t kKVBFileHeaderSize = 64;
inline constexpr uint32_t kKVBRecordHeaderSize = 16;

// Known file identifiers.
inline constexpr uint32_t kKVBArchiveFile = 0x02000400;
inline constexpr uint32_t kKVBRasterImageFile = 0x03000100;
inline constexpr uint32_t kKVBSurfaceAttributeFile = 0x03001100;
inline constexpr uint32_t kKVBModelObjectFile = 0x03001200;
inline constexpr uint32_t kKVBUndefinedFile = 0xFFFFFFFF;

// A record length with all bits set: the body runs to the end of the file.
inline constexpr uint64_t kKVBLengthToEnd = ~uint64_t{0};

// The file header as it lies in the file (little-endian words).
struct KVBFileHeader {
  uint8_t signature[8];       // "Halvo" 0x1A 0x00 0x00
  uint32_t fileIdentifier;    // kind of file; ignored when reading
  uint32_t reserved;          // must be 0
  char formatDescription[48]; // ASCII, NUL-padded; ignored when reading
};
static_assert(sizeof(KVBFileHeader) == kKVBFileHeaderSize);

// A header for a new file of the given kind, with the description text
// that belongs to it ("undefined KVB file" for unknown identifiers).
KVBFileHeader MakeKVBFileHeader(uint32_t fileIdentifier);
// The description text of a known identifier, or null.
const char* KVBFileDescription(uint32_t fileIdentifier);

// One entered record, linked to the enclosing one.
struct KVBRecord {
  KVBRecord* parent;   // null for the root
  uint32_t writing;    // 1 while the record is being written
  uint32_t start;      // absolute position of the body
  uint8_t tag[8];      // all 0 for the root
  uint64_t length;     // body length; while writing the largest position reached
};

class KVBFile : public YAMFileObject {
  YAM_RUNTIME_CLASS(KVBFile, YAMFileObject)

 public:
  // Texts handed to the debug trace when Open fails.
  static constexpr const char* kHeaderWriteFailed = "ファイルヘッダの書き出しに失敗しました。\n";
  static constexpr const char* kHeaderReadFailed = "ファイルヘッダの読み込みに失敗しました。\n";
  static constexpr const char* kBadHeader = "不正なファイルヘッダです。\n";

  KVBFile() = default;
  ~KVBFile() override;

  YAMFileObject* Duplicate() override;
  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint32_t GetLength() override;
  uint32_t Seek(int32_t offset, int origin) override;
  uint32_t GetPosition() override;
  int SetEndOfFile() override;
  // Enters a record: the next one with the given 8-byte tag, or the next
  // one whatever its tag when tag is null (reading only). 0 or 1.
  virtual int DescendRecord(const void* tag);
  // Leaves the current record; a written record gets its length patched.
  virtual int AscendRecord();

  // 0 on success, 1 on failure. header is written when the file was
  // created (kFileCreate); with a null header the file is read.
  int Open(YAMFileObject* file, const KVBFileHeader* header);
  // Leaves every open record (patching written lengths) and forgets the
  // file, which stays open.
  void Close();

  YAMFileObject* GetFile() const { return file_; }
  const KVBFileHeader& GetFileHeader() const { return header_; }
  const KVBRecord* GetCurrentRecord() const { return current_; }
  // The depth of the record stack: 1 at the root, 0 when closed.
  int GetRecordDepth() const;
  // The text last handed to the debug trace, or null.
  const char* GetTraceMessage() const { return traceMessage_; }

 private:
  void PushRecord(uint32_t writing, uint32_t start, const uint8_t* tag, uint64_t length);
  void PopRecord();
  void Trace(const char* text) { traceMessage_ = text; }

  YAMFileObject* file_ = nullptr;
  bool ownsFile_ = false;  // only a duplicate owns the file it was made with
  KVBRecord* current_ = nullptr;
  KVBFileHeader header_{};
  const char* traceMessage_ = nullptr;
};
