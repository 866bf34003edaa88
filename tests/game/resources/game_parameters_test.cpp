/*
 * Tests the saved record against files in a scratch working directory: the defaults at each table
 * index, the stage-variable block that SetDefaults creates, and the 13-byte save file that Load
 * reads and Save writes. The fixture moves the current directory into a fresh temporary folder
 * holding DataE, so DataE\SaveData.dat resolves inside that folder. Message boxes go to a hook
 * instead of being shown. Load is driven by a table of file contents, results, resulting fields
 * and the one expected box text. Save is checked byte for byte and then by loading its output
 * back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/resources/game_parameters.h"
#include "platform/file.h"
#include "platform/message_box.h"

namespace {

namespace fs = std::filesystem;

// The record read from and written to files in a scratch folder that is
// the current directory; message boxes are collected.
class GameParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    std::random_device random;
    // The random suffix keeps runs that overlap in time from sharing one folder.
    dir_ = fs::temp_directory_path() / ("halvo_save_" + std::to_string(random()));
    fs::create_directories(dir_ / "DataE");
    fs::current_path(dir_);
    // The platform path cache is flushed after each change of directory or files, so the code
    // under test sees the new state.
    platform::FlushPathCache();
    // Each box is recorded and answered with OK at once, so no dialog waits for input.
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      boxes_.push_back(box);
      return static_cast<int>(platform::kIdOk);
    });
    record_.SetDefaults();
  }
  void TearDown() override {
    // The hook is removed and the old directory restored before the folder is deleted, so the
    // folder is no longer the working directory when it is removed.
    platform::SetMessageBoxHook({});
    fs::current_path(previous_);
    fs::remove_all(dir_);
    platform::FlushPathCache();
  }

  void WriteSave(const std::string& bytes) {
    // Truncating makes a shorter write replace an older, longer file instead of overlaying it.
    std::ofstream out(dir_ / "DataE" / "SaveData.dat", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    platform::FlushPathCache();
  }
  std::string ReadSave() const {
    std::ifstream in(dir_ / "DataE" / "SaveData.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path previous_;
  fs::path dir_;
  std::vector<platform::MessageBoxRequest> boxes_;
  CGameParameters record_;
};

TEST_F(GameParametersTest, DefaultsSitAtTheirIndexes) {
  // The first and last value of every role, so a value slipped out of line
  // shows at the boundary where it happened.
  struct Entry {
    int index;
    int32_t value;
  };
  const Entry entries[] = {
      {0, 6000},     {1, 6400},     {59, 31500},    {60, 32000},  {61, 50000},  {62, 100000},
      {120, 11700000}, {121, 99999999}, {122, 10000}, {123, 30},    {124, 113},   {125, 210},
      {126, 113},    {127, 115},    {129, 115},     {130, 17},    {132, 232},   {133, 16},
      {135, 16},     {136, 19},     {138, 39},      {139, 30},    {141, 239},   {142, 280},
      {144, 400},    {145, 6},      {146, 4},       {153, 3},     {154, 0},     {163, 9},
      {164, 8},      {165, 9},      {166, 34},      {175, 233},   {176, 40},    {182, 30},
      {185, 0},      {186, 1200},   {191, -3000},   {195, -100},  {196, 400},   {201, -1500},
      {205, -50},    {211, 1},      {216, 60},      {224, 75},    {226, 15},    {231, 40},
      {234, 60},     {236, 4000},   {244, 10000},   {245, 110},   {246, 5},     {251, 30},
      {256, 1},      {264, 1},      {265, 0},       {266, 0},     {275, 0},     {276, 0},
      {284, 58},     {285, 0},      {286, 1000},    {287, 1000},  {288, 9000},
  };
  // The index is streamed with the failure so a mismatch names its entry.
  for (const Entry& e : entries) EXPECT_EQ(record_.table[e.index], e.value) << "index " << e.index;
  EXPECT_EQ(record_.fullScreen, 1);
  EXPECT_EQ(record_.firstClearFlag, 0);
  EXPECT_EQ(record_.secondClearFlag, 0);
  EXPECT_EQ(record_.recordScore[0], 0);
  EXPECT_EQ(record_.recordScore[1], 0);
  EXPECT_EQ(record_.currentRecord, 0);
  // The block was allocated by SetDefaults in SetUp, and all kStageVariableCount entries start at
  // zero.
  ASSERT_NE(record_.GetStageVariables(), nullptr);
  for (int i = 0; i < kStageVariableCount; ++i) EXPECT_EQ(record_.stageVariables[i], 0);
}

TEST_F(GameParametersTest, StageVariablesExistOnlyAfterSetDefaults) {
  CGameParameters fresh;
  // A record never given defaults has no block, and clearing it must touch no memory.
  EXPECT_EQ(fresh.GetStageVariables(), nullptr);
  fresh.ClearStageVariables();  // nothing to clear, nothing happens

  record_.stageVariables[0] = 5;
  record_.stageVariables[127] = -5;
  // A second SetDefaults zeroes the existing block again; the first and last entries show this.
  record_.SetDefaults();
  EXPECT_EQ(record_.stageVariables[0], 0);
  EXPECT_EQ(record_.stageVariables[127], 0);
}

TEST_F(GameParametersTest, Load) {
  // The layout as the cases read it: bytes 0–1 hold the type sd, byte 2 the first flag, byte 3 the
  // second flag, bytes 4–7 and 8–11 the two scores in little-endian order, and byte 12 full
  // screen. Here 10 27 00 00 gives 10000.
  const std::string example("sd\x01\x00\x10\x27\x00\x00\x00\x00\x00\x00\x00", 13);
  struct Case {
    const char* name;
    std::string bytes;  // empty name of file: no file at all
    bool exists;
    int result;
    uint8_t first, second, fullScreen;
    int32_t record0, record1;
    std::string box;  // "" for none
  };
  // In the second case, 0x07 and 0x80 each become flag 1, FF FF FF FF reads as -1, 00 CA 9A 3B as
  // 1000000000, and 0x02 makes full screen 1. A failed type check returns 1 and leaves the
  // defaults, including full screen 1; a missing file also returns 1 but shows no box.
  const Case cases[] = {
      {"the example", example, true, 0, 1, 0, 0, 10000, 0, ""},
      {"nonzero bytes read as flags, scores signed",
       std::string("sd\x07\x80\xFF\xFF\xFF\xFF\x00\xCA\x9A\x3B\x02", 13), true, 0, 1, 1, 1, -1,
       1000000000, ""},
      {"five bytes keep the defaults", std::string("sd\x01\x01\x01", 5), true, 0, 0, 0, 1, 0, 0,
       ""},
      {"longer file: the first 13 bytes count", example + "zz", true, 0, 1, 0, 0, 10000, 0, ""},
      {"upper-case type", "SD" + example.substr(2), true, 1, 0, 0, 1, 0, 0,
       "DataE\\SaveData.datにおいて、FileTypeの照合に失敗しました。"},
      {"one byte", "s", true, 1, 0, 0, 1, 0, 0,
       "DataE\\SaveData.datにおいて、FileTypeの取得に失敗しました。"},
      {"empty file", "", true, 1, 0, 0, 1, 0, 0,
       "DataE\\SaveData.datにおいて、FileTypeの取得に失敗しました。"},
      {"no file", "", false, 1, 0, 0, 1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    // Each case starts from defaults with no file present, so any field Load leaves alone shows
    // its default value.
    record_.SetDefaults();
    fs::remove(dir_ / "DataE" / "SaveData.dat");
    platform::FlushPathCache();
    if (c.exists) WriteSave(c.bytes);

    EXPECT_EQ(record_.Load(kSaveDataPath), c.result);
    EXPECT_EQ(record_.firstClearFlag, c.first);
    EXPECT_EQ(record_.secondClearFlag, c.second);
    EXPECT_EQ(record_.fullScreen, c.fullScreen);
    EXPECT_EQ(record_.recordScore[0], c.record0);
    EXPECT_EQ(record_.recordScore[1], c.record1);
    if (c.box.empty()) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].textUtf8, c.box);
      EXPECT_EQ(boxes_[0].captionUtf8, "Error");
      EXPECT_EQ(boxes_[0].style, platform::kMbOk | platform::kMbIconError);
    }
  }
}

TEST_F(GameParametersTest, SaveWritesThirteenBytesWithFlagsAsOne) {
  // Forty bytes are written first, so a 13-byte result proves the file was truncated.
  WriteSave(std::string(40, 'x'));  // a longer file is replaced
  record_.secondClearFlag = 5;
  record_.recordScore[0] = 10000;
  record_.recordScore[1] = -2;
  record_.fullScreen = 0;
  record_.currentRecord = 777;  // not saved

  EXPECT_EQ(record_.Save(kSaveDataPath), 0);
  // Flag 5 is written as 01, 10000 as 10 27 00 00, and -2 as FE FF FF FF.
  EXPECT_EQ(ReadSave(), std::string("sd\x00\x01\x10\x27\x00\x00\xFE\xFF\xFF\xFF\x00", 13));
  EXPECT_TRUE(boxes_.empty());

  CGameParameters loaded;
  loaded.SetDefaults();
  EXPECT_EQ(loaded.Load(kSaveDataPath), 0);
  EXPECT_EQ(loaded.secondClearFlag, 1);
  EXPECT_EQ(loaded.recordScore[1], -2);
  EXPECT_EQ(loaded.fullScreen, 0);
  // currentRecord keeps its default of 0 because the file has no field for it.
  EXPECT_EQ(loaded.currentRecord, 0);
}

TEST_F(GameParametersTest, SaveIntoAMissingFolderReportsBothFailures) {
  // The folder Nowhere does not exist, so opening fails. Save returns 0 here while reporting both
  // the open failure and the write failure, under a different caption from Load's type errors.
  EXPECT_EQ(record_.Save("Nowhere\\SaveData.dat"), 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].textUtf8, "Nowhere\\SaveData.datを開けませんでした。");
  EXPECT_EQ(boxes_[1].textUtf8, "Nowhere\\SaveData.datにおいて書き込みエラー");
  for (const auto& box : boxes_) {
    EXPECT_EQ(box.captionUtf8, "エラー");
    EXPECT_EQ(box.style, platform::kMbOk | platform::kMbIconError);
  }
}

}  // namespace
