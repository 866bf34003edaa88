#pragma once
// Image and music files: containers with a "Header  " record describing the
// contents and a "Stream  " record holding the coded data. QVIFile reads the
// header records into fixed structures and leaves the file positioned at the
// data: inside "Stream  " for music, inside the first "ImageFrm" for images.
#include <cstdint>

#include "engine/core/strings.h"
#include "engine/media/kvb_file.h"

// Body of "FileHdr ".
struct QVIFileHeader {
  uint32_t version;   // accepted up to kQVIMaxFileVersion
  uint32_t words[4];  // kept, not used
};
static_assert(sizeof(QVIFileHeader) == 20);

// Body of "ImageInf" and "PrevwInf".
struct QVIImageInfo {
  uint32_t codecVersion;    // kQVICodecVersion1 or kQVICodecVersion2 (lossless)
  uint32_t transformation;  // kQVILosslessTransform; 1 or 5 block-transform codecs
  int32_t architecture;     // -1 gamma, -4 Huffman, -16 arithmetic
  uint32_t formatType;      // kind, palette bit, alpha bit (image_info.h)
  int32_t width;
  int32_t height;           // positive: bottom row coded first; negative: top row first
  int32_t bitsPerPixel;     // 8, 24 or 32 for colour; 8 for grey
  uint32_t unused28;
  uint32_t chromaSampling;  // block-transform codecs: 0x00040404 or 0x00040101
  uint32_t unused36[4];
  int32_t blockingDegree;   // block side = 2 to this power
  uint32_t unused56[3];
};
static_assert(sizeof(QVIImageInfo) == 68);

// Body of "SoundInf".
struct QVISoundInfo {
  uint32_t codecVersion;      // ignored
  uint32_t transformation;    // kQVILosslessTransform; 5 or 0x105 transform codecs
  int32_t architecture;       // -1, -4 or -16
  uint32_t channels;          // 1 or 2
  uint32_t samplesPerSecond;
  uint32_t unused20;
  uint32_t subbandDegree;     // 8 to 12
  uint32_t totalSamples;      // per channel
  uint32_t lappedDegree;      // 1 for the transform codecs
  uint32_t bitsPerSample;     // 8 or 16
};
static_assert(sizeof(QVISoundInfo) == 40);

inline constexpr uint32_t kQVIMaxFileVersion = 0x00020100;
inline constexpr uint32_t kQVICodecVersion1 = 0x00020100;
inline constexpr uint32_t kQVICodecVersion2 = 0x00020200;
inline constexpr uint32_t kQVILosslessTransform = 0x03020000;

inline constexpr int32_t kQVIArchGamma = -1;
inline constexpr int32_t kQVIArchHuffman = -4;
inline constexpr int32_t kQVIArchArithmetic = -16;

// Bits of the contents set: which records were read.
inline constexpr uint32_t kQVIHasFileHeader = 0x01;
inline constexpr uint32_t kQVIHasPreviewInfo = 0x02;
inline constexpr uint32_t kQVIHasImageInfo = 0x04;
inline constexpr uint32_t kQVIHasSoundInfo = 0x08;
inline constexpr uint32_t kQVIHasCopyright = 0x10;
inline constexpr uint32_t kQVIHasDescription = 0x20;
inline constexpr uint32_t kQVIHasPalette = 0x40;
inline constexpr uint32_t kQVIHasSequence = 0x80;

// Open levels.
inline constexpr int kQVIOpenContainer = 0;  // no record read
inline constexpr int kQVIOpenHeader = 1;     // header records read
inline constexpr int kQVIOpenStream = 2;     // inside "Stream  " (music)
inline constexpr int kQVIOpenImage = 3;      // inside the first "ImageFrm" (images)

// Record tags (eight characters, blank-padded).
inline constexpr char kQVITagHeader[] = "Header  ";
inline constexpr char kQVITagFileHeader[] = "FileHdr ";
inline constexpr char kQVITagPreviewInfo[] = "PrevwInf";
inline constexpr char kQVITagImageInfo[] = "ImageInf";
inline constexpr char kQVITagSoundInfo[] = "SoundInf";
inline constexpr char kQVITagSequence[] = "Sequence";
inline constexpr char kQVITagCopyright[] = "cpyright";
inline constexpr char kQVITagDescription[] = "descript";
inline constexpr char kQVITagStream[] = "Stream  ";
inline constexpr char kQVITagPalette[] = "Palette ";
inline constexpr char kQVITagImageFrame[] = "ImageFrm";
inline constexpr char kQVITagSoundStream[] = "SoundStm";

inline constexpr uint32_t kQVIPaletteBytes = 1024;  // 256 entries of blue, green, red, 0

// Body decoders of the fixed records (little-endian words); the encoders
// are with the writers.
void DecodeQVIFileHeader(const uint8_t* bytes, QVIFileHeader* header);
void DecodeQVIImageInfo(const uint8_t* bytes, QVIImageInfo* info);
void DecodeQVISoundInfo(const uint8_t* bytes, QVISoundInfo* info);

// A text record body: UTF-16LE after the bytes 0xFF 0xFE, otherwise text in
// the system code page.
EWideString DecodeQVIText(const uint8_t* bytes, uint32_t length);

class QVIFile : public KVBFile {
  YAM_RUNTIME_CLASS(QVIFile, KVBFile)

 public:
  static constexpr const char* kFileHeaderUnreadable = "QVI ファイルヘッダを読み込めませんでした。";
  static constexpr const char* kBadFileVersion = "QVI ファイルバージョンが不正です。";
  static constexpr const char* kNoInfoHeader = "画像情報ヘッダが見つかりませんでした。";

  // Results of Open.
  static constexpr int kOpenSucceeded = 0;
  static constexpr int kOpenWalkFailed = 1;  // the container or a record walk failed
  static constexpr int kOpenRefused = 2;     // a header check failed: see GetOpenMessage

  QVIFile() = default;
  ~QVIFile() override;

  // Opens file for reading up to the given level (kQVIOpen...). The file
  // stays owned by the caller and must outlive this object.
  int Open(YAMFileObject* file, int level);
  // The text of the last kOpenRefused result, or null.
  const char* GetOpenMessage() const { return openMessage_; }

  uint32_t GetContents() const { return contents_; }
  const QVIFileHeader& GetQVIFileHeader() const { return fileHeader_; }
  const QVIImageInfo& GetPreviewInfo() const { return previewInfo_; }
  const QVIImageInfo& GetImageInfo() const { return imageInfo_; }
  const QVISoundInfo& GetSoundInfo() const { return soundInfo_; }
  const uint32_t* GetPalette() const { return palette_; }
  const EWideString& GetCopyright() const { return copyright_; }
  const EWideString& GetDescription() const { return description_; }
  uint32_t GetSequenceCount() const { return sequenceCount_; }
  const uint8_t* GetSequence() const { return sequence_; }

 private:
  void FreeSequence();
  // Reads the current record's body (at most its length) into memory.
  bool ReadBody(uint8_t** bytes, uint32_t* length);
  void ReadHeaderRecord();
  int Refuse(const char* message);

  const char* openMessage_ = nullptr;
  uint32_t contents_ = 0;
  QVIFileHeader fileHeader_{};
  QVIImageInfo previewInfo_{};
  QVIImageInfo imageInfo_{};
  QVISoundInfo soundInfo_{};
  uint32_t palette_[256] = {};
  EWideString copyright_;
  EWideString description_;
  uint32_t sequenceCount_ = 0;
  uint8_t* sequence_ = nullptr;
};
