#pragma once
// The order in which a stage or scene runs its object pools each frame.
// Every step goes over the families in a fixed order of its own; objects
// created along the way join the passes that have not reached their slot.
#include "game/objects/object_stage.h"

// A stage's logical frame up to the deaths: area flags, motions and moves
// (only the effects while play is held), contacts cleared, the collision
// pass (only while play goes on), moves committed, the dead killed and
// their slots recycled.
void AdvanceStageObjects(CObjectStage& stage, bool playAllowed);
// The same in the three parts a stage runs its own steps between: area
// flags and motions; contacts cleared, collisions, moves committed; the
// dead killed and their slots recycled.
void MoveStageObjects(CObjectStage& stage, bool playAllowed);
void CollideStageObjects(CObjectStage& stage, bool playAllowed);
void RemoveDeadStageObjects(CObjectStage& stage);
// A stage's drawing: every pool's objects into the draw list, which the
// caller sorts and outputs with whatever else it draws.
void DrawStageObjects(CObjectStage& stage);

// Scenes other than stages only keep effects. The first half moves them,
// the second removes the dead ones; no contacts are cleared and no
// collisions tested.
void AdvanceEffects(CObjectStage& stage);
void RemoveDeadEffects(CObjectStage& stage);
// Draws the effects of such a scene.
void DrawEffects(CObjectStage& stage);
