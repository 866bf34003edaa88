#pragma once
// The motion interpreter: runs an object's compiled motion program a frame
// at a time, and its event routines as interrupts of that run.
//
// Guards beyond what the language promises: a register, buffer, label or
// motion number out of range makes its instruction do nothing, a division
// by zero leaves the register as it was, and a run that executes more than
// kMotionRunLimit instructions stops for the frame (a motion whose loop
// never reaches a stop would otherwise hang the game).
#include <cstdint>

#include "game/objects/motion_table.h"

class CGameObject;

inline constexpr int32_t kMotionRunLimit = 100000;

namespace motion {

// Runs the motion from pc until a stop (or the run limit). Nothing when
// the motion is disabled, the motion id is negative or the object is
// frozen.
void Run(CGameObject* object);
// Runs the hit, no-hit, damage or no-damage routine with registers 0 to 2
// set to r0, r1, r2; pc, previous pc, registers 0 to 7 and the freeze
// counter are as before afterwards.
void RunEvent(CGameObject* object, MotionEntry kind, int32_t r0, int32_t r1, int32_t r2);
// The creation routine: pc is kept, the registers it sets persist.
void RunConstructor(CGameObject* object);
// The death routine: freeze counter 0, registers 0 to 7 cleared, pc at the
// entry; nothing restored.
void RunDestructor(CGameObject* object);

}  // namespace motion
