// The side panel: which digits it posts where.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/game/stages/stage_fixture.h"

namespace {

// The digits posted on a row, left to right, as text; a cell that is not a
// digit cell of the row's picture shows as '?'.
std::string DigitsOnRow(CDrawList& list, int32_t image, int32_t y,
                        int32_t fromX = 480, int32_t toX = 640) {
  const int32_t cellWidth = image == 2 ? 6 : 12;
  std::map<int32_t, char> byX;
  for (CDrawRequest* r = list.GetFirst(); r != nullptr; r = list.GetNext(r)) {
    if (r->image != image || r->y != y || r->x < fromX || r->x >= toX || r->rect == nullptr)
      continue;
    const int32_t cell = r->rect->left / cellWidth;
    byX[r->x] = cell < 10 ? static_cast<char>('0' + cell) : cell == 10 ? '/' : '?';
  }
  std::string text;
  for (auto [x, c] : byX) text += c;
  return text;
}

TEST_F(StageTest, ThePanelAtAScoreOf0) {
  CStageScene& s = Start(kStartOnFloor, FloorMap());
  CDrawList& list = s.GetDrawList();
  s.DrawPanel();
  EXPECT_EQ(DigitsOnRow(list, 1, 24), "");      // the score draws no digit
  EXPECT_EQ(DigitsOnRow(list, 2, 330), "200");  // 10 * (10 + 10)
  // The player stands 438 px below line 0's top: 91 tenths of a line left.
  EXPECT_EQ(DigitsOnRow(list, 2, 378), "91");
  EXPECT_EQ(DigitsOnRow(list, 2, 354), "109");
  EXPECT_EQ(DigitsOnRow(list, 2, 53), "0/50000");  // progress over span
  EXPECT_EQ(DigitsOnRow(list, 1, 145), "600/600");
  list.DrawAll();  // no frame buffer: the requests are dropped

  // Out of life, below the map: nothing travelled; above the top: nothing
  // left.
  s.GetPlayer()->life = 0;
  s.GetPlayer()->y = 1300 << 8;
  s.DrawPanel();
  EXPECT_EQ(DigitsOnRow(list, 1, 145), "0/600");  // current over the level's
  EXPECT_EQ(DigitsOnRow(list, 2, 354), "0");
  list.DrawAll();
  s.GetPlayer()->y = 200 << 8;
  s.DrawPanel();
  EXPECT_EQ(DigitsOnRow(list, 2, 378), "0");
  EXPECT_EQ(DigitsOnRow(list, 2, 354), "200");
}

TEST_F(StageTest, ThePanelClockAt62AndAHalfSeconds) {
  CStageScene& s = Start(kStartOnFloor, FloorMap());
  s.SetFrameCounter(350 + 3750);
  CDrawList& list = s.GetDrawList();
  s.DrawPanel();
  EXPECT_EQ(DigitsOnRow(list, 1, 440, 500, 540), "01");
  EXPECT_EQ(DigitsOnRow(list, 1, 440, 540, 575), "02");
  EXPECT_EQ(DigitsOnRow(list, 1, 440, 575, 640), "50");
}

TEST_F(StageTest, GaugesShowTheirShareOf130Pixels) {
  CStageScene& s = Start(kStartOnFloor, FloorMap());
  status.gauge = 5000;  // the shot gauge counts against 10000
  s.GetPlayer()->life = 3000;
  CDrawList& list = s.GetDrawList();
  s.DrawPanel();
  std::map<int32_t, int32_t> rightByY;
  for (CDrawRequest* r = list.GetFirst(); r != nullptr; r = list.GetNext(r))
    if (r->x == 494 && r->rect != nullptr && r->rect->left == 160) rightByY[r->y] = r->rect->right;
  EXPECT_EQ(rightByY[282], 159 + 65);
  EXPECT_EQ(rightByY[162], 159 + 65);
  EXPECT_EQ(rightByY[66], 159);  // no progress
}

}  // namespace
