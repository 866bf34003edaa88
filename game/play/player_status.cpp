/*
 * Keeps the player's run state for a whole game. Initialize binds the parameter record and starts
 * a game. NewGame resets the run and ends in NewStage, which clears the per-stage counters and
 * copies the progress values into stageStart and previous. RestoreStageStart copies that snapshot
 * back. Every tuning read goes through Tuning, so a status with no parameter record reads every
 * value as 0.
 */
#include "game/play/player_status.h"

#include <algorithm>
#include <iterator>

#include "game/resources/game_parameters.h"
#include "game/play/random_generator.h"

// The pointer is stored before NewGame because NewGame and NewStage read their tuning values
// through it.
void CPlayerStatus::Initialize(CGameParameters* parameters) {
  parameters_ = parameters;
  NewGame();
}

int32_t CPlayerStatus::Tuning(int index) const { return parameters_ ? parameters_->Get(index) : 0; }

void CPlayerStatus::NewGame() {
  level = 0;
  score = 0;
  lowerBound = 0;
  upperBound = Tuning(game_table::kLevelUpperBound);
  mainWeaponState = 0;
  mainWeaponValue = 0;
  selectedSubWeapon = 0;
  std::fill(std::begin(subWeaponLevels), std::end(subWeaponLevels), 0);
  std::fill(std::begin(subWeaponStates), std::end(subWeaponStates), 0);
  subWeaponLevels[0] = 1;
  subWeaponStates[0] = 1;
  continues = kStartingContinues;
  route = -1;
  newRecord = 0;
  NewStage();
}

void CPlayerStatus::NewStage() {
  directionHoldCounter = 0;
  std::fill(std::begin(holdCounters), std::end(holdCounters), 0);
  std::fill(std::begin(pressTimers), std::end(pressTimers), 0);
  shotCooldown = 0;
  meleeCooldown = 0;
  directionLock = 0;
  inputLock = 0;
  chainValue = 0;
  chainCount = 0;
  burst = 0;
  bothButtonsCounter = 0;
  burstEnded = 0;
  burstEnding = 0;
  endingClock = 0;
  // The previous stage's objects are gone; the new stage publishes its own
  // player when it places it.
  player = nullptr;

  // With the default table, level 0 reads table[0] and gets 6000.
  lifeCopy = Tuning(game_table::kLevelLife + level);
  gauge = Tuning(game_table::kGaugeMaximum);
  // This is taken after the fields above are set, so a new game's snapshot holds level 0 and score
  // 0.
  stageStart = CurrentProgress();
  previous = stageStart;
  UpdateBounds();
  GameRandom().Seed(0);
}

void CPlayerStatus::RestoreStageStart() {
  // Only the progress values come back; counters, gauge, life and previous keep their current
  // values. The bounds are recomputed because the level may have changed.
  ApplyProgress(stageStart);
  UpdateBounds();
}

void CPlayerStatus::UpdateBounds() {
  upperBound = Tuning(game_table::kLevelUpperBound + level);
  // Level L >= 1 reads table[61 + L] and table[60 + L], so the lower bound is the previous level's
  // upper bound. With the default table, level 2 spans 100000 to 160000 and level 0 spans 0 to
  // 50000.
  lowerBound = level >= 1 ? Tuning(game_table::kLevelUpperBound - 1 + level) : 0;
}

PlayerProgress CPlayerStatus::CurrentProgress() const {
  PlayerProgress progress;
  progress.level = level;
  progress.score = score;
  progress.mainWeaponState = mainWeaponState;
  progress.mainWeaponValue = mainWeaponValue;
  std::copy(std::begin(subWeaponStates), std::end(subWeaponStates), progress.subWeaponStates);
  std::copy(std::begin(subWeaponLevels), std::end(subWeaponLevels), progress.subWeaponLevels);
  return progress;
}

void CPlayerStatus::ApplyProgress(const PlayerProgress& progress) {
  level = progress.level;
  score = progress.score;
  mainWeaponState = progress.mainWeaponState;
  mainWeaponValue = progress.mainWeaponValue;
  std::copy(std::begin(progress.subWeaponStates), std::end(progress.subWeaponStates),
            subWeaponStates);
  std::copy(std::begin(progress.subWeaponLevels), std::end(progress.subWeaponLevels),
            subWeaponLevels);
}

int32_t CPlayerStatus::LevelLife() const { return Tuning(game_table::kLevelLife + level); }
