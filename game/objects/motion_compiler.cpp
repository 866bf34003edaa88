// The motion compiler: two passes over a motion file. The first counts the
// lines that begin with "#" (the size setcellmaxauto gives); the second
// compiles every statement into the next instruction slot.
#include <string_view>

#include "engine/core/command_file.h"
#include "engine/core/file_object.h"
#include "engine/core/stream_wide_string.h"
#include "game/objects/motion_opcodes.h"
#include "game/objects/motion_table.h"
#include "platform/message_box.h"

namespace {

constexpr std::string_view kNoSuchCommand = "行目 そんなコマンドないです";
constexpr std::string_view kTooManyInstructions = "  最大命令数を超えました";
constexpr const char* kTooManyCaption = "Motion";

// The first pass: lines whose first character is "#".
int32_t CountStatementLines(EStreamWideString& text) {
  int32_t count = 0;
  text.SetPosition(0);
  for (;;) {
    if (text.Peek() == u'#') ++count;
    if (text.SkipLine()) break;
  }
  text.SetPosition(0);
  return count;
}

class MotionCompiler {
 public:
  MotionCompiler(CMotionProgram& program, int32_t statementLines)
      : program_(program), statementLines_(statementLines) {}

  void CompileStatement(EStreamWideString& arguments, CommandFileContext& context);

 private:
  static MotionInstruction ReadInstruction(int32_t opcode, EStreamWideString& arguments);
  static void ReportUnknownKeyword(CommandFileContext& context);
  static void ReportTooManyInstructions(const CommandFileContext& context);

  CMotionProgram& program_;
  const int32_t statementLines_;
  int32_t cursor_ = 0;
};

void MotionCompiler::CompileStatement(EStreamWideString& arguments, CommandFileContext& context) {
  const int32_t opcode = motion::FindOpcode(context.GetKeyword().GetText());
  if (opcode < 0) {
    ReportUnknownKeyword(context);
    return;
  }
  if (program_.instructionCount != 0 && cursor_ >= program_.instructionCount) {
    ReportTooManyInstructions(context);
    context.StopReading();
    return;
  }

  MotionInstruction instruction = ReadInstruction(opcode, arguments);
  switch (opcode) {
    case motion::kSetCellMax:
      program_.Allocate(context.LimitCount(instruction.a[0], kMaxMotionInstructions));
      return;
    case motion::kSetCellMaxAuto:
      // The statement itself keeps slot 0 (left zero, a no-op).
      program_.Allocate(statementLines_);
      ++cursor_;
      return;
    default:
      break;
  }

  // Before any setcellmax there is nowhere to put an instruction.
  if (cursor_ >= program_.instructionCount) return;

  const auto slot = static_cast<int16_t>(cursor_);
  switch (opcode) {
    case motion::kFlagConstructor:
    case motion::kFlagDestructor:
    case motion::kFlagHit:
    case motion::kFlagNoHit:
    case motion::kFlagDamage:
    case motion::kFlagNoDamage:
      program_.flagEntries[opcode - motion::kFlagConstructor] = slot;
      instruction = MotionInstruction{opcode, {}};
      break;
    case motion::kFlag:
      // Label numbers outside 0 to 15 mark nothing; the slot is still taken.
      if (instruction.a[0] >= 0 && instruction.a[0] < kMotionLabelCount)
        program_.labels[instruction.a[0]] = slot;
      instruction = MotionInstruction{opcode, {}};
      break;
    default:
      break;
  }
  program_.instructions[static_cast<size_t>(cursor_++)] = instruction;
}

MotionInstruction MotionCompiler::ReadInstruction(int32_t opcode, EStreamWideString& arguments) {
  // Numbers beyond the twelfth are never used; missing ones read as 0.
  MotionInstruction instruction;
  instruction.opcode = opcode;
  for (int32_t& argument : instruction.a) {
    argument = arguments.GetInteger32(0);
    arguments.SkipOneOf(u",");
  }
  return instruction;
}

void MotionCompiler::ReportUnknownKeyword(CommandFileContext& context) {
  context.ReportUnknownKeyword(context.GetPath() + "  " + context.GetKeyword() + "  " +
                  EString::FromHex(context.GetLine()) + EString::FromUtf8(kNoSuchCommand));
}

void MotionCompiler::ReportTooManyInstructions(const CommandFileContext& context) {
  const EString text = context.GetPath() + EString::FromUtf8(kTooManyInstructions);
  platform::ShowMessageBox(text.GetText(), kTooManyCaption,
                           platform::kMbOk | platform::kMbIconError);
}

}  // namespace

void CMotionTable::Compile(CMotionProgram& program, const char* path) {
  program.Clear();
  ERawFile file;
  if (file.Open(path, kFileOpenData) != 0) {
    ShowOpenFailure(path);
    return;
  }
  EStreamWideString text;
  text.LoadAnsiText(&file);
  file.Close();

  MotionCompiler compiler(program, CountStatementLines(text));
  // Every keyword goes through one handler, which knows the language's
  // keywords and words the message for the others itself.
  CommandFileReader reader({});
  reader.SetUnknownKeywordHandler([&compiler](EStreamWideString& arguments,
                                              CommandFileContext& context) {
    compiler.CompileStatement(arguments, context);
  });
  reader.ReadText(text, path);
}
