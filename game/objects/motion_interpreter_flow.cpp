// Flow instructions: stop, jumps to labels, changes of motion and skips.
#include "game/frame/services.h"
#include "game/objects/motion_interpreter_internal.h"
#include "game/objects/motion_opcodes.h"
#include "game/play/player_status.h"

namespace motion::detail {
namespace {

// Labels are resolved through the object's own program; an unknown label gives a negative target
// and leaves pc, so execution falls through to the next instruction.
void JumpToLabel(CGameObject& self, int32_t label) {
  const CMotionProgram* program = self.GetMotionProgram();
  if (program == nullptr) return;
  const int16_t target = program->GetLabel(label);
  if (target >= 0) self.pc = target;
}

// Motion ids are 16-bit: every form takes the low 16 bits of its value.
void ChangeMotion(CGameObject& self, int16_t motionId) {
  const CMotionTable* table = NeedService(Services().motionTable, "motionTable");
  // The new id is taken only if the table has a program for it; with pc at 0, Run starts the new
  // program from its first instruction on its next step.
  if (table == nullptr || table->GetProgram(motionId) == nullptr) return;
  self.motionId = motionId;
  self.pc = 0;
}

void Skip(CGameObject& self, int32_t count) {
  // pc already points past the skip instruction, so a count of 1 jumps over one instruction and 0
  // does nothing; a result out of range is sent to 0 by Run.
  self.pc = static_cast<int16_t>(geometry::WrapAdd(self.pc, count));
}

// The checked forms: R[a0] compared with the value a1.
bool Check(CGameObject& self, const MotionInstruction& in, int32_t which) {
  const int32_t* r = Register(self, in.a[0]);
  // The comparison (0 lower, 1 greater, 2 equal) comes from the opcode's offset from the first of
  // its three forms, so those forms must stay consecutive in that order.
  return r != nullptr && Compare(which, *r, in.a[1]);
}

bool BurstOn() {
  const CPlayerStatus* status = NeedService(Services().playerStatus, "playerStatus");
  // False when the player status service is missing.
  return status != nullptr && status->burst != 0;
}

}  // namespace

void ExecuteFlow(CGameObject& self, const MotionInstruction& in) {
  const int32_t* a = in.a;
  switch (in.opcode) {
    case kJumpToIndex:
      // There is no range check here; Run sends an out-of-range pc back to 0.
      self.pc = static_cast<int16_t>(a[0]);
      break;
    case kJumpToFlag:
      JumpToLabel(self, a[0]);
      break;
    case kJumpCheckRegLow:
    case kJumpCheckRegUp:
    case kJumpCheckRegEqual:
      if (Check(self, in, in.opcode - kJumpCheckRegLow)) JumpToLabel(self, a[2]);
      break;
    case kJumpToFlagUr:
      if (const int32_t* r = Register(self, a[0])) JumpToLabel(self, *r);
      break;
    case kJumpCheckRegLowUr:
    case kJumpCheckRegUpUr:
    case kJumpCheckRegEqualUr: {
      // In the register forms, register a2 holds the label; if a2 is not a register, no jump
      // happens even when the check holds.
      const int32_t* label = Register(self, a[2]);
      if (label != nullptr && Check(self, in, in.opcode - kJumpCheckRegLowUr)) {
        JumpToLabel(self, *label);
      }
      break;
    }
    case kChangeMotion:
      // Only the low 16 bits are kept: 70000 becomes 4464.
      ChangeMotion(self, static_cast<int16_t>(a[0]));
      break;
    case kChangeMotRegLow:
    case kChangeMotRegUp:
    case kChangeMotRegEqual:
      if (Check(self, in, in.opcode - kChangeMotRegLow)) ChangeMotion(self, static_cast<int16_t>(a[2]));
      break;
    case kChangeMotionUr:
      if (const int32_t* r = Register(self, a[0])) ChangeMotion(self, static_cast<int16_t>(*r));
      break;
    case kChangeMotRegLowUr:
    case kChangeMotRegUpUr:
    case kChangeMotRegEqualUr: {
      const int32_t* motionId = Register(self, a[2]);
      if (motionId != nullptr && Check(self, in, in.opcode - kChangeMotRegLowUr)) {
        ChangeMotion(self, static_cast<int16_t>(*motionId));
      }
      break;
    }
    case kSkip:
      Skip(self, a[0]);
      break;
    case kSkipCheckRegLow:
    case kSkipCheckRegUp:
    case kSkipCheckRegEqual:
      if (Check(self, in, in.opcode - kSkipCheckRegLow)) Skip(self, a[2]);
      break;
    case kSkipCheckBurst:
      if (BurstOn()) Skip(self, a[0]);
      break;
    case kSkipCheckNoneBurst:
      if (!BurstOn()) Skip(self, a[0]);
      break;
    default:
      break;
  }
}

}  // namespace motion::detail
