/*
 * Tests the command-file reader. Each case writes a script to a scratch directory and reads it
 * with a table of keyword handlers. It then checks what the handlers recorded and the text of each
 * message box the reader raised. SetUp routes message boxes into boxes_ with an OK answer and
 * TearDown removes that hook, so no real dialog appears. Later cases install a CommandDiagnostics
 * sink through SetCommandDiagnostics, which replaces the boxes with reports of real line and
 * column positions. Each of those cases restores the previous sink afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/command_file.h"
#include "engine/core/file_object.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "scratch_directory.h"

namespace {

// One statement as a handler saw it: the keyword text, the reader's line value, and either the
// integers or the word, depending on which handler recorded it. The defaulted equality lets whole
// vectors be compared at once.
struct Statement {
  std::string keyword;
  // The reader's own counter as a number. Message boxes print the same value in hexadecimal, so 11
  // here is "B" there.
  uint32_t line;
  std::vector<int32_t> numbers;
  std::u16string word;
  bool operator==(const Statement&) const = default;
};

class CommandFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook answers OK to each box so reading goes on, and boxes_ keeps the full request for
    // checks on caption and style.
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& request) {
      boxes_.push_back(request);
      return platform::kIdOk;
    });
  }
  // An empty hook is installed so the captured this does not outlive the fixture.
  void TearDown() override { platform::SetMessageBoxHook({}); }

  // Reads comma-separated integers up to the end of the statement.
  static void ReadNumbers(EStreamWideString& arguments, Statement& statement) {
    // Each pass reads one integer and then at most one comma. On "1,2" this yields 1, then 2, and
    // stops at the statement's end.
    while (!arguments.IsAtEnd()) {
      statement.numbers.push_back(arguments.GetInteger32(0));
      arguments.SkipOneOf(u",");
    }
  }

  // Writes the bytes to cmd.txt and reads it with the keywords "a",
  // "setvalue" (integers) and "setpath" (a word).
  void Read(std::string_view bytes) {
    // Each call overwrites cmd.txt, so one fixture can read several scripts in turn, as the
    // table-driven cases do.
    scratch_.WriteFile("cmd.txt", bytes);
    auto numbers = [this](EStreamWideString& arguments, CommandFileContext& context) {
      // The keyword comes back in lower case: "#SetValue" below is recorded as "setvalue".
      Statement s{context.GetKeyword().GetText(), context.GetLine(), {}, {}};
      ReadNumbers(arguments, s);
      read_.push_back(s);
    };
    auto word = [this](EStreamWideString& arguments, CommandFileContext& context) {
      read_.push_back({context.GetKeyword().GetText(), context.GetLine(), {},
                       std::u16string(arguments.GetWord().GetView())});
    };
    // Both integer keywords share one handler. Any other keyword falls to the reader's
    // unknown-keyword report.
    const CommandKeyword keywords[] = {{"a", numbers}, {"setvalue", numbers}, {"setpath", word}};
    CommandFileReader reader(keywords);
    reader.ReadFile("cmd.txt");
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_) texts.push_back(box.textUtf8);
    return texts;
  }

  ScratchDirectory scratch_;
  std::vector<platform::MessageBoxRequest> boxes_;
  std::vector<Statement> read_;
};

// Here each statement plus its CR LF advances the line value by two, so the eight statements sit
// at 1, 3, 5 up to 15. Boxes print these in hexadecimal, so 13 appears as "D". Radix suffixes
// decode as h hexadecimal, o octal, b binary and t decimal: 0FFh is 255, 17o is 15 and 101b is 5.
// White space inside arguments is dropped, so "a 01.bmp" is read as "a01.bmp".
TEST_F(CommandFileTest, CrLfFileWithArgumentsAndErrors) {
  Read(
      "#setvalue:1,2;\r\n"
      "#SetValue: 0FFh , 17o,101b ,12t,-30;\r\n"
      "#unknown:5;\r\n"
      "#setvalue:-5;\r\n"
      "#setvalue 5;\r\n"
      "#setpath:Image\\a 01.bmp;\r\n"
      "#setvalue: -6;\r\n"
      "#setvalue:7");
  // The four faulty statements are missing because an unknown keyword, a missing colon and a
  // leading minus are reported and given to no handler. "#setvalue:7" is still read although it
  // lacks a final ';'.
  const std::vector<Statement> expected = {
      {"setvalue", 1, {1, 2}, {}},
      {"setvalue", 3, {255, 15, 5, 12, -30}, {}},
      {"setpath", 11, {}, u"Image\\a01.bmp"},
      {"setvalue", 15, {7}, {}},
  };
  EXPECT_EQ(read_, expected);
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "cmd.txt  5行目 そんなコマンドないです",
                         "cmd.txt  7行目",  // ":-" is one token, not ":"
                         "cmd.txt  9行目",  // no ":" at all
                         "cmd.txt  D行目",  // white space vanishes before ":-" is cut
                     }));
  // Every syntax fault here shares one caption and an OK-only error style.
  for (const auto& box : boxes_) {
    EXPECT_EQ(box.captionUtf8, "文法エラー");
    EXPECT_EQ(box.style, platform::kMbOk | platform::kMbIconError);
  }
}

// Table-driven: each case reads its bytes and expects at most one unknown-keyword box, the one for
// "x".
TEST_F(CommandFileTest, LineCounter) {
  // Where the unknown keyword "x" is reported ("" for nowhere).
  struct Case {
    const char* name;
    std::string bytes;
    std::string line;
  };
  std::string fiveLines;
  for (int i = 0; i < 5; ++i) fiveLines += "#a:1;\r\n";
  // The counter is not a plain line count. After "#a:1;", a CR LF moves it by two and an LF by
  // one. Two leading blank CR LF lines move it by two in all, and a leading comment line counts
  // like one CR LF. Keywords match in any case, and text without a leading '#' is not taken as a
  // command.
  const Case cases[] = {
      {"first statement", "#x:1;", "1"},
      {"second CR LF line", "#a:1;\r\n#x:1;", "3"},
      {"second LF line", "#a:1;\n#x:1;", "2"},
      {"upper-case hexadecimal", fiveLines + "#x:1;", "B"},
      {"blank CR LF lines", "\r\n\r\n#x:1;", "3"},
      {"comment line", "// note\r\n#x:1;", "3"},
      {"comment after a statement", "#a:1; // note\r\n#x:1;", "4"},
      {"two on one line", "#a:1;#x:2;", "2"},
      {"no final semicolon", "#a:1;\r\n#x:1", "3"},
      // Without ";" the statement ends at "//"; the comment's rest starts
      // the next statement, which is not a command.
      {"comment swallows the next statement", "#a:1 // note\r\n#x:1;\r\n", ""},
      {"keyword in capitals", "#A:1;\r\n#X:1;", "3"},
      {"not a command", "a:1;\r\nx:1;", ""},
      {"empty file", "", ""},
      {"only comments", "// one\r\n\r\n//two", ""},
  };
  for (const Case& c : cases) {
    // boxes_ gathers across reads, so each case starts it empty. read_ is not checked here and may
    // grow.
    boxes_.clear();
    Read(c.bytes);
    std::vector<std::string> expected;
    if (!c.line.empty()) expected.push_back("cmd.txt  " + c.line + "行目 そんなコマンドないです");
    EXPECT_EQ(Texts(), expected) << c.name;
  }
}

// Known keywords also match in any case, and the handler still sees the lower-case text.
TEST_F(CommandFileTest, KnownKeywordInCapitalsIsRead) {
  Read("#SETVALUE:3;\r\n#SetPath:Image\\a01.bmp");
  EXPECT_EQ(read_, (std::vector<Statement>{{"setvalue", 1, {3}, {}},
                                           {"setpath", 3, {}, u"Image\\a01.bmp"}}));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CommandFileTest, MissingFileIsReportedAndReadAsEmpty) {
  // The path is given in the ANSI code page, and the box reports it back, as UTF-8, inside the
  // failure text.
  const std::string path = platform::Utf8ToAnsi("設定\\無い.txt");
  bool called = false;
  const CommandKeyword keywords[] = {
      {"a", [&](EStreamWideString&, CommandFileContext&) { called = true; }}};
  CommandFileReader(keywords).ReadFile(path.c_str());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].textUtf8, "設定\\無い.txtを開けませんでした。");
  EXPECT_EQ(boxes_[0].captionUtf8, "エラー");
  EXPECT_EQ(boxes_[0].style, platform::kMbOk | platform::kMbIconError);
  // A file that cannot be opened runs no handler and is treated as empty.
  EXPECT_FALSE(called);
}

TEST_F(CommandFileTest, SurplusMessageAndStoppingEarly) {
  scratch_.WriteFile("list.txt",
                     "#setitem:0;\r\n#setitem:1;\r\n#setitem:2;\r\n#end:0;\r\n#nothing:0;\r\n");
  int items = 0;
  const CommandKeyword keywords[] = {
      {"setitem",
       [&](EStreamWideString&, CommandFileContext& context) {
         // The first two statements count. The third calls ReportSurplus, which raises the surplus
         // box at its line value 5 and leaves items at 2.
         if (items == 2)
           context.ReportSurplus();
         else
           ++items;
       }},
      {"end", [](EStreamWideString&, CommandFileContext& context) { context.StopReading(); }},
  };
  CommandFileReader(keywords).ReadFile("list.txt");
  EXPECT_EQ(items, 2);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"list.txt  5行目 設定数を超えました"}));
  EXPECT_EQ(boxes_[0].captionUtf8, "文法エラー");
}

// 30 unknown keywords plus 5 missing colons make 35 errors. Because the summary counts 15 more,
// the checks hold for a kShownErrorsPerFile of 20. Errors past the limit are summed in one final
// box.
TEST_F(CommandFileTest, ErrorsBeyondTheShownOnesAreCountedInOneMessage) {
  // Errors of every kind count together, per file.
  std::string bytes;
  for (int i = 0; i < 30; ++i) bytes += "#x:1;";
  for (int i = 0; i < 5; ++i) bytes += "#a 1;";
  Read(bytes);
  const uint32_t shown = CommandFileContext::kShownErrorsPerFile;
  ASSERT_EQ(boxes_.size(), shown + 1);
  EXPECT_EQ(boxes_[0].textUtf8, "cmd.txt  1行目 そんなコマンドないです");
  EXPECT_EQ(boxes_[shown].textUtf8, "cmd.txt  ほかに 15 件のエラーがありました");
  EXPECT_EQ(boxes_[shown].captionUtf8, "文法エラー");

  // The next file starts with a fresh count; exactly the shown number
  // needs no summary.
  boxes_.clear();
  // Each "#x:1;" is five characters long, so this keeps exactly the first shown statements, each
  // with an unknown keyword.
  Read(bytes.substr(0, shown * 5));
  EXPECT_EQ(boxes_.size(), shown);
}

TEST_F(CommandFileTest, CountsAreCutToTheirLimitWithTheSurplusMessage) {
  // LimitCount passes 0 and 100 unchanged. It returns 100 for 101 and 2147483647, raising a
  // surplus box at their line values 3 and 4.
  scratch_.WriteFile("cmd.txt", "#n:0;#n:100;#n:101;#n:2147483647;");
  std::vector<int32_t> counts;
  const CommandKeyword keywords[] = {
      {"n", [&](EStreamWideString& arguments, CommandFileContext& context) {
         counts.push_back(context.LimitCount(arguments.GetInteger32(0), 100));
       }}};
  CommandFileReader(keywords).ReadFile("cmd.txt");
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 100, 100, 100}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"cmd.txt  3行目 設定数を超えました",
                                               "cmd.txt  4行目 設定数を超えました"}));
}

TEST_F(CommandFileTest, LoaderWordsItsOwnUnknownKeywordMessage) {
  scratch_.WriteFile("motion.txt", "#setwait:1;\r\n#BogusMove:2;");
  // With a null handler, "setwait" is read here without raising any box.
  const CommandKeyword keywords[] = {{"setwait", nullptr}};
  CommandFileReader reader(keywords);
  // This handler replaces the default box and gets the arguments after the colon, so it reads 2.
  // The keyword reaches it in lower case, and line value 3 is printed through FromHex.
  reader.SetUnknownKeywordHandler([](EStreamWideString& arguments, CommandFileContext& context) {
    EXPECT_EQ(arguments.GetInteger32(0), 2);
    ShowSyntaxError(context.GetPath() + "  " + context.GetKeyword() + "  " +
                    EString::FromHex(context.GetLine()) + EString::FromUtf8("行目"));
  });
  reader.ReadFile("motion.txt");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"motion.txt  bogusmove  3行目"}));
}

TEST_F(CommandFileTest, ReadsAFileObjectFromItsPosition) {
  const std::string bytes = platform::Utf8ToAnsi("#setpath:画像\\タイトル.qvi;");
  EMemoryFile file;
  // The ANSI bytes of the script become the file's contents. The Japanese word is decoded to
  // UTF-16, so it compares equal to the u"" literal.
  file.Open(const_cast<char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  std::u16string word;
  const CommandKeyword keywords[] = {
      {"setpath", [&](EStreamWideString& arguments, CommandFileContext&) {
         word = std::u16string(arguments.GetWord().GetView());
       }}};
  CommandFileReader(keywords).ReadFile(file, "inner");
  EXPECT_EQ(word, u"画像\\タイトル.qvi");
  EXPECT_TRUE(boxes_.empty());
}

// Diagnostics installed: the same faults come with their real line and
// column, whatever the line ends, and no box is shown.
class RecordingDiagnostics : public CommandDiagnostics {
 public:
  // Formats each fault as path:line:column: message, so a case can list its expected lines as
  // plain strings.
  void Report(const EString& path, CommandPosition at, std::string_view message) override {
    lines.push_back(std::string(path.GetText()) + ":" + std::to_string(at.line) + ":" +
                    std::to_string(at.column) + ": " + std::string(message));
  }
  // Open failures arrive here instead of through Report, with no position.
  void ReportMissing(const char* path) override { lines.push_back(std::string(path) + ": missing"); }
  std::vector<std::string> lines;
};

TEST_F(CommandFileTest, DiagnosticsGiveRealPositions) {
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<std::string> expected;
  };
  const std::string unknown = "unknown keyword 'b'; expected one of: a setvalue setpath";
  const Case cases[] = {
      {"LF", "#a:1;\n\n  #b:2;", {"cmd.txt:3:3: " + unknown}},
      {"CR LF", "#a:1;\r\n\r\n\t#b:2;", {"cmd.txt:3:2: " + unknown}},
      {"LF CR", "#a:1;\n\r#b:2;", {"cmd.txt:2:1: " + unknown}},
      {"CR", "#a:1;\r\r#b:2;", {"cmd.txt:3:1: " + unknown}},
      {"two statements on a line", "#a:1; #b:2;", {"cmd.txt:1:7: " + unknown}},
      {"missing colon", "#setvalue 5;", {"cmd.txt:1:1: expected ':' after '#setvalue5', found the end of the statement"}},
      {"negative first argument", "#setvalue:-5;", {"cmd.txt:1:1: expected ':' after '#setvalue', found ':-'"}},
      {"no hash", "\n setvalue:5;", {"cmd.txt:2:2: statement ignored: 'setvalue' where '#keyword:arguments;' was expected"}},
      {"comment cuts a statement",
       "#setpath:a // b c;\n",
       {"cmd.txt:1:1: missing ';' before the '//' comment; the rest of the comment is read as the next statement",
        "cmd.txt:1:15: statement ignored: 'bc' where '#keyword:arguments;' was expected"}},
      {"arguments read to the end", "#a:1;\n#setpath:x;#setvalue:1, 2 ;", {}},
      {"nothing wrong in Japanese text", "// \x82\xa0\n#setpath:\x89\xe6\x91\x9c;", {}},
  };
  for (const Case& c : cases) {
    RecordingDiagnostics diagnostics;
    // The sink is swapped in for each case and put back before the next, so the earlier sink is
    // left as it was.
    CommandDiagnostics* before = SetCommandDiagnostics(&diagnostics);
    Read(c.text);
    SetCommandDiagnostics(before);
    EXPECT_EQ(diagnostics.lines, c.expected) << c.name;
  }
  // With a sink installed, none of the cases shows a box.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CommandFileTest, DiagnosticsReportTextAfterTheArgumentsAKeywordReads) {
  scratch_.WriteFile("cmd.txt", "#one:1,2;\r\n#one:3;");
  RecordingDiagnostics diagnostics;
  CommandDiagnostics* before = SetCommandDiagnostics(&diagnostics);
  const CommandKeyword keywords[] = {
      {"one", [](EStreamWideString& arguments, CommandFileContext&) { arguments.GetInteger32(0); }}};
  CommandFileReader(keywords).ReadFile("cmd.txt");
  // ShowOpenFailure reaches the sink's ReportMissing instead of showing a box.
  ShowOpenFailure("gone.txt");
  SetCommandDiagnostics(before);
  EXPECT_EQ(diagnostics.lines,
            (std::vector<std::string>{
                "cmd.txt:1:7: unused text ',2' after the arguments of '#one'; the game ignores it",
                "gone.txt: missing"}));
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
