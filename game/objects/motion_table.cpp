/*
 * Compiles the motion table at start-up: Define reads the list file with a command reader in which
 * setmotionmax sizes the table and each later setmotion compiles one named file into the next
 * record, so a motion's id is its setmotion position.
 */
#include "game/objects/motion_table.h"

#include <algorithm>
#include <iterator>

#include "engine/core/command_file.h"

void CMotionProgram::Clear() {
  instructionCount = 0;
  instructions.clear();
  // shrink_to_fit gives back the storage, not just the count.
  instructions.shrink_to_fit();
  std::fill(std::begin(labels), std::end(labels), int16_t(-1));
  std::fill(std::begin(flagEntries), std::end(flagEntries), int16_t(-1));
}

void CMotionProgram::Allocate(int32_t count) {
  instructionCount = std::clamp(count, int32_t(0), kMaxMotionInstructions);
  instructions.assign(static_cast<size_t>(instructionCount), MotionInstruction{});
}

void CMotionTable::Create(int32_t count) {
  programs_.clear();
  programs_.resize(static_cast<size_t>(std::clamp(count, int32_t(0), kMaxMotions)));
}

void CMotionTable::Define(const char* path) {
  int32_t next = 0;
  const CommandKeyword keywords[] = {
      {"setmotionmax",
       [&](EStreamWideString& arguments, CommandFileContext& context) {
         Create(context.LimitCount(arguments.GetInteger32(0), kMaxMotions));
         // A repeated setmotionmax restarts filling at id 0, since Create dropped the earlier
         // records.
         next = 0;
       }},
      {"setmotion",
       [&](EStreamWideString& arguments, CommandFileContext& context) {
         if (next >= GetCount()) {
           context.ReportSurplus();
           return;
         }
         const EString file(arguments.GetWord());
         Compile(programs_[static_cast<size_t>(next++)], file.GetText());
       }},
  };
  CommandFileReader(keywords).ReadFile(path);
}
