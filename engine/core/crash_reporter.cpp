// What the reporter does with each fault: single steps go on quietly, a
// breakpoint asks whether to go on past it, an in-page error is retried,
// anything else is reported with the choice of saving a log.
#include "engine/core/crash_reporter.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "engine/core/crash_log.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/save_dialog.h"

namespace {

using platform::CrashAction;
using platform::FaultKind;
using ULL = unsigned long long;

// HandleProcessorFault picks out the three faults it treats specially by comparing
// CrashExceptionCode's result with these, so each must match what that switch returns for its
// kind.
constexpr uint32_t kBreakpoint = 0x80000003;
constexpr uint32_t kSingleStep = 0x80000004;
constexpr uint32_t kInPageError = 0xC0000006;
// The RFLAGS bit HandleProcessorFault clears after a single step, so the resumed thread is not
// stopped again after its next instruction.
constexpr uint64_t kTrapFlag = 0x100;
// The byte AskAboutBreakpoint must find at RIP before it moves RIP past it.
constexpr uint8_t kBreakpointInstruction = 0xCC;

constexpr const char* kCaption = "◆　例外エラー情報　◆";

struct NamedCode {
  uint32_t code;
  const char* name;
};
// Searched front to back by CrashExceptionName; a code not listed gets kUnknownName.
constexpr NamedCode kExceptionNames[] = {
    {0xC0000005, "ページアクセス例外"},
    {0x80000002, "アライメント例外"},
    {0xC000008C, "配列境界例外"},
    {0xC000008D, "FPU デノーマルオペランド例外"},
    {0xC000008E, "FPU ゼロ除算例外"},
    {0xC000008F, "FPU 精度例外"},
    {0xC0000090, "FPU 不正オペランド例外"},
    {0xC0000091, "FPU オーバーフロー例外"},
    {0xC0000092, "FPU スタックチェック例外"},
    {0xC0000093, "FPU アンダーフロー例外"},
    {0xC0000094, "ゼロ除算例外"},
    {0xC0000095, "オーバーフロー例外"},
    {0xC0000096, "特権命令例外"},
    {0xC0000006, "ページ例外"},
    {0xC000001D, "無効命令例外"},
    {0xC00000FD, "スタックオーバーフロー例外"},
    {0xC0000026, "不正ディスポジション例外"},
    {0x80000001, "保護ページ例外"},
};
constexpr const char* kUnknownName = "無効例外";

// An in-page error is retried once; the same one again at the same place
// cannot be cured by retrying and is reported instead.
std::atomic<uint64_t> gLastInPageError{0};

// Both the text and the caption are converted from UTF-8 to the 8-bit code page before the box is
// shown; the result is the button the player pressed, compared with the platform's kId values.
int Ask(const std::string& utf8Text, uint32_t style) {
  const std::string text = platform::Utf8ToAnsi(utf8Text);
  const std::string caption = platform::Utf8ToAnsi(kCaption);
  return platform::ShowMessageBox(text.c_str(), caption.c_str(), style);
}

// The attribute lets the compiler check each call's arguments against its format; a negative
// vsnprintf result gives an empty string.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buffer[2048];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  va_end(arguments);
  return std::string(buffer, length < 0 ? 0 : static_cast<size_t>(length));
}

// No hands the breakpoint on to the system. Yes continues, and when the byte at RIP is readable
// and is the breakpoint instruction, RIP is moved one byte past it so the thread does not stop on
// it again; an unreadable byte leaves RIP as it is.
CrashAction AskAboutBreakpoint(platform::CrashContext* context) {
  const std::string text =
      Printf("ブレークポイント例外が %016llXH で発生しました。\n処理を続行しますか？",
             static_cast<ULL>(context->exceptionAddress));
  if (Ask(text, platform::kMbYesNo) != platform::kIdYes) return CrashAction::kPassOn;
  uint8_t instruction = 0;
  if (platform::ReadMemorySafely(context->registers.rip, &instruction, 1) &&
      instruction == kBreakpointInstruction) {
    context->registers.rip += 1;
  }
  return CrashAction::kContinue;
}

// crash-YYYYMMDD-HHMMSS.log beside the program.
std::string LogBesideProgram() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  // If localtime fails, the zeroed tm is used rather than dereferencing a null pointer.
  if (const std::tm* converted = std::localtime(&now)) local = *converted;
  char name[64];
  std::strftime(name, sizeof(name), "crash-%Y%m%d-%H%M%S.log", &local);
  return platform::ProgramDirectory() + name;
}

// A cancelled dialog passes the fault on without a log; when no dialog can be shown, the log goes
// to LogBesideProgram's path. A failed write also passes the fault on, with no message. After a
// successful save, Yes continues and No passes the fault on.
CrashAction SaveLog(const platform::CrashContext& context, uint32_t code) {
  platform::SaveFileRequest request;
  request.titleUtf8 = "ログファイル保存";
  request.filterNameUtf8 = "error log file (*.log)";
  request.filterPattern = "*.log";
  request.defaultExtension = "log";
  std::string path;
  bool chosenByUs = false;
  switch (platform::ChooseSaveFile(request, &path)) {
    case platform::SaveFileResult::kChosen:
      break;
    case platform::SaveFileResult::kCancelled:
      return CrashAction::kPassOn;
    case platform::SaveFileResult::kUnavailable:
      path = LogBesideProgram();
      chosenByUs = true;
      break;
  }

  CrashLogSubject subject;
  subject.modulePath = platform::Utf8ToAnsi(platform::ProgramFilePath());
  subject.exceptionCode = code;
  subject.exceptionName = platform::Utf8ToAnsi(CrashExceptionName(code));
  subject.context = context;
  // ReadMemorySafely serves as the reader, so a dump line whose memory the platform will not read
  // is left out of the log.
  const std::string log = FormatCrashLog(subject, &platform::ReadMemorySafely);
  if (!platform::WriteWholeFile(path, log.data(), log.size())) return CrashAction::kPassOn;

  // A file the player did not choose is named, so it can be found.
  const std::string saved = chosenByUs ? "ログファイルを保存しました。\n" + path +
                                             "\n処理を続行しますか？"
                                       : "ログファイルを保存しました。\n処理を続行しますか？";
  return Ask(saved, platform::kMbYesNo) == platform::kIdYes ? CrashAction::kContinue
                                                             : CrashAction::kPassOn;
}

// Yes leaves the outcome to SaveLog, No continues without a log, and Cancel or any other answer
// ends the process at once with status -1.
CrashAction Report(platform::CrashContext* context, uint32_t code) {
  const std::string text = Printf(
      "▼ プログラム実行中に以下の例外エラーが発生しました。\n    %s\n    CS:RIP = %04X:%016llX\n\n"
      "詳細をログファイルに保存しますか？\n\n"
      "※このログファイルをプログラム開発者に送ると何らかの修正情報が得られるかもしれません。\n\n"
      "≫ログを保存して実行を継続する場合には「はい」を、\n"
      "≫ログを保存せずに実行を継続する場合には「いいえ」を、\n"
      "≫ログを保存せずに終了する場合には「キャンセル」を選択してください。",
      CrashExceptionName(code), context->registers.cs,
      static_cast<ULL>(context->registers.rip));
  switch (Ask(text, platform::kMbYesNoCancel)) {
    case platform::kIdYes:
      return SaveLog(*context, code);
    case platform::kIdNo:
      return CrashAction::kContinue;
    default:
      platform::ExitProcessNow(-1);
  }
}

}  // namespace

// Each kind maps to one fixed code; the three that are handled specially use the named constants,
// so HandleProcessorFault's comparisons see the same values.
uint32_t CrashExceptionCode(FaultKind kind) {
  switch (kind) {
    case FaultKind::kAccessViolation: return 0xC0000005;
    case FaultKind::kMisalignment: return 0x80000002;
    case FaultKind::kInPageError: return kInPageError;
    case FaultKind::kArrayBounds: return 0xC000008C;
    case FaultKind::kFloatDenormal: return 0xC000008D;
    case FaultKind::kFloatDivideByZero: return 0xC000008E;
    case FaultKind::kFloatInexact: return 0xC000008F;
    case FaultKind::kFloatInvalid: return 0xC0000090;
    case FaultKind::kFloatOverflow: return 0xC0000091;
    case FaultKind::kFloatStackCheck: return 0xC0000092;
    case FaultKind::kFloatUnderflow: return 0xC0000093;
    case FaultKind::kIntegerDivideByZero: return 0xC0000094;
    case FaultKind::kIntegerOverflow: return 0xC0000095;
    case FaultKind::kPrivilegedInstruction: return 0xC0000096;
    case FaultKind::kIllegalInstruction: return 0xC000001D;
    case FaultKind::kStackOverflow: return 0xC00000FD;
    case FaultKind::kBreakpoint: return kBreakpoint;
    case FaultKind::kSingleStep: return kSingleStep;
    case FaultKind::kOther: break;
  }
  // Not a processor exception of the table: a code of the customer range.
  return 0xE0000000;
}

const char* CrashExceptionName(uint32_t code) {
  for (const NamedCode& entry : kExceptionNames) {
    if (entry.code == code) return entry.name;
  }
  return kUnknownName;
}

// The order decides the outcome. A single step clears the trap flag and continues. An in-page
// error stores its address and is retried when the previous one was elsewhere; only a repeat at
// the same address is reported. Faults at A, A are retried and then reported, while faults at A,
// B, A are all retried. Anything else goes to Report.
CrashAction HandleProcessorFault(platform::CrashContext* context) {
  const uint32_t code = CrashExceptionCode(context->kind);
  if (code == kSingleStep) {
    context->registers.rflags &= ~kTrapFlag;
    return CrashAction::kContinue;
  }
  if (code == kBreakpoint) return AskAboutBreakpoint(context);
  if (code == kInPageError && gLastInPageError.exchange(context->exceptionAddress) !=
                                  context->exceptionAddress) {
    return CrashAction::kContinue;
  }
  return Report(context, code);
}

// Registers HandleProcessorFault as the platform's crash handler; UninstallCrashReporter removes
// it.
void InstallCrashReporter() { platform::InstallCrashHandler(&HandleProcessorFault); }

void UninstallCrashReporter() { platform::UninstallCrashHandler(); }

namespace {

// Kept out of reach of the sanitizers, whose own checks would stop the
// program before the processor faults. The empty assembler statements hide
// the operands from the optimiser: otherwise it replaces a division of a
// known numerator by a comparison and drops a store it can prove pointless,
// and the faults never happen in an optimised build.
__attribute__((noinline, no_sanitize("undefined", "address"))) int DivideByZero(int numerator) {
  int divisor = 0;
  asm volatile("" : "+r"(numerator), "+r"(divisor));
  int quotient = numerator / divisor;
  asm volatile("" : "+r"(quotient));
  return quotient;
}

__attribute__((noinline, no_sanitize("undefined", "address"))) void WriteToNull() {
  volatile int* nowhere = nullptr;
  asm volatile("" : "+r"(nowhere));
  *nowhere = 0;
}

}  // namespace

// kNone does nothing; the other two fault inside their helper, and whatever the handler then
// chooses decides whether this call returns.
void RaiseDeliberateFault(DeliberateFault fault) {
  switch (fault) {
    case DeliberateFault::kDivideByZero:
      // The quotient is printed so the call's result is used.
      std::printf("%d\n", DivideByZero(1));
      break;
    case DeliberateFault::kNullAccess:
      WriteToNull();
      break;
    case DeliberateFault::kNone:
      break;
  }
}
