// The player's attacks: shots from the weapon table, melee, and the charge
// that starts burst mode.
#include <algorithm>

#include "game/resources/game_parameters.h"
#include "game/stages/player_objects.h"
#include "game/play/player_status.h"
#include "game/stages/stage_scene.h"

namespace {

using namespace game_table;
using namespace player_objects;

// FireShots and StrikeMelee both place burst mode's two side copies this far ahead. One goes at
// player.angle + kSideAngle and the other at player.angle - kSideAngle.
constexpr int32_t kSideDistance = 90;  // burst mode's extra shots and strikes
constexpr int32_t kSideAngle = 34;
constexpr int32_t kMeleeDistance = 40;
constexpr int32_t kBurstStart = 110;   // both-buttons frames
// ChargeAndBurst posts the character's charge effect on every frame the both-buttons counter is
// above 10. On frames above kBurstStart it also starts burst mode.
constexpr int32_t kChargeStart = 10;
// endingClock counts this many frames from the first burstEnding frame. Then burstEnded is set and
// life and gauge are refilled.
constexpr int32_t kBurstEndingFrames = 190;

// Every recoil push in this file goes in this direction.
int32_t Backwards(const CGameObject& player) { return player.angle - 256; }

}  // namespace

// Fires only while holdCounters[1] is positive, and a value of 1 marks the first held frame. Every
// tuning value comes from one weapon row, chosen by character and selected sub-weapon. A shot
// costs gauge and sets the cooldowns, locks and timers from that row.
void CStageScene::FireShots(CPlayerStatus& status, CGameObject& player) {
  if (status.holdCounters[1] <= 0) return;
  const int32_t c = status.character;
  // Four row entries per character, one per sub-weapon slot. For example, character 1 with
  // sub-weapon 2 reads kWeaponRow + 6.
  const int32_t row = status.Tuning(kWeaponRow + 4 * c + status.selectedSubWeapon);
  // The table is stored column by column, kWeaponRows entries per column. So column k of row r
  // sits at kWeaponTable + kWeaponRows * k + r.
  auto column = [&](int k) { return status.Tuning(kWeaponTable + kWeaponRows * k + row); };
  const int32_t cost = column(kCost);
  const int32_t singleShot = column(kSingleShot);
  const bool firstFrame = status.holdCounters[1] == 1;
  if (status.shotCooldown > 0 || status.gauge < cost) {
    // The refusal sound plays only when the gauge is short. A single-shot weapon plays it once per
    // press, and a repeating one plays it on every held frame.
    if (status.gauge < cost && (singleShot <= 0 || firstFrame)) PlaySound(55);
    return;
  }
  // A sub-weapon state of 0 with a base type of 1 gives type 0, which fires nothing below.
  const int32_t type =
      column(kBaseShotType) + status.subWeaponStates[status.selectedSubWeapon] - 1;
  // Single-shot weapons fire only on the press's first frame. Later held frames leave without cost
  // or cooldown.
  if ((singleShot > 0 && !firstFrame) || type == 0) return;

  GenerateAhead(player, type, column(kSpawnDistance), player.angle);
  // The check above keeps the gauge from going below zero here.
  status.gauge -= cost;
  player.AddDelta(column(kFirstPush), Backwards(player));
  status.shotCooldown = column(kShotCooldown);
  status.meleeCooldown = column(kWeaponMeleeCooldown);
  status.directionLock = column(kDirectionLock);
  status.inputLock = singleShot;
  player.hiddenTimer = static_cast<int16_t>(column(kHiddenTime));
  player.invincibleTimer = static_cast<int16_t>(column(kInvincibilityTime));
  if (column(kStopFlag) != 0) player.vx = player.vy = player.evx = player.evy = 0;
  // Burst mode adds two side shots at no extra gauge cost, and the second push stacks on the
  // first.
  if (status.burst != 0) {
    GenerateAhead(player, type, kSideDistance, player.angle + kSideAngle);
    GenerateAhead(player, type, kSideDistance, player.angle - kSideAngle);
    player.AddDelta(column(kSecondPush), Backwards(player));
  }
}

void CStageScene::StrikeMelee(CPlayerStatus& status, CGameObject& player) {
  // Strikes while button 0 is held, or when pressTimers[0] exceeds 20.
  if (status.holdCounters[0] <= 0 && status.pressTimers[0] <= 20) return;
  if (status.meleeCooldown > 0 || player.life <= 0) return;
  const int32_t c = status.character;
  const int32_t type = status.Tuning(kMeleeBaseType + c) + status.mainWeaponState;
  const int32_t push = status.Tuning(kMeleePush + c);
  const bool burst = status.burst != 0;
  GenerateAhead(player, type, kMeleeDistance, player.angle);
  if (burst) {
    GenerateAhead(player, type, kSideDistance, player.angle + kSideAngle);
    GenerateAhead(player, type, kSideDistance, player.angle - kSideAngle);
    // In burst mode a strike adds two side strikes and a quarter push on top of the full push
    // below, and costs no life. Outside burst mode each strike costs 10 life.
    player.AddDelta(push / 4, Backwards(player));
  } else {
    player.life -= 10;
  }
  player.AddDelta(push, Backwards(player));
  // A longer press strikes harder and, outside burst mode, costs more life.
  int k = 0;
  // For example, pressTimers[0] of 32 outside burst mode costs 10 + 2 = 12 life and reads cooldown
  // entry kMeleeCooldown + 3c + 1. A value of 30 or less uses entry 0 and costs only the 10.
  if (status.pressTimers[0] > 33) {
    k = 2;
    if (!burst) player.life -= 5;
  } else if (status.pressTimers[0] > 30) {
    k = 1;
    if (!burst) player.life -= 2;
  }
  // Three cooldown entries per character, one per press length.
  status.meleeCooldown = status.Tuning(kMeleeCooldown + 3 * c + k);
}

void CStageScene::ChargeAndBurst(CPlayerStatus& status, CGameObject& player) {
  const int32_t c = status.character;
  // Charging and starting burst happen only outside burst. Once burst is 1, the code below drains
  // life until the ending finishes.
  if (status.burst == 0 && status.bothButtonsCounter > kChargeStart) {
    GenerateAhead(player, status.Tuning(kChargeEffect + c), 0, player.angle);
    // Starting burst refills life to the level's value and the gauge to its maximum. Setting burst
    // to 1 keeps the block above from running again.
    if (status.bothButtonsCounter > kBurstStart) {
      GenerateAhead(player, status.Tuning(kBurstEffect + c), 0, player.angle);
      status.burst = 1;
      player.life = status.LevelLife();
      player.defense = 20;
      player.endurance = 100;
      status.gauge = status.Tuning(kGaugeMaximum);
    }
  }
  if (status.burst == 0) return;
  if (status.burstEnded == 0) {
    // The drain is 7 a frame, or life * 14 / 8192 when that is larger. For example, life 10000
    // loses 17 and life 2000 loses 7. The 64-bit product keeps a large life from overflowing.
    int32_t loss = 7;
    if (player.life > 600)
      loss = std::max(loss, static_cast<int32_t>(int64_t{player.life} * 14 / 8192));
    player.life -= loss;
    if (status.burstEnding != 0) {
      // endingClock is 0 only on the ending's first frame, so the effect is created once.
      if (status.endingClock == 0)
        CreateEffect(&player, 280, geometry::ToPixels(player.x), geometry::ToPixels(player.y));
      // After 190 ending frames, burstEnded stops the drain and life and gauge are refilled.
      if (++status.endingClock >= kBurstEndingFrames) {
        status.burstEnded = 1;
        player.life = status.LevelLife();
        status.gauge = status.Tuning(kGaugeMaximum);
      }
    }
  } else {
    // Once burstEnded is set, each call regains 3 life instead of draining.
    player.life += 3;
  }
}
