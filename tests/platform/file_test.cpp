/*
 * Tests the platform file layer inside a scratch data folder. DataFolderTest makes a randomly
 * named temporary folder, makes its data subfolder the current directory and flushes the path
 * cache, then undoes all of that afterwards. ResolvePath is checked to turn code page 932 paths
 * with either separator into the names found on disk, matching without regard to case inside the
 * data folder and only exact names outside it. FullAnsiPath is checked to prefix the current
 * directory. FileHandle is checked for opening, creating, reading, writing, seeking, truncating,
 * duplicating and moving. FileExists, RemoveFile and CreateDirectory are checked to resolve names
 * the same way.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/codepage.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A data folder of its own, made the current directory, inside a scratch
// folder that also holds a file outside the data folder.
class DataFolderTest : public testing::Test {
 protected:
  // The earlier current directory is saved so TearDown can go back to it. The random suffix gives
  // each run its own folder, and the flush keeps lookups made in an earlier test's folder from
  // answering here.
  void SetUp() override {
    previous_ = CurrentDirectory();
    std::random_device random;
    root_ = fs::temp_directory_path() / ("halvo_file_test_" + std::to_string(random()));
    fs::create_directories(root_ / "data");
    ASSERT_TRUE(SetCurrentDirectory((root_ / "data").string()));
    FlushPathCache();
  }

  // The earlier directory is restored before the scratch tree is removed, and removal errors are
  // ignored. The cache is flushed again so later tests find no entries for the deleted folders.
  void TearDown() override {
    SetCurrentDirectory(previous_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    FlushPathCache();
  }

  // utf8Path is relative to the data folder.
  void MakeFile(const std::string& utf8Path, const std::string& content = "") {
    // The parent folders are made first, and the content is written in binary so bytes such as
    // '\0' stay as given.
    const fs::path path = root_ / "data" / fs::path(utf8Path);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  std::string ReadDiskFile(const std::string& utf8Path) {
    std::ifstream in(root_ / "data" / fs::path(utf8Path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static FileOpenMode ReadMode() {
    FileOpenMode mode;
    mode.read = true;
    mode.shareRead = true;
    return mode;
  }

  // Create and write always, read only when asked; ReadMode, by contrast, also lets others read at
  // the same time.
  static FileOpenMode CreateMode(bool read = false) {
    FileOpenMode mode;
    mode.create = true;
    mode.write = true;
    mode.read = read;
    return mode;
  }

  std::string previous_;
  fs::path root_;
};

struct ResolveCase {
  const char* name;
  std::string ansiPath;
  std::string expected;
};

// Each input is a code page 932 path, mostly with backslashes; each result is UTF-8 with '/' and
// the on-disk spelling of every component that was found. For example, "image\\a01.QVI" becomes
// "Image/A01.qvi". A component that is not found keeps its spelling, and so does everything after
// it.
const ResolveCase kResolveCases[] = {
    {"exact", "Image\\A01.qvi", "Image/A01.qvi"},
    {"any_case", "image\\a01.QVI", "Image/A01.qvi"},
    {"every_component", "IMAGE/SUB/mixed.txt", "Image/Sub/Mixed.TXT"},
    {"doubled_separator", "image\\\\a01.qvi", "Image/A01.qvi"},
    // 表示\データ.TXT: the 0x5C trail byte of 表 is no separator.
    {"shift_jis_names", "\x95\x5C\x8E\xA6\\\x83\x66\x81\x5B\x83\x5E.TXT", "表示/データ.txt"},
    {"half_width_kana_name", "\xBE\xB0\xCC\xDE.DAT", "ｾｰﾌﾞ.dat"},
    {"missing_file_kept_for_creation", "datae\\SaveData.dat", "DataE/SaveData.dat"},
    {"missing_folder_keeps_the_rest", "nothing\\Image\\a01.qvi", "nothing/Image/a01.qvi"},
    // A name is only looked for in its own folder, not in the one above.
    {"only_the_components_own_folder", "image\\sub\\a01.qvi", "Image/Sub/a01.qvi"},
    {"dot_taken_literally", ".\\image\\a01.qvi", "./Image/A01.qvi"},
    {"dot_dot_inside_the_folder", "Image\\..\\image\\a01.qvi", "Image/../Image/A01.qvi"},
    // Out of the data folder only exact names count.
    {"dot_dot_out_of_the_folder", "..\\secret.txt", "../secret.txt"},
    {"dot_dot_back_into_the_folder", "..\\data\\image\\a01.qvi", "../data/image/a01.qvi"},
    {"climbing_out_from_below", "image\\sub\\..\\..\\..\\secret.txt",
     "Image/Sub/../../../secret.txt"},
};

class ResolvePathTest : public DataFolderTest, public testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolvePathTest, FindsTheNameOnDisk) {
  MakeFile("Image/A01.qvi");
  MakeFile("Image/Sub/Mixed.TXT");
  MakeFile("表示/データ.txt");
  MakeFile("ｾｰﾌﾞ.dat");
  fs::create_directories(root_ / "data" / "DataE");
  // Secret.txt lies beside the data folder, outside it, so "..\\secret.txt" in lower case does not
  // match it.
  std::ofstream(root_ / "Secret.txt") << "outside";

  EXPECT_EQ(ResolvePath(GetParam().ansiPath), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResolvePathTest, testing::ValuesIn(kResolveCases),
                         [](const testing::TestParamInfo<ResolveCase>& param) {
                           return std::string(param.param.name);
                         });

// From an absolute path, each component after the root, the data folder included, is matched
// without regard to case: DATA becomes data.
TEST_F(DataFolderTest, ResolvesAbsolutePathsFromTheRoot) {
  MakeFile("Image/A01.qvi");
  const std::string root = root_.string();
  EXPECT_EQ(ResolvePath(root + "/DATA/image/a01.qvi"), root + "/data/Image/A01.qvi");
}

// The same relative name gives File.txt in x and FILE.TXT in y, so an answer found in one
// directory is not reused in another.
TEST_F(DataFolderTest, ListingsFollowTheCurrentDirectory) {
  fs::create_directories(root_ / "data" / "x");
  fs::create_directories(root_ / "data" / "y");
  MakeFile("x/File.txt");
  MakeFile("y/FILE.TXT");
  ASSERT_TRUE(SetCurrentDirectory((root_ / "data" / "x").string()));
  EXPECT_EQ(ResolvePath("file.txt"), "File.txt");
  ASSERT_TRUE(SetCurrentDirectory((root_ / "data" / "y").string()));
  EXPECT_EQ(ResolvePath("file.txt"), "FILE.TXT");
}

// A missing name first comes back as spelled. After a file is made and another renamed on disk,
// the new spellings are found without a flush.
TEST_F(DataFolderTest, ListingsNoticeFilesMadeOrRenamedElsewhere) {
  MakeFile("Image/Old.txt");
  EXPECT_EQ(ResolvePath("image\\late.txt"), "Image/late.txt");
  EXPECT_EQ(ResolvePath("image\\old.txt"), "Image/Old.txt");

  MakeFile("Image/LATE.txt");
  fs::rename(root_ / "data" / "Image" / "Old.txt", root_ / "data" / "Image" / "OLD.TXT");
  EXPECT_EQ(ResolvePath("image\\late.txt"), "Image/LATE.txt");
  EXPECT_EQ(ResolvePath("image\\old.txt"), "Image/OLD.TXT");

  FlushPathCache();
  EXPECT_EQ(ResolvePath("image\\late.txt"), "Image/LATE.txt");
}

// The result is the current directory converted to ANSI, then '/', then the resolved path with its
// on-disk case: .TXT becomes .txt.
TEST_F(DataFolderTest, FullAnsiPathPrependsTheCurrentDirectory) {
  MakeFile("表示/データ.txt", "abc");
  const std::string full = FullAnsiPath("\x95\x5C\x8E\xA6\\\x83\x66\x81\x5B\x83\x5E.TXT");
  EXPECT_EQ(full,
            Utf8ToAnsi(CurrentDirectory()) + "/\x95\x5C\x8E\xA6/\x83\x66\x81\x5B\x83\x5E.txt");

  FileHandle file;
  ASSERT_TRUE(file.Open(full, ReadMode()));
  EXPECT_EQ(file.Length(), 3u);
  // An absolute result passed back in comes out unchanged.
  EXPECT_EQ(FullAnsiPath(full), full);
}

// A handle whose Open failed reads 0 bytes and reports a length of 0.
TEST_F(DataFolderTest, OpeningAMissingFileWithoutCreateFails) {
  FileHandle file;
  EXPECT_FALSE(file.Open("DataE\\SaveData.dat", ReadMode()));
  EXPECT_FALSE(file.IsOpen());
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(file.Length(), 0u);
  EXPECT_FALSE(FileExists("DataE\\SaveData.dat"));
}

TEST_F(DataFolderTest, OpeningAFolderFails) {
  fs::create_directories(root_ / "data" / "Image");
  FileHandle file;
  EXPECT_FALSE(file.Open("image", ReadMode()));
}

// Create matches the existing SaveData.dat by case, empties it and writes to it, and makes no
// savedata.DAT. A name that does not exist is created as it is spelled.
TEST_F(DataFolderTest, CreateMakesOrEmptiesTheFileUnderItsExistingName) {
  MakeFile("DataE/SaveData.dat", "old contents");
  FileHandle file;
  ASSERT_TRUE(file.Open("datae\\savedata.DAT", CreateMode()));
  EXPECT_EQ(file.Length(), 0u);
  EXPECT_EQ(file.Write("new", 3), 3u);
  file.Close();
  EXPECT_EQ(ReadDiskFile("DataE/SaveData.dat"), "new");
  EXPECT_FALSE(fs::exists(root_ / "data" / "DataE" / "savedata.DAT"));

  ASSERT_TRUE(file.Open("DataE\\UserKey.dat", CreateMode()));
  file.Close();
  EXPECT_TRUE(fs::exists(root_ / "data" / "DataE" / "UserKey.dat"));
}

// Traced: 11 bytes are written and the position is 11; a seek to 6 reads "world"; a seek 5 back
// from the end lands on 6, and 2 back from there on 4; a seek to -1 returns -1 and leaves the
// position at 4; a truncate there keeps "hell".
TEST_F(DataFolderTest, ReadsWritesSeeksAndTruncates) {
  FileHandle file;
  ASSERT_TRUE(file.Open("Log.txt", CreateMode(/*read=*/true)));
  EXPECT_EQ(file.Write("hello world", 11), 11u);
  EXPECT_EQ(file.Length(), 11u);
  EXPECT_EQ(file.Position(), 11);

  EXPECT_EQ(file.Seek(6, SeekOrigin::kBegin), 6);
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, 5), 5u);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0u);  // at the end

  EXPECT_EQ(file.Seek(-5, SeekOrigin::kEnd), 6);
  EXPECT_EQ(file.Seek(-2, SeekOrigin::kCurrent), 4);
  EXPECT_EQ(file.Seek(-1, SeekOrigin::kBegin), -1);
  EXPECT_EQ(file.Position(), 4);

  EXPECT_TRUE(file.Truncate());
  EXPECT_EQ(file.Length(), 4u);
  EXPECT_EQ(file.Seek(0, SeekOrigin::kBegin), 0);
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 4u);
  EXPECT_EQ(std::string(buffer, 4), "hell");
  file.Close();
  EXPECT_EQ(ReadDiskFile("Log.txt"), "hell");
}

// 3 MiB + 7 bytes of the pattern i * 31 % 251. A single Read asked for 10 more bytes than exist
// returns exactly the file's size.
TEST_F(DataFolderTest, ReadsAWholeLargeFileAtOnce) {
  std::string content(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
  MakeFile("Sound/Big.kvb", content);
  FileHandle file;
  ASSERT_TRUE(file.Open("sound\\big.kvb", ReadMode()));
  std::string read(content.size() + 10, '\0');
  EXPECT_EQ(file.Read(read.data(), static_cast<uint32_t>(read.size())), content.size());
  read.resize(content.size());
  EXPECT_EQ(read, content);
}

// A read-only handle writes 0 bytes and a write-only one reads 0. Without create, an existing file
// keeps its contents, so writing "X" over "abc" gives "Xbc".
TEST_F(DataFolderTest, AccessFollowsTheMode) {
  MakeFile("a.txt", "abc");
  FileHandle reader;
  ASSERT_TRUE(reader.Open("A.TXT", ReadMode()));
  EXPECT_EQ(reader.Write("x", 1), 0u);

  FileOpenMode writeOnly;
  writeOnly.write = true;
  FileHandle writer;
  ASSERT_TRUE(writer.Open("a.txt", writeOnly));
  char buffer[4];
  EXPECT_EQ(writer.Read(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(writer.Write("X", 1), 1u);  // an existing file is not emptied
  writer.Close();
  EXPECT_EQ(ReadDiskFile("a.txt"), "Xbc");
}

// After the original reads "abc", the copy reads on from offset 3 and gets "def". A seek on the
// copy moves the original too.
TEST_F(DataFolderTest, DuplicateSharesThePosition) {
  MakeFile("a.txt", "abcdefgh");
  FileHandle file;
  ASSERT_TRUE(file.Open("a.txt", ReadMode()));
  FileHandle copy = file.DuplicateHandle();
  ASSERT_TRUE(copy.IsOpen());

  char buffer[3];
  ASSERT_EQ(file.Read(buffer, 3), 3u);
  ASSERT_EQ(copy.Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "def");
  EXPECT_EQ(copy.Seek(1, SeekOrigin::kBegin), 1);
  EXPECT_EQ(file.Position(), 1);

  // Each handle closes its own descriptor.
  file.Close();
  EXPECT_EQ(copy.Read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "bc");
  // Duplicating a handle that was never opened gives a closed handle.
  EXPECT_FALSE(FileHandle().DuplicateHandle().IsOpen());
}

// Move construction and move assignment both leave the source closed and the target holding the
// file.
TEST_F(DataFolderTest, MovingHandsTheFileOver) {
  MakeFile("a.txt", "abc");
  FileHandle file;
  ASSERT_TRUE(file.Open("a.txt", ReadMode()));
  FileHandle moved(std::move(file));
  EXPECT_FALSE(file.IsOpen());  // NOLINT(bugprone-use-after-move)
  ASSERT_TRUE(moved.IsOpen());

  FileHandle assigned;
  assigned = std::move(moved);
  EXPECT_FALSE(moved.IsOpen());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(assigned.Length(), 3u);
}

// A second RemoveFile of the same name fails. CreateDirectory fails when the folder is already
// there or when its parent is missing.
TEST_F(DataFolderTest, ExistsRemoveAndCreateDirectoryResolveNames) {
  MakeFile("Replay/Stage01.rpy", "r");
  EXPECT_TRUE(FileExists("replay\\STAGE01.RPY"));
  EXPECT_TRUE(RemoveFile("replay\\STAGE01.RPY"));
  EXPECT_FALSE(fs::exists(root_ / "data" / "Replay" / "Stage01.rpy"));
  EXPECT_FALSE(RemoveFile("replay\\STAGE01.RPY"));

  EXPECT_TRUE(CreateDirectory("replay\\Old"));
  EXPECT_TRUE(fs::is_directory(root_ / "data" / "Replay" / "Old"));
  EXPECT_FALSE(CreateDirectory("REPLAY\\old"));  // already there
  EXPECT_FALSE(CreateDirectory("missing\\deeper"));
}

TEST_F(DataFolderTest, CurrentDirectoryChanges) {
  const std::string data = CurrentDirectory();
  // Compared with the canonical path, since the temporary folder's path may resolve differently; a
  // failed change leaves the directory as it was.
  EXPECT_EQ(fs::path(data), fs::canonical(root_ / "data"));
  EXPECT_FALSE(SetCurrentDirectory((root_ / "missing").string()));
  EXPECT_EQ(CurrentDirectory(), data);
}

// The result ends in '/' and names the folder holding the test_platform binary.
TEST(ProgramDirectoryTest, IsTheFolderOfThisProgram) {
  const std::string directory = ProgramDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '/');
  EXPECT_TRUE(fs::exists(directory + "test_platform"));
}

}  // namespace
}  // namespace platform
