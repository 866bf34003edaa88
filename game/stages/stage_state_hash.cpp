// The stage's part of the per-frame state digest (--state-hash): the scene
// and its pools and every runtime member of the stage; and the player status
// record's.
#include "game/stages/stage_state_hash.h"

#include "engine/core/state_hash.h"
#include "game/objects/game_object.h"
#include "game/play/player_status.h"
#include "game/stages/stage_scene.h"

namespace {

// Both progress snapshots are added field by field in this same order.
void HashProgress(StateHash& hash, const PlayerProgress& progress) {
  hash.Add(progress.level);
  hash.Add(progress.score);
  hash.Add(progress.mainWeaponState);
  hash.Add(progress.mainWeaponValue);
  hash.AddAll(progress.subWeaponStates);
  hash.AddAll(progress.subWeaponLevels);
}

}  // namespace

// Adds each field of the status in a fixed order, flattening the arrays with AddAll.
void HashPlayerStatus(StateHash& hash, const CPlayerStatus& s) {
  hash.Add(s.directionHoldCounter);
  hash.AddAll(s.holdCounters);
  hash.AddAll(s.pressTimers);
  hash.Add(s.shotCooldown);
  hash.Add(s.meleeCooldown);
  hash.Add(s.directionLock);
  hash.Add(s.inputLock);
  hash.Add(s.mainWeaponState);
  hash.Add(s.mainWeaponValue);
  hash.Add(s.selectedSubWeapon);
  hash.Add(s.gauge);
  hash.AddAll(s.subWeaponStates);
  hash.AddAll(s.subWeaponLevels);
  hash.Add(s.lifeCopy);
  hash.Add(s.level);
  hash.Add(s.score);
  hash.Add(s.upperBound);
  hash.Add(s.lowerBound);
  hash.Add(s.chainValue);
  hash.Add(s.chainCount);
  HashProgress(hash, s.stageStart);
  HashProgress(hash, s.previous);
  hash.Add(s.burst);
  hash.Add(s.bothButtonsCounter);
  hash.Add(s.burstEnded);
  hash.Add(s.burstEnding);
  hash.Add(s.endingClock);
  // The player is hashed by its slot, not by its address, so the digest does not depend on where
  // the object sits in memory; -1 stands for no player.
  hash.Add(s.player != nullptr ? s.player->slotIndex : int16_t{-1});
  hash.Add(s.continues);
  hash.Add(s.character);
  hash.Add(s.route);
  hash.Add(s.newRecord);
}

// The base scene goes first, then the camera and the stage's own runtime members.
void CStageScene::HashState(StateHash& hash) {
  CScene::HashState(hash);
  hash.Add(GetCameraX());
  hash.Add(GetCameraY());
  hash.Add(playerIndex_);
  hash.Add(playActive_);
  hash.Add(cleared_);
  hash.Add(defeated_);
  hash.Add(continueShown_);
  hash.Add(sequence_);
  const StageTally& t = tally_;
  // The tally's integer fields are added one at a time in this listed order, followed by its flags
  // and its two skip fields.
  for (int32_t value : {t.timeBonus, t.lifeBonus, t.distanceBonus, t.shownTime, t.shownLife,
                        t.shownDistance, t.start, t.doneFrame, t.payoutDoneFrame})
    hash.Add(value);
  hash.AddAll(t.flags);
  hash.Add(t.skipTally);
  hash.Add(t.skipPayout);
  hash.Add(cameraFollow_);
  hash.Add(followDivisor_);
  hash.Add(playTimeStart_);
  hash.Add(powerDisplayIndex_);
  hash.Add(powerDisplayTimer_);
  hash.Add(musicVolume_);
  hash.Add(replayPosition_);
}
