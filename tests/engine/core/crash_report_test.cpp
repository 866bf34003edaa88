/*
 * Tests the crash reporter on three levels. Fault kinds map to exception codes and Japanese names.
 * HandleProcessorFault runs on made-up CrashContext values while a message-box hook records each
 * box and answers from a script, and a save-file hook stands in for the log chooser.
 * FormatCrashLog and AppendCrashDump are checked against a FakeMemory reader that serves only the
 * byte ranges put into it. Last, guarded calls and safe reads meet real faults in-process, and
 * death tests raise real faults in a child process after nuvInitializeLibrary, matching the boxes
 * printed to stderr and the exit status.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/crash_log.h"
#include "engine/core/crash_reporter.h"
#include "engine/core/library.h"
#include "platform/codepage.h"
#include "platform/crash.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/save_dialog.h"

namespace {

namespace fs = std::filesystem;

using platform::CrashAction;
using platform::CrashContext;
using platform::FaultKind;

// --- the reporter's table and decisions, on made-up contexts ----------------

TEST(CrashReporterTest, FaultsAreNamedByTheirExceptionCode) {
  // Each row ties a kind to its code and name. The two names checked after the loop are for codes
  // with no FaultKind in this table.
  const struct {
    FaultKind kind;
    uint32_t code;
    const char* name;
  } cases[] = {
      {FaultKind::kAccessViolation, 0xC0000005, "ページアクセス例外"},
      {FaultKind::kMisalignment, 0x80000002, "アライメント例外"},
      {FaultKind::kIntegerDivideByZero, 0xC0000094, "ゼロ除算例外"},
      {FaultKind::kIntegerOverflow, 0xC0000095, "オーバーフロー例外"},
      {FaultKind::kFloatDivideByZero, 0xC000008E, "FPU ゼロ除算例外"},
      {FaultKind::kFloatInvalid, 0xC0000090, "FPU 不正オペランド例外"},
      {FaultKind::kArrayBounds, 0xC000008C, "配列境界例外"},
      {FaultKind::kIllegalInstruction, 0xC000001D, "無効命令例外"},
      {FaultKind::kPrivilegedInstruction, 0xC0000096, "特権命令例外"},
      {FaultKind::kStackOverflow, 0xC00000FD, "スタックオーバーフロー例外"},
      {FaultKind::kInPageError, 0xC0000006, "ページ例外"},
      {FaultKind::kOther, 0xE0000000, "無効例外"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CrashExceptionCode(c.kind), c.code) << c.name;
    EXPECT_STREQ(CrashExceptionName(c.code), c.name);
  }
  EXPECT_STREQ(CrashExceptionName(0x80000001), "保護ページ例外");
  EXPECT_STREQ(CrashExceptionName(0xC0000026), "不正ディスポジション例外");
}

// Records every message box and answers from a script.
class ReporterDecisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      boxes.push_back(box);
      const size_t index = boxes.size() - 1;
      // Answers are indexed by the box's position across the whole test, not per call. Past the
      // script, the platform's default answer for the box style is used.
      return index < answers.size() ? answers[index] : platform::DefaultMessageBoxAnswer(box.style);
    });
  }
  void TearDown() override { platform::SetMessageBoxHook(nullptr); }

  std::vector<platform::MessageBoxRequest> boxes;
  std::vector<int> answers;
};

TEST_F(ReporterDecisionTest, SingleStepClearsTheTraceFlagSilently) {
  CrashContext context;
  context.kind = FaultKind::kSingleStep;
  // 0x346 has the 0x100 bit set, and clearing it gives 0x246. The reporter continues without
  // asking.
  context.registers.rflags = 0x346;
  EXPECT_EQ(HandleProcessorFault(&context), CrashAction::kContinue);
  EXPECT_EQ(context.registers.rflags, 0x246u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ReporterDecisionTest, BreakpointAsksAndYesStepsOverTheInstruction) {
  // A NOP, a one-byte breakpoint and another NOP. rip starts at the breakpoint byte, and Yes must
  // leave it one byte on, at code[2].
  static const uint8_t code[] = {0x90, 0xCC, 0x90};
  CrashContext context;
  context.kind = FaultKind::kBreakpoint;
  context.registers.rip = reinterpret_cast<uint64_t>(&code[1]);
  context.exceptionAddress = context.registers.rip;
  answers = {platform::kIdYes};
  EXPECT_EQ(HandleProcessorFault(&context), CrashAction::kContinue);
  EXPECT_EQ(context.registers.rip, reinterpret_cast<uint64_t>(&code[2]));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].captionUtf8, "◆　例外エラー情報　◆");
  char expected[128];
  // The address prints as 16 upper-case hex digits followed by H.
  std::snprintf(expected, sizeof(expected),
                "ブレークポイント例外が %016llXH で発生しました。\n処理を続行しますか？",
                static_cast<unsigned long long>(context.exceptionAddress));
  EXPECT_EQ(boxes[0].textUtf8, expected);
  EXPECT_EQ(boxes[0].style & platform::kMbButtonMask, platform::kMbYesNo);

  // The second call's box is the second box overall, so it gets No and the fault is passed on.
  answers = {platform::kIdYes, platform::kIdNo};
  EXPECT_EQ(HandleProcessorFault(&context), CrashAction::kPassOn);
}

TEST_F(ReporterDecisionTest, InPageErrorIsRetriedOnceThenReported) {
  CrashContext context;
  context.kind = FaultKind::kInPageError;
  context.exceptionAddress = context.registers.rip = 0x401000;
  // The reporter keeps state between calls: the first in-page fault is retried with no box and the
  // second is reported. So answers[0] goes to the second call's box.
  answers = {platform::kIdNo};
  EXPECT_EQ(HandleProcessorFault(&context), CrashAction::kContinue);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(HandleProcessorFault(&context), CrashAction::kContinue);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].textUtf8.find("    ページ例外\n"), std::string::npos);
}

TEST_F(ReporterDecisionTest, ReportNamesTheFaultAndItsAddressAndNoGoesOn) {
  CrashContext context;
  context.kind = FaultKind::kAccessViolation;
  context.registers.cs = 0x33;
  // CS prints as four digits and RIP as sixteen: 0033:0000555512345678.
  context.registers.rip = 0x0000555512345678;
  answers = {platform::kIdNo};
  EXPECT_EQ(HandleProcessorFault(&context), CrashAction::kContinue);
  ASSERT_EQ(boxes.size(), 1u);
  // Three buttons, as the text spells out, and No here yields kContinue.
  EXPECT_EQ(boxes[0].style & platform::kMbButtonMask, platform::kMbYesNoCancel);
  EXPECT_EQ(boxes[0].textUtf8,
            "▼ プログラム実行中に以下の例外エラーが発生しました。\n"
            "    ページアクセス例外\n"
            "    CS:RIP = 0033:0000555512345678\n\n"
            "詳細をログファイルに保存しますか？\n\n"
            "※このログファイルをプログラム開発者に送ると何らかの修正情報が得られるかもしれません。\n\n"
            "≫ログを保存して実行を継続する場合には「はい」を、\n"
            "≫ログを保存せずに実行を継続する場合には「いいえ」を、\n"
            "≫ログを保存せずに終了する場合には「キャンセル」を選択してください。");
}

TEST_F(ReporterDecisionTest, YesWithACancelledChooserPassesTheFaultOn) {
  // The chooser's title and *.log filter are checked, then it is cancelled. With no file to save
  // to, the fault is passed on and no second box appears.
  platform::SetSaveFileHook([](const platform::SaveFileRequest& request, std::string*) {
    EXPECT_EQ(request.titleUtf8, "ログファイル保存");
    EXPECT_EQ(request.filterNameUtf8, "error log file (*.log)");
    EXPECT_EQ(request.filterPattern, "*.log");
    EXPECT_EQ(request.defaultExtension, "log");
    return platform::SaveFileResult::kCancelled;
  });
  CrashContext context;
  context.kind = FaultKind::kIllegalInstruction;
  answers = {platform::kIdYes};
  EXPECT_EQ(HandleProcessorFault(&context), CrashAction::kPassOn);
  EXPECT_EQ(boxes.size(), 1u);
  platform::SetSaveFileHook(nullptr);
}

// --- the log's layout, on a made-up context and memory ----------------------

class FakeMemory {
 public:
  // A later Put at the same start address replaces that piece.
  void Put(uint64_t address, std::vector<uint8_t> bytes) { pieces_[address] = std::move(bytes); }
  void PutWord(uint64_t address, uint64_t value) {
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    Put(address, bytes);
  }
  // A read succeeds only if the whole range lies inside one stored piece. Adjacent pieces are not
  // joined, so a range that straddles two fails.
  bool Read(uint64_t address, void* buffer, size_t size) const {
    for (const auto& [start, bytes] : pieces_) {
      if (address >= start && address + size <= start + bytes.size()) {
        std::memcpy(buffer, bytes.data() + (address - start), size);
        return true;
      }
    }
    return false;
  }
  // The lambda captures this, so the FakeMemory must outlive any reader made from it.
  CrashMemoryReader Reader() const {
    return [this](uint64_t a, void* b, size_t s) { return Read(a, b, s); };
  }

 private:
  std::map<uint64_t, std::vector<uint8_t>> pieces_;
};

// Bytes run start, start+1, and so on, wrapping past 0xFF, so dumps show a recognisable run.
std::vector<uint8_t> Counting(size_t size, uint8_t start) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(start + i);
  return bytes;
}

// rax, rbx and rcx each hit one data-dump case: a readable pointer, a value too small to be a
// pointer, and an unreadable address. Registers left unset show as zeros in the expected log.
CrashLogSubject MadeUpSubject() {
  CrashLogSubject subject;
  subject.modulePath = "/games/halvo";
  subject.exceptionCode = 0xC0000094;
  subject.exceptionName = platform::Utf8ToAnsi("ゼロ除算例外");
  CrashContext& c = subject.context;
  c.threadId = 0x1234;
  platform::CrashRegisters& r = c.registers;
  r.hasGeneral = r.hasSegments = r.hasStackSegment = true;
  r.cs = 0x33;
  r.fs = 0;
  r.gs = 0;
  r.ss = 0x2B;
  r.rip = 0x10000100;
  r.rsp = 0x20000000;
  r.rax = 0x30000000;  // readable, holds a pointer to 0x40000000
  r.rbx = 0x1234;      // too small to be a pointer
  r.rcx = 0x50000000;  // unreadable
  r.r8 = 0x8888;
  return subject;
}

std::string Utf8Log(const CrashLogSubject& subject, const FakeMemory& memory) {
  // FormatCrashLog produces ANSI text, and converting it to UTF-8 lets it be compared with the
  // literals here.
  return platform::AnsiToUtf8(FormatCrashLog(subject, memory.Reader()));
}

TEST(CrashLogTest, HeaderAndRegistersFollowTheLayout) {
  FakeMemory memory;
  const std::string log = Utf8Log(MadeUpSubject(), memory);
  const std::string expected =
      "モジュール：/games/halvo\r\n"
      "例外エラーがスレッド 00001234H で発生しました。\r\n"
      "例外エラーコード：C0000094H\r\n"
      "例外エラーの種類：ゼロ除算例外\r\n\r\n\r\n"
      "レジスタダンプ；\r\n"
      "CS:RIP  = 0033:0000000010000100\r\n"
      "RAX = 0000000030000000, RBX = 0000000000001234, RCX = 0000000050000000, "
      "RDX = 0000000000000000\r\n"
      "RSI = 0000000000000000, RDI = 0000000000000000, RBP = 0000000000000000, "
      "RSP = 0000000020000000\r\n"
      "R8  = 0000000000008888, R9  = 0000000000000000, R10 = 0000000000000000, "
      "R11 = 0000000000000000\r\n"
      "R12 = 0000000000000000, R13 = 0000000000000000, R14 = 0000000000000000, "
      "R15 = 0000000000000000\r\n"
      "FS = 0000, GS = 0000, SS = 002B\r\n\r\n\r\n"
      "コードダンプ；\r\n\r\n\r\n"
      "スタックダンプ；\r\n\r\n\r\n"
      "データダンプ；\r\n";
  // Only the prefix is compared. With no readable memory, each dump section is a heading followed
  // by blank lines.
  EXPECT_EQ(log.substr(0, expected.size()), expected);
}

TEST(CrashLogTest, DumpLinesCarryTheLabelOrTheAddressBytesAndCharacters) {
  FakeMemory memory;
  std::vector<uint8_t> bytes = Counting(32, 0x1E);
  memory.Put(0x7000, bytes);
  std::string log;
  // The first line carries the label, padded to the 17 characters of an address column, and later
  // lines show their address. Bytes below 0x20 print as '.'. Each line ends with a space before CR
  // LF, and the dump ends with two blank lines.
  AppendCrashDump(&log, memory.Reader(), 0x7000, "RSP+0000H", 0, 32);
  EXPECT_EQ(log,
            "        RSP+0000H : 1E 1F 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D     .. !\"#$%&'()*+,- \r\n"
            "0000000000007010H : 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D     ./0123456789:;<= \r\n"
            "\r\n\r\n");
}

TEST(CrashLogTest, CodeAndStackDumpsSpanTheirRangesAndSkipUnreadableLines) {
  CrashLogSubject subject = MadeUpSubject();
  FakeMemory memory;
  // Code only from 16 bytes before the instruction; the stack in full.
  memory.Put(subject.context.registers.rip - 16, Counting(16 + 256, 0x40));
  memory.Put(subject.context.registers.rsp, Counting(512, 0));
  const std::string log = Utf8Log(subject, memory);
  const size_t code = log.find("コードダンプ；\r\n");
  const size_t stack = log.find("スタックダンプ；\r\n");
  const size_t data = log.find("データダンプ；\r\n");
  ASSERT_NE(code, std::string::npos);
  const std::string codeDump = log.substr(code, stack - code);
  // The first line after the heading is rip-16 (0x100000F0), with bytes from 0x40, because earlier
  // lines are unreadable and left out. The line at rip itself is labelled and starts with 0x50.
  EXPECT_EQ(codeDump.find("00000000100000F0H : 40 41"), codeDump.find("\r\n") + 2);
  EXPECT_NE(codeDump.find("        RIP+0000H : 50 51"), std::string::npos);
  // The last line is rip+0xF0, and rip+0x100 is absent, so the code dump stops just before
  // rip+256.
  EXPECT_NE(codeDump.find("00000000100001F0H : "), std::string::npos);
  EXPECT_EQ(codeDump.find("0000000010000200H"), std::string::npos) << "ends before +256";
  const std::string stackDump = log.substr(stack, data - stack);
  // Dump lines end in " \r\n" and headings do not. 512 readable bytes at 16 per line make 32
  // lines.
  size_t lines = 0;
  for (size_t at = stackDump.find(" \r\n"); at != std::string::npos;
       at = stackDump.find(" \r\n", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 32u);
  EXPECT_NE(stackDump.find("        RSP+0000H : 00 01 02"), std::string::npos);
}

TEST(CrashLogTest, DataDumpsFollowPointerRegistersAndTheWordsTheyPointTo) {
  CrashLogSubject subject = MadeUpSubject();
  FakeMemory memory;
  // RAX points to words: a pointer, a small value, an unreadable pointer
  // (which ends RAX's words) and a pointer never reached.
  std::vector<uint8_t> words(256, 0);
  const uint64_t followed[] = {0x40000000, 0x10, 0x60000000, 0x40000000};
  // The words are copied in host byte order, so on a little-endian host 0x40000000 dumps as 00 00
  // 00 40 00 00 00 00.
  std::memcpy(words.data(), followed, sizeof(followed));
  memory.Put(0x30000000, words);
  memory.Put(0x40000000, Counting(128, 0x61));
  const std::string log = Utf8Log(subject, memory);
  const std::string data = log.substr(log.find("データダンプ；\r\n"));

  EXPECT_NE(data.find("        RAX+0000H : 00 00 00 40 00 00 00 00 10 00"), std::string::npos);
  EXPECT_EQ(data.find("RBX+0000H"), std::string::npos) << "0x1234 is no pointer";
  EXPECT_EQ(data.find("RCX+0000H"), std::string::npos) << "unreadable: no lines";
  EXPECT_EQ(data.find("R8"), std::string::npos) << "only the registers of the layout";
  // 0x40000000 is dumped once, from RAX's first word. The fourth word points there again but lies
  // past the unreadable 0x60000000, so it is never followed.
  const size_t label = data.find("0000000040000000H : 61 62 63");
  ASSERT_NE(label, std::string::npos);
  EXPECT_EQ(data.find("0000000040000000H : 61 62 63", label + 1), std::string::npos)
      << "the unreadable word ends RAX's words";
  EXPECT_EQ(data.find("0000000060000000H"), std::string::npos);
}

// --- the platform's guarded execution and safe reads --------------------------

__attribute__((no_sanitize("address", "undefined"))) void WriteToNothing(void*) {
  // The volatile pointer keeps the store from being optimised away. With sanitizers off for this
  // function, the write is a plain store that faults.
  int* volatile nowhere = nullptr;
  *nowhere = 1;
}
void DoNothing(void* flag) { *static_cast<bool*>(flag) = true; }

TEST(CrashPlatformTest, GuardedRoutinesSurviveFaultsAndReadsRefuseBadAddresses) {
  bool ran = false;
  // RunGuarded returns true when the routine finishes and false when it faults, and the process
  // goes on either way.
  EXPECT_TRUE(platform::RunGuarded(&DoNothing, &ran));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(platform::RunGuarded(&WriteToNothing, nullptr));

  const char text[] = "readable";
  char copy[sizeof(text)] = {};
  EXPECT_TRUE(platform::ReadMemorySafely(reinterpret_cast<uint64_t>(text), copy, sizeof(text)));
  EXPECT_STREQ(copy, text);
  // Addresses 0 and 16 are refused instead of faulting.
  EXPECT_FALSE(platform::ReadMemorySafely(0, copy, 4));
  EXPECT_FALSE(platform::ReadMemorySafely(16, copy, 4));
}

// --- real faults, in a child process ------------------------------------------

// Message boxes in the child go to stderr as text and take the answers given
// (the hook is copied for every box, so the position is shared).
void AnswerBoxes(std::vector<int> answers) {
  // The shared counter is the position in answers. Each box prints as "caption: text" so
  // EXPECT_EXIT can match it.
  auto next = std::make_shared<size_t>(0);
  platform::SetMessageBoxHook([answers, next](const platform::MessageBoxRequest& box) {
    std::fprintf(stderr, "%s: %s\n", box.captionUtf8.c_str(), box.textUtf8.c_str());
    return *next < answers.size() ? answers[(*next)++] : platform::DefaultMessageBoxAnswer(box.style);
  });
}

// No answers are scripted, so the box takes the platform default. The expected status 255 is -1 as
// seen through an 8-bit exit code.
TEST(CrashReporterDeathTest, DivisionByZeroIsNamedAndCancelEndsWithMinusOne) {
  EXPECT_EXIT(
      {
        nuvInitializeLibrary();
        RaiseDeliberateFault(DeliberateFault::kDivideByZero);
      },
      ::testing::ExitedWithCode(255),
      "◆　例外エラー情報　◆: ▼ プログラム実行中に以下の例外エラーが発生しました。 *    "
      "ゼロ除算例外 *    CS:RIP = [0-9A-F]{4}:[0-9A-F]{16}");
}

TEST(CrashReporterDeathTest, NullAccessIsAPageAccessException) {
  EXPECT_EXIT(
      {
        nuvInitializeLibrary();
        RaiseDeliberateFault(DeliberateFault::kNullAccess);
      },
      ::testing::ExitedWithCode(255), "ページアクセス例外");
}

#if defined(__x86_64__) || defined(__i386__)
// x86 only: int3 raises the breakpoint, and Yes steps over it, so "went on" prints. _Exit(7) then
// ends the child at once with a status that differs from the crash status 255.
TEST(CrashReporterDeathTest, BreakpointYesGoesOnAfterTheInstruction) {
  EXPECT_EXIT(
      {
        nuvInitializeLibrary();
        AnswerBoxes({platform::kIdYes});
        asm volatile("int3");
        std::fputs("went on\n", stderr);
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(7), "ブレークポイント例外が [0-9A-F]{16}H で発生しました。.*went on");
}
#endif

volatile bool gStopRecursion = false;

// noinline and the addition after the call keep each level a real frame of at least 1 KiB, so the
// recursion runs until the stack overflows. gStopRecursion is volatile and nothing here sets it,
// so the compiler cannot cut the recursion short.
__attribute__((noinline, no_sanitize("address", "undefined"))) int Recurse(int depth) {
  if (gStopRecursion) return depth;
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

// The fault is reported although the thread's own stack is exhausted, which needs the handler to
// run on another stack.
TEST(CrashReporterDeathTest, StackOverflowIsReportedFromTheAlternateStack) {
  EXPECT_EXIT(
      {
        nuvInitializeLibrary();
        std::printf("%d\n", Recurse(0));
      },
      ::testing::ExitedWithCode(255), "スタックオーバーフロー例外");
}

// Yes saves the log where the chooser says; No after saving hands the fault
// to the system, which ends the process (AddressSanitizer, when present,
// reports it and exits with 1).
TEST(CrashReporterDeathTest, YesWritesTheLogWhereTheChooserSays) {
  // The path is fixed before the child starts so the parent can read what the child wrote. Any
  // earlier file is removed first so it cannot satisfy the checks.
  const fs::path path = fs::temp_directory_path() / "halvo_crash_report_test.log";
  fs::remove(path);
  EXPECT_EXIT(
      {
        nuvInitializeLibrary();
        AnswerBoxes({platform::kIdYes, platform::kIdNo});
        platform::SetSaveFileHook([path](const platform::SaveFileRequest&, std::string* chosen) {
          *chosen = path.string();
          return platform::SaveFileResult::kChosen;
        });
        RaiseDeliberateFault(DeliberateFault::kDivideByZero);
      },
      [](int status) {
        // After No on the second box the fault goes to the system. Either a plain SIGFPE death or
        // AddressSanitizer's exit code 1 is accepted.
        return ::testing::KilledBySignal(SIGFPE)(status) || ::testing::ExitedWithCode(1)(status);
      },
      "ログファイルを保存しました。\n処理を続行しますか？");
  // The log is read in binary so its CR LF endings survive, then converted from ANSI.
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file.good());
  const std::string log = platform::AnsiToUtf8(
      std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
  EXPECT_EQ(log.find("モジュール："), 0u);
  EXPECT_NE(log.find("例外エラーコード：C0000094H\r\n例外エラーの種類：ゼロ除算例外\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("        RIP+0000H : "), std::string::npos);
  EXPECT_NE(log.find("        RSP+0000H : "), std::string::npos);
  file.close();
  fs::remove(path);
}

TEST(CrashReporterDeathTest, WithoutAChooserTheLogGoesBesideTheProgram) {
  const fs::path folder = platform::ProgramDirectory();
  // Lists the crash-*.log files beside the program, so the one this child writes can be told apart
  // from those already there.
  auto crashLogs = [&folder] {
    std::vector<fs::path> logs;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("crash-", 0) == 0 && entry.path().extension() == ".log") {
        logs.push_back(entry.path());
      }
    }
    return logs;
  };
  const std::vector<fs::path> before = crashLogs();
  EXPECT_EXIT(
      {
        nuvInitializeLibrary();
        AnswerBoxes({platform::kIdYes, platform::kIdNo});
        platform::SetSaveFileHook([](const platform::SaveFileRequest&, std::string*) {
          // With the chooser unavailable, the reporter names the file itself: crash-, eight
          // digits, a dash, six digits, then .log.
          return platform::SaveFileResult::kUnavailable;
        });
        RaiseDeliberateFault(DeliberateFault::kNullAccess);
      },
      [](int status) {
        return ::testing::KilledBySignal(SIGSEGV)(status) || ::testing::ExitedWithCode(1)(status);
      },
      "ログファイルを保存しました。\n.*/crash-[0-9]{8}-[0-9]{6}\\.log\n処理を続行しますか？");
  // Only logs that were absent before the run are removed.
  for (const fs::path& log : crashLogs()) {
    if (std::find(before.begin(), before.end(), log) == before.end()) fs::remove(log);
  }
}

}  // namespace
