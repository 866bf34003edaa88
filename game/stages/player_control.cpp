// The player control: the player status record's per-frame step and the
// stage's handling of the player's input (sub-weapon choice, low-life
// warning, turning and running, shots, melee, charge and burst).
#include <algorithm>
#include <iterator>

#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/objects/object_manager.h"
#include "game/resources/game_parameters.h"
#include "game/resources/sound_table.h"
#include "game/scene/scene_manager.h"
#include "game/play/player_status.h"
#include "game/stages/player_control.h"
#include "game/stages/player_objects.h"
#include "game/stages/stage_scene.h"

namespace {

using namespace game_table;
using namespace player_objects;

// The last level index; Step never raises the level past it.
constexpr int kHighestLevel = kLevelCount - 1;
constexpr int32_t kMaxMainWeaponValue = 9;
constexpr int32_t kMaxSubWeaponLevel = 6;
constexpr int32_t kHeldDirectionVotes = 8;  // more votes than this: a direction is held
// A held direction gives its own bin 10, so holding one is enough to run on the ground.
constexpr int32_t kRunVotes = 10;

// The power effect 30 px above the player.
void CreatePowerEffect(const CPlayerStatus& status, int32_t channel) {
  // Nothing is created when the status has no player.
  const CGameObject* player = status.player;
  if (player == nullptr) return;
  CreateEffect(player, status.Tuning(kPowerEffect + status.character),
               geometry::ToPixels(player->x), geometry::ToPixels(player->y) - 30, channel);
}

// The next stage of a weapon whose value or level changed: state 0 -> 1
// from the first bound on, 1 -> 2 above the second, 2 -> 3 above the third.
int32_t AdvanceState(int32_t state, int32_t value, int32_t first, int32_t second, int32_t third) {
  // With bounds 3, 5 and 8: value 3 moves state 0 to 1, 6 moves 1 to 2, and 9 moves 2 to 3. Each
  // call advances at most one step.
  if (state == 0 && value >= first) return 1;
  if (state == 1 && value > second) return 2;
  if (state == 2 && value > third) return 3;
  return state;
}

// A timer at 0 drops to -1, and the next call resets it to 0, so an idle timer alternates between
// 0 and -1.
void LowerTimer(int32_t& timer) { timer = timer < 0 ? 0 : timer - 1; }

}  // namespace

// Changes are detected against the snapshot in previous from the last call, so this is meant to
// run once per frame.
void CPlayerStatus::Step(bool stageCleared) {
  for (int32_t& timer : pressTimers) LowerTimer(timer);
  for (int32_t* timer : {&shotCooldown, &meleeCooldown, &directionLock, &inputLock})
    LowerTimer(*timer);

  const int32_t gaugeMaximum = Tuning(kGaugeMaximum);
  // The gauge refills only while the second hold counter is 0. A burst multiplies the refill by 8
  // and an ended burst by 12, so a refill of 5 gives 40 or 60 per frame, capped at the maximum.
  if (holdCounters[1] == 0 && gauge < gaugeMaximum) {
    const int32_t factor = burstEnded != 0 ? 12 : burst != 0 ? 8 : 1;
    gauge = std::min(gaugeMaximum, gauge + Tuning(kGaugeRefill) * factor);
  }
  // Counts frames where the first two hold counters are both running outside a burst; any other
  // frame resets it to 0.
  bothButtonsCounter =
      holdCounters[0] > 0 && holdCounters[1] > 0 && burst == 0 ? bothButtonsCounter + 1 : 0;

  // If the last value was 9, it is pinned there. Otherwise state 3 pins it at 9, and the effect
  // uses channel 1 when the state advanced and 0 when it did not.
  if (mainWeaponValue != previous.mainWeaponValue) {
    if (previous.mainWeaponValue == kMaxMainWeaponValue) {
      mainWeaponValue = kMaxMainWeaponValue;
    } else {
      const int32_t state = mainWeaponState;
      if (state == 3) mainWeaponValue = kMaxMainWeaponValue;
      mainWeaponState = AdvanceState(state, mainWeaponValue, 3, 5, 8);
      CreatePowerEffect(*this, mainWeaponState == state ? 0 : 1);
    }
  }
  // A level change from below 6 may advance the state with bounds 1, 2 and 5. The effect channel
  // is 2 + 2i when the state is unchanged and 3 + 2i when it advanced, so sub-weapon 1 advancing
  // uses 5.
  for (int i = 0; i < kSubWeaponCount; ++i) {
    const int32_t state = subWeaponStates[i];
    if (subWeaponLevels[i] != previous.subWeaponLevels[i] &&
        previous.subWeaponLevels[i] != kMaxSubWeaponLevel) {
      if (state == 3) subWeaponLevels[i] = kMaxSubWeaponLevel;
      subWeaponStates[i] = AdvanceState(state, subWeaponLevels[i], 1, 2, 5);
      CreatePowerEffect(*this, (subWeaponStates[i] == state ? 2 : 3) + 2 * i);
    } else if (state == 3) {
      subWeaponLevels[i] = kMaxSubWeaponLevel;
    }
  }

  // The level tables end at the highest level; a score beyond its bound
  // raises nothing.
  if (score > upperBound && level < kHighestLevel) {
    ++level;
    // The new level's life refills the player and becomes its maximum. After a clear, the effect
    // goes near the camera corner instead of at the player.
    lifeCopy = LevelLife();
    UpdateBounds();
    if (player != nullptr) {
      player->life = lifeCopy;
      player->maxLife = lifeCopy;
      if (stageCleared && player->stage != nullptr)
        CreateEffect(player, 18, geometry::ToPixels(player->stage->GetCameraX()) + 210,
                     geometry::ToPixels(player->stage->GetCameraY()) + 100);
      else
        CreateEffect(player, 18, geometry::ToPixels(player->x), geometry::ToPixels(player->y));
    }
  }

  if (player != nullptr) {
    const int32_t levelLife = LevelLife();
    if (player->life > levelLife) {
      // Excess life becomes score in whole tens: 137 over 100 gives 30. Its digits are shown from
      // 360 px right of the camera leftward, 15 px apart, units first, and the rest of the excess
      // is dropped.
      const int32_t excess = (player->life - levelLife) / 10 * 10;
      score = geometry::WrapAdd(score, excess);
      if (player->stage != nullptr) {
        const int32_t cameraX = geometry::ToPixels(player->stage->GetCameraX());
        const int32_t cameraY = geometry::ToPixels(player->stage->GetCameraY());
        int32_t x = cameraX + 360;
        for (int32_t rest = excess; rest > 0; rest /= 10, x -= 15)
          CreateEffect(player, 20 + rest % 10, x, cameraY - 60);
      }
      player->life = levelLife;
    }
    // lifeCopy follows the player's life every frame.
    lifeCopy = player->life;
  }

  if (chainValue > 0) {
    const int32_t k = burst != 0 ? 10 : 20;
    // A chain maximum of 0 or less would divide by nothing: it counts as 1.
    const int32_t m = std::max(1, Tuning(burst != 0 ? kBurstChainMaximum : kNormalChainMaximum));
    // The 64-bit product keeps value * k from overflowing. For value 500, k 20 and m 1000, it
    // takes 10 + 1 = 11, leaving 489.
    chainValue -= static_cast<int32_t>(static_cast<int64_t>(chainValue) * k / m) + 1;
    if (chainValue <= 0) {
      chainValue = 0;
      chainCount = 0;
    }
  }

  previous.level = level;
  previous.score = score;
  previous.mainWeaponState = mainWeaponState;
  previous.mainWeaponValue = mainWeaponValue;
  std::copy(std::begin(subWeaponStates), std::end(subWeaponStates), previous.subWeaponStates);
  std::copy(std::begin(subWeaponLevels), std::end(subWeaponLevels), previous.subWeaponLevels);
}

int CStageScene::ProcessInput(const InputRecord& real) {
  // A pause press pushes the pause scene and skips the player control for that frame.
  const InputRecord input = RunReplayHook(real);
  if ((input.pressed & (1u << kButtonPause)) != 0 && Services().sceneManager != nullptr) {
    Services().sceneManager->PushSubScene(kPauseScene, this);
    visible_ = 1;
    return 0;
  }
  ControlPlayer(input);
  return 0;
}

void CStageScene::ControlPlayer(const InputRecord& input) {
  CPlayerStatus* status = Services().playerStatus;
  CGameObject* player = GetPlayer();
  // Sub-weapon choice and the life warning run even when play is inactive or the player is frozen.
  // Everything after them needs active play and no freeze.
  if (status == nullptr || player == nullptr) return;

  // Sub-weapon choice and the power display.
  const int32_t before = status->selectedSubWeapon;
  if ((input.pressed & (1u << kButtonNextWeapon)) != 0)
    status->selectedSubWeapon = FindSubWeapon(*status, status->selectedSubWeapon, 1);
  if ((input.pressed & (1u << kButtonPreviousWeapon)) != 0)
    status->selectedSubWeapon = FindSubWeapon(*status, status->selectedSubWeapon, -1);
  // If the current choice has no level, the next weapon with one is taken. FindSubWeapon keeps the
  // index when no weapon has a level.
  if (status->subWeaponLevels[status->selectedSubWeapon] <= 0)
    status->selectedSubWeapon = FindSubWeapon(*status, status->selectedSubWeapon, 1);
  CGameObject* display = Pool(kFamilyEf).GetObject(powerDisplayIndex_);
  if (status->selectedSubWeapon != before) {
    if (Services().soundTable != nullptr) Services().soundTable->Stop(54);
    PlaySound(54);
    if (display != nullptr) display->SwitchChannel(status->selectedSubWeapon + 1);
    // The display shows the choice for 26 frames, then goes back to channel 0 below.
    powerDisplayTimer_ = 26;
  }
  if (display != nullptr) {
    display->newX = player->x;
    display->newY = geometry::WrapSubtract(player->y, geometry::ToFixed(40));
  }
  // The timer drops only while it is 0 or more, so channel 0 is set once, on the frame it falls
  // below 0.
  if (powerDisplayTimer_ >= 0 && --powerDisplayTimer_ < 0 && display != nullptr)
    display->SwitchChannel(0);

  // Low-life warning.
  if (player->life > 0) {
    const int64_t life = player->life;
    const int64_t maximum = player->maxLife;
    int32_t every = 0;
    // The 64-bit products avoid overflow. For life 8 of 100: 160 is not below 100, but 80 is, so
    // the sound plays every 20 frames.
    if (life * 20 < maximum)
      every = 10;
    else if (life * 10 < maximum)
      every = 20;
    else if (life * 5 < maximum)
      every = 30;
    if (every != 0 && frameCounter_ % static_cast<uint32_t>(every) == 0) PlaySound(38);
  }

  if (playActive_ == 0) return;
  if (player->freezeCounter > 0) {
    player->SwitchChannel(3);
    return;
  }

  // Direction votes, running on the ground, turning.
  const int32_t heading = geometry::ReduceAngle(player->angle) / 2;
  const DirectionVote vote = VoteDirection(heading, input.held, status->directionLock > 0);
  const int32_t target = vote.target;
  if (player->onGround != 0) {
    player->angle = static_cast<int16_t>(2 * target);
    const bool running = vote.votes >= kRunVotes;
    // Bins 0 and 128 brake and, when running, push 50 along the target. Bins 129 to 191 push 25 at
    // 256, and bins 193 to 255 push 25 at 0.
    if (target == 0 || target == 128) {
      player->Brake(10, 0);
      if (running) player->AddDelta(50, 2 * target);
    } else if (target >= 129 && target <= 191) {
      if (running) player->AddDelta(25, 256);
    } else if (target >= 193 && target <= 255) {
      if (running) player->AddDelta(25, 0);
    }
    const bool sideways = target == 0 || target == 128 || (target >= 129 && target <= 191) ||
                          (target >= 193 && target <= 255);
    player->SwitchChannel(sideways && running ? 1 : 2);
  } else {
    player->SwitchChannel(0);
  }
  // The longer a direction is held, the faster the turn: step 1 for hold frames 1 to 4, 2 for 5
  // and 6, 4 for 7 to 9, and 6 after that. While the second button is held, the step is at most 4.
  if (vote.votes > kHeldDirectionVotes) {
    const int32_t held = ++status->directionHoldCounter;
    int32_t step = held < 5 ? 1 : held < 7 ? 2 : held < 10 ? 4 : 6;
    if (status->holdCounters[1] > 0) step = std::min(step, 4);
    // Near the target the turn drops to one bin per frame.
    if (std::abs(heading - target) < step) step = 1;
    // d is the wrapped turn in 0 to 255. From 1 to 96 the heading turns up by step, from 160 on it
    // turns down, from 97 to 159 it snaps to the target, and at 0 it stays.
    const int32_t d = ((target - heading) % kBins + kBins) % kBins;
    int32_t bin = heading;
    if (d >= 1 && d <= 96)
      bin = heading + step;
    else if (d >= 97 && d <= 159)
      bin = target;
    else if (d >= 160)
      bin = heading - step;
    player->angle = static_cast<int16_t>(geometry::ReduceAngle(2 * bin));
  } else {
    status->directionHoldCounter = 0;
  }

  // Hold counters and press timers of the buttons 4 to 7.
  if (status->inputLock <= 0) {
    for (int i = 0; i < 4; ++i) {
      const uint16_t bit = static_cast<uint16_t>(1u << (kButtonConfirm + i));
      status->holdCounters[i] = (input.held & bit) != 0 ? status->holdCounters[i] + 1 : 0;
      if ((input.pressed & bit) != 0) status->pressTimers[i] += 20;
    }
    for (int32_t& timer : status->pressTimers) timer = std::min(timer, 40);
  }

  // These run in this order and read the counters updated just above.
  FireShots(*status, *player);
  StrikeMelee(*status, *player);
  ChargeAndBurst(*status, *player);
}

int32_t FindSubWeapon(const CPlayerStatus& status, int32_t from, int32_t direction) {
  for (int32_t tries = 1; tries <= kSubWeaponCount; ++tries) {
    // Adding 4 * kSubWeaponCount keeps the value from going negative before %, so from 0 in
    // direction -1 the first candidate is the last index.
    const int32_t candidate = (from + direction * tries + 4 * kSubWeaponCount) % kSubWeaponCount;
    if (status.subWeaponLevels[candidate] > 0) return candidate;
  }
  return from;
}

DirectionVote VoteDirection(int32_t headingBin, uint16_t held, bool locked) {
  int32_t bins[kBins] = {};
  // The heading's single vote keeps the current direction when nothing is held, so the result
  // always has at least 1 vote.
  bins[headingBin] += 1;
  if (!locked) {
    // Buttons up, down, left, right and the bin each points to.
    constexpr int32_t kCentre[4] = {192, 64, 128, 0};
    for (int button = 0; button < 4; ++button) {
      if ((held & (1u << button)) == 0) continue;
      const int32_t centre = kCentre[button];
      bins[centre] += 10;
      // Up and left held together give 192 and 128 ten votes each, while 160 gets 7 + 7 = 14 and
      // wins as the diagonal.
      bins[(centre + 32) % kBins] += 7;
      bins[(centre + kBins - 32) % kBins] += 7;
    }
  }
  DirectionVote vote;
  for (int32_t bin = 0; bin < kBins; ++bin) {
    // Only a strictly greater count replaces the best bin, so on a tie the lowest bin wins.
    if (bins[bin] > vote.votes) vote = {bin, bins[bin]};
  }
  return vote;
}
