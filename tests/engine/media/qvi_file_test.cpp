/*
 * Builds QVI containers byte by byte from the container_bytes helpers and checks what
 * QVIFile::Open accepts, refuses and exposes at each open level. It then writes a file with
 * WriteQVIImageFile and reads it back. The small builders below produce header records with fixed
 * field values, which the tests then expect to find in the getters. ImageFile places the header
 * records inside a Header record and the stream records inside a Stream record, both after the
 * container header. The fixture reuses one memory file and one QVIFile for every open in a test,
 * so each Open must replace whatever the previous open read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "container_bytes.h"
#include "engine/media/qvi_file.h"
#include "engine/media/qvi_writer.h"

namespace {

using container_bytes::Bytes;
using container_bytes::Concat;
using container_bytes::FileHeader;
using container_bytes::Filled;
using container_bytes::PutLE32;
using container_bytes::Record;

// Writes each word little-endian, then zero-pads or cuts the result to exactly size bytes, so a
// record body has a fixed length however many words are given.
Bytes Words(std::initializer_list<uint32_t> words, size_t size) {
  Bytes out;
  for (uint32_t word : words) PutLE32(out, word);
  out.resize(size, 0);
  return out;
}

// The version word comes first, then the four words 1 to 4, which AcceptsNewestVersion finds as
// words[0] to words[3].
Bytes FileHdr(uint32_t version = 0x00020100) { return Record("FileHdr ", Words({version, 1, 2, 3, 4}, 20)); }

// Nine words (36 bytes) padded to 68; ReadsImageInfoFields checks that they land in QVIImageInfo
// in this order, with the height defaulting to -3.
Bytes ImageInf(int32_t height = -3) {
  Bytes body = Words({0x00020200, 0x03020000, static_cast<uint32_t>(-4), 0x04000001, 5,
                      static_cast<uint32_t>(height), 32, 0, 0x00040404},
                     68);
  // Offset 52 lies in the zero padding after the nine words, so this byte overwrites none of them.
  body[52] = 4;  // blocking degree
  return Record("ImageInf", body);
}

Bytes SoundInf() {
  return Record("SoundInf",
                Words({0x00020200, 0x03020000, static_cast<uint32_t>(-16), 2, 44100, 0, 10,
                       123456, 1, 16},
                      40));
}

// Little-endian UTF-16 bytes, by default behind the FF FE mark; the text cases show that without
// this mark the reader takes the body as code-page bytes.
Bytes Utf16(const std::u16string& text, bool bom = true) {
  Bytes out;
  if (bom) out = {0xFF, 0xFE};
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

Bytes ImageFile(const Bytes& headerRecords, const Bytes& streamRecords) {
  return Concat({FileHeader(), Record("Header  ", headerRecords), Record("Stream  ", streamRecords)});
}

const Bytes kFrame = Record("ImageFrm", Filled(9, 0x40));

class QVIFileTest : public ::testing::Test {
 protected:
  int OpenBytes(const Bytes& bytes, int level) {
    container_bytes::Load(memory_, bytes);
    return file_.Open(&memory_, level);
  }

  EMemoryFile memory_;
  QVIFile file_;
};

struct RefusalCase {
  const char* name;
  Bytes bytes;
  int level;
  int result;
  const char* message;
};

TEST_F(QVIFileTest, RefusesBrokenFiles) {
  // Each short record loses its last body byte and has byte 8 set to the shortened size (19 of 20,
  // 67 of 68). The container walk therefore still succeeds, and the refusal comes from the body
  // being one byte too short.
  Bytes shortHeader = FileHdr();
  shortHeader.resize(shortHeader.size() - 1);
  shortHeader[8] = 19;
  Bytes shortInfo = ImageInf();
  shortInfo.resize(shortInfo.size() - 1);
  shortInfo[8] = 67;
  // Changing the second byte of the container header makes the walk fail before any record is
  // read.
  Bytes badSignature = ImageFile(Concat({FileHdr(), ImageInf()}), kFrame);
  badSignature[1] = 'A';

  // Walk failures leave no open message, while refusals of records that were found name the
  // reason. A too-short ImageInf is refused as though no info header were there.
  const RefusalCase cases[] = {
      {"bad container header", badSignature, 3, QVIFile::kOpenWalkFailed, nullptr},
      {"no Header record", Concat({FileHeader(), Record("Stream  ", kFrame)}), 1,
       QVIFile::kOpenWalkFailed, nullptr},
      {"no FileHdr record", ImageFile(ImageInf(), kFrame), 1, QVIFile::kOpenWalkFailed, nullptr},
      {"short FileHdr", ImageFile(Concat({shortHeader, ImageInf()}), kFrame), 1,
       QVIFile::kOpenRefused, QVIFile::kFileHeaderUnreadable},
      {"version too new", ImageFile(Concat({FileHdr(0x00020101), ImageInf()}), kFrame), 1,
       QVIFile::kOpenRefused, QVIFile::kBadFileVersion},
      {"only FileHdr", ImageFile(FileHdr(), kFrame), 1, QVIFile::kOpenRefused,
       QVIFile::kNoInfoHeader},
      {"short ImageInf", ImageFile(Concat({FileHdr(), shortInfo}), kFrame), 1,
       QVIFile::kOpenRefused, QVIFile::kNoInfoHeader},
      {"no Stream record", Concat({FileHeader(), Record("Header  ", Concat({FileHdr(), ImageInf()}))}),
       2, QVIFile::kOpenWalkFailed, nullptr},
      {"no ImageFrm record", ImageFile(Concat({FileHdr(), ImageInf()}), Record("Palette ", Filled(8))),
       3, QVIFile::kOpenWalkFailed, nullptr},
  };
  // Each case opens a fresh memory file and QVIFile, so nothing carries over from one case to the
  // next.
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EMemoryFile memory;
    container_bytes::Load(memory, c.bytes);
    QVIFile file;
    EXPECT_EQ(file.Open(&memory, c.level), c.result);
    if (c.message != nullptr) {
      EXPECT_STREQ(file.GetOpenMessage(), c.message);
    } else {
      EXPECT_EQ(file.GetOpenMessage(), nullptr);
    }
  }
}

TEST_F(QVIFileTest, AcceptsNewestVersion) {
  // 0x00020100 is the highest version accepted; 0x00020101 is refused in RefusesBrokenFiles.
  ASSERT_EQ(OpenBytes(ImageFile(Concat({FileHdr(0x00020100), ImageInf()}), kFrame), 3), 0);
  EXPECT_EQ(file_.GetQVIFileHeader().version, 0x00020100u);
  EXPECT_EQ(file_.GetQVIFileHeader().words[3], 4u);
}

// Opens one file at rising levels. Level 0 reads no header record. Level 1 reads the header
// records but stays at depth 1. Level 2 stops on the Stream record. Level 3 and above also read
// the Palette record and leave the reader on the 9-byte frame body.
TEST_F(QVIFileTest, LevelsStopWhereTheySay) {
  const Bytes bytes = ImageFile(Concat({FileHdr(), ImageInf()}),
                                Concat({Record("Palette ", Filled(4, 7)), kFrame}));
  ASSERT_EQ(OpenBytes(bytes, 0), 0);
  EXPECT_EQ(file_.GetContents(), 0u);
  EXPECT_EQ(file_.GetRecordDepth(), 1);

  ASSERT_EQ(OpenBytes(bytes, 1), 0);
  EXPECT_EQ(file_.GetContents(), kQVIHasFileHeader | kQVIHasImageInfo);
  EXPECT_EQ(file_.GetRecordDepth(), 1);

  ASSERT_EQ(OpenBytes(bytes, 2), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file_.GetCurrentRecord()->tag), 8),
            "Stream  ");

  // For this file, level 7 ends in the same state as level 3.
  for (int level : {3, 7}) {
    ASSERT_EQ(OpenBytes(bytes, level), 0);
    EXPECT_EQ(file_.GetContents(), kQVIHasFileHeader | kQVIHasImageInfo | kQVIHasPalette);
    EXPECT_EQ(file_.GetLength(), 9u);
    uint8_t first = 0;
    EXPECT_EQ(file_.Read(&first, 1), 1u);
    EXPECT_EQ(first, 0x40);
  }
}

TEST_F(QVIFileTest, ReadsImageInfoFields) {
  ASSERT_EQ(OpenBytes(ImageFile(Concat({FileHdr(), ImageInf(-3)}), kFrame), 3), 0);
  const QVIImageInfo& info = file_.GetImageInfo();
  EXPECT_EQ(info.codecVersion, 0x00020200u);
  EXPECT_EQ(info.transformation, 0x03020000u);
  EXPECT_EQ(info.architecture, -4);
  EXPECT_EQ(info.formatType, 0x04000001u);
  EXPECT_EQ(info.width, 5);
  EXPECT_EQ(info.height, -3);
  EXPECT_EQ(info.bitsPerPixel, 32);
  EXPECT_EQ(info.chromaSampling, 0x00040404u);
  EXPECT_EQ(info.blockingDegree, 4);
}

// At level 2, a header with sound info but no image info is enough to reach the Stream record, and
// the SoundStm record inside it can still be entered.
TEST_F(QVIFileTest, MusicFileWithOnlySoundInfoOpensAtStream) {
  ASSERT_EQ(OpenBytes(ImageFile(Concat({FileHdr(), SoundInf()}), Record("SoundStm", Filled(4))), 2),
            0);
  EXPECT_EQ(file_.GetContents(), kQVIHasFileHeader | kQVIHasSoundInfo);
  const QVISoundInfo& sound = file_.GetSoundInfo();
  EXPECT_EQ(sound.architecture, -16);
  EXPECT_EQ(sound.channels, 2u);
  EXPECT_EQ(sound.samplesPerSecond, 44100u);
  EXPECT_EQ(sound.subbandDegree, 10u);
  EXPECT_EQ(sound.totalSamples, 123456u);
  EXPECT_EQ(sound.lappedDegree, 1u);
  EXPECT_EQ(sound.bitsPerSample, 16u);
  EXPECT_EQ(file_.DescendRecord("SoundStm"), 0);
}

TEST_F(QVIFileTest, PaletteRules) {
  // A short palette leaves the rest zero; one behind the frame is not read.
  ASSERT_EQ(OpenBytes(ImageFile(Concat({FileHdr(), ImageInf()}),
                                Concat({Record("Palette ", Filled(6, 1)), kFrame,
                                        Record("Palette ", Filled(1024, 0x80))})),
                      3),
            0);
  // Filled(6, 1) counts up from 1, so bytes 1 to 6 give the little-endian words 0x04030201 and
  // 0x00000605, the second padded with zeros.
  EXPECT_EQ(file_.GetPalette()[0], 0x04030201u);
  EXPECT_EQ(file_.GetPalette()[1], 0x00000605u);
  for (int i = 2; i < 256; ++i) ASSERT_EQ(file_.GetPalette()[i], 0u) << i;

  // Without a palette record nothing is set.
  ASSERT_EQ(OpenBytes(ImageFile(Concat({FileHdr(), ImageInf()}), kFrame), 3), 0);
  // Reopening the same QVIFile clears the palette flag that the previous open set.
  EXPECT_EQ(file_.GetContents() & kQVIHasPalette, 0u);
}

// An unknown tag among the header records is skipped. A copy of ImageInf retagged PrevwInf becomes
// the preview info with its own height of 7, and the Sequence record is kept.
TEST_F(QVIFileTest, ReadsOptionalHeaderRecords) {
  Bytes preview = ImageInf(7);
  // The tag occupies the first eight bytes of a record, so rewriting them retags the copy.
  std::memcpy(preview.data(), "PrevwInf", 8);
  const Bytes sequence = Record("Sequence", Filled(20));  // two whole entries
  ASSERT_EQ(OpenBytes(ImageFile(Concat({FileHdr(), Record("unknown ", Filled(3)), preview, sequence,
                                        ImageInf()}),
                                kFrame),
                      3),
            0);
  EXPECT_EQ(file_.GetContents(),
            kQVIHasFileHeader | kQVIHasPreviewInfo | kQVIHasImageInfo | kQVIHasSequence);
  EXPECT_EQ(file_.GetPreviewInfo().height, 7);
  // GetSequence gives the raw body bytes, which Filled numbered from 0 upwards.
  EXPECT_EQ(file_.GetSequenceCount(), 2u);
  EXPECT_EQ(file_.GetSequence()[15], 15);
}

TEST_F(QVIFileTest, SequenceLongerThanFileIsNotKept) {
  // The record declares a length of 0x7FFFFFF0 bytes, far past the end of the file.
  const Bytes sequence = Record("Sequence", Filled(16), 0x7FFFFFF0);
  Bytes bytes = Concat({FileHeader(), Record("Header  ", Concat({FileHdr(), ImageInf(), sequence}))});
  // Level 1 needs no Stream record, so Open succeeds and only the sequence is dropped.
  ASSERT_EQ(OpenBytes(bytes, 1), 0);
  EXPECT_EQ(file_.GetContents() & kQVIHasSequence, 0u);
  EXPECT_EQ(file_.GetSequenceCount(), 0u);
}

struct TextCase {
  const char* name;
  Bytes body;
  std::u16string expected;
};

TEST_F(QVIFileTest, DecodesTextRecords) {
  // Without the FF FE mark, the body is read as code-page bytes up to the first zero byte, and a
  // lone 0xFF is not taken as a mark. An odd trailing byte after UTF-16 text is dropped. An empty
  // body still counts as a present record.
  const TextCase cases[] = {
      {"UTF-16", Utf16(u"(C) 2004 画像"), u"(C) 2004 画像"},
      {"BOM alone", Utf16(u""), u""},
      {"odd byte ignored", Concat({Utf16(u"ab"), Bytes{0x63}}), u"ab"},
      {"code page", Bytes{'A', 0x89, 0xE6, 0x91, 0x9C}, u"A画像"},
      {"code page stops at zero", Bytes{'x', 'y', 0, 'z'}, u"xy"},
      {"single 0xFF byte", Bytes{0xFF}, u"\u30FB"},
      {"empty", Bytes{}, u""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(OpenBytes(ImageFile(Concat({FileHdr(), ImageInf(), Record("cpyright", c.body),
                                          Record("descript", c.body)}),
                                  kFrame),
                        3),
              0);
    EXPECT_EQ(file_.GetContents() & (kQVIHasCopyright | kQVIHasDescription),
              kQVIHasCopyright | kQVIHasDescription);
    EXPECT_EQ(std::u16string(file_.GetCopyright().GetView()), c.expected);
    EXPECT_EQ(std::u16string(file_.GetDescription().GetView()), c.expected);
  }
}

// Writes every optional part, in both text encodings, and reads all of it back at kQVIOpenImage.
TEST(QVIWriterTest, WrittenImageFileReadsBack) {
  QVIImageInfo info{};
  info.codecVersion = kQVICodecVersion2;
  info.transformation = kQVILosslessTransform;
  info.architecture = kQVIArchArithmetic;
  info.formatType = 0x01000001;
  info.width = 33;
  info.height = -17;
  info.bitsPerPixel = 8;
  info.blockingDegree = 5;
  QVIImageInfo preview = info;
  preview.width = 8;
  uint32_t palette[3] = {0x00112233, 0x00445566, 0x00778899};
  const EWideString copyright(u"© halvo");
  const EWideString description(u"#title\r\n画像\r\n");
  const uint8_t frame[5] = {9, 8, 7, 6, 5};

  for (QVITextEncoding encoding : {QVITextEncoding::kUtf16, QVITextEncoding::kCodePage}) {
    QVIImageFileParts parts;
    parts.imageInfo = info;
    parts.previewInfo = &preview;
    parts.copyright = &copyright;
    parts.description = &description;
    parts.textEncoding = encoding;
    parts.palette = palette;
    parts.paletteCount = 3;
    parts.frame = frame;
    parts.frameLength = sizeof(frame);
    EMemoryFile memory;
    ASSERT_EQ(memory.Create(64), 0);
    ASSERT_EQ(WriteQVIImageFile(&memory, parts), 0);

    // Rewinds the memory file so that Open starts at the container header.
    memory.Seek(0, kSeekBegin);
    QVIFile file;
    ASSERT_EQ(file.Open(&memory, kQVIOpenImage), 0);
    EXPECT_EQ(file.GetContents(), kQVIHasFileHeader | kQVIHasPreviewInfo | kQVIHasImageInfo |
                                      kQVIHasCopyright | kQVIHasDescription | kQVIHasPalette);
    EXPECT_EQ(file.GetFileHeader().fileIdentifier, kKVBRasterImageFile);
    EXPECT_EQ(file.GetQVIFileHeader().version, kQVIMaxFileVersion);
    // The image info must come back byte for byte as written.
    EXPECT_EQ(std::memcmp(&file.GetImageInfo(), &info, sizeof(info)), 0);
    EXPECT_EQ(file.GetPreviewInfo().width, 8);
    EXPECT_EQ(file.GetPalette()[2], 0x00778899u);
    // Only paletteCount entries are written, so every entry after them reads as zero.
    EXPECT_EQ(file.GetPalette()[3], 0u);
    // "©" is not in the code page and comes back as '?'.
    EXPECT_EQ(std::u16string(file.GetCopyright().GetView()),
              encoding == QVITextEncoding::kUtf16 ? u"© halvo" : u"? halvo");
    EXPECT_EQ(std::u16string(file.GetDescription().GetView()), u"#title\r\n画像\r\n");
    uint8_t read[8] = {};
    // A read of 8 bytes returns only the 5 bytes of the frame.
    EXPECT_EQ(file.Read(read, sizeof(read)), 5u);
    EXPECT_EQ(read[4], 5);
  }
}

}  // namespace
