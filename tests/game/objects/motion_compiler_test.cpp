/*
 * Tests the motion-script compiler by writing a text file through the MotionFilesTest fixture,
 * compiling it into a CMotionProgram and inspecting the slots, labels, entry points and message
 * boxes it leaves. A program is sized either by #setcellmax:n, which takes no slot, or by
 * #setcellmaxauto, which counts lines beginning with "#" and itself occupies slot 0. Each later
 * statement fills the next slot with its opcode and numbers. Faulty statements raise a
 * grammar-error box and take no slot, and overflowing the size raises one box and stops reading
 * the file. The keyword table is checked against the compiler's keyword list in both directions.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "game/objects/motion_opcodes.h"
#include "game/objects/motion_table.h"
#include "motion_files.h"

namespace {

// Every keyword of the language with its opcode, apart from the two
// statements that size the program.
const std::map<std::string, int32_t> kInstructionKeywords = {
    {"flagconstructor", 1}, {"flagdestructor", 2}, {"flaghit", 3}, {"flagnohit", 4},
    {"flagdamage", 5}, {"flagnodamage", 6}, {"flag", 9}, {"stop", 10},
    {"jumptoflag", 102}, {"jumpcheckreglow", 103}, {"jumpcheckregup", 104},
    {"jumpcheckregequal", 105}, {"jumptoflagur", 152}, {"jumpcheckreglowur", 153},
    {"jumpcheckregupur", 154}, {"jumpcheckregequalur", 155},
    {"changemotion", 106}, {"changemotreglow", 107}, {"changemotregup", 108},
    {"changemotregequal", 109}, {"changemotionur", 156}, {"changemotreglowur", 157},
    {"changemotregupur", 158}, {"changemotregequalur", 159},
    {"skip", 110}, {"skipcheckreglow", 111}, {"skipcheckregup", 112},
    {"skipcheckregequal", 113}, {"skipcheckburst", 114}, {"skipchecknoneburst", 115},
    {"setregister", 200}, {"setregisterall", 201}, {"divregtoreg", 202}, {"divregister", 203},
    {"mltregister", 204}, {"addregister", 205}, {"addregtoreg", 206}, {"copyregtoreg", 207},
    {"subregtoreg", 208}, {"mltregtoreg", 209}, {"assigncheckreglow", 210},
    {"assigncheckregup", 211}, {"assigncheckregequal", 212}, {"setregisterrnd", 230},
    {"setbuffer", 220}, {"addbuffer", 221}, {"bddbuftobuf", 222}, {"subbuftobuf", 223},
    {"copybuftobuf", 224}, {"copybuftoreg", 225}, {"copyregtobuf", 226},
    {"getmotherdistance", 300}, {"getmotherdirection", 301}, {"getmotherangle", 302},
    {"getmotherrelposition", 303}, {"getmothermapposition", 304}, {"getmothermaxlife", 305},
    {"getmothercurlife", 306}, {"getmotherchannel", 307},
    {"increasemotlife", 350}, {"increasemotlifeur", 351}, {"decreasemotlife", 352},
    {"decreasemotlifeur", 353},
    {"getcharadistance", 400}, {"getcharadirection", 401}, {"getcharaangle", 402},
    {"getchararelposition", 403}, {"getcharamapposition", 404}, {"getcharamaxlife", 405},
    {"getcharacurlife", 406}, {"getcharasetid", 409},
    {"getselfangle", 500}, {"getselfmapposition", 501}, {"getselfscrposition", 502},
    {"getselfmaxlife", 503}, {"getselfcurlife", 504}, {"getselfchannel", 505},
    {"getselfvelocity", 506},
    {"getcannotmove_l", 550}, {"getcannotmove_r", 551}, {"getcannotmove_u", 552},
    {"getcannotmove_d", 553}, {"getonground", 554},
    {"getpostarget", 600}, {"getpostargetur", 601},
    {"setvelocity", 700}, {"accell", 701}, {"addvelocabs", 702}, {"addvelocrel", 703},
    {"brake", 704}, {"turn", 705}, {"setangle", 706}, {"setvelocityx", 707},
    {"setvelocityy", 708}, {"inversevelocityx", 720}, {"inversevelocityy", 721},
    {"setvelocityur", 750}, {"accellur", 751}, {"addvelocabsur", 752}, {"addvelocrelur", 753},
    {"brakeur", 754}, {"turnur", 755}, {"setangleur", 756}, {"setvelocityxur", 757},
    {"setvelocityyur", 758},
    {"keepmapposition", 800}, {"keepscrposition", 801}, {"keepmotposition", 802},
    {"keepmappositionur", 850}, {"keepscrpositionur", 851}, {"keepmotpositionur", 852},
    {"setangletovector", 900}, {"alignimageangle", 900}, {"setvectortoangle", 901},
    {"alignvelocangle", 901}, {"setangletomothangle", 902}, {"alignmotherangle", 902},
    {"aimchara", 903}, {"antichara", 904}, {"aimmother", 905}, {"antimother", 906},
    {"aimmapposition", 907}, {"antimapposition", 908}, {"aimscrposition", 909},
    {"antiscrposition", 910},
    {"channel", 950}, {"channelur", 951}, {"killself", 999},
    {"createsb", 1000}, {"createit", 1001}, {"createea", 1002}, {"createeb", 1003},
    {"createec", 1004}, {"createef", 1005}, {"createmo", 1006},
    {"generatesb", 1010}, {"generateit", 1011}, {"generateea", 1012}, {"generateeb", 1013},
    {"generateec", 1014}, {"generateef", 1015}, {"generatemo", 1016},
    {"createsbur", 1020}, {"createitur", 1021}, {"createeaur", 1022}, {"createebur", 1023},
    {"createecur", 1024}, {"createefur", 1025}, {"createmour", 1026},
    {"generatesbur", 1030}, {"generateitur", 1031}, {"generateeaur", 1032},
    {"generateebur", 1033}, {"generateecur", 1034}, {"generateefur", 1035},
    {"generatemour", 1036},
    {"setattack", 1100}, {"setdefense", 1101}, {"setdefeat", 1102}, {"setshock", 1103},
    {"setendurance", 1104}, {"setrecovery", 1105}, {"setimpact", 1106}, {"setweight", 1107},
    {"setsputter", 1108}, {"getattack", 1110}, {"getdefense", 1111}, {"getdefeat", 1112},
    {"getshock", 1113}, {"getendurance", 1114}, {"getrecovery", 1115}, {"getimpact", 1116},
    {"getweight", 1117}, {"getsputter", 1118},
    {"sound", 2000}, {"recoil", 3000},
};

// Markers are the entry-point opcodes 1 to 6 and the label opcode 9; the first test expects all
// their argument slots at 0 instead of the written numbers.
bool IsMarker(int32_t opcode) { return (opcode >= 1 && opcode <= 6) || opcode == 9; }

class MotionCompilerTest : public MotionFilesTest {
 protected:
  // Compiles the text as Motion/m.txt.
  const CMotionProgram& Compile(std::string_view text) {
    // The file is written with a forward slash but compiled under a backslash path, which is the
    // form the messages quote.
    WriteFile("Motion/m.txt", text);
    CMotionTable::Compile(program_, "Motion\\m.txt");
    return program_;
  }
  std::vector<int32_t> Opcodes() const {
    std::vector<int32_t> opcodes;
    for (const MotionInstruction& i : program_.instructions) opcodes.push_back(i.opcode);
    return opcodes;
  }

  CMotionProgram program_;
};

TEST_F(MotionCompilerTest, EveryKeywordCompilesToItsOpcodeWithTwelveArguments) {
  // One statement per keyword, each with thirteen numbers (the last is
  // never kept), keywords written in capitals half of the time.
  std::string text = "#setcellmaxauto:;\r\n";
  std::vector<std::string> order;
  bool capitals = false;
  // The map iterates in keyword order, and every other keyword is upper-cased to show that either
  // case matches. order records the sequence so each statement's slot can be found.
  for (const auto& [keyword, opcode] : kInstructionKeywords) {
    std::string written = keyword;
    if ((capitals = !capitals))
      for (char& c : written) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    text += "#" + written + ":1,2,3,4,5,6,7,8,9,10,11,12,13;\r\n";
    order.push_back(keyword);
  }
  Compile(text);
  EXPECT_TRUE(boxes_.empty());
  // Slot 0 belongs to #setcellmaxauto, which is itself a "#" line and is left as opcode 0, so
  // statement i lands in slot i + 1.
  ASSERT_EQ(program_.GetInstructionCount(), static_cast<int32_t>(order.size() + 1));
  EXPECT_EQ(program_.instructions[0].opcode, 0);

  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(order[i]);
    const MotionInstruction& slot = program_.instructions[i + 1];
    const int32_t opcode = kInstructionKeywords.at(order[i]);
    EXPECT_EQ(slot.opcode, opcode);
    for (int k = 0; k < kMotionArgumentCount; ++k)
      EXPECT_EQ(slot.a[k], IsMarker(opcode) ? 0 : k + 1) << "a" << k;
  }
  // Each entry-point marker and "flag 1" point at their own slots.
  for (int kind = 0; kind < kMotionEntryCount; ++kind) {
    // Entry kinds are numbered so that kind k is marked by opcode k + 1.
    const int16_t entry = program_.GetEntry(static_cast<MotionEntry>(kind));
    ASSERT_GE(entry, 0);
    EXPECT_EQ(program_.instructions[static_cast<size_t>(entry)].opcode, kind + 1);
  }
  ASSERT_GE(program_.GetLabel(1), 0);
  EXPECT_EQ(program_.instructions[static_cast<size_t>(program_.GetLabel(1))].opcode, 9);
}

TEST_F(MotionCompilerTest, TheLanguageHasNoOtherKeywords) {
  // This checks the reverse direction: every keyword the compiler knows, besides the two sizing
  // statements, is in the table above with the same opcode.
  for (const motion::Keyword& entry : motion::Keywords()) {
    const std::string keyword = entry.keyword;
    if (keyword == "setcellmax" || keyword == "setcellmaxauto") continue;
    ASSERT_TRUE(kInstructionKeywords.count(keyword)) << keyword;
    EXPECT_EQ(entry.opcode, kInstructionKeywords.at(keyword)) << keyword;
  }
  // FindOpcode gives the sizing statements their own codes, 0 and 9999, and returns -1 for a word
  // it does not know.
  EXPECT_EQ(motion::FindOpcode("setcellmax"), 0);
  EXPECT_EQ(motion::FindOpcode("setcellmaxauto"), 9999);
  EXPECT_EQ(motion::FindOpcode("jumptoindex"), -1);  // opcode 101 has no keyword
}

TEST_F(MotionCompilerTest, SetCellMaxAutoGivesOneSlotPerStatementLine) {
  Compile(
      "#setcellmaxauto:;\r\n"
      "#setvelocity:512,128;\r\n"
      "// a comment line takes no slot\r\n"
      "#flagconstructor:;\r\n"
      "#setregister:3,0FFh;\r\n"
      "#flag:2;\r\n"
      "#stop:;\r\n");
  // Six "#" lines give six slots, and the sizing line takes slot 0. A number with a trailing h is
  // hexadecimal, so 0FFh reads as 255, and the flag in slot 4 sets label 2.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Opcodes(), (std::vector<int32_t>{0, 700, 1, 200, 9, 10}));
  EXPECT_EQ(program_.instructions[1].a[0], 512);
  EXPECT_EQ(program_.instructions[1].a[1], 128);
  EXPECT_EQ(program_.instructions[1].a[2], 0);  // missing numbers read as 0
  EXPECT_EQ(program_.instructions[3].a[1], 255);
  EXPECT_EQ(program_.GetLabel(2), 4);  // the fifth statement
  EXPECT_EQ(program_.GetEntry(MotionEntry::kConstructor), 2);
  // Everything else stays undefined.
  for (int k = 0; k < kMotionLabelCount; ++k)
    EXPECT_EQ(program_.GetLabel(k), k == 2 ? 4 : -1) << k;
  EXPECT_EQ(program_.GetEntry(MotionEntry::kDestructor), -1);
  EXPECT_EQ(program_.GetEntry(MotionEntry::kNoDamage), -1);
}

TEST_F(MotionCompilerTest, TheFirstPassCountsLinesThatBeginWithAHash) {
  // Two statements on the second line make three statements on two
  // "#" lines: the third finds no slot. An indented statement and a
  // commented-out one are not counted either.
  Compile("#setcellmaxauto:;\r\n#turn:1;#turn:2;\r\n  #stop:;\r\n");
  // The first text has two "#" lines and so two slots: 0 for the sizing line and 705 for the first
  // turn. The second turn overflows, the message is shown once and the rest is not compiled. In
  // the second text at least one uncounted line is still compiled, so the three slots fill before
  // the last #stop.
  EXPECT_EQ(program_.GetInstructionCount(), 2);
  EXPECT_EQ(Opcodes(), (std::vector<int32_t>{0, 705}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Motion\\m.txt  最大命令数を超えました"}));

  boxes_.clear();
  Compile("#setcellmaxauto:;\n  #stop:;\n//#stop:;\n#stop:;\n#stop:;");
  EXPECT_EQ(program_.GetInstructionCount(), 3);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Motion\\m.txt  最大命令数を超えました"}));
}

TEST_F(MotionCompilerTest, TooManyInstructionsStopsTheFile) {
  Compile(
      "#setcellmax:3;\r\n"
      "#turn:1;\r\n#turn:2;\r\n#turn:3;\r\n"
      "#turn:4;\r\n"
      "#bogus:1;\r\n");  // never read
  // #setcellmax:3 sets three slots without taking one, so the fourth turn overflows. Reading stops
  // there, so #bogus raises no grammar box after the overflow box captioned "Motion".
  EXPECT_EQ(Opcodes(), (std::vector<int32_t>{705, 705, 705}));
  EXPECT_EQ(program_.instructions[2].a[0], 3);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].textUtf8, "Motion\\m.txt  最大命令数を超えました");
  EXPECT_EQ(boxes_[0].captionUtf8, "Motion");
  EXPECT_EQ(boxes_[0].style, platform::kMbOk | platform::kMbIconError);
}

TEST_F(MotionCompilerTest, SetCellMaxTakesNoSlot) {
  Compile("#setcellmax:4;\r\n#flag:0;\r\n#stop:;\r\n");
  // Slots past the last statement keep opcode 0.
  EXPECT_EQ(Opcodes(), (std::vector<int32_t>{9, 10, 0, 0}));
  EXPECT_EQ(program_.GetLabel(0), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(MotionCompilerTest, StatementsBeforeAnySizeAreDropped) {
  Compile("#stop:;\r\n#flag:3;\r\n#setcellmax:2;\r\n#skip:1;\r\n");
  // Statements before the size is known are dropped without a message, so #flag:3 sets no label
  // and #skip fills slot 0 of the two.
  EXPECT_EQ(Opcodes(), (std::vector<int32_t>{110, 0}));
  EXPECT_EQ(program_.GetLabel(3), -1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(MotionCompilerTest, LabelsOutsideTheSixteenMarkNothing) {
  Compile("#setcellmaxauto:;\r\n#flag:16;\r\n#flag:15;\r\n");
  // Labels run 0 to 15: #flag:16 still takes a slot with opcode 9 but records no label.
  EXPECT_EQ(Opcodes(), (std::vector<int32_t>{0, 9, 9}));
  EXPECT_EQ(program_.GetLabel(15), 2);
  EXPECT_EQ(program_.GetLabel(16), -1);
}

TEST_F(MotionCompilerTest, StatementErrorsAreReportedAndTakeNoSlot) {
  Compile(
      "#setcellmaxauto:;\r\n"
      "#BoGus:1;\r\n"           // unknown keyword, shown in lower case
      "#setregister 1,2;\r\n"   // no ":"
      "#setregister:-1,2;\r\n"  // ":-" is not ":"
      "#stop:;\r\n");
  // Five "#" lines give five slots. The three faulty statements take none, so #stop moves up to
  // slot 1 and the rest stay 0. Each error raises its own box.
  EXPECT_EQ(Opcodes(), (std::vector<int32_t>{0, 10, 0, 0, 0}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Motion\\m.txt  bogus  3行目 そんなコマンドないです",
                         "Motion\\m.txt  5行目",
                         "Motion\\m.txt  7行目",
                     }));
  for (const auto& box : boxes_) {
    EXPECT_EQ(box.captionUtf8, "文法エラー");
    EXPECT_EQ(box.style, platform::kMbOk | platform::kMbIconError);
  }
}

TEST_F(MotionCompilerTest, LineCounterOfTheUnknownKeywordMessage) {
  struct Case {
    const char* name;
    std::string text;
    std::string line;
  };
  std::string crlf = "#setcellmaxauto:;\r\n";
  for (int i = 0; i < 5; ++i) crlf += "#stop:;\r\n";
  // The line counter counts CR and LF separately and is printed in hexadecimal. With CR LF endings
  // line n shows as 2n - 1, so the seventh line gives 13, shown as D, and the third gives 5; with
  // LF alone the third line shows as 3.
  const Case cases[] = {
      {"first statement", "#x:1;", "1"},
      {"LF lines", "#setcellmax:9;\n#stop:;\n#x:1;", "3"},
      {"CR LF lines, in hexadecimal", crlf + "#x:1;", "D"},
      {"after a comment line", "#setcellmax:9;\r\n// note\r\n#x:1;", "5"},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    Compile(c.text);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Motion\\m.txt  x  " + c.line +
                                                 "行目 そんなコマンドないです"}))
        << c.name;
  }
}

TEST_F(MotionCompilerTest, AMissingFileLeavesTheRecordEmpty) {
  Compile("#setcellmaxauto:;\r\n#flag:1;\r\n#stop:;\r\n");
  // Compiling a missing file over a program that already held instructions clears it: no
  // instructions, null from GetInstruction and no labels. The open failure gets a box with its own
  // caption, not the grammar-error one.
  CMotionTable::Compile(program_, "Motion\\none.txt");
  EXPECT_EQ(program_.GetInstructionCount(), 0);
  EXPECT_EQ(program_.GetInstruction(0), nullptr);
  EXPECT_EQ(program_.GetLabel(1), -1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Motion\\none.txtを開けませんでした。"}));
  EXPECT_EQ(boxes_[0].captionUtf8, "エラー");
}

}  // namespace
