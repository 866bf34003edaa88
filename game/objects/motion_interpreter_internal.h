#pragma once
// What the groups of motion instructions share: access to registers,
// buffers, the mother and the player character with the guards the
// interpreter applies, and the entry point of each group.
#include <cstdint>

#include "game/objects/game_object.h"
#include "game/objects/motion_table.h"

namespace motion::detail {

// Register r of the object, or null when r is not 0 .. 11.
inline int32_t* Register(CGameObject& self, int32_t r) {
  return r >= 0 && r < kObjectRegisterCount ? &self.registers[r] : nullptr;
}
// The comparisons of the checked forms, in their opcode order: 0 lower,
// 1 greater, 2 equal.
inline bool Compare(int32_t which, int32_t value, int32_t against) {
  if (which == 0) return value < against;
  if (which == 1) return value > against;
  return value == against;
}

// Shared buffer b, or null when b is not 0 .. 127 or the buffers do not
// exist.
int32_t* Buffer(int32_t b);

// The objects an instruction may read; null when absent.
inline CGameObject* Mother(CGameObject& self) { return self.mother; }
inline CGameObject* PlayerCharacter(CGameObject& self) { return self.playerCharacter; }

// The object's position and next position in whole pixels.
inline int32_t PixelX(const CGameObject& object) { return object.x >> 8; }
inline int32_t PixelY(const CGameObject& object) { return object.y >> 8; }

// The point-form direction between the whole-pixel positions of two
// objects.
int32_t DirectionBetween(const CGameObject& from, const CGameObject& to);
// The distance between two objects in whole pixels.
int32_t DistanceBetween(const CGameObject& from, const CGameObject& to);

// The instruction groups. Each does nothing for an opcode it does not know.
void ExecuteFlow(CGameObject& self, const MotionInstruction& instruction);
void ExecuteRegisters(CGameObject& self, const MotionInstruction& instruction);
void ExecuteInformation(CGameObject& self, const MotionInstruction& instruction);
void ExecuteMovement(CGameObject& self, const MotionInstruction& instruction);
void ExecuteActions(CGameObject& self, const MotionInstruction& instruction);

}  // namespace motion::detail
