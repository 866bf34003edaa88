// The stage's frame step: the countdown, the camera, the clear sequence
// with its bonus tally and payout, and the defeat sequence.
#include <algorithm>

#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/objects/object_frame.h"
#include "game/resources/game_parameters.h"
#include "game/resources/sound_table.h"
#include "game/scene/scene_manager.h"
#include "game/play/player_status.h"
#include "game/stages/stage_scene.h"

namespace {

// Frames of the start sequence.
constexpr uint32_t kTitleFrame = 50;
// Through this frame, Update pins the player's new position to its current one.
constexpr uint32_t kPlayerHeldUntil = 350;
constexpr uint32_t kPlayFrame = 360;
constexpr uint32_t kEventBeforeFrame = 410;
// From this sequence frame of the clear on, play is over: only effects move.
constexpr int32_t kPlayOverFrame = 180;
// The stage variable that StoreRecord sets to kResultCleared or kResultDefeated.
constexpr int32_t kStageResultVariable = 90;
constexpr int32_t kResultCleared = 1;
constexpr int32_t kResultDefeated = 2;
constexpr int32_t kClearedPlayerSpeed = -3500;
constexpr int32_t kLaunchSpeed = -4500;
constexpr uint16_t kConfirmBit = 1u << kButtonConfirm;
// Each clear or defeat frame lowers the music volume by this much, so from 1.0 it is silent after
// 50 frames.
constexpr float kFadeStep = 0.02f;

// One step of a tally counter toward its target: a fifteenth of the way, 10
// when that is nothing, never past the target (compared unsigned).
void MoveToward(int32_t& shown, int32_t target) {
  // For example, shown 0 and target 300 steps by 20. Shown 295 gets a step of 0, which is raised
  // to 10, and the resulting 305 is cut back to 300.
  int32_t step = geometry::WrapSubtract(target, shown) / 15;
  if (step == 0) step = 10;
  shown = geometry::WrapAdd(shown, step);
  if (static_cast<uint32_t>(shown) > static_cast<uint32_t>(target)) shown = target;
}

}  // namespace

// The frame runs in this order: objects move, the status steps, input is read and the camera
// follows. Collisions, the clear or defeat test and dead-object removal run next, then the start,
// clear and defeat sequences. frameCounter_ counts last.
int CStageScene::Update(bool, const InputRecord& input) {
  CPlayerStatus* status = Services().playerStatus;
  if (frameCounter_ == 0) {
    if (CSoundTable* sounds = Services().soundTable) {
      sounds->PlayMusic(music_);
      sounds->SetVolume(music_, musicVolume_);
    }
    // Frame 0 also starts the music and spawns effect 8 on channel 2.
    if (CGameObject* effect = Pool(kFamilyEf).GetObject(Spawn(kFamilyEf, 8, startX_ + 80, startY_ - 300)))
      effect->channel = 2;
  }
  // From clear frame 180 on, MoveStageObjects and CollideStageObjects get false.
  const bool playGoesOn = !(cleared_ != 0 && sequence_ >= kPlayOverFrame);
  MoveStageObjects(*this, playGoesOn);

  if (status != nullptr) status->Step(cleared_ != 0);
  const uint8_t burstBefore = status != nullptr ? status->burst : 0;

  ProcessInput(input);
  // The live input is checked, not the replayed one, so any press during playback returns to the
  // title.
  if (playReplay_ != 0 && input.pressed != 0) GoToTitle();

  CGameObject* player = GetPlayer();
  const int32_t x = player != nullptr ? player->x : 0;
  const int32_t y = player != nullptr ? player->y : 0;
  if (player != nullptr && cameraFollow_ != 0) FollowCamera(x, y, followDivisor_);
  // Until frame 350 the player's new position is reset to its current one, holding it in place
  // through the countdown.
  if (player != nullptr && frameCounter_ <= kPlayerHeldUntil) {
    player->newX = x;
    player->newY = y;
  }
  // On each frame the burst value changes, the distance bonus is recomputed from the player's
  // position. For example, 500 tenths from the top give 35000. The clear sequence pays the last
  // such value.
  if (player != nullptr && status != nullptr && status->burst != burstBefore)
    tally_.distanceBonus = geometry::WrapMultiply(TenthsFromTop(y) / 256, 70);

  CollideStageObjects(*this, playGoesOn);
  // Tested only until one outcome is set; neither flag is cleared in this file.
  if (cleared_ == 0 && defeated_ == 0 && player != nullptr) TestClearOrDefeat(player, y);
  UpdateNewRecord();
  RemoveDeadStageObjects(*this);

  RunStartSequence();
  if (cleared_ != 0) RunClearSequence(input);
  if (defeated_ != 0) RunDefeatSequence(input);
  ++frameCounter_;
  return 0;
}

void CStageScene::TestClearOrDefeat(CGameObject* player, int32_t y) {
  const CPlayerStatus* status = Services().playerStatus;
  // Clear comes when the player is less than one tenth of a line from the top. A life of zero or
  // less defeats only while the both-buttons counter is not positive. So a charge in progress
  // holds off defeat and can still start burst mode, which refills life.
  if (TenthsFromTop(y) < 256) {
    cleared_ = 1;
    playActive_ = 0;
    player->vy = kClearedPlayerSpeed;
    StoreRecord(kResultCleared);
  } else if (player->life <= 0 && (status == nullptr || status->bothButtonsCounter <= 0)) {
    defeated_ = 1;
    playActive_ = 0;
    StoreRecord(kResultDefeated);
  }
}

void CStageScene::StoreRecord(int32_t result) {
  CGameParameters* parameters = Services().gameParameters;
  if (parameters == nullptr) return;
  const CPlayerStatus* status = Services().playerStatus;
  // Only routes 0 and 1 get their record score set from the current record.
  const int32_t route = status != nullptr ? status->route : -1;
  if (route >= 0 && route < 2) parameters->recordScore[route] = parameters->currentRecord;
  if (int32_t* variables = parameters->GetStageVariables())
    variables[kStageResultVariable] = result;
}

// Runs every frame: a score at least equal to the record becomes the record. The effect appears
// only when newRecord is first set and the record is nonzero.
void CStageScene::UpdateNewRecord() {
  CGameParameters* parameters = Services().gameParameters;
  CPlayerStatus* status = Services().playerStatus;
  if (parameters == nullptr || status == nullptr) return;
  if (status->score < parameters->currentRecord) return;
  parameters->currentRecord = status->score;
  const bool wasSet = status->newRecord != 0;
  status->newRecord = 1;
  if (!wasSet && parameters->currentRecord != 0) Spawn(kFamilyEf, 127, 320, 240);
}

void CStageScene::RunStartSequence() {
  const int32_t sx = startX_;
  const int32_t sy = startY_;
  // Each case runs on one frame, because frameCounter_ passes each value once.
  switch (frameCounter_) {
    case kTitleFrame:
      if (stageTitleType_ >= 0) Spawn(kFamilyEf, stageTitleType_, sx - 450, sy - 300);
      break;
    case 170:
    case 230:
    case 290:
      // The countdown: 3, 2, 1.
      Spawn(kFamilyEf, static_cast<int32_t>((290 - frameCounter_) / 60), sx, sy - 300);
      PlaySound(9);
      break;
    case kPlayerHeldUntil:
      if (CGameObject* player = GetPlayer()) player->vy = kLaunchSpeed;
      PlaySound(10);
      Spawn(kFamilyEf, 3, sx, sy - 300);
      Spawn(kFamilyEc, 44, sx, sy + 200);
      Spawn(kFamilyMo, 50, sx, sy - 100);
      break;
    case kPlayFrame:
      playActive_ = 1;
      Spawn(kFamilyMo, 50, sx, sy - 150);
      break;
    case 370:
      Spawn(kFamilyMo, 50, sx, sy - 200);
      break;
    case kEventBeforeFrame:
      if (eventBefore_ != -1 && Services().sceneManager != nullptr) {
        Services().sceneManager->PushSubScene(eventBefore_, this);
        visible_ = 1;
      }
      break;
    default:
      break;
  }
}

void CStageScene::RunClearSequence(const InputRecord& input) {
  const int32_t s = sequence_;
  const int32_t cy = CameraYPixels();
  if (s == 0) {
    // The bonuses are fixed at sequence 0. The time bonus is half the frames left before
    // timeThreshold_, times 15, cut to tens. Threshold 7200 at frame 5001 gives 1099 * 15 = 16485,
    // kept as 16480; past the threshold it is 0.
    const int64_t left = std::max<int64_t>(0, int64_t{timeThreshold_} - int64_t{frameCounter_});
    const auto t = static_cast<int32_t>(std::min<int64_t>(left / 2 * 15, INT32_MAX));
    tally_.timeBonus = t - t % 10;
    const CGameObject* player = GetPlayer();
    const int32_t life = player != nullptr ? player->life : 0;
    // The life bonus is life in tens rounded up, times 30, so life 95 gives 300.
    tally_.lifeBonus = geometry::WrapMultiply(geometry::WrapAdd(life, 9) / 10, 30);
  }
  // Three spawns at y 350, 300 and 250.
  if (s == 10 || s == 20 || s == 30) Spawn(kFamilyMo, 50, 300, 350 - 5 * (s - 10));
  if (s == 45 && eventAfter_ != -1 && Services().sceneManager != nullptr) {
    Services().sceneManager->PushSubScene(eventAfter_, this);
    visible_ = 1;
  }
  if (s == 50) {
    Spawn(kFamilyEf, 5, 300, 550);
    PlaySound(7);
  }
  if (s == kPlayOverFrame) {
    Spawn(kFamilyEf, 7, 300, cy);
    // tally_.start stays 30000 before this, which keeps RunTally's counters still and the skip
    // input unread.
    tally_.start = kPlayOverFrame;
  }
  RunTally();
  RunPayout();
  // payoutDoneFrame stays 30000 until the payout is done. The last effect comes 30 frames after it
  // and the next scene 99 frames after it.
  if (tally_.flags[kDistancePaid] != 0) {
    if (s == tally_.payoutDoneFrame + 30) Spawn(kFamilyEf, 8, 380, cy);
    if (s == tally_.payoutDoneFrame + 99 && Services().sceneManager != nullptr) {
      Services().sceneManager->PushScene(nextScene_);
      Services().sceneManager->EndScene(this);
    }
  }
  // After the tally starts, the first confirm press skips the tally and the second skips the
  // payout.
  if (s > tally_.start && (input.pressed & kConfirmBit) != 0) {
    if (tally_.skipTally == 0)
      tally_.skipTally = 1;
    else if (tally_.skipPayout == 0)
      tally_.skipPayout = 1;
  }
  FadeMusic();
  ++sequence_;
}

// The time, life and distance counters start 20, 60 and 100 frames after the start. The tally is
// done once all three reach their bonuses, and the frame is noted for RunPayout.
void CStageScene::RunTally() {
  const int32_t s = sequence_;
  StageTally& t = tally_;
  // A counter is looked at only once it has started moving.
  if (s > t.start + 20) {
    MoveToward(t.shownTime, t.timeBonus);
    if (t.shownTime == t.timeBonus) t.flags[kTimeShown] = 1;
  }
  if (s > t.start + 60) {
    MoveToward(t.shownLife, t.lifeBonus);
    if (t.shownLife == t.lifeBonus) t.flags[kLifeShown] = 1;
  }
  if (s > t.start + 100) {
    MoveToward(t.shownDistance, t.distanceBonus);
    if (t.shownDistance == t.distanceBonus) t.flags[kDistanceShown] = 1;
  }
  if (t.flags[kTallyDone] != 0) return;
  // A skip before the tally is done puts all three counters at their targets at once.
  if (t.skipTally != 0) {
    t.flags[kTimeShown] = t.flags[kLifeShown] = t.flags[kDistanceShown] = 1;
    t.shownTime = t.timeBonus;
    t.shownLife = t.lifeBonus;
    t.shownDistance = t.distanceBonus;
  }
  if (t.flags[kTimeShown] != 0 && t.flags[kLifeShown] != 0 && t.flags[kDistanceShown] != 0) {
    t.flags[kTallyDone] = 1;
    t.doneFrame = s;
    // skipTally is set on finishing, so the next confirm press goes to skipPayout.
    t.skipTally = 1;
  }
}

void CStageScene::RunPayout() {
  StageTally& t = tally_;
  CPlayerStatus* status = Services().playerStatus;
  // Waits until the distance counter is shown. doneFrame stays 30000 until the tally is done, so
  // nothing is paid before then.
  if (t.flags[kDistanceShown] == 0 || status == nullptr) return;
  const int32_t s = sequence_;
  auto pay = [status](int32_t& bonus, uint8_t& paid) {
    // Each frame pays a thirtieth of what is left, falling back to a fifth, then to the rest. For
    // example, 12 pays 2, 2, 1, 1, 1, 1, then 4. A bonus of 0 is marked paid at once.
    int32_t part = bonus / 30;
    if (part == 0) part = bonus / 5;
    if (part == 0) part = bonus;
    status->score = geometry::WrapAdd(status->score, part);
    bonus -= part;
    if (bonus == 0) paid = 1;
  };
  // Payment starts 30, 60 and 90 frames after the tally is done.
  if (s > t.doneFrame + 30) pay(t.timeBonus, t.flags[kTimePaid]);
  if (s > t.doneFrame + 60) pay(t.lifeBonus, t.flags[kLifePaid]);
  if (s > t.doneFrame + 90) pay(t.distanceBonus, t.flags[kDistancePaid]);
  if (t.flags[kPayoutDone] != 0) return;
  // A skip pays every remaining bonus into the score at once.
  if (t.skipPayout != 0) {
    t.flags[kTimePaid] = t.flags[kLifePaid] = t.flags[kDistancePaid] = 1;
    for (int32_t* bonus : {&t.timeBonus, &t.lifeBonus, &t.distanceBonus}) {
      status->score = geometry::WrapAdd(status->score, *bonus);
      *bonus = 0;
    }
  }
  if (t.flags[kTimePaid] != 0 && t.flags[kLifePaid] != 0 && t.flags[kDistancePaid] != 0) {
    t.flags[kPayoutDone] = 1;
    t.payoutDoneFrame = s;
  }
}

void CStageScene::RunDefeatSequence(const InputRecord& input) {
  CPlayerStatus* status = Services().playerStatus;
  CSceneManager* scenes = Services().sceneManager;
  const int32_t cy = CameraYPixels();
  // At sequence 0 the death effect appears and playerIndex_ is killed in the kFamilySc pool.
  if (sequence_ == 0) {
    if (const CGameObject* player = GetPlayer())
      Spawn(kFamilyEf, 111, geometry::ToPixels(player->x), geometry::ToPixels(player->y));
    Pool(kFamilySc).Kill(playerIndex_);
  }
  if (sequence_ == 30) {
    Spawn(kFamilyEf, 6, 300, cy);
    PlaySound(8);
  }
  const bool pressed = (input.pressed & kConfirmBit) != 0;
  // With continues left, or a continue already shown, the continue sub-scene opens at 565. At 630
  // RestoreStageStart runs and this scene's number is pushed again. Otherwise the title follows at
  // 610.
  if ((status != nullptr && status->continues > 0) || continueShown_ != 0) {
    // A confirm press between 61 and 559 jumps to 560, five frames before the continue.
    if (pressed && sequence_ > 60 && sequence_ < 560) sequence_ = 560;
    if (sequence_ == 565) {
      // During playback the title replaces the continue.
      if (playReplay_ != 0) {
        GoToTitle();
      } else if (scenes != nullptr) {
        scenes->PushSubScene(kContinueScene, this);
        visible_ = 1;
        Spawn(kFamilyEf, 8, 380, cy);
        continueShown_ = 1;
      }
    }
    if (sequence_ == 630) {
      if (Services().soundTable != nullptr) Services().soundTable->Stop(8);
      if (status != nullptr) status->RestoreStageStart();
      if (scenes != nullptr) {
        scenes->PushScene(number_);
        scenes->EndScene(this);
      }
    }
  } else {
    // Without continues, the skip is allowed only after frame 240.
    if (pressed && sequence_ > 240 && sequence_ < 560) sequence_ = 560;
    if (sequence_ == 565) Spawn(kFamilyEf, 8, 380, cy);
    if (sequence_ == 610) GoToTitle();
  }
  FadeMusic();
  ++sequence_;
}

void CStageScene::FadeMusic() {
  // The volume never goes below 0.
  musicVolume_ = std::max(0.0f, musicVolume_ - kFadeStep);
  if (Services().soundTable != nullptr) Services().soundTable->SetVolume(music_, musicVolume_);
}

void CStageScene::GoToTitle() {
  CSceneManager* scenes = Services().sceneManager;
  if (scenes == nullptr) return;
  // Ends every scene and drops the queued ones, then creates the title scene at once.
  scenes->EndAllScenes();
  scenes->ClearQueue();
  scenes->PushScene(kTitleScene);
  scenes->CreateNextScene();
}
