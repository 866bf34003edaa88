/*
 * Runs each frame step over a stage's object pools by calling one CObjectManager member, through a
 * pointer to member, on each family of a fixed list. Families the stage has no pool for are
 * skipped. A stage frame moves, then collides between BeginAll and EndAll, then kills and
 * recycles. Effect-only scenes run the same kinds of steps on the effect family alone.
 */
#include "game/objects/object_frame.h"

#include <initializer_list>

#include "game/objects/collision.h"
#include "game/objects/object_manager.h"

namespace {

using Pass = void (CObjectManager::*)();

// A null manager means the stage has no pool for that family, and the step passes over it.
void ForEach(CObjectStage& stage, std::initializer_list<ObjectFamily> families, Pass pass) {
  for (ObjectFamily family : families)
    if (CObjectManager* manager = stage.GetObjectManager(family)) (manager->*pass)();
}

// The family orders of the steps.
constexpr std::initializer_list<ObjectFamily> kAreaOrder = {
    kFamilyEc, kFamilyEb, kFamilySc, kFamilySb, kFamilyMo, kFamilyIt, kFamilyEf, kFamilyEa};
// kPlayOrder leaves out kFamilyEf, which MoveStageObjects updates separately and whether or not
// play is allowed.
constexpr std::initializer_list<ObjectFamily> kPlayOrder = {
    kFamilyEc, kFamilyEb, kFamilyEa, kFamilySc, kFamilySb, kFamilyMo, kFamilyIt};
constexpr std::initializer_list<ObjectFamily> kFrameOrder = {
    kFamilyEc, kFamilyEb, kFamilyEa, kFamilySc, kFamilySb, kFamilyMo, kFamilyIt, kFamilyEf};
constexpr std::initializer_list<ObjectFamily> kDrawOrder = {
    kFamilyEc, kFamilyEb, kFamilySc, kFamilySb, kFamilyMo, kFamilyIt, kFamilyEf, kFamilyEa};

}  // namespace

void AdvanceStageObjects(CObjectStage& stage, bool playAllowed) {
  MoveStageObjects(stage, playAllowed);
  CollideStageObjects(stage, playAllowed);
  RemoveDeadStageObjects(stage);
}

void MoveStageObjects(CObjectStage& stage, bool playAllowed) {
  ForEach(stage, kAreaOrder, &CObjectManager::UpdateAreaFlags);
  if (playAllowed) ForEach(stage, kPlayOrder, &CObjectManager::UpdateAll);
  // Effects keep moving while play is held, because this call is outside the playAllowed test.
  ForEach(stage, {kFamilyEf}, &CObjectManager::UpdateAll);
}

void CollideStageObjects(CObjectStage& stage, bool playAllowed) {
  ForEach(stage, kFrameOrder, &CObjectManager::BeginAll);
  if (playAllowed) RunCollisionPass(stage);
  ForEach(stage, kFrameOrder, &CObjectManager::EndAll);
}

void RemoveDeadStageObjects(CObjectStage& stage) {
  ForEach(stage, kFrameOrder, &CObjectManager::KillDead);
  // Every family's kills finish before any family recycles.
  ForEach(stage, kFrameOrder, &CObjectManager::Recycle);
}

void DrawStageObjects(CObjectStage& stage) { ForEach(stage, kDrawOrder, &CObjectManager::DrawAll); }

void AdvanceEffects(CObjectStage& stage) {
  ForEach(stage, {kFamilyEf}, &CObjectManager::UpdateAreaFlags);
  ForEach(stage, {kFamilyEf}, &CObjectManager::UpdateAll);
}

void RemoveDeadEffects(CObjectStage& stage) {
  ForEach(stage, {kFamilyEf}, &CObjectManager::EndAll);
  ForEach(stage, {kFamilyEf}, &CObjectManager::KillDead);
  // Same order as the stage: kill first, then recycle.
  ForEach(stage, {kFamilyEf}, &CObjectManager::Recycle);
}

void DrawEffects(CObjectStage& stage) { ForEach(stage, {kFamilyEf}, &CObjectManager::DrawAll); }
