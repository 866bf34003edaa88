// The last battle's frame step: the player falls and the world streams
// past it, the bosses come one after the other, the middle event comes when
// a burst runs the player's life out, and the clear and defeat sequences
// are the last battle's own.
#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/objects/object_frame.h"
#include "game/play/player_status.h"
#include "game/play/random_generator.h"
#include "game/resources/sound_table.h"
#include "game/scene/scene_manager.h"
#include "game/stages/boss_stage_scene.h"

namespace {

// For this many frames the world does not stream with the player's fall.
constexpr uint32_t kStreamFrom = 20;
// On this frame play becomes active, the waiting boss gets its motion back, and the before event
// is pushed.
constexpr uint32_t kFightFrame = 60;
// Once the clear sequence reaches this frame, moves and collisions are told that play no longer
// goes on.
constexpr int32_t kPlayOverFrame = 180;
constexpr int32_t kLastBurstBonusPerLife = 100;
// From this time limit down, a sound plays at each multiple of 60: 600, 540, and so on.
constexpr int32_t kWarningFrom = 600;
constexpr int16_t kFrozen = 18928;
constexpr uint16_t kConfirmBit = 1u << kButtonConfirm;
constexpr int32_t kUp = 384;

// The streaks of the three timers: effect type, px below the player, speed.
struct Streak {
  int32_t type;
  int32_t below;
  int32_t speed;
};
// Each row has its own timer in streakTimers_, and the third row reloads twice as slowly.
constexpr Streak kStreaks[3] = {{244, 450, 4000}, {245, 250, 3500}, {247, 350, 5000}};

// How many streaks at most and the reload, by the player's fall this frame
// (d below 0 while falling): the faster, the more.
struct StreakRate {
  int32_t most;
  int32_t reload;
};
// For d = -4400: it is not below -4600 but is below -4200, giving at most 4 streaks with a reload
// of 4. A d of -3800 or more gives 2 and 6.
StreakRate RateFor(int32_t d) {
  if (d < -4600) return {5, 3};
  if (d < -4200) return {4, 4};
  if (d < -3800) return {3, 5};
  return {2, 6};
}

}  // namespace

int CLastBattleScene::Update(bool, const InputRecord& input) {
  CPlayerStatus* status = Services().playerStatus;
  CGameObject* player = GetPlayer();
  if (frameCounter_ == 0) {
    if (CGameObject* effect = Pool(kFamilyEf).GetObject(Spawn(kFamilyEf, 8, startX_ + 80, startY_ - 300)))
      effect->channel = 2;
    if (player != nullptr) {
      player->vy = 8000;
      player->angle = kUp;
    }
  }
  // This is taken before objects move, so StreamWorld gets this frame's change in the player's y.
  const int32_t yBefore = player != nullptr ? player->y : 0;
  // This is false only once the battle is cleared and sequence_ has reached 180; at 179, objects
  // still move and collide.
  const bool playGoesOn = !(cleared_ != 0 && sequence_ >= kPlayOverFrame);
  MoveStageObjects(*this, playGoesOn);
  if (status != nullptr) status->Step(cleared_ != 0);
  // After input, any change of burst, whether a start or an end, sets the burst bonus.
  const uint8_t burstBefore = status != nullptr ? status->burst : 0;

  ProcessInput(input);
  player = GetPlayer();
  if (player != nullptr && cameraFollow_ != 0) FollowCamera(player->x, player->y, followDivisor_);
  if (status != nullptr && status->burst != burstBefore) SetBurstBonus(kLastBurstBonusPerLife);

  CollideStageObjects(*this, playGoesOn);
  // From frame 20 on, every object shifts by the player's wrapped move this frame.
  if (player != nullptr && frameCounter_ >= kStreamFrom)
    StreamWorld(geometry::WrapSubtract(yBefore, player->y), player->y);
  // While a clear or defeat sequence runs, no boss changes and no middle event appears.
  if (cleared_ == 0 && defeated_ == 0 && player != nullptr) RunBossesInTurn(player);
  UpdateNewRecord();
  RemoveDeadStageObjects(*this);

  // This happens only once, at frame 60. LoadSetting left the first boss still, and an event value
  // of -1 means no before event.
  if (frameCounter_ == kFightFrame) {
    playActive_ = 1;
    if (CGameObject* boss = BossObject(currentBoss_)) boss->motionEnabled = 1;
    if (eventBefore_ != -1 && Services().sceneManager != nullptr) {
      Services().sceneManager->PushSubScene(eventBefore_, this);
      visible_ = 1;
    }
  }
  if (cleared_ != 0) RunLastClearSequence(input);
  if (defeated_ != 0) RunLastDefeatSequence(input);
  ++frameCounter_;

  // The limit is counted after the frame. Running out defeats the player only while the battle is
  // undecided.
  const bool ranOut = CountDownTimeLimit();
  if (playActive_ != 0 && timeLimit_ <= kWarningFrom && timeLimit_ % 60 == 0) PlaySound(82);
  if (ranOut && cleared_ == 0 && defeated_ == 0) SetDefeated();
  return 0;
}

void CLastBattleScene::StreamWorld(int32_t d, int32_t playerY) {
  // Everything moves by the player's move, so the player keeps its place on
  // screen while the world goes by.
  for (int family = 0; family < kFamilyCount; ++family)
    Pool(static_cast<ObjectFamily>(family)).ShiftAll(0, d);
  // The new y in px is the player's y plus d. Each streak goes below it by its row's offset.
  const int32_t y = geometry::ToPixels(geometry::WrapAdd(playerY, d));
  const StreakRate rate = RateFor(d);
  CRandomGenerator& random = GameRandom();
  for (int k = 0; k < 3; ++k) {
    // Each row fires only when its timer, lowered every frame, reaches 0 or less. It is then
    // reloaded at the current rate; at reload 4, rows 0 and 1 fire every 4 frames and row 2 every
    // 8.
    if (--streakTimers_[k] > 0) continue;
    streakTimers_[k] = k == 2 ? 2 * rate.reload : rate.reload;
    const auto most = static_cast<uint32_t>(rate.most);
    // most - r % most lies between 1 and most: with most 4, r % 4 from 0 to 3 gives 4 down to 1.
    const uint32_t count = most - random.Next() % most;
    for (uint32_t c = 0; c < count; ++c) {
      // x lies between 100 and 499 px.
      const int32_t x = 100 + static_cast<int32_t>(random.Next() % 400);
      CObjectManager& effects = Pool(kFamilyEf);
      if (CGameObject* streak =
              effects.GetObject(effects.Create(kStreaks[k].type, x, y + kStreaks[k].below, kUp, 0))) {
        streak->SetVelocity(kStreaks[k].speed, kUp);
        streak->SetEffectiveVelocity(kStreaks[k].speed, kUp);
      }
    }
  }
}

// One boss is fought at a time. While it lives, this checks the player's defeat and the middle
// event. Once it falls, the next boss is spawned, or the battle is cleared after the last one.
void CLastBattleScene::RunBossesInTurn(CGameObject* player) {
  CPlayerStatus* status = Services().playerStatus;
  if (currentBoss_ < bossCount_ && bosses_[currentBoss_].life > 0) {
    const bool bursting = status != nullptr && status->burst != 0 && status->burstEnded == 0;
    // While the second boss is fought in a burst, the player does not fall
    // at 0 life: the burst's ending refills it.
    const bool spared = bursting && currentBoss_ == 1;
    // Defeat needs life at 0 or less, no sparing, and bothButtonsCounter at 0 or less. Without a
    // status, only life counts.
    if (!spared && player->life <= 0 && (status == nullptr || status->bothButtonsCounter <= 0)) {
      SetDefeated();
      return;
    }
    // status is not null here, because bursting requires it. middleShown_ keeps the event to a
    // single push, while burstEnding is set on every such frame.
    if (bursting && player->life < 1) {
      if (middleShown_ == 0 && eventAfter_ != -1 && Services().sceneManager != nullptr) {
        Services().sceneManager->PushSubScene(eventAfter_, this);
        visible_ = 1;
      }
      middleShown_ = 1;
      status->burstEnding = 1;
    }
    return;
  }
  if (currentBoss_ + 1 < bossCount_) {
    // The next boss comes where the last one fell.
    const CGameObject* fallen = BossObject(currentBoss_);
    // If the fallen object is gone, the next boss uses its own addboss position.
    const int32_t x = fallen != nullptr ? geometry::ToPixels(fallen->newX) : bosses_[currentBoss_ + 1].x;
    const int32_t y = fallen != nullptr ? geometry::ToPixels(fallen->newY) : bosses_[currentBoss_ + 1].y;
    ++currentBoss_;
    CreateBoss(currentBoss_, x, y);
  } else {
    // Reached after the last listed boss falls.
    SetCleared();
  }
}

// After the shared tally and payout, frames are counted from payoutDoneFrame: an effect appears at
// +99 and the next scene follows at +133.
void CLastBattleScene::RunLastClearSequence(const InputRecord& input) {
  const int32_t s = sequence_;
  RunBossTallyAndPayout(input, 600, 273);
  if (tally_.flags[kPayoutDone] != 0) {
    if (s == tally_.payoutDoneFrame + 99) {
      const CGameObject* player = GetPlayer();
      // Without a player, the effect falls back to the camera's y.
      const int32_t y = player != nullptr ? geometry::ToPixels(player->y) : CameraYPixels();
      Pool(kFamilyEf).Create(8, 410, y, 2, 0);
    }
    if (s == tally_.payoutDoneFrame + 133) EndWithNextScene();
  }
  ++sequence_;
}

// This runs one step per frame. Frame 0 freezes the boss and removes the player, and frames 60 and
// 199 add effects. Frame 310 offers a continue or goes to the title, and frame 320 restarts this
// scene after a continue.
void CLastBattleScene::RunLastDefeatSequence(const InputRecord& input) {
  CPlayerStatus* status = Services().playerStatus;
  CSceneManager* scenes = Services().sceneManager;
  const int32_t s = sequence_;
  const int32_t cy = CameraYPixels();
  if (s == 0) {
    if (CGameObject* boss = BossObject(currentBoss_)) boss->freezeCounter = kFrozen;
    if (const CGameObject* player = GetPlayer()) {
      const int32_t x = geometry::ToPixels(player->x);
      const int32_t y = geometry::ToPixels(player->y);
      // The type 111 effect is left out when time ran out.
      if (timeUp_ == 0) Spawn(kFamilyEf, 111, x, y);
      Pool(kFamilyEf).Create(361, x, y, player->angle, 0);
    }
    Pool(kFamilySc).Kill(playerIndex_);
  }
  if (s == 60) {
    Spawn(kFamilyEf, 272, 218, cy);
    PlaySound(80);
  }
  if (s == 199) Spawn(kFamilyEf, 272, 219, cy, 1);
  const bool pressed = (input.pressed & kConfirmBit) != 0;
  // A confirm press at frame 250 jumps to 300, so frame 310 arrives ten frames later.
  if (pressed && s > 200 && s < 300) sequence_ = 300;
  // Once the continue is shown, continueShown_ keeps this branch even if the continues drop to 0,
  // so frame 320 still restarts.
  if ((status != nullptr && status->continues > 0) || continueShown_ != 0) {
    if (sequence_ == 310 && scenes != nullptr) {
      scenes->PushSubScene(kContinueScene, this);
      visible_ = 1;
      Spawn(kFamilyEf, 8, 380, cy);
      continueShown_ = 1;
    }
    if (sequence_ == 320) {
      if (Services().soundTable != nullptr) Services().soundTable->Stop(8);
      if (status != nullptr) status->RestoreStageStart();
      if (scenes != nullptr) {
        // Pushing this scene's own number before ending it starts the last battle again.
        scenes->PushScene(number_);
        scenes->EndScene(this);
      }
    }
  } else if (sequence_ == 310) {
    // With no continues left, frame 310 leads to the title.
    GoToTitle();
  }
  FadeMusic();
  ++sequence_;
}
