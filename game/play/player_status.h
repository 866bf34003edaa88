#pragma once
// CPlayerStatus: the one record of the player's progress through a game:
// score and level, the main weapon and four sub-weapons, the charge gauge,
// burst mode, continues, route and character, and the counters and timers
// the player control keeps between frames. Its tuning values come from the
// game parameter record.
#include <cstdint>

class CGameParameters;
class CGameObject;

inline constexpr int kSubWeaponCount = 4;
inline constexpr int kStartingContinues = 3;

// The values a stage start keeps and the step compares against.
struct PlayerProgress {
  int32_t level = 0;
  int32_t score = 0;
  int32_t mainWeaponState = 0;
  int32_t mainWeaponValue = 0;
  int32_t subWeaponStates[kSubWeaponCount] = {};
  int32_t subWeaponLevels[kSubWeaponCount] = {};
};

class CPlayerStatus {
 public:
  CPlayerStatus() = default;
  CPlayerStatus(const CPlayerStatus&) = delete;
  CPlayerStatus& operator=(const CPlayerStatus&) = delete;

  // Ties the record to the parameter record it reads its tuning values
  // from and starts a new game.
  void Initialize(CGameParameters* parameters);

  // A new game: level 0, no score, only the first sub-weapon, three
  // continues, no route; then NewStage.
  void NewGame();
  // A new stage: counters, timers and burst cleared, life and gauge full,
  // the stage-start snapshot taken and the game's generator reseeded with 0.
  void NewStage();
  // Back to the values of the stage start (after a continue).
  void RestoreStageStart();

  // The per-frame step a stage runs before it reads the player's input:
  // timers, gauge, both-buttons counter, weapon and sub-weapon stages, level
  // up, life above the level's, the chain. stageCleared moves the level-up
  // effect to a fixed place on the screen. It creates effects around the
  // player, so it lives with the player control (player_control.cpp).
  void Step(bool stageCleared);
  // The life of the current level.
  int32_t LevelLife() const;

  // The score bounds of the current level.
  void UpdateBounds();
  // The tuning value at index (0 without a parameter record).
  int32_t Tuning(int index) const;
  CGameParameters* GetParameters() const { return parameters_; }

  // Frame counters of the player control.
  int32_t directionHoldCounter = 0;
  int32_t holdCounters[4] = {};  // button bits 4, 5, 6, 7
  int32_t pressTimers[4] = {};   // button bits 4, 5, 6, 7
  int32_t shotCooldown = 0;
  int32_t meleeCooldown = 0;
  int32_t directionLock = 0;
  int32_t inputLock = 0;

  // Weapons and gauge.
  int32_t mainWeaponState = 0;
  int32_t mainWeaponValue = 0;
  int32_t selectedSubWeapon = 0;
  int32_t gauge = 0;
  int32_t subWeaponStates[kSubWeaponCount] = {};
  int32_t subWeaponLevels[kSubWeaponCount] = {};

  // Life, level and score.
  int32_t lifeCopy = 0;
  int32_t level = 0;
  int32_t score = 0;
  int32_t upperBound = 0;
  int32_t lowerBound = 0;
  int32_t chainValue = 0;
  int32_t chainCount = 0;

  PlayerProgress stageStart;
  PlayerProgress previous;

  // Burst mode.
  uint8_t burst = 0;
  int32_t bothButtonsCounter = 0;
  uint8_t burstEnded = 0;
  uint8_t burstEnding = 0;
  int32_t endingClock = 0;

  CGameObject* player = nullptr;  // published by the stage when it places the player
  int32_t continues = 0;
  int32_t character = 0;
  int32_t route = -1;
  uint8_t newRecord = 0;

 private:
  PlayerProgress CurrentProgress() const;
  void ApplyProgress(const PlayerProgress& progress);

  CGameParameters* parameters_ = nullptr;
};
