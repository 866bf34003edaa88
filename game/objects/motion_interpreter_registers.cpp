// Register and buffer instructions. Arithmetic wraps at 32 bits; a
// division by zero leaves the register as it was.
#include "game/objects/motion_interpreter_internal.h"
#include "game/objects/motion_opcodes.h"
#include "game/play/random_generator.h"

namespace motion::detail {
namespace {

int32_t Divide(int32_t value, int32_t divisor) {
  // INT32_MIN / -1 does not fit: it wraps to itself, as negation does.
  if (divisor == -1) return geometry::WrapSubtract(0, value);
  return value / divisor;
}

// Register arithmetic with a value (a1) or a second register (R[a1]).
void Arithmetic(int32_t opcode, int32_t* target, int32_t operand) {
  switch (opcode) {
    case kAddRegister:
    case kAddRegToReg:
      *target = geometry::WrapAdd(*target, operand);
      break;
    case kSubRegToReg:
      *target = geometry::WrapSubtract(*target, operand);
      break;
    case kMltRegister:
    case kMltRegToReg:
      *target = geometry::WrapMultiply(*target, operand);
      break;
    case kDivRegister:
    case kDivRegToReg:
      if (operand != 0) *target = Divide(*target, operand);
      break;
    case kCopyRegToReg:
      *target = operand;
      break;
    default:
      break;
  }
}

void ExecuteBuffers(CGameObject& self, const MotionInstruction& in) {
  const int32_t* a = in.a;
  switch (in.opcode) {
    case kSetBuffer:
      if (int32_t* b = Buffer(a[0])) *b = a[1];
      break;
    case kAddBuffer:
      if (int32_t* b = Buffer(a[0])) *b = geometry::WrapAdd(*b, a[1]);
      break;
    case kBddBufToBuf:
    case kSubBufToBuf:
    case kCopyBufToBuf: {
      int32_t* target = Buffer(a[0]);
      const int32_t* source = Buffer(a[1]);
      if (target == nullptr || source == nullptr) break;
      if (in.opcode == kBddBufToBuf) *target = geometry::WrapAdd(*target, *source);
      if (in.opcode == kSubBufToBuf) *target = geometry::WrapSubtract(*target, *source);
      if (in.opcode == kCopyBufToBuf) *target = *source;
      break;
    }
    case kCopyBufToReg: {
      // Despite its name it writes the buffer.
      int32_t* b = Buffer(a[0]);
      const int32_t* r = Register(self, a[1]);
      if (b != nullptr && r != nullptr) *b = *r;
      break;
    }
    case kCopyRegToBuf: {
      // Despite its name it writes the register.
      int32_t* r = Register(self, a[0]);
      const int32_t* b = Buffer(a[1]);
      if (r != nullptr && b != nullptr) *r = *b;
      break;
    }
    default:
      break;
  }
}

}  // namespace

void ExecuteRegisters(CGameObject& self, const MotionInstruction& in) {
  const int32_t* a = in.a;
  switch (in.opcode) {
    case kSetRegister:
      if (int32_t* r = Register(self, a[0])) *r = a[1];
      break;
    case kSetRegisterAll:
      // Registers 8 to 11 take the fifth to eighth values again.
      for (int i = 0; i < 8; ++i) self.registers[i] = a[i];
      for (int i = 8; i < kObjectRegisterCount; ++i) self.registers[i] = a[i - 4];
      break;
    case kAddRegister:
    case kMltRegister:
    case kDivRegister:
      if (int32_t* r = Register(self, a[0])) Arithmetic(in.opcode, r, a[1]);
      break;
    case kAddRegToReg:
    case kSubRegToReg:
    case kMltRegToReg:
    case kDivRegToReg:
    case kCopyRegToReg: {
      int32_t* r = Register(self, a[0]);
      const int32_t* s = Register(self, a[1]);
      if (r != nullptr && s != nullptr) Arithmetic(in.opcode, r, *s);
      break;
    }
    case kAssignCheckRegLow:
    case kAssignCheckRegUp:
    case kAssignCheckRegEqual: {
      const int32_t* r = Register(self, a[0]);
      int32_t* d = Register(self, a[2]);
      if (r != nullptr && d != nullptr && Compare(in.opcode - kAssignCheckRegLow, *r, a[1])) {
        *d = a[3];
      }
      break;
    }
    case kSetRegisterRnd: {
      // No number is drawn when the instruction cannot complete, so a
      // faulty instruction does not shift the game's random sequence.
      int32_t* r = Register(self, a[0]);
      const auto range = static_cast<uint32_t>(a[2]);
      if (r == nullptr || range == 0) break;
      *r = geometry::WrapAdd(a[1], static_cast<int32_t>(GameRandom().Next() % range));
      break;
    }
    default:
      ExecuteBuffers(self, in);
      break;
  }
}

}  // namespace motion::detail
