// The boss stage's frame step: the start sequence up to the fight, the
// bosses' life sum, the time limit, and the clear sequence that pays the
// bonuses and adds a continue.
#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/objects/object_frame.h"
#include "game/play/player_status.h"
#include "game/resources/game_parameters.h"
#include "game/resources/sound_table.h"
#include "game/scene/scene_manager.h"
#include "game/stages/boss_stage_scene.h"

namespace {

constexpr uint32_t kPlayerHeldUntil = 400;
constexpr int32_t kPlayOverFrame = 180;
constexpr int32_t kBossBurstBonusPerLife = 40;
constexpr int32_t kTimeUpEnemy = 44;
constexpr int32_t kMostContinues = 9;
constexpr uint16_t kConfirmBit = 1u << kButtonConfirm;

}  // namespace

// Without a sound table the call does nothing.
void CStageScene::PlaySound(int32_t id) {
  if (Services().soundTable != nullptr) Services().soundTable->Play(id, 0);
}

// Only positive lives count, so a boss below zero does not lower the sum; with no bosses the sum
// is 0.
int32_t CBossStageScene::BossLifeSum() const {
  int32_t sum = 0;
  for (int i = 0; i < bossCount_; ++i)
    if (bosses_[i].life > 0) sum = geometry::WrapAdd(sum, bosses_[i].life);
  return sum;
}

// The order matters: objects move, the burst flag is sampled, input and camera run, then
// collisions and the clear or defeat test, and only after the start, clear and defeat sequences is
// frameCounter_ advanced, so frame 50 of the start sequence runs on the 51st update.
int CBossStageScene::Update(bool, const InputRecord& input) {
  CPlayerStatus* status = Services().playerStatus;
  // The music is started by the event before; the stage only fades it.
  if (frameCounter_ == 0) {
    if (CGameObject* effect = Pool(kFamilyEf).GetObject(Spawn(kFamilyEf, 8, startX_ + 80, startY_ - 300)))
      effect->channel = 2;
  }
  // Once cleared for 180 sequence frames, objects stop moving and colliding.
  const bool playGoesOn = !(cleared_ != 0 && sequence_ >= kPlayOverFrame);
  MoveStageObjects(*this, playGoesOn);
  if (status != nullptr) status->Step(cleared_ != 0);
  // Sampled before the input step, so a burst change made by that step triggers the bonus below.
  const uint8_t burstBefore = status != nullptr ? status->burst : 0;

  ProcessInput(input);

  CGameObject* player = GetPlayer();
  if (player != nullptr) {
    if (cameraFollow_ != 0) FollowCamera(player->x, player->y, followDivisor_);
    // Inclusive: on frame 400 the position is still pinned before the start sequence launches the
    // player upward.
    if (frameCounter_ <= kPlayerHeldUntil) {
      player->newX = player->x;
      player->newY = player->y;
    }
  }
  if (status != nullptr && status->burst != burstBefore) SetBurstBonus(kBossBurstBonusPerLife);

  CollideStageObjects(*this, playGoesOn);
  // Tested only while neither outcome is set, so the record is stored once.
  if (cleared_ == 0 && defeated_ == 0 && player != nullptr) TestBossClearOrDefeat(player);
  UpdateNewRecord();
  RemoveDeadStageObjects(*this);

  RunBossStartSequence();
  if (cleared_ != 0) RunBossClearSequence(input);
  if (defeated_ != 0) RunDefeatSequence(input);
  ++frameCounter_;
  // Counts only while play is active, from frame 480 until clear or defeat; timeUp_ keeps the
  // time-up enemy to a single spawn at the start point.
  if (CountDownTimeLimit()) Spawn(kFamilyEc, kTimeUpEnemy, startX_, startY_);
  return 0;
}

void CBossStageScene::SetBurstBonus(int32_t perLife) {
  tally_.distanceBonus = geometry::WrapMultiply(BossLifeSum(), perLife);
}

bool CBossStageScene::CountDownTimeLimit() {
  if (timeUp_ != 0 || playActive_ == 0) return false;
  timeLimit_ = geometry::WrapSubtract(timeLimit_, 1);
  // A limit the file set to 0 or below runs out at once.
  if (timeLimit_ > 0) return false;
  timeUp_ = 1;
  return true;
}

void CBossStageScene::TestBossClearOrDefeat(CGameObject* player) {
  const CPlayerStatus* status = Services().playerStatus;
  // A sum below 1 clears the stage, which also happens at once when there are no bosses.
  if (BossLifeSum() < 1) {
    SetCleared();
    player->vy = -3500;
  } else if (player->life <= 0 && (status == nullptr || status->bothButtonsCounter <= 0)) {
    SetDefeated();
  }
}

void CBossStageScene::SetCleared() {
  cleared_ = 1;
  playActive_ = 0;
  StoreRecord(1);
}

void CBossStageScene::SetDefeated() {
  defeated_ = 1;
  playActive_ = 0;
  StoreRecord(2);
}

void CBossStageScene::RunBossStartSequence() {
  const int32_t sx = startX_;
  const int32_t sy = startY_;
  switch (frameCounter_) {
    case 50:
      Spawn(kFamilyEf, 12, sx, sy - 300);
      PlaySound(52);
      break;
    case kPlayerHeldUntil:
      if (CGameObject* player = GetPlayer()) {
        player->vy = -8500;
        player->angle = 0;
      }
      PlaySound(10);
      Spawn(kFamilyMo, 50, sx, sy - 100);
      break;
    case 410:
    case 420:
      // Frame 410 spawns at sy - 150 and frame 420 at sy - 200.
      Spawn(kFamilyMo, 50, sx, sy - 150 - 5 * static_cast<int32_t>(frameCounter_ - 410));
      break;
    case 470:
      if (eventBefore_ != -1 && Services().sceneManager != nullptr) {
        Services().sceneManager->PushSubScene(eventBefore_, this);
        // PushSubScene hides the parent it suspends; this marks the stage visible again so it is
        // drawn beneath the event.
        visible_ = 1;
      }
      break;
    case 480:
      playActive_ = 1;
      break;
    default:
      break;
  }
}

void CBossStageScene::AddContinue() {
  CPlayerStatus* status = Services().playerStatus;
  if (status == nullptr) return;
  status->continues = status->continues > kMostContinues ? kMostContinues : status->continues + 1;
}

void CBossStageScene::RunBossTallyAndPayout(const InputRecord& input, int32_t tallyFrame,
                                            int32_t tallyEffect) {
  // Worked example: a limit of 127 gives 63 * 15 = 945, rounded down to 940; a life of 41 rounds
  // up to 5 tens, giving 150.
  const int32_t s = sequence_;
  const int32_t cy = CameraYPixels();
  if (s == 0) {
    const int32_t left = timeLimit_ > 0 ? timeLimit_ : 0;
    const int32_t t = left / 2 * 15;
    tally_.timeBonus = t - t % 10;
    const CGameObject* player = GetPlayer();
    const int32_t life = player != nullptr ? player->life : 0;
    tally_.lifeBonus = geometry::WrapMultiply(geometry::WrapAdd(life, 9) / 10, 30);
  }
  if (s == 370) PlaySound(7);
  if (s == tallyFrame) {
    Spawn(kFamilyEf, tallyEffect, 300, cy);
    tally_.start = tallyFrame;
  }
  // Taken before RunPayout so the continue and effect 129 come only on the frame the payout
  // finishes.
  const bool wasPaid = tally_.flags[kPayoutDone] != 0;
  RunTally();
  RunPayout();
  if (!wasPaid && tally_.flags[kPayoutDone] != 0) {
    AddContinue();
    Spawn(kFamilyEf, 129, 300, cy + 185);
  }
  // After the tally starts, the first confirm press skips the tally and the second skips the
  // payout; later presses change nothing.
  if (s > tally_.start && (input.pressed & kConfirmBit) != 0) {
    if (tally_.skipTally == 0)
      tally_.skipTally = 1;
    else if (tally_.skipPayout == 0)
      tally_.skipPayout = 1;
  }
  if (s >= 321) FadeMusic();
}

void CBossStageScene::EndWithNextScene() {
  CGameParameters* parameters = Services().gameParameters;
  const CPlayerStatus* status = Services().playerStatus;
  const int32_t route = status != nullptr ? status->route : -1;
  if (parameters != nullptr && route >= 0 && route < 2)
    parameters->recordScore[route] = parameters->currentRecord;
  if (Services().sceneManager != nullptr) {
    // The number is queued before EndScene, which creates the next queued scene when no scene lies
    // beneath.
    Services().sceneManager->PushScene(nextScene_);
    Services().sceneManager->EndScene(this);
  }
}

void CBossStageScene::RunBossClearSequence(const InputRecord& input) {
  const int32_t s = sequence_;
  if (s == 300 && eventAfter_ != -1 && Services().sceneManager != nullptr) {
    Services().sceneManager->PushSubScene(eventAfter_, this);
    visible_ = 1;
  }
  RunBossTallyAndPayout(input, 440, 7);
  if (tally_.flags[kPayoutDone] != 0) {
    if (s == tally_.payoutDoneFrame + 30) Spawn(kFamilyEf, 8, 380, CameraYPixels());
    // sequence_ keeps counting, so the effect comes 30 frames and the scene change 99 frames after
    // the payout finished.
    if (s == tally_.payoutDoneFrame + 99) EndWithNextScene();
  }
  ++sequence_;
}
