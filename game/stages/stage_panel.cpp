// The stage's picture: the scrolling background, the objects, the side
// panel with its numbers, gauges and marks, and the clear sequence's tally.
#include <algorithm>

#include "game/frame/services.h"
#include "game/objects/game_object.h"
#include "game/objects/object_frame.h"
#include "game/resources/game_parameters.h"
#include "game/play/player_status.h"
#include "game/stages/panel_digits.h"
#include "game/stages/stage_scene.h"

using namespace stage_panel;

namespace {

constexpr int32_t kMediumDigitsImage = 1;
constexpr int32_t kSmallDigitsImage = 2;
constexpr int32_t kLargeDigitsImage = 251;
constexpr int32_t kTallyDigitsImage = 253;
constexpr uint32_t kPanelKey = 255;
constexpr uint32_t kMarkKey = 257;
// Passed as the last field of the faint styles, which draw the maximum half of each number pair.
constexpr int32_t kFaint = 50;
// Cell 10 of a digit strip, the one after the ten digit cells. It is posted between the two
// numbers of a pair.
constexpr int32_t kSeparatorCell = 10;
// Every gauge is posted at this x; only its y and its cut right edge differ.
constexpr int32_t kGaugeX = 494;
// The shot gauge's fixed maximum: a gauge value of 10000 fills all 130 px.
constexpr int32_t kShotGaugeScale = 10000;

// Counts decimal digits; 0 counts as 1 and 1234 as 4.
int32_t DigitCount(uint32_t value) {
  int32_t count = 1;
  while (value >= 10) value /= 10, ++count;
  return count;
}

}  // namespace

// Cuts each digit strip into equal cells: large digits 20 px wide in an upper and a lower row,
// medium ones 12 px wide, small ones 6 px wide.
void CStageScene::ResetPanelLayout() {
  PanelLayout& l = layout_;
  l.background = Rect(0, 0, 480, 480);
  l.panel = Rect(0, 0, 160, 480);
  for (int k = 0; k < 12; ++k) {
    l.largeDigits[k] = Rect(20 * k, 0, 20 * k + 20, 23);
    l.largeDigitsLower[k] = Rect(20 * k, 24, 20 * k + 20, 45);
    l.mediumDigits[k] = Rect(12 * k, 0, 12 * k + 12, 13);
  }
  for (int k = 0; k < 11; ++k) l.smallDigits[k] = Rect(6 * k, 0, 6 * k + 6, 11);
  l.smallGlyphs[0] = Rect(66, 0, 75, 11);
  l.smallGlyphs[1] = Rect(75, 0, 77, 11);
  l.newRecord = Rect(160, 330, 242, 340);
  // Every gauge spans x 160 to 290 of the panel picture, and gauge() in DrawPanel moves the right
  // edge each frame.
  l.gauges[kLevelGauge] = Rect(160, 0, 290, 3);
  l.gauges[kChainGauge] = Rect(160, 4, 290, 7);
  l.gauges[kLifeGauge] = Rect(160, 8, 290, 22);
  l.gauges[kShotGauge] = Rect(160, 23, 290, 35);
  // Mark cells sit 10 px apart. Sub-weapon rows are 16 px apart and their small copies 12 px
  // apart.
  for (int k = 0; k < 3; ++k) l.mainMarks[k] = Rect(272 + 10 * k, 36, 282 + 10 * k, 47);
  for (int j = 0; j < 4; ++j) {
    l.subIcons[j] = Rect(160, 52 + 16 * j, 273, 67 + 16 * j);
    l.smallSubIcons[j] = Rect(159, 116 + 12 * j, 194, 127 + 12 * j);
    for (int k = 0; k < 3; ++k) {
      l.subMarks[j][k] = Rect(272 + 10 * k, 52 + 16 * j, 283 + 10 * k, 64 + 16 * j);
      l.smallSubMarks[j][k] = Rect(194 + 2 * k, 116 + 12 * j, 197 + 2 * k, 125 + 12 * j);
    }
  }
}

int CStageScene::Draw() {
  // Nothing is drawn before the scene's first update.
  if (frameCounter_ == 0) return 0;
  // The divisor is negative, so a positive camera y gives a negative offset. For example,
  // mapLength_ 990 gives a divisor of -100, so camera y 2400 px becomes offset -24.
  const int32_t divisor = -static_cast<int32_t>((mapLength_ + 10) / 10);
  // From clear sequence frame 180 on, the background is left out.
  if (!(cleared_ != 0 && sequence_ >= 180)) DrawBackground(0, CameraYPixels() / divisor);
  DrawStageObjects(*this);
  DrawPanel();
  // tally_.start stays 30000 until the clear sequence sets it to 180, so the tally numbers appear
  // only after that.
  if (cleared_ != 0 && sequence_ > tally_.start) DrawTallyNumbers();
  // Every post of this frame is drawn here, after all of them are listed.
  drawList_.DrawAll();
  return 0;
}

// The negated offset becomes the source top, sliding a 480 px tall window down the background
// picture. Offset -24 cuts rows 24 to 504. The first argument is not read.
void CStageScene::DrawBackground(int32_t, int32_t offset) {
  backgroundCell_ = layout_.background;
  backgroundCell_.top = -offset;
  backgroundCell_.bottom = 480 - offset;
  Post(drawList_, backgroundImage_, 0, 0, 0, &backgroundCell_);
}

void CStageScene::DrawTallyNumbers() {
  // The score needs the player status, but the three tally counters are drawn without it.
  const CPlayerStatus* status = Services().playerStatus;
  const DigitStyle large{kLargeDigitsImage, layout_.largeDigits, 20};
  const DigitStyle medium{kTallyDigitsImage, layout_.mediumDigits, 13};
  if (status != nullptr) PostNumber(drawList_, large, NotNegative(status->score), 420, 330, false);
  PostNumber(drawList_, medium, static_cast<uint32_t>(tally_.shownTime), 420, 140, true);
  PostNumber(drawList_, medium, static_cast<uint32_t>(tally_.shownLife), 420, 185, true);
  PostNumber(drawList_, medium, static_cast<uint32_t>(tally_.shownDistance), 420, 230, true);
}

// Draws nothing without a player status. The character's panel picture goes at x 480, then the
// record, score, level, chain, life, weapon, distance and time readouts go over it.
void CStageScene::DrawPanel() {
  const CPlayerStatus* status = Services().playerStatus;
  if (status == nullptr) return;
  const PanelLayout& l = layout_;
  CDrawList& list = drawList_;
  const int32_t panelImage = status->Tuning(game_table::kPanelPicture + character_);
  Post(list, panelImage, kPanelKey, 480, 0, &l.panel);

  const DigitStyle medium{kMediumDigitsImage, l.mediumDigits, 13};
  const DigitStyle mediumFaint{kMediumDigitsImage, l.mediumDigits, 13, 0, kNumberKey, kFaint};
  const DigitStyle mediumMark{kMediumDigitsImage, l.mediumDigits, 13, 0, kMarkKey};
  const DigitStyle small{kSmallDigitsImage, l.smallDigits, 7};
  const DigitStyle smallFaint{kSmallDigitsImage, l.smallDigits, 7, 0, kNumberKey, kFaint};
  const DigitStyle smallMark{kSmallDigitsImage, l.smallDigits, 7, 0, kMarkKey};
  auto gauge = [&](PanelGauge which, int32_t y, int64_t value, int64_t maximum) {
    CDrawRect& cell = gaugeCells_[which];
    cell = l.gauges[which];
    // A gauge without a maximum shows empty.
    cell.right = 159 + static_cast<int32_t>(maximum != 0 ? 130 * value / maximum : 0);
    Post(list, panelImage, kNumberKey, kGaugeX, y, &cell);
  };
  auto marks = [&](int32_t count, const CDrawRect* cells, int32_t x0, int32_t spacing, int32_t y) {
    // Three cells, each covering the group of three before it.
    for (int32_t i = 0; i < std::min(count, 9); ++i)
      Post(list, panelImage, kMarkKey + static_cast<uint32_t>(i / 3), x0 + spacing * (i % 3), y,
           &cells[i / 3]);
  };

  if (status->newRecord != 0) Post(list, panelImage, kMarkKey, 543, 14, &l.newRecord);
  PostNumber(list, medium, NotNegative(status->score), 612, 24, false);

  const int32_t span = status->upperBound - status->lowerBound;
  const int32_t progress = status->score - status->lowerBound;
  // The span is drawn faint first. The x that PostNumber returns places the separator 3 px before
  // it and the progress 13 px before that.
  int32_t next = PostNumber(list, smallFaint, NotNegative(span), 614, 53, false);
  Post(list, kSmallDigitsImage, kNumberKey, next - 3, 53, &l.smallDigits[kSeparatorCell]);
  PostNumber(list, small, NotNegative(progress), next - 13, 53, true);
  // A span of 0 leaves the level gauge empty.
  gauge(kLevelGauge, 66, progress, span);

  if (status->chainCount > 0) {
    const uint32_t count = NotNegative(status->chainCount);
    // The chain count moves right by half its width, so two digits put it at 521 + 13.
    PostNumber(list, medium, count, 521 + 13 * DigitCount(count) / 2, 96, false);
  }
  const DigitStyle chain{kSmallDigitsImage, l.smallDigits, 7, 12};
  PostNumber(list, chain, NotNegative(status->chainValue), 605, 104, false);
  // Burst mode has its own chain maximum, so the same chain value fills the gauge differently.
  const int32_t chainMaximum = status->Tuning(status->burst != 0 ? game_table::kBurstChainMaximum
                                                                 : game_table::kNormalChainMaximum);
  gauge(kChainGauge, 115, status->chainValue, chainMaximum);

  const CGameObject* player = GetPlayer();
  const int32_t levelTens = status->LevelLife() / 10;
  const int32_t life = player != nullptr ? player->life : 0;
  // Life shows in tens rounded up, and a negative life shows as 0. For example, life 95 gives 10
  // and life 1 gives 1. The level's life is rounded down.
  const int32_t lifeTens = std::max(0, geometry::WrapAdd(life, 9) / 10);
  next = PostNumber(list, mediumFaint, NotNegative(levelTens), 612, 145, false);
  Post(list, kMediumDigitsImage, kNumberKey, next - 3, 145, &l.mediumDigits[kSeparatorCell]);
  PostNumber(list, medium, static_cast<uint32_t>(lifeTens), next - 19, 145, true);
  gauge(kLifeGauge, 162, lifeTens, levelTens);

  PostNumber(list, mediumMark, NotNegative(status->mainWeaponState), 579, 215, true);
  marks(status->mainWeaponValue, l.mainMarks, 512, 12, 218);

  // Masked to 0..3 to index the four-entry icon and mark arrays.
  const int32_t selected = status->selectedSubWeapon & 3;
  Post(list, panelImage, kNumberKey, 494, 246, &l.subIcons[selected]);
  if (showSubWeaponStates_)
    PostNumber(list, mediumMark, NotNegative(status->subWeaponStates[selected]), 579, 247, true);
  marks(status->subWeaponLevels[selected], l.subMarks[selected], 512, 12, 250);
  // The three sub-weapons after the selected one, wrapping around at kSubWeaponCount, go in the
  // small slots 42 px apart.
  for (int k = 0; k < 3; ++k) {
    const int j = (selected + 1 + k) % kSubWeaponCount;
    Post(list, panelImage, kNumberKey, 499 + 42 * k, 266, &l.smallSubIcons[j]);
    if (showSubWeaponStates_)
      PostNumber(list, smallMark, NotNegative(status->subWeaponStates[j]), 523 + 42 * k, 266, true);
    marks(status->subWeaponLevels[j], l.smallSubMarks[j], 513 + 42 * k, 3, 268);
  }
  gauge(kShotGauge, 282, status->gauge, kShotGaugeScale);

  const DigitStyle distance{kSmallDigitsImage, l.smallDigits, 7, 10};
  // The full length counts the map lines plus 10 more, in tenths, so mapLength_ 90 gives 1000.
  // Remaining drops the 1/256 fraction. Travelled is the difference, or 0 when remaining is
  // larger; remaining 400 gives 600.
  const uint32_t mapTenths = 10 * (mapLength_ + 10);
  const int32_t y = player != nullptr ? player->y : 0;
  const uint32_t remaining = NotNegative(TenthsFromTop(y) >> 8);
  const uint32_t travelled = remaining > mapTenths ? 0 : std::min(mapTenths, mapTenths - remaining);
  PostNumber(list, distance, mapTenths, 615, 330, false);
  PostNumber(list, distance, travelled, 615, 354, true);
  PostNumber(list, distance, remaining, 615, 378, true);

  // Frames of the clear or defeat sequence are taken off the clock, and a negative result shows as
  // 0.
  const int64_t elapsed =
      int64_t{frameCounter_} - int64_t{playTimeStart_} - int64_t{sequence_};
  const auto t = static_cast<uint32_t>(std::max<int64_t>(0, elapsed));
  // Three two-digit fields: t / 3600, t / 60 mod 60, and the last 0 to 59 frames scaled to 0 to
  // 98. For example, t 7325 shows 02, 02, 08.
  PostNumber(list, medium, t / 3600 % 100, 536, 440, true, 2);
  PostNumber(list, medium, t / 60 % 60, 569, 440, true, 2);
  PostNumber(list, medium, t % 60 * 100 / 60, 602, 440, true, 2);
}
