/*
 * Tests two file objects: ERawFile, which opens files by name in a scratch directory the fixture
 * also reads and writes, and EMemoryFile, which works on a memory block it owns or one the caller
 * lends. Both are driven through the same Open/Create, Write, Seek, SetEndOfFile, Read and
 * Duplicate calls. ReadAll turns a read into a string whose length shows how many bytes came back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/file_object.h"
#include "scratch_directory.h"

namespace {

// Reserves count bytes, then shrinks to what Read returned, so a read at the end yields "" and a
// short read yields a short string.
std::string ReadAll(YAMFileObject& file, uint32_t count) {
  std::string bytes(count, '\0');
  bytes.resize(file.Read(bytes.data(), count));
  return bytes;
}

class RawFileTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;
};

TEST_F(RawFileTest, MissingFileStaysClosed) {
  ERawFile file;
  // Open returns 1 on failure and 0 on success; a failed open leaves attributes at 0, and reads
  // and writes do nothing.
  EXPECT_EQ(file.Open("missing.txt", kFileOpenData), 1);
  EXPECT_EQ(file.GetAttributes(), 0u);
  EXPECT_FALSE(file.IsOpen());
  char byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_EQ(file.Write("x", 1), 0u);
}

TEST_F(RawFileTest, CreateWriteReadAndCut) {
  {
    ERawFile file;
    ASSERT_EQ(file.Open("Save.dat", kFileCreateShared), 0);
    EXPECT_EQ(file.GetAttributes(), 37u);
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    EXPECT_EQ(file.GetLength(), 10u);
    // From a length of 10, seeking -4 from the end gives 6, and SetEndOfFile cuts the file there.
    EXPECT_EQ(file.Seek(-4, kSeekEnd), 6u);
    EXPECT_EQ(file.SetEndOfFile(), 0);
    EXPECT_EQ(file.Seek(2, kSeekBegin), 2u);
    EXPECT_EQ(file.Seek(1, kSeekCurrent), 3u);
    EXPECT_EQ(file.GetPosition(), 3u);
    EXPECT_STREQ(file.GetFileName(), "Save.dat");
  }
  // The file object is destroyed at the closing brace, so the bytes on disk are read after it is
  // closed.
  EXPECT_EQ(scratch_.ReadFile("Save.dat"), "012345");

  // Creating again replaces the file.
  ERawFile again;
  ASSERT_EQ(again.Open("Save.dat", kFileCreateAlone), 0);
  again.Close();
  EXPECT_EQ(scratch_.ReadFile("Save.dat"), "");
}

TEST_F(RawFileTest, FullPathIsKept) {
  scratch_.WriteFile("data.txt", "abc");
  ERawFile file;
  ASSERT_EQ(file.Open("data.txt", kFileOpenData), 0);
  std::string path(file.GetPath().GetText());
  EXPECT_GT(path.size(), std::string("data.txt").size());
  // The last 9 characters are "/data.txt": GetPath holds a longer path, while GetFileName keeps
  // the name as passed.
  EXPECT_EQ(path.substr(path.size() - 9), "/data.txt");
  EXPECT_STREQ(file.GetFileName(), "data.txt");
  EXPECT_EQ(ReadAll(file, 10), "abc");
  // All 3 bytes have been read, so the position is at the end and nothing more comes back.
  EXPECT_EQ(file.Read(path.data(), 1), 0u);
}

TEST_F(RawFileTest, DuplicateOfAReadFileHasItsOwnPosition) {
  scratch_.WriteFile("data.txt", "abcdef");
  ERawFile file;
  ASSERT_EQ(file.Open("data.txt", kFileOpenData), 0);
  EXPECT_EQ(ReadAll(file, 2), "ab");
  // The original is at position 2, but the copy starts again at 0 and reads "abc"; the original
  // then goes on with "cd".
  std::unique_ptr<YAMFileObject> copy(file.Duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->IsKindOf("ERawFile"), 1);
  EXPECT_EQ(copy->GetAttributes(), kFileOpenData);
  EXPECT_EQ(ReadAll(*copy, 3), "abc");
  EXPECT_EQ(ReadAll(file, 2), "cd");
}

TEST_F(RawFileTest, DuplicateOfAWriteOnlyFileSharesThePosition) {
  ERawFile file;
  ASSERT_EQ(file.Open("out.bin", kFileCreateAlone), 0);
  std::unique_ptr<YAMFileObject> copy(file.Duplicate());
  ASSERT_NE(copy, nullptr);
  file.Write("ab", 2);
  EXPECT_EQ(copy->GetPosition(), 2u);
  copy->Write("cd", 2);
  EXPECT_EQ(file.GetPosition(), 4u);
  // Both objects are closed before the file is read back.
  file.Close();
  copy.reset();
  EXPECT_EQ(scratch_.ReadFile("out.bin"), "abcd");
}

TEST(MemoryFile, GrowsInWholePages) {
  struct Case {
    uint32_t capacity;
    uint32_t firstWrite;
    uint32_t secondWrite;
    uint32_t expectedCapacity;
  };
  // When a write passes the capacity, the new capacity is the end of the write plus its size plus
  // 4095, rounded down to a multiple of 4096; for example 0 + 10: 10 + 10 + 4095 = 4115, giving
  // 4096.
  const Case cases[] = {
      {0, 10, 0, 4096},
      {4096, 4096, 0, 4096},      // reaching the capacity exactly: no growth
      {4096, 4096, 1, 8192},      // (4097 + 1 + 4095) rounded down
      {0, 5000, 0, 12288},        // (5000 + 5000 + 4095) rounded down
      {100, 50, 4000, 8192},      // (4050 + 4000 + 4095) rounded down
  };
  for (const Case& c : cases) {
    EMemoryFile file;
    ASSERT_EQ(file.Create(c.capacity), 0);
    EXPECT_EQ(file.GetAttributes(), 7u);
    std::string bytes(c.firstWrite + c.secondWrite, 'x');
    EXPECT_EQ(file.Write(bytes.data(), c.firstWrite), c.firstWrite);
    EXPECT_EQ(file.Write(bytes.data(), c.secondWrite), c.secondWrite);
    EXPECT_EQ(file.GetCapacity(), c.expectedCapacity) << c.capacity << "+" << c.firstWrite << "+"
                                                      << c.secondWrite;
    EXPECT_EQ(file.GetLength(), c.firstWrite + c.secondWrite);
  }
}

TEST(MemoryFile, ReadWriteSeekAndCut) {
  EMemoryFile file;
  ASSERT_EQ(file.Create(0), 0);
  file.Write("hello world", 11);
  EXPECT_EQ(file.Seek(6, kSeekBegin), 6u);
  file.Write("W", 1);
  // The position is 7 after writing "W"; 7 - 11 = -4, which clamps to 0.
  EXPECT_EQ(file.Seek(-11, kSeekCurrent), 0u);  // a negative position becomes 0
  EXPECT_EQ(ReadAll(file, 100), "hello World");
  EXPECT_EQ(ReadAll(file, 1), "");  // at the end
  // Length 11 minus 6 gives 5, so the cut leaves "hello".
  EXPECT_EQ(file.Seek(-6, kSeekEnd), 5u);
  EXPECT_EQ(file.SetEndOfFile(), 0);
  EXPECT_EQ(file.GetLength(), 5u);
}

TEST(MemoryFile, SeekingPastTheEndOfAnOwnedFileExtendsIt) {
  EMemoryFile file;
  ASSERT_EQ(file.Create(0), 0);
  file.Write("abc", 3);
  // Seeking 100 past a length of 3 gives a length of 103, filled with zero bytes, and leaves the
  // position at the end.
  EXPECT_EQ(file.Seek(100, kSeekEnd), 103u);
  EXPECT_EQ(file.GetLength(), 103u);
  EXPECT_EQ(ReadAll(file, 10), "");
  file.Seek(0, kSeekBegin);
  EXPECT_EQ(ReadAll(file, 200), std::string("abc") + std::string(100, '\0'));
}

TEST(MemoryFile, CallersBlockIsNeitherOwnedNorGrown) {
  char block[] = "abcdef";
  {
    EMemoryFile file;
    // On a lent block, a seek may pass the end, but the length stays 6 and reads there return
    // nothing.
    file.Open(block, 6);
    EXPECT_EQ(file.GetAttributes(), 2u);
    EXPECT_EQ(file.Seek(10, kSeekBegin), 10u);
    EXPECT_EQ(file.GetLength(), 6u);
    EXPECT_EQ(ReadAll(file, 4), "");
    file.Seek(4, kSeekBegin);
    EXPECT_EQ(file.Write("XYZ", 3), 2u);  // stops at the block's end
    file.Seek(0, kSeekBegin);
    EXPECT_EQ(ReadAll(file, 10), "abcdXY");

    // The copy has its own buffer, with the same attributes as a created file: writes to it change
    // neither the original nor the block.
    std::unique_ptr<YAMFileObject> copy(file.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetAttributes(), 7u);
    EXPECT_EQ(copy->GetPosition(), 0u);
    copy->Write("12", 2);
    copy->Seek(0, kSeekBegin);
    EXPECT_EQ(ReadAll(*copy, 10), "12cdXY");
    file.Seek(0, kSeekBegin);
    EXPECT_EQ(ReadAll(file, 10), "abcdXY");
  }
  EXPECT_STREQ(block, "abcdXY");  // still there after the file went
}

TEST(MemoryFile, ReleaseEmptiesTheFile) {
  EMemoryFile file;
  ASSERT_EQ(file.Create(64), 0);
  file.Write("abc", 3);
  // After Release the file has no data, and writes return 0 instead of allocating.
  file.Release();
  EXPECT_EQ(file.GetAttributes(), 0u);
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(file.GetData(), nullptr);
  EXPECT_EQ(file.Write("abc", 3), 0u);
}

}  // namespace
