/*
 * Tests KVBFile, a container of nested tagged records, against bytes built by hand with
 * container_bytes rather than by the engine's writer. Read tests load those bytes into an
 * EMemoryFile and call Open with a null header, which opens the file for reading. Write tests
 * start with CreateKVBFile and compare the bytes that come out. DescendRecord enters a child
 * record, either by tag or, with a null tag, the next one. Reads, seeks and writes then stay
 * inside that record until AscendRecord returns to its parent. Duplicate copies the position and
 * the record stack into an independent object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "container_bytes.h"
#include "engine/media/kvb_file.h"
#include "engine/media/kvb_writer.h"

namespace {

using container_bytes::Bytes;
using container_bytes::Concat;
using container_bytes::FileHeader;
using container_bytes::Filled;
using container_bytes::Record;

// Tags are 8 bytes with no terminator, so the length is given explicitly; "(none)" stands for the
// state with no current record, for example after a failed Open.
std::string TagOf(const KVBFile& file) {
  const KVBRecord* record = file.GetCurrentRecord();
  return record ? std::string(reinterpret_cast<const char*>(record->tag), 8) : "(none)";
}

// A file object whose writes always fall short, to fail the header write.
class FullDiskFile : public EMemoryFile {
 public:
  // Write always reports half of what was asked, so writing the 64-byte header reports 32 and Open
  // fails with kHeaderWriteFailed, as the last write test checks.
  FullDiskFile() { Create(16); }
  uint32_t Write(const void*, uint32_t count) override { return count / 2; }
};

// The members are fields of the fixture, so memory_ lives at least as long as container_, which is
// opened on it. OpenBytes returns Open's result: 0 on success, 1 on failure.
class ContainerReadTest : public ::testing::Test {
 protected:
  // Opens the bytes for reading; the result of Open.
  int OpenBytes(const Bytes& bytes) {
    container_bytes::Load(memory_, bytes);
    return container_.Open(&memory_, nullptr);
  }

  EMemoryFile memory_;
  KVBFile container_;
};

struct HeaderCase {
  const char* name;
  size_t byteIndex;   // byte to change, or SIZE_MAX to cut the file
  uint8_t value;
  const char* trace;
};

TEST_F(ContainerReadTest, RefusesDamagedHeaders) {
  // Bytes 0 to 7 hold the signature and bytes 12 to 15 the reserved word, and changing any one of
  // them must give kBadHeader. Cutting the file to 63 bytes, one short of the header, or to 0
  // bytes must give kHeaderReadFailed.
  const HeaderCase cases[] = {
      {"short", 63, 0, KVBFile::kHeaderReadFailed},
      {"empty", 0, 0, KVBFile::kHeaderReadFailed},
      {"first letter", 0, 'h', KVBFile::kBadHeader},
      {"fifth letter", 4, 'O', KVBFile::kBadHeader},
      {"end of file mark", 5, 0x1B, KVBFile::kBadHeader},
      {"last signature byte", 7, 0x01, KVBFile::kBadHeader},
      {"reserved low byte", 12, 0x01, KVBFile::kBadHeader},
      {"reserved high byte", 15, 0x80, KVBFile::kBadHeader},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = Concat({FileHeader(), Record("Header  ", Filled(4))});
    // The pointers are compared, not the strings; this works because each case stores the same
    // constant it is compared with. Cut cases keep the first byteIndex bytes, and every other case
    // overwrites one byte with value.
    if (c.trace == KVBFile::kHeaderReadFailed) {
      bytes.resize(c.byteIndex);
    } else {
      bytes[c.byteIndex] = c.value;
    }
    KVBFile container;
    EMemoryFile memory;
    container_bytes::Load(memory, bytes);
    // After a failed Open every operation must fail cleanly: there is no current record,
    // DescendRecord returns 1 and Read returns 0 bytes.
    EXPECT_EQ(container.Open(&memory, nullptr), 1);
    EXPECT_STREQ(container.GetTraceMessage(), c.trace);
    EXPECT_EQ(container.GetCurrentRecord(), nullptr);
    EXPECT_EQ(container.DescendRecord(nullptr), 1);
    uint8_t byte;
    EXPECT_EQ(container.Read(&byte, 1), 0u);
  }
}

// Only the signature and the reserved word are checked. The identifier and bytes 16 to 63 (the
// description) may hold anything, and the identifier is reported back unchanged.
TEST_F(ContainerReadTest, IgnoresIdentifierAndDescription) {
  Bytes bytes = FileHeader(0x12345678);
  for (size_t i = 16; i < 64; ++i) bytes[i] = 0xEE;
  ASSERT_EQ(OpenBytes(bytes), 0);
  EXPECT_EQ(container_.GetFileHeader().fileIdentifier, 0x12345678u);
}

// A header with no records still opens with a root record at depth 1 whose length is 0; a failed
// descent leaves the depth unchanged.
TEST_F(ContainerReadTest, BareHeaderHasEmptyRoot) {
  ASSERT_EQ(OpenBytes(FileHeader()), 0);
  EXPECT_EQ(container_.GetRecordDepth(), 1);
  EXPECT_EQ(container_.GetLength(), 0u);
  EXPECT_EQ(container_.GetPosition(), 0u);
  EXPECT_EQ(container_.DescendRecord(nullptr), 1);
  EXPECT_EQ(container_.GetRecordDepth(), 1);
}

// Each record is 16 header bytes, 8 for the tag and 8 for the length, followed by its body. A
// search by tag skips "AAAAAAAA", 16 + 5 bytes, and stops at the first "BBBBBBBB", whose body
// starts with 10.
TEST_F(ContainerReadTest, DescendByTagSkipsSiblingsAndStopsAtFirstMatch) {
  ASSERT_EQ(OpenBytes(Concat({FileHeader(), Record("AAAAAAAA", Filled(5, 1)),
                              Record("BBBBBBBB", Filled(7, 10)), Record("CCCCCCCC", Filled(3, 20)),
                              Record("BBBBBBBB", Filled(2, 30))})),
            0);
  ASSERT_EQ(container_.DescendRecord("BBBBBBBB"), 0);
  EXPECT_EQ(container_.GetLength(), 7u);
  uint8_t first = 0;
  EXPECT_EQ(container_.Read(&first, 1), 1u);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(container_.AscendRecord(), 0);
  // The search goes on behind the record just left.
  ASSERT_EQ(container_.DescendRecord("BBBBBBBB"), 0);
  EXPECT_EQ(container_.GetLength(), 2u);
  container_.AscendRecord();
  EXPECT_EQ(container_.DescendRecord("BBBBBBBB"), 1);
  EXPECT_EQ(container_.GetRecordDepth(), 1);
}

// Tags are compared byte for byte, so "header  " does not match "Header  ".
TEST_F(ContainerReadTest, TagsAreCaseSensitive) {
  ASSERT_EQ(OpenBytes(Concat({FileHeader(), Record("Header  ", Filled(2))})), 0);
  EXPECT_EQ(container_.DescendRecord("header  "), 1);
}

// A null tag enters whichever record comes next, including the empty "two     ". Ascending after
// each one moves on to the following record until the root runs out.
TEST_F(ContainerReadTest, EnumeratesRecordsWithNullTag) {
  ASSERT_EQ(OpenBytes(Concat({FileHeader(), Record("one     ", Filled(3)),
                              Record("two     ", {}), Record("three   ", Filled(9))})),
            0);
  std::string seen;
  while (container_.DescendRecord(nullptr) == 0) {
    seen += TagOf(container_) + "|";
    container_.AscendRecord();
  }
  EXPECT_EQ(seen, "one     |two     |three   |");
}

// Once inside "outer   ", searches see only its 16 + 4 + 16 + 6 bytes. Seeking back to 0 lets the
// next search start again at the first child, because a search begins at the current position.
TEST_F(ContainerReadTest, NestedRecordsBoundReadsAndSearches) {
  const Bytes inner = Concat({Record("leaf    ", Filled(4, 100)), Record("other   ", Filled(6))});
  ASSERT_EQ(OpenBytes(Concat({FileHeader(), Record("outer   ", inner),
                              Record("wanted  ", Filled(1))})),
            0);
  ASSERT_EQ(container_.DescendRecord("outer   "), 0);
  // "wanted  " lies behind the enclosing record: not found from inside.
  EXPECT_EQ(container_.DescendRecord("wanted  "), 1);
  EXPECT_EQ(TagOf(container_), "outer   ");
  container_.Seek(0, kSeekBegin);
  ASSERT_EQ(container_.DescendRecord("leaf    "), 0);
  uint8_t buffer[16] = {};
  // The read is capped at the 4 bytes of "leaf    ", so bytes 100 to 103 arrive and 103 is last.
  // The two ascents return to the root just behind "outer   ".
  EXPECT_EQ(container_.Read(buffer, sizeof(buffer)), 4u);
  EXPECT_EQ(buffer[3], 103);
  container_.AscendRecord();
  container_.AscendRecord();
  EXPECT_EQ(container_.DescendRecord("wanted  "), 0);
}

// A length field of UINT64_MAX means "to the end of the file": 37 bytes remain after the record
// header. The reported length and the record's stored length both resolve to 37.
TEST_F(ContainerReadTest, LengthOfAllOnesRunsToEndOfFile) {
  ASSERT_EQ(OpenBytes(Concat({FileHeader(), Record("first   ", Filled(2)),
                              Record("rest    ", Filled(37), UINT64_MAX)})),
            0);
  ASSERT_EQ(container_.DescendRecord("rest    "), 0);
  EXPECT_EQ(container_.GetLength(), 37u);
  EXPECT_EQ(container_.GetCurrentRecord()->length, 37u);
}

// Such a record swallows everything after it, so the bytes of "later   " are never seen as a
// record of their own.
TEST_F(ContainerReadTest, SearchPastRecordRunningToEndFails) {
  ASSERT_EQ(OpenBytes(Concat({FileHeader(), Record("rest    ", Filled(5), UINT64_MAX),
                              Record("later   ", Filled(2))})),
            0);
  EXPECT_EQ(container_.DescendRecord("later   "), 1);
}

// Any length at or above 2^32 other than UINT64_MAX is refused. The high half alone is enough, as
// 0xFFFFFFFF00000005 shows. Open still succeeds, because only the descent fails, and the depth
// stays 1.
TEST_F(ContainerReadTest, RefusesLengthsOfFourGigabytesOrMore) {
  for (uint64_t length : {uint64_t{1} << 32, uint64_t{0xFFFFFFFF00000005}, UINT64_MAX - 1}) {
    SCOPED_TRACE(length);
    EMemoryFile memory;
    container_bytes::Load(memory, Concat({FileHeader(), Record("big     ", Filled(5), length)}));
    KVBFile container;
    ASSERT_EQ(container.Open(&memory, nullptr), 0);
    EXPECT_EQ(container.DescendRecord(nullptr), 1);
    EXPECT_EQ(container.GetRecordDepth(), 1);
  }
}

// 64 + 15 bytes leave the record header one byte short of its 16, so no record can be entered.
TEST_F(ContainerReadTest, RefusesTruncatedRecordHeader) {
  Bytes bytes = Concat({FileHeader(), Record("cut     ", Filled(5))});
  bytes.resize(64 + 15);
  ASSERT_EQ(OpenBytes(bytes), 0);
  EXPECT_EQ(container_.DescendRecord(nullptr), 1);
}

// The body holds the bytes 0 to 49. Seeking to 40 and asking for 100 bytes gives the 10 that are
// left, ending with 49. Seeks clamp to the record's length of 50: from the start 1000 gives 50,
// from the end -5 gives 45, and from the current position +3 gives 48.
TEST_F(ContainerReadTest, ReadsAndSeeksStayInsideRecord) {
  ASSERT_EQ(OpenBytes(Concat({FileHeader(), Record("data    ", Filled(50)),
                              Record("next    ", Filled(8, 0xA0))})),
            0);
  ASSERT_EQ(container_.DescendRecord("data    "), 0);
  uint8_t buffer[100];
  EXPECT_EQ(container_.Seek(40, kSeekBegin), 40u);
  EXPECT_EQ(container_.Read(buffer, 100), 10u);
  EXPECT_EQ(buffer[9], 49);
  EXPECT_EQ(container_.Read(buffer, 1), 0u);  // at the end
  EXPECT_EQ(container_.Seek(1000, kSeekBegin), 50u);
  EXPECT_EQ(container_.Seek(-5, kSeekEnd), 45u);
  EXPECT_EQ(container_.Seek(3, kSeekCurrent), 48u);
  EXPECT_EQ(container_.GetPosition(), 48u);
  // A target before the start wraps to a huge unsigned offset: the end.
  EXPECT_EQ(container_.Seek(-100, kSeekCurrent), 50u);
  // Writes to a read container are bounded the same way.
  container_.Seek(48, kSeekBegin);
  const uint8_t patch[4] = {1, 2, 3, 4};
  // Only 50 - 48 = 2 of the 4 bytes fit before the end of the record.
  EXPECT_EQ(container_.Write(patch, 4), 2u);
}

// When a record opened for writing is left, its length field is patched with the furthest point
// written (300), not with the position at the end (10). The underlying file then stands just
// behind the body: 64 + 16 + 300. Rewriting the first 10 bytes with the same values leaves the
// body equal to Filled(300).
TEST(ContainerWriteTest, PatchesLargestLengthOnAscend) {
  EMemoryFile memory;
  ASSERT_EQ(memory.Create(16), 0);
  KVBFile container;
  ASSERT_EQ(CreateKVBFile(&container, &memory, kKVBRasterImageFile), 0);
  ASSERT_EQ(container.DescendRecord("Stream  "), 0);
  const Bytes body = Filled(300);
  EXPECT_EQ(container.Write(body.data(), 300), 300u);
  EXPECT_EQ(container.Seek(0, kSeekBegin), 0u);
  EXPECT_EQ(container.Write(body.data(), 10), 10u);
  EXPECT_EQ(container.AscendRecord(), 0);
  EXPECT_EQ(memory.GetPosition(), 64u + 16u + 300u);
  const Bytes written = container_bytes::Contents(memory, memory.GetLength());
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 64), FileHeader());
  EXPECT_EQ(Bytes(written.begin() + 64, written.end()), Record("Stream  ", body));
}

// Each identifier gets its own description. An unknown identifier such as 0x42 falls back to the
// undefined text. Byte 47, the last of the description, stays zero, so the text is always
// terminated.
TEST(ContainerWriteTest, HeaderCarriesDescriptionOfKind) {
  const struct {
    uint32_t identifier;
    const char* text;
  } kinds[] = {{kKVBArchiveFile, "QUVRA-Archive file"},
               {kKVBRasterImageFile, "Halvo Rasterized Image format"},
               {kKVBSurfaceAttributeFile, "PXL-3D surface attribute file"},
               {kKVBModelObjectFile, "PXL-3D model object file"},
               {kKVBUndefinedFile, "undefined KVB file"},
               {0x42, "undefined KVB file"}};
  for (const auto& kind : kinds) {
    const KVBFileHeader header = MakeKVBFileHeader(kind.identifier);
    EXPECT_EQ(header.fileIdentifier, kind.identifier);
    EXPECT_EQ(header.reserved, 0u);
    EXPECT_STREQ(header.formatDescription, kind.text);
    EXPECT_EQ(header.formatDescription[47], 0);
  }
}

// WriteKVBRecord writes a complete child inside "outer   ". "b       " is then left open, and
// outside this scope both open lengths must be patched.
TEST(ContainerWriteTest, CloseFinishesOpenRecordsAndReadsBack) {
  EMemoryFile memory;
  ASSERT_EQ(memory.Create(16), 0);
  {
    KVBFile container;
    ASSERT_EQ(CreateKVBFile(&container, &memory, kKVBArchiveFile), 0);
    ASSERT_EQ(container.DescendRecord("outer   "), 0);
    ASSERT_EQ(WriteKVBRecord(&container, "a       ", "xyz", 3), 0);
    ASSERT_EQ(container.DescendRecord("b       "), 0);
    container.Write("12345", 5);
    EXPECT_EQ(container.DescendRecord(nullptr), 1);  // writing needs a tag
    // Left open: Close (through the destructor) patches both lengths.
  }
  const Bytes expected =
      Concat({FileHeader(kKVBArchiveFile),
              Record("outer   ", Concat({Record("a       ", {'x', 'y', 'z'}),
                                         Record("b       ", {'1', '2', '3', '4', '5'})}))});
  // FileHeader always carries the raster description. Bytes 16 to 63 are therefore cleared and
  // refilled with the archive text, and the result replaces the first 64 bytes of the expected
  // output.
  Bytes header = FileHeader(kKVBArchiveFile);
  std::memset(header.data() + 16, 0, 48);
  std::memcpy(header.data() + 16, "QUVRA-Archive file", 18);
  Bytes want = expected;
  std::copy(header.begin(), header.end(), want.begin());
  EXPECT_EQ(container_bytes::Contents(memory, memory.GetLength()), want);

  // A created file opened without a header is read.
  memory.Seek(0, kSeekBegin);
  KVBFile reader;
  // Opening with a null header reads the file, so the create attribute must be clear. text starts
  // zeroed, so the 5 bytes read form a terminated string.
  ASSERT_EQ(reader.Open(&memory, nullptr), 0);
  EXPECT_EQ(reader.GetAttributes() & kFileCreate, 0u);
  ASSERT_EQ(reader.DescendRecord("outer   "), 0);
  ASSERT_EQ(reader.DescendRecord("b       "), 0);
  char text[8] = {};
  EXPECT_EQ(reader.Read(text, 8), 5u);
  EXPECT_STREQ(text, "12345");
}

// While writing, seeking past the end of a record lengthens the record at once. Writing one byte
// at 20 makes the length 21, and the record is then patched to 21 on the way out.
TEST(ContainerWriteTest, SeekPastEndExtendsRecord) {
  EMemoryFile memory;
  ASSERT_EQ(memory.Create(16), 0);
  KVBFile container;
  ASSERT_EQ(CreateKVBFile(&container, &memory, kKVBArchiveFile), 0);
  ASSERT_EQ(container.DescendRecord("gap     "), 0);
  EXPECT_EQ(container.Seek(20, kSeekBegin), 20u);
  EXPECT_EQ(container.GetLength(), 20u);
  container.Write("!", 1);
  EXPECT_EQ(container.GetLength(), 21u);
  container.AscendRecord();
  EXPECT_EQ(memory.GetLength(), 64u + 16u + 21u);
}

TEST(ContainerWriteTest, FailedHeaderWriteIsReported) {
  FullDiskFile disk;
  KVBFile container;
  const KVBFileHeader header = MakeKVBFileHeader(kKVBRasterImageFile);
  EXPECT_EQ(container.Open(&disk, &header), 1);
  EXPECT_STREQ(container.GetTraceMessage(), KVBFile::kHeaderWriteFailed);
}

// The record stack here is the root, "outer   " and "inner   ", three deep.
TEST(ContainerDuplicateTest, CopiesPositionAndRecordStack) {
  EMemoryFile memory;
  container_bytes::Load(memory,
                        Concat({FileHeader(), Record("outer   ", Record("inner   ", Filled(20)))}));
  KVBFile container;
  ASSERT_EQ(container.Open(&memory, nullptr), 0);
  ASSERT_EQ(container.DescendRecord("outer   "), 0);
  ASSERT_EQ(container.DescendRecord("inner   "), 0);
  container.Seek(5, kSeekBegin);

  // The test deletes the copy itself at the end. The copy reads from its own position: reading the
  // byte at 5 moves it, while the original stays at 5. Ascending in the copy leaves the original
  // still inside "inner   ".
  YAMFileObject* copy = container.Duplicate();
  ASSERT_NE(copy, nullptr);
  auto* duplicate = yam_cast<KVBFile>(copy, "KVBFile");
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(duplicate->GetRecordDepth(), 3);
  EXPECT_EQ(duplicate->GetPosition(), 5u);
  EXPECT_EQ(duplicate->GetLength(), 20u);
  uint8_t byte = 0;
  EXPECT_EQ(duplicate->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 5);
  EXPECT_EQ(container.GetPosition(), 5u);  // the original did not move
  duplicate->AscendRecord();
  EXPECT_EQ(TagOf(*duplicate), "outer   ");
  EXPECT_EQ(TagOf(container), "inner   ");
  delete copy;
}

// The class answers to its own name and to its base's name, and casting by the base's name gives a
// pointer.
TEST(ContainerRuntimeClassTest, AnswersItsNameAndBase) {
  KVBFile container;
  EXPECT_STREQ(container.GetClassName(), "KVBFile");
  EXPECT_TRUE(container.IsKindOf("YAMFileObject"));
  EXPECT_NE(container.DynamicCast("YAMFileObject"), nullptr);
}

}  // namespace
