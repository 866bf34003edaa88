/*
 * Runs an object's motion program. Run looks up the program for the current motion id on each
 * step, sends an out-of-range pc back to 0, advances pc and hands the instruction to one of five
 * groups by opcode range, until a stop opcode or kMotionRunLimit instructions. The event,
 * constructor and destructor entry points set pc to an entry of the program and then call Run, so
 * Run's guards on disabled, negative-id or frozen objects apply to them too. RunEvent and
 * RunConstructor put pc back afterwards; RunDestructor does not. The detail helpers give the
 * groups the shared buffers and the direction and distance between objects.
 */
#include "game/objects/motion_interpreter.h"

#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/objects/motion_interpreter_internal.h"
#include "game/objects/motion_opcodes.h"
#include "game/resources/game_parameters.h"
#include "game/play/player_status.h"

namespace motion {
namespace detail {

// The index is checked against kStageVariableCount before it is used as an offset, and a missing
// stage-variable array also gives null, so callers treat null as "do nothing".
int32_t* Buffer(int32_t b) {
  // Without a parameter record the buffer instructions do nothing.
  CGameParameters* parameters = Services().gameParameters;
  if (b < 0 || b >= kStageVariableCount || parameters == nullptr) return nullptr;
  int32_t* buffers = parameters->GetStageVariables();
  return buffers != nullptr ? buffers + b : nullptr;
}

int32_t DirectionBetween(const CGameObject& from, const CGameObject& to) {
  return geometry::PointDirection(PixelX(from), PixelY(from), PixelX(to), PixelY(to));
}

// Unlike DirectionBetween, this passes the raw x and y rather than the whole-pixel PixelX and
// PixelY values.
int32_t DistanceBetween(const CGameObject& from, const CGameObject& to) {
  return geometry::Distance(from.x, from.y, to.x, to.y);
}

}  // namespace detail

namespace {

// What the run loop does after an instruction.
enum class Step { kContinue, kStop };

// Hands one instruction to its group. The entry point and label markers,
// the statements that size a program and unknown opcodes do nothing.
Step Execute(CGameObject& self, const MotionInstruction& instruction) {
  const int32_t opcode = instruction.opcode;
  // Stop is tested first and is the only way Execute ends a run; every other opcode, known or not,
  // lets the run continue.
  if (opcode == kStop) return Step::kStop;
  if (opcode >= 100 && opcode < 200) {
    detail::ExecuteFlow(self, instruction);
  } else if (opcode >= 200 && opcode < 300) {
    detail::ExecuteRegisters(self, instruction);
  } else if (opcode >= 300 && opcode < 700) {
    detail::ExecuteInformation(self, instruction);
  } else if ((opcode >= 700 && opcode < 950) || opcode == kRecoil) {
    detail::ExecuteMovement(self, instruction);
  } else if (opcode >= 950 && opcode < kSetCellMaxAuto) {
    detail::ExecuteActions(self, instruction);
  }
  return Step::kContinue;
}

// Null when the motion table service is missing or has no program for the id, which ends the run.
const CMotionProgram* ProgramOf(const CGameObject& object) {
  const CMotionTable* table = NeedService(Services().motionTable, "motionTable");
  return table != nullptr ? table->GetProgram(object.motionId) : nullptr;
}

// Event routines restore registers 0 to 7 only, so whatever a routine writes to the higher
// registers persists.
constexpr int kSavedRegisters = 8;

}  // namespace

void Run(CGameObject* object) {
  if (object == nullptr || object->motionEnabled == 0 || object->motionId < 0 ||
      object->freezeCounter > 0) {
    return;
  }
  CGameObject& self = *object;
  const CPlayerStatus* status = NeedService(Services().playerStatus, "playerStatus");
  // Refreshed on each run so information and orientation instructions see the current player
  // character; with no player status it is null and those reads do nothing.
  self.playerCharacter = status != nullptr ? status->player : nullptr;

  // Counts instructions, not frames: a loop that never stops is cut off here, and the object
  // resumes from its pc on the next call.
  for (int32_t executed = 0; executed < kMotionRunLimit; ++executed) {
    // Looked up afresh each time: a change of motion goes on at once in
    // the new program.
    const CMotionProgram* program = ProgramOf(self);
    if (program == nullptr || program->instructionCount <= 0) return;
    // A pc past the end, for example after a skip or a jump to an index beyond the program,
    // restarts the program at 0.
    if (self.pc < 0 || self.pc >= program->instructionCount) self.pc = 0;
    const MotionInstruction& instruction = program->instructions[static_cast<size_t>(self.pc)];
    self.previousPc = self.pc;
    // pc is advanced before executing, so a skip counts from the next instruction and a jump
    // simply overwrites pc; previousPc keeps the address of the instruction being run.
    self.pc = static_cast<int16_t>(self.pc + 1);
    if (Execute(self, instruction) == Step::kStop) return;
  }
}

void RunEvent(CGameObject* object, MotionEntry kind, int32_t r0, int32_t r1, int32_t r2) {
  if (object == nullptr) return;
  CGameObject& self = *object;
  const int16_t savedFreeze = self.freezeCounter;
  // Zeroed because Run does nothing for a frozen object; it is restored below even when there is
  // no entry.
  self.freezeCounter = 0;

  const CMotionProgram* program = ProgramOf(self);
  const int16_t entry = program != nullptr ? program->GetEntry(kind) : int16_t(-1);
  if (entry >= 0) {
    const int16_t savedPreviousPc = self.previousPc;
    const int16_t savedPc = self.pc;
    int32_t savedRegisters[kSavedRegisters];
    for (int i = 0; i < kSavedRegisters; ++i) savedRegisters[i] = self.registers[i];

    self.previousPc = entry;
    self.pc = entry;
    // The arguments go in registers 0 to 2, and 3 to 7 are zeroed so the routine never sees the
    // interrupted run's values.
    const int32_t arguments[kSavedRegisters] = {r0, r1, r2, 0, 0, 0, 0, 0};
    for (int i = 0; i < kSavedRegisters; ++i) self.registers[i] = arguments[i];
    // A routine that changes motion continues in the new program from pc 0 within this same Run.
    Run(object);

    // The motion id is not restored: a routine that changes motion leaves
    // the object in the new motion at the old pc.
    self.previousPc = savedPreviousPc;
    self.pc = savedPc;
    for (int i = 0; i < kSavedRegisters; ++i) self.registers[i] = savedRegisters[i];
  }
  self.freezeCounter = savedFreeze;
}

// Unlike RunEvent, the freeze counter, previousPc and registers are left alone, so for a frozen
// object Run returns at once.
void RunConstructor(CGameObject* object) {
  if (object == nullptr) return;
  const CMotionProgram* program = ProgramOf(*object);
  const int16_t entry =
      program != nullptr ? program->GetEntry(MotionEntry::kConstructor) : int16_t(-1);
  if (entry < 0) return;
  const int16_t savedPc = object->pc;
  object->pc = entry;
  Run(object);
  object->pc = savedPc;
}

// The freeze counter is cleared so Run can execute, but a disabled motion or a negative motion id
// still stops it.
void RunDestructor(CGameObject* object) {
  if (object == nullptr) return;
  const CMotionProgram* program = ProgramOf(*object);
  const int16_t entry =
      program != nullptr ? program->GetEntry(MotionEntry::kDestructor) : int16_t(-1);
  if (entry < 0) return;
  object->freezeCounter = 0;
  object->previousPc = entry;
  object->pc = entry;
  for (int i = 0; i < kSavedRegisters; ++i) object->registers[i] = 0;
  Run(object);
}

}  // namespace motion
