/*
 * Tests the image table against picture files written into a scratch directory. Define reads a
 * definition file that assigns ids in file order. LoadList loads a list's whole set at once,
 * releasing ids that are not in it and keeping those that stay. ReserveList followed by repeated
 * LoadNext calls does the same work one picture per call, and Load reads a single id immediately.
 * Failures appear as message boxes, collected by a hook, and as stderr lines. Loaded shows which
 * ids hold pixels, and Resident shows which ids the table counts in its current set.
 */
#include "game/resources/image_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_table_files.h"
#include "platform/message_box.h"
#include "tests/engine/core/scratch_directory.h"

namespace {

class ImageTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each box is recorded and answered with OK, so failures can be compared as text without
    // blocking.
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      boxes_.push_back(box);
      return static_cast<int>(platform::kIdOk);
    });
    // Four ids: three pictures and one without a path.
    WriteDataFile("Image/DefineImage.txt",
                  "#setimagemax:4;\r\n"
                  "#setimage:Image\\a.qvi;\r\n"
                  "#setimage:Image\\b.qvi;\r\n"
                  "#setimage:Image\\c.qvi;\r\n");
    // The pictures differ in size and format: b is 3 wide, which the kept-pointer check reads
    // back, and c is the file later removed to force open failures.
    ASSERT_TRUE(WriteImageFile("Image/a.qvi", kPXLFormatColor, 2, 2, 0xFF102030u));
    ASSERT_TRUE(WriteImageFile("Image/b.qvi", kPXLFormatRGBA, 3, 1, 0x80404040u));
    ASSERT_TRUE(WriteImageFile("Image/c.qvi", kPXLFormatColor, 1, 1, 0xFFFFFFFFu));
  }
  void TearDown() override { platform::SetMessageBoxHook({}); }

  // Returns the box texts collected so far and empties the list, so each check sees only the boxes
  // raised since the previous call.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& box : boxes_) texts.push_back(box.textUtf8);
    boxes_.clear();
    return texts;
  }
  // Which ids hold pictures, as a string of 0 and 1.
  std::string Loaded() const {
    std::string s;
    for (int32_t id = 0; id < table_.GetCount(); ++id) s += table_.HasPixels(id) ? '1' : '0';
    return s;
  }
  std::string Resident() const {
    std::string s;
    // This can differ from Loaded: after ReserveList it shows the reserved ids while the pixels
    // still belong to the old set.
    for (int32_t id = 0; id < table_.GetCount(); ++id) s += table_.IsResident(id) ? '1' : '0';
    return s;
  }
  static void RemovePictures() {
    for (const char* name : {"Image/a.qvi", "Image/b.qvi", "Image/c.qvi"})
      std::filesystem::remove(name);
    platform::FlushPathCache();
  }

  ScratchDirectory scratch_;
  std::vector<platform::MessageBoxRequest> boxes_;
  CImageTable table_;
};

TEST_F(ImageTableTest, DefinitionGivesIdsInFileOrder) {
  table_.Define(kImageListPath);
  EXPECT_TRUE(table_.IsDefined());
  EXPECT_EQ(table_.GetCount(), 4);
  EXPECT_STREQ(table_.GetPath(1)->GetText(), "Image\\b.qvi");
  // The fourth id has no setimage line, so its path is empty text; id 4 is past the count and has
  // no path object at all.
  EXPECT_STREQ(table_.GetPath(3)->GetText(), "");
  EXPECT_EQ(table_.GetPath(4), nullptr);
  EXPECT_EQ(Resident(), "0000");
  EXPECT_TRUE(Texts().empty());
}

TEST_F(ImageTableTest, ListsBeforeDefineChangeNothing) {
  WriteDataFile("list.txt", "#loadimage:0;");
  // Without a definition, both list calls return 1.
  EXPECT_EQ(table_.LoadList("list.txt"), 1);
  EXPECT_EQ(table_.ReserveList("list.txt"), 1);
  EXPECT_FALSE(table_.IsDefined());
  EXPECT_EQ(table_.GetCount(), 0);
  EXPECT_TRUE(Texts().empty());  // the list was not even read
}

TEST_F(ImageTableTest, LoadListLoadsTheSetAndKeepsWhatStays) {
  table_.Define(kImageListPath);
  // Repeated ids and the numbers after the first on a line add no ids and raise no box; only ids 0
  // and 1 load.
  WriteDataFile("first.txt", "#loadimage:0;\r\n#loadimage:1,5,6;\r\n#loadimage:0;\r\n");
  WriteDataFile("second.txt", "#loadimage:1;\r\n#loadimage:2;\r\n");
  EXPECT_EQ(table_.LoadList("first.txt"), 0);
  EXPECT_EQ(Loaded(), "1100");
  EXPECT_EQ(Resident(), "1100");
  const PXLImageInfo* kept = table_.GetImage(1)->GetImageInfo();
  EXPECT_EQ(kept->width, 3);

  // The same list again reads no file: the pictures are gone from disk.
  RemovePictures();
  EXPECT_EQ(table_.LoadList("first.txt"), 0);
  EXPECT_EQ(Loaded(), "1100");
  EXPECT_TRUE(Texts().empty());

  // The next set keeps id 1 as it is, releases id 0 and fails on id 2.
  EXPECT_EQ(table_.LoadList("second.txt"), 0);
  EXPECT_EQ(Loaded(), "0100");
  // The image info pointer is unchanged, so id 1 was neither released nor read again.
  EXPECT_EQ(table_.GetImage(1)->GetImageInfo(), kept);
  EXPECT_EQ(Resident(), "0100");
  // Id 2 fails because its file was removed above.
  EXPECT_EQ(Texts(), std::vector<std::string>{"Image\\c.qviを開けませんでした。"});
}

TEST_F(ImageTableTest, AListNamingNothingReleasesEverything) {
  table_.Define(kImageListPath);
  WriteDataFile("all.txt", "#loadimage:0;#loadimage:1;#loadimage:2;");
  WriteDataFile("none.txt", "// nothing\r\n");
  table_.LoadList("all.txt");
  EXPECT_EQ(Loaded(), "1110");
  // Reserving an empty list returns 0 and only records the new set.
  EXPECT_EQ(table_.ReserveList("none.txt"), 0);
  EXPECT_EQ(Loaded(), "1110");  // reserving releases nothing yet
  // With nothing to load, the first LoadNext performs the releases and returns 1 straight away.
  EXPECT_EQ(table_.LoadNext(), 1);
  EXPECT_EQ(Loaded(), "0000");
}

TEST_F(ImageTableTest, LoadNextLoadsOnePicturePerCall) {
  table_.Define(kImageListPath);
  WriteDataFile("a.txt", "#loadimage:0;");
  WriteDataFile("reserve.txt", "#loadimage:1;\r\n#loadimage:2;\r\n");
  table_.LoadList("a.txt");
  EXPECT_EQ(table_.ReserveList("reserve.txt"), 0);
  // The cursor starts at the beginning of the reserved set.
  EXPECT_EQ(table_.GetCursor(), 0);
  EXPECT_EQ(Resident(), "0110");
  EXPECT_EQ(Loaded(), "1000");

  // Releasing id 0 costs no call of its own.
  EXPECT_EQ(table_.LoadNext(), 0);
  EXPECT_EQ(Loaded(), "0100");
  EXPECT_EQ(table_.LoadNext(), 0);
  EXPECT_EQ(Loaded(), "0110");
  // A return of 1 means nothing is left to load, and later calls keep returning it.
  EXPECT_EQ(table_.LoadNext(), 1);
  EXPECT_EQ(table_.LoadNext(), 1);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(ImageTableTest, MissingFilesAreReportedAndLeftOut) {
  table_.Define(kImageListPath);
  std::filesystem::remove("Image/b.qvi");
  platform::FlushPathCache();
  WriteDataFile("list.txt", "#loadimage:1;\r\n#loadimage:3;\r\n");
  EXPECT_EQ(table_.LoadList("list.txt"), 0);
  EXPECT_EQ(Resident(), "0000");
  const std::vector<std::string> expected = {"Image\\b.qviを開けませんでした。",
                                             "を開けませんでした。"};
  EXPECT_EQ(Texts(), expected);

  EXPECT_EQ(table_.ReserveList("list.txt"), 0);
  EXPECT_EQ(table_.LoadNext(), 0);  // id 1 fails, still one file per call
  EXPECT_EQ(Texts().size(), 1u);
  // The failed id 1 is dropped, while id 3 still counts as resident until its turn comes.
  EXPECT_EQ(Resident(), "0001");
}

// A picture that does not decode shows no box, but the debugger output
// names it and the reason; so does one that cannot be opened.
TEST_F(ImageTableTest, PicturesThatFailToLoadGetOneStderrLineEach) {
  table_.Define(kImageListPath);
  std::ifstream in("Image/a.qvi", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Keeping half the bytes means the file opens but does not decode.
  WriteDataFile("Image/a.qvi", whole.substr(0, whole.size() / 2));
  std::filesystem::remove("Image/c.qvi");
  platform::FlushPathCache();
  WriteDataFile("list.txt", "#loadimage:0;\r\n#loadimage:1;\r\n#loadimage:2;\r\n");
  ::testing::internal::CaptureStderr();
  table_.LoadList("list.txt");
  const std::string lines = ::testing::internal::GetCapturedStderr();
  // There is one stderr line per failure, in list order, while only the file that could not be
  // opened gets a box.
  EXPECT_EQ(lines, "halvo: Image\\a.qvi: 画像ファイルを開けませんでした。\n"
                   "halvo: Image\\c.qvi: cannot open the file\n");
  EXPECT_EQ(Texts(), std::vector<std::string>{"Image\\c.qviを開けませんでした。"});
}

TEST_F(ImageTableTest, IdsOutsideTheTableAreReported) {
  WriteDataFile("Image/DefineImage.txt",
                "#setimagemax:1;\r\n#setimage:Image\\a.qvi;\r\n#setimage:Image\\b.qvi;\r\n");
  table_.Define(kImageListPath);
  EXPECT_EQ(table_.GetCount(), 1);
  WriteDataFile("list.txt", "#loadimage:0;\r\n#loadimage:1;\r\n#loadimage:7;\r\n");
  table_.LoadList("list.txt");
  EXPECT_EQ(Loaded(), "1");
  const std::vector<std::string> expected = {
      "Image\\DefineImage.txt  5行目 設定数を超えました",
      "list.txt  3行目 設定数を超えました",
      "list.txt  5行目 設定数を超えました",
  };
  EXPECT_EQ(Texts(), expected);
  // Load rejects ids outside the table by returning 1, with no box.
  EXPECT_EQ(table_.Load(1), 1);
  EXPECT_EQ(table_.Load(-1), 1);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(ImageTableTest, LoadReadsOnePictureNow) {
  table_.Define(kImageListPath);
  EXPECT_EQ(table_.Load(2), 0);
  EXPECT_EQ(Resident(), "0010");
  const PXLImageInfo* first = table_.GetImage(2)->GetImageInfo();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(table_.Load(2), 0);  // read again
  EXPECT_NE(table_.GetImage(2)->GetImageInfo(), nullptr);

  RemovePictures();
  // Once the file is gone, Load returns 1 and the id is no longer resident.
  EXPECT_EQ(table_.Load(2), 1);
  EXPECT_EQ(Resident(), "0000");
  EXPECT_EQ(Texts(), std::vector<std::string>{"Image\\c.qviを開けませんでした。"});
}

TEST_F(ImageTableTest, MissingDefinitionLeavesAnEmptyDefinedTable) {
  std::filesystem::remove("Image/DefineImage.txt");
  platform::FlushPathCache();
  table_.Define(kImageListPath);
  // A definition file that cannot be opened still leaves the table defined, so lists are read
  // afterwards.
  EXPECT_TRUE(table_.IsDefined());
  EXPECT_EQ(table_.GetCount(), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].textUtf8, "Image\\DefineImage.txtを開けませんでした。");
  EXPECT_EQ(boxes_[0].captionUtf8, "エラー");
  EXPECT_EQ(boxes_[0].style, platform::kMbOk | platform::kMbIconError);
  WriteDataFile("list.txt", "#loadimage:0;");
  EXPECT_EQ(table_.ReserveList("list.txt"), 0);
  // Id 0 lies outside the empty table, so nothing is reserved and LoadNext has nothing to do.
  EXPECT_EQ(table_.LoadNext(), 1);
}

}  // namespace
