// halvo-pack check on the sample game's data: the data as built passes, and
// each small fault put into a copy of it is reported on its own line with
// its file, line and column.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pack_tool_runner.h"

namespace {

using pack_test::ReadText;
using pack_test::RunPack;
using pack_test::ScratchFolder;

// One change to one file of the copied sample data. Edits run in list order, so a later edit to
// the same file sees the text the earlier one left. A non-empty find that is not in the file fails
// the case in FaultyData.
struct Edit {
  const char* file;
  const char* find;     // replaced once; empty writes the file anew
  const char* replace;  // CR LF line ends, as the built data has them
};

// One parameter of PackCheckFaultTest. name becomes the test's name, edits go to FaultyData, and
// expected is compared whole and in order with the lines of standard output, so an extra, missing
// or reordered report fails the case.
struct CheckCase {
  const char* name;
  std::vector<Edit> edits;
  std::vector<const char*> expected;  // every line the check prints
};

// gtest calls this to show a parameter in failure output; printing only the name keeps the edit
// and expected vectors out of the message.
void PrintTo(const CheckCase& checkCase, std::ostream* out) { *out << checkCase.name; }

// A copy of the built sample data with the case's edits.
std::string FaultyData(const ScratchFolder& folder, const std::vector<Edit>& edits) {
  const std::string data = folder.File("data");
  // Edits go to this copy, never to HALVO_SAMPLE_DATA itself, so SampleDataPasses and the other
  // cases still see the data as built.
  std::filesystem::copy(HALVO_SAMPLE_DATA, data, std::filesystem::copy_options::recursive);
  for (const Edit& edit : edits) {
    const std::string path = data + "/" + edit.file;
    std::string text = ReadText(path);
    // An empty find makes the file exactly replace; the MissingFilesAndPicturesThatDoNotDecode
    // case uses this to write "not a picture" in place of a picture's bytes.
    if (edit.find[0] == '\0') {
      text = edit.replace;
    } else {
      // Only the first match is replaced. In SyntaxOfStatements one line becomes four, which moves
      // every later line of that file down by three.
      const size_t at = text.find(edit.find);
      // A missing anchor is reported, but the file is still written back unchanged, so the case
      // then usually fails on the output lines as well.
      EXPECT_NE(at, std::string::npos) << edit.file << " lacks " << edit.find;
      if (at != std::string::npos) text.replace(at, std::string(edit.find).size(), edit.replace);
    }
    // Binary mode writes the CR LF of replace byte for byte; text mode could turn each "\n" into
    // "\r\n" on some platforms and move the columns the check reports.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  return data;
}

// Splits on '\n' and keeps any '\r' before it. Text after the last newline is dropped, so "a\nb\n"
// and "a\nb\nc" both give {"a", "b"}, and "" gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The unchanged data must give no reports on standard output and exit status 0. Standard error is
// shown only when the status check fails.
TEST(PackCheckTest, SampleDataPasses) {
  ScratchFolder folder;
  const auto result = RunPack(folder, {"check", HALVO_SAMPLE_DATA});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
}

// A data folder that does not exist is refused with status 1 and a message on standard error, not
// with a list of faults.
TEST(PackCheckTest, MissingFolderIsRefused) {
  ScratchFolder folder;
  const auto result = RunPack(folder, {"check", folder.File("nowhere")});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("cannot enter the data folder"), std::string::npos);
}

class PackCheckFaultTest : public testing::TestWithParam<CheckCase> {};

TEST_P(PackCheckFaultTest, ReportsTheFaultWhereItIs) {
  ScratchFolder folder;
  const std::string data = FaultyData(folder, GetParam().edits);
  const auto result = RunPack(folder, {"check", data});
  // Copying into std::string makes EXPECT_EQ compare text rather than pointers, and it prints both
  // vectors when they differ.
  std::vector<std::string> expected(GetParam().expected.begin(), GetParam().expected.end());
  EXPECT_EQ(Lines(result.out), expected);
  // Status 1 is expected even for cases whose only reports say "the game ignores it", so any
  // report at all fails the check.
  EXPECT_EQ(result.exitStatus, 1);
}

// Reports give the path relative to the data folder with '/', then a 1-based line and column. In
// "#setbgmusicid:3,4;", ',' is column 16: '#' is 1, the keyword takes 2–13, ':' is 14 and '3' is
// 15. The two leading spaces put the line-8 report at column 3. Reports are not in edit order:
// SurplusEntries lists Sprite/Enemy.txt first.
const CheckCase kCases[] = {
    {"SyntaxOfStatements",
     {{"DataA/01_StageSetting.txt", "#setbgmusicid:3;",
       "setbgmusicid:3;\r\n#setbgmusik:3;\r\n  #setbgmusicid 3;\r\n#setbgmusicid:3,4;"}},
     {"DataA/01_StageSetting.txt:6:1: statement ignored: 'setbgmusicid' where "
      "'#keyword:arguments;' was expected",
      "DataA/01_StageSetting.txt:7:1: unknown keyword 'setbgmusik'; expected one of: setmapdata "
      "setimageload setsoundload setbgimageid setbgmusicid setstartpoint setstagetitleid "
      "setmcspriteid setcharacter seteventbefore seteventafter settimethreshold setobjm_mo "
      "setobjm_sc setobjm_sb setobjm_ec setobjm_eb setobjm_it setobjm_ef setobjm_ea loadreplay "
      "savereplay setreplaytime setnextscene",
      "DataA/01_StageSetting.txt:8:3: expected ':' after '#setbgmusicid3', found the end of the "
      "statement",
      "DataA/01_StageSetting.txt:9:16: unused text ',4' after the arguments of '#setbgmusicid'; "
      "the game ignores it"}},
    {"CommentCutsAStatementWithoutSemicolon",
     {{"DataA/01_ImageLoad.txt", "#loadimage:2;", "#loadimage:2 // two\r\n"}},
     {"DataA/01_ImageLoad.txt:3:1: missing ';' before the '//' comment; the rest of the comment "
      "is read as the next statement",
      "DataA/01_ImageLoad.txt:3:17: statement ignored: 'two' where '#keyword:arguments;' was "
      "expected"}},
    {"SurplusEntries",
     {{"DataA/01_ImageLoad.txt", "#loadimage:2;", "#loadimage:999;"},
      {"Sprite/Enemy.txt", "#setchnlnum:1;", "#setchnlnum:0;"}},
     {"Sprite/Enemy.txt:5:1: more entries than the count set before allows; this one is ignored",
      "DataA/01_ImageLoad.txt:3:1: image 999 is not defined in Image/DefineImage.txt"}},
    {"UndefinedReferences",
     {{"Sprite/Enemy.txt", "#setplaneid:20;", "#setplaneid:300;"},
      {"Sprite/Enemy.txt", "#setchannel:2,10,0,1;", "#setchannel:2,10,0,2;"},
      {"Object/Obj_EC.txt", "#setbase:0,2,1,", "#setbase:0,9,999,"},
      {"Object/Obj_EC.txt", "#setetc:0,1000,-1,100,", "#setetc:0,1000,6,141,"},
      {"DataA/01_StageSetting.txt", "#setbgimageid:13;", "#setbgimageid:268;"},
      {"DataA/01_StageSetting.txt", "#setstagetitleid:140;", "#setstagetitleid:900;"}},
     {"Sprite/Enemy.txt:1:13: image 300 is not defined; Image/DefineImage.txt defines 0 to 267",
      "Sprite/Enemy.txt:5:20: cell 2 does not exist; #setrectnum gives cells 0 to 1",
      "Object/Obj_EC.txt:4:12: motion 9 is not defined; Motion/DefineMotion.txt defines 0 to 5",
      "Object/Obj_EC.txt:4:14: sprite 999 is not defined; Sprite/DefineSprite.txt defines 0 to "
      "256",
      "Object/Obj_EC.txt:8:16: item type 6 is not defined; Object/Obj_IT.txt defines 0 to 5",
      "Object/Obj_EC.txt:8:18: effect type 141 is not defined; Object/Obj_EF.txt defines 0 to 140",
      "DataA/01_StageSetting.txt:5:15: image 268 is not defined; Image/DefineImage.txt defines 0 "
      "to 267",
      "DataA/01_StageSetting.txt:8:18: effect type 900 is not defined; Object/Obj_EF.txt defines 0 "
      "to 140"}},
    {"EventScript",
     {{"DataC/90_Script.txt", "#playbgm:18;", "#playbgm:99;\r\n#playmusic:3;\r\n#waittime:3,4;"},
      {"DataC/90_Script.txt", "#objectcreate:0,41,", "#objectcreate:0,141,"}},
     {"DataC/90_Script.txt:3:1: sound 99 is not defined; Sound/DefineSound.txt defines 0 to 56",
      "DataC/90_Script.txt:4:1: unknown keyword 'playmusic'; the statement is ignored",
      "DataC/90_Script.txt:5:12: unused text ',4' after the arguments; the game ignores it",
      "DataC/90_Script.txt:7:1: effect type 141 is not defined; Object/Obj_EF.txt defines 0 to "
      "140"}},
    {"MissingFilesAndPicturesThatDoNotDecode",
     {{"Image/DefineImage.txt", "#setimage:Image\\DigitsSmall.qvi;", "#setimage:Image\\None.qvi;"},
      {"Image/DigitsMedium.qvi", "", "not a picture"},
      {"DataA/01_StageSetting.txt", "#setnextscene:9000;", "#setnextscene:1102;"},
      {"Sprite/DefineSprite.txt", "#setsprite:Sprite\\Enemy.txt;", "#setsprite:Sprite\\Enemi.txt;"}},
     {"Image/DefineImage.txt:4:11: the picture 'Image/DigitsMedium.qvi' does not decode: "
      "\"画像ファイルを開けませんでした。\"",
      "Image/DefineImage.txt:5:11: the picture 'Image/None.qvi' is missing",
      "Image/DefineImage.txt:256:11: the picture 'Image/DigitsMedium.qvi' does not decode: "
      "\"画像ファイルを開けませんでした。\"",
      "Sprite/DefineSprite.txt:4:12: the file 'Sprite/Enemi.txt' named here is missing",
      "DataA/01_StageSetting.txt:19:15: the file 'DataA/02_StageSetting.txt' named here is "
      "missing"}},
    {"SceneNumbersOutsideTheCatalogue",
     {{"DataA/01_StageSetting.txt", "#setnextscene:9000;", "#setnextscene:1500;"}},
     {"DataA/01_StageSetting.txt:19:15: scene 1500 does not exist; expected a scene number of the "
      "catalogue (0, 1001-1002, 1101-1110, 1201-1206, 1901-1912, 1991-1992, 2001-2002, 2101-2110, "
      "2201-2206, 2901-2912, 2991-2992, 3001, 3201, 3901-3902, 3991, 9000-9004, 9009, 9991)"}},
    {"MotionAndTypeFileKeywords",
     {{"Motion/Drift.txt", "#stop:;", "#stopp:;"},
      {"Object/Obj_EC.txt", "#setpatternmax:2;", "#setpatternmax:2;\r\n#setbse:1;"}},
     {"Motion/Drift.txt:3:1: unknown keyword 'stopp'; the statement is ignored",
      "Object/Obj_EC.txt:4:1: unknown keyword 'setbse'; the statement is ignored"}},
};

// The test's name comes from each case's name, so names must be unique and use only letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Faults, PackCheckFaultTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CheckCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
