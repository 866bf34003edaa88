// The boss stages' picture: the stage's, with a gauge per boss and the time
// limit left under the panel; the last battle's background stands still and
// it shows only the boss being fought and a clock of the time left.
#include <cstdint>

#include "engine/core/state_hash.h"
#include "game/objects/game_object.h"
#include "game/objects/object_frame.h"
#include "game/stages/boss_stage_scene.h"
#include "game/stages/panel_digits.h"

using namespace stage_panel;

namespace {

constexpr int32_t kBossGaugeImage = 44;
constexpr int32_t kLastGaugeImage = 59;
constexpr int32_t kTimeDigitsImage = 253;
constexpr int32_t kClockDigitsImage = 251;
constexpr uint32_t kFrameKey = 247;
constexpr uint32_t kBarKey = 248;
constexpr uint32_t kLabelKey = 249;
constexpr int32_t kGaugeWidth = 400;

// The whole label picture with its hot spot at (0, 4).
void PostLabel(CDrawList& list, int32_t image, int32_t x, int32_t y) {
  list.AddRequest(image, kLabelKey, x, y, 0, 4, nullptr, 0, 0xFFFFFF, 0, 0.0, 0.0, 0.0, 0, 1.0,
                  1.0, 0.0, nullptr, 0, 0);
}

// A gauge part with its hot spot at (200, 4).
void PostGauge(CDrawList& list, int32_t image, uint32_t key, int32_t x, int32_t y,
               const CDrawRect* cell) {
  list.AddRequest(image, key, x, y, 200, 4, cell, 0, 0xFFFFFF, 0, 0.0, 0.0, 0.0, 0, 1.0, 1.0, 0.0,
                  nullptr, 0, 0);
}

// The bar's right edge: life * 400 / maximum - 1, the product 32-bit. The
// quotient is taken in 64 bits, so that a maximum of -1 cannot overflow it.
int32_t BarRight(int32_t life, int32_t maxLife) {
  const int64_t quotient = int64_t{geometry::WrapMultiply(life, kGaugeWidth)} / maxLife;
  return geometry::WrapSubtract(static_cast<int32_t>(quotient), 1);
}

}  // namespace

void CBossStageScene::ResetPanelLayout() {
  CStageScene::ResetPanelLayout();
  layout_.smallGlyphs[0] = Rect(66, 0, 76, 11);
  layout_.smallGlyphs[1] = Rect(75, 0, 78, 11);
  bossFrameCell_ = Rect(0, 8, kGaugeWidth, 16);
  lastBossFrameCell_ = Rect(0, 8, kGaugeWidth, 28);
  for (CDrawRect& bar : bossBarCells_) bar = Rect(0, 0, kGaugeWidth, 8);
}

int CBossStageScene::Draw() {
  if (frameCounter_ == 0) return 0;
  const int32_t divisor = -static_cast<int32_t>((mapLength_ + 10) / 10);
  if (!(cleared_ != 0 && sequence_ >= 180)) DrawBackground(0, CameraYPixels() / divisor);
  DrawStageObjects(*this);
  DrawPanel();
  DrawBossPanel();
  if (cleared_ != 0 && sequence_ > tally_.start) DrawTallyNumbers();
  drawList_.DrawAll();
  return 0;
}

void CBossStageScene::ReadBossLife(int i) {
  BossRecord& boss = bosses_[i];
  if (const CGameObject* object = BossObject(i)) boss.life = object->life < 0 ? 0 : object->life;
}

void CBossStageScene::DrawBossPanel() {
  for (int i = 0; i < bossCount_; ++i) {
    const int32_t y = 32 + 20 * i;
    BossRecord& boss = bosses_[i];
    PostLabel(drawList_, boss.label, 40, y - 12);
    PostGauge(drawList_, kBossGaugeImage, kFrameKey, 240, y,
              i == bossCount_ - 1 ? &lastBossFrameCell_ : &bossFrameCell_);
    ReadBossLife(i);
    if (boss.maxLife != 0) {
      bossBarCells_[i].right = BarRight(boss.life, boss.maxLife);
      PostGauge(drawList_, kBossGaugeImage, kBarKey, 240, y - 2, &bossBarCells_[i]);
    }
  }
  const DigitStyle digits{kTimeDigitsImage, layout_.mediumDigits, 13, 0, kBarKey};
  PostNumber(drawList_, digits, static_cast<uint32_t>(timeLimit_), 155, 32 + 20 * bossCount_ - 12,
             true);
}

int CLastBattleScene::Draw() {
  if (frameCounter_ == 0) return 0;
  // The background stands still: the streaks show the fall.
  if (!(cleared_ != 0 && sequence_ >= 180)) DrawBackground(0, 0);
  DrawStageObjects(*this);
  DrawPanel();
  DrawBossPanel();
  if (cleared_ != 0 && sequence_ > tally_.start) DrawTallyNumbers();
  drawList_.DrawAll();
  return 0;
}

void CLastBattleScene::DrawBossPanel() {
  if (cleared_ != 0 || defeated_ != 0) return;
  if (bossCount_ > 0) {
    // After the last boss has fallen its gauge stays.
    const int i = currentBoss_ < bossCount_ ? currentBoss_ : bossCount_ - 1;
    BossRecord& boss = bosses_[i];
    PostLabel(drawList_, boss.label, 40, 20);
    PostGauge(drawList_, kLastGaugeImage, kFrameKey, 240, 32, &lastBossFrameCell_);
    ReadBossLife(i);
    if (boss.maxLife > 0) {
      bossBarCells_[0].right = BarRight(boss.life, boss.maxLife);
      PostGauge(drawList_, kLastGaugeImage, kBarKey, 240, 30, &bossBarCells_[0]);
    }
  }
  const uint32_t t = NotNegative(timeLimit_);
  const DigitStyle clock{kClockDigitsImage, layout_.largeDigitsLower, 20};
  PostNumber(drawList_, clock, t % 60 * 100 / 60, 228, 38, true, 2);
  PostNumber(drawList_, clock, t / 60 % 60, 182, 38, true, 2);
  PostNumber(drawList_, clock, t / 3600, 136, 38, true, 2);
}

void CBossStageScene::HashState(StateHash& hash) {
  CStageScene::HashState(hash);
  hash.Add(bossCount_);
  for (const BossRecord& boss : bosses_)
    for (int32_t value : {boss.type, boss.index, boss.label, boss.x, boss.y, boss.life, boss.maxLife})
      hash.Add(value);
  hash.Add(timeLimit_);
  hash.Add(timeUp_);
}

void CLastBattleScene::HashState(StateHash& hash) {
  CBossStageScene::HashState(hash);
  hash.Add(currentBoss_);
  hash.AddAll(streakTimers_);
  hash.Add(middleShown_);
}
