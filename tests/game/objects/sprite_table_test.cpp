/*
 * Tests the sprite table. It reads a list of pattern files into cells with hot spots, per-cell
 * enlargement and transparency, and channels that step through cells. Draw picks a cell from a
 * channel and an animation counter and posts one request to a CDrawList. GetBounds measures a cell
 * around its hot spot. Oversized counts and coordinates are bounded or wrapped. The fixture writes
 * the files into a scratch directory, defines the table from list.txt while collecting message
 * boxes, and DrawShip returns the last request the list holds.
 */
#include "game/objects/sprite_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "tests/engine/core/scratch_directory.h"

namespace {

// Sprite 0: image 12, seven 16 x 8 cells cut by two strips, channel 0 of
// three cells shown 4 frames each, channel 1 of one cell; cell 2 doubled,
// cell 3 fainter. Sprite 1: a strip running past its two cells.
constexpr const char* kShip =
    "// the player's ship\r\n"
    "#setplaneid:12;\r\n"
    "#setrectnum:7;\r\n"
    "#setchnlnum:2;\r\n"
    "#getrect:4,16,8,0,0,8,4;\r\n"
    "#getrect:3,16,8,0,8,2,3;\r\n"
    "#setchannel:3,4,0,1,2;\r\n"
    "#setchannel:1,2,6;\r\n"
    "#rectenlarge:2,510;\r\n"
    "#recttrans:3,200;\r\n";
// This file claims five cells in a strip but has room for only two, and it adds a second channel
// to a count of one.
constexpr const char* kShort =
    "#setplaneid:3;\r\n"
    "#setrectnum:2;\r\n"
    "#setchnlnum:1;\r\n"
    "#getrect:5,10,10,100,50,0,0;\r\n"
    "#setchannel:2,1,0,1;\r\n"
    "#setchannel:1,1,0;\r\n";

class SpriteTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      texts_.push_back(box.textUtf8);
      return static_cast<int>(platform::kIdOk);
    });
    scratch_.WriteFile("ship.txt", kShip);
    scratch_.WriteFile("short.txt", kShort);
    // The list declares three sprites but names four. ship.txt fills id 0, short.txt id 1, and the
    // missing file leaves id 2 empty, while the fourth name is reported as over the count.
    scratch_.WriteFile("list.txt",
                       "#setspritemax:3;\r\n"
                       "#setsprite:ship.txt;\r\n"
                       "#setsprite:short.txt;\r\n"
                       "#setsprite:missing.txt;\r\n"
                       "#setsprite:ship.txt;\r\n");
    table_.Define("list.txt");
  }
  void TearDown() override { platform::SetMessageBoxHook({}); }

  // Draws sprite 0 and returns the request it posted (the list keeps it).
  const CDrawRequest* DrawShip(int32_t channel, uint32_t counter, uint32_t* returned,
                               int32_t transparency = 0, double zoom = 1.0) {
    *returned = table_.Draw(0, &list_, channel, counter, 100, 200, 7, transparency, 0x123456, 1,
                            0.0, 1.0, 64.0, zoom, zoom, 1.0);
    const CDrawRequest* last = nullptr;
    // The list is walked to its end because the request just posted is the last one.
    for (const CDrawRequest* r = list_.GetFirst(); r != nullptr; r = list_.GetNext(r)) last = r;
    return last;
  }

  ScratchDirectory scratch_;
  std::vector<std::string> texts_;
  CSpriteTable table_;
  CDrawList list_;
};

TEST_F(SpriteTableTest, StripsFillCellsInOrder) {
  const CSpritePattern* ship = table_.GetPattern(0);
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(ship->planeId, 12);
  ASSERT_EQ(ship->rectCount, 7);
  // The second strip goes on at cell 4.
  EXPECT_EQ(ship->rects[3].left, 48);
  EXPECT_EQ(ship->rects[3].right, 64);
  EXPECT_EQ(ship->rects[3].bottom, 7);
  EXPECT_EQ(ship->rects[4].left, 0);
  EXPECT_EQ(ship->rects[4].top, 8);
  EXPECT_EQ(ship->rects[6].left, 32);
  EXPECT_EQ(ship->rects[6].bottom, 15);
  EXPECT_EQ(ship->hotSpots[3].x, 8);
  EXPECT_EQ(ship->hotSpots[4].y, 3);
  EXPECT_EQ(ship->enlarge[2], 510);
  // A cell without rectenlarge keeps 255, which draws at natural size.
  EXPECT_EQ(ship->enlarge[3], 255);
  EXPECT_EQ(ship->trans[3], 200);

  // A strip past the last cell writes only the cells there are.
  const CSpritePattern* brief = table_.GetPattern(1);
  ASSERT_EQ(brief->rects.size(), 2u);
  EXPECT_EQ(brief->rects[1].left, 110);
  EXPECT_EQ(brief->rects[1].right, 120);
}

TEST_F(SpriteTableTest, ListAndPatternErrors) {
  EXPECT_EQ(table_.GetCount(), 3);
  const std::vector<std::string> expected = {
      "short.txt  B行目 設定数を超えました",  // a second channel of one
      "missing.txtを開けませんでした。",
      "list.txt  9行目 設定数を超えました",  // a fourth sprite of three
  };
  EXPECT_EQ(texts_, expected);
  const CSpritePattern* missing = table_.GetPattern(2);
  EXPECT_EQ(missing->rectCount, 0);
  EXPECT_EQ(missing->channelCount, 0);
  EXPECT_EQ(table_.GetPattern(3), nullptr);
  EXPECT_EQ(table_.GetPattern(-1), nullptr);
}

TEST_F(SpriteTableTest, ChannelStepsThroughItsCells) {
  struct Case {
    int32_t channel;
    uint32_t counter;
    int32_t cellLeft;
    uint32_t returned;
  };
  // Channel 0 shows three cells for 4 frames each, so counters 0 to 11 pick cells 0, 1 and 2 at
  // lefts 0, 16 and 32. Any counter of 12 or more, 500 included, restarts at 0 rather than
  // wrapping by 12. Channel 1 holds cell 6 for 2 frames, so counter 2 restarts there too.
  const Case cases[] = {
      {0, 0, 0, 0},   {0, 3, 0, 3},   {0, 4, 16, 4}, {0, 7, 16, 7}, {0, 8, 32, 8},
      {0, 11, 32, 11}, {0, 12, 0, 0}, {0, 500, 0, 0},
      // Channel 5 of two is channel 1; channel -1 is 0xFFFFFFFF, also 1.
      {5, 0, 32, 0},  {-1, 1, 32, 1}, {1, 2, 32, 0},
  };
  for (const Case& c : cases) {
    uint32_t returned = 99;
    const CDrawRequest* request = DrawShip(c.channel, c.counter, &returned);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->rect->left, c.cellLeft) << c.channel << "/" << c.counter;
    EXPECT_EQ(returned, c.returned) << c.channel << "/" << c.counter;
  }
}

TEST_F(SpriteTableTest, RequestCarriesTheCellAndTheCallersValues) {
  uint32_t returned = 0;
  const CDrawRequest* r = DrawShip(0, 0, &returned);
  EXPECT_EQ(r->image, 12);
  EXPECT_EQ(r->key, 7u);
  EXPECT_EQ(r->x, 100);
  EXPECT_EQ(r->y, 200);
  EXPECT_EQ(r->hotX, 8);
  EXPECT_EQ(r->hotY, 4);
  EXPECT_EQ(r->rect, &table_.GetPattern(0)->rects[0]);
  EXPECT_EQ(r->colour, 0x123456u);
  EXPECT_EQ(r->firstStored, 1);
  EXPECT_EQ(r->flipVertical, 0.0);
  EXPECT_EQ(r->flipHorizontal, 1.0);
  EXPECT_EQ(r->angle, 64.0);
  // With enlargement 255 and a zoom of 1.0 passed in, the request is not marked as scaled.
  EXPECT_EQ(r->secondStored, 0);  // natural size: not marked
  EXPECT_EQ(r->zoomX, 1.0);
  EXPECT_EQ(r->thirdStored, 1.0);
  EXPECT_EQ(r->hasPolygon, 0);
}

TEST_F(SpriteTableTest, EnlargementAndTransparencyOfACell) {
  struct Case {
    const char* name;
    uint32_t counter;  // of channel 0: cell counter / 4
    double zoom;
    double expectedZoom;
    uint8_t marked;
  };
  // The cell's enlargement over 255 multiplies the zoom passed in: 510 / 255 * 0.25 = 0.5. A
  // request is marked whenever the resulting zoom is not 1.0, including when the caller supplies
  // the factor.
  const Case cases[] = {
      {"cell 2 doubles", 8, 1.0, 2.0, 1},
      {"cell 0 keeps", 0, 1.0, 1.0, 0},
      {"zoom passed in marks", 0, 1.5, 1.5, 1},
      {"cell 2 with zoom", 8, 0.25, 0.5, 1},
  };
  for (const Case& c : cases) {
    uint32_t returned = 0;
    const CDrawRequest* r = DrawShip(0, c.counter, &returned, 0, c.zoom);
    EXPECT_DOUBLE_EQ(r->zoomX, c.expectedZoom) << c.name;
    EXPECT_DOUBLE_EQ(r->zoomY, c.expectedZoom) << c.name;
    EXPECT_EQ(r->secondStored, c.marked) << c.name;
  }

  // recttrans 200 drawn with transparency 100: (100 + 200) mod 256 = 44.
  scratch_.WriteFile("faint.txt",
                     "#setrectnum:1;#setchnlnum:1;#getrect:1,4,4,0,0,0,0;"
                     "#setchannel:1,1,0;#recttrans:0,200;");
  scratch_.WriteFile("faint_list.txt", "#setspritemax:1;#setsprite:faint.txt;");
  CSpriteTable faint;
  faint.Define("faint_list.txt");
  CDrawList list;
  faint.Draw(0, &list, 0, 0, 0, 0, 0, 100, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 1);
  ASSERT_NE(list.GetFirst(), nullptr);
  EXPECT_EQ(list.GetFirst()->transparency, 44);
}

TEST_F(SpriteTableTest, BoundsAroundTheHotSpot) {
  // Cell 0: 16 x 8 with the hot spot (8, 4).
  const CSpriteBounds b = table_.GetBounds(0, 0, 0);
  // Bounds run from minus the hot spot to the far edge: left -8 and top -4, right 16 - 8 = 8, and
  // bottom 8 - 1 - 4 = 3. An id of -1 gives all zeros.
  EXPECT_EQ(b.left, -8);
  EXPECT_EQ(b.top, -4);
  EXPECT_EQ(b.right, 8);
  EXPECT_EQ(b.bottom, 3);
  const CSpriteBounds none = table_.GetBounds(-1, 0, 0);
  EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);
}

TEST_F(SpriteTableTest, PatternsWithoutACellDrawNothing) {
  // An empty pattern and an id past the table both return the counter unchanged and post no
  // request.
  EXPECT_EQ(table_.Draw(2, &list_, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1), 5u);
  EXPECT_EQ(table_.Draw(9, &list_, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1), 5u);
  EXPECT_EQ(list_.GetCount(), 0);
}

// Pattern files with hostile numbers: huge strips and counts are bounded
// before anything is written or allocated, and coordinates wrap around.
TEST(SpriteTableHostileTest, HugeCountsAndStripsStayInsideTheirArrays) {
  ScratchDirectory scratch;
  std::vector<std::string> texts;
  platform::SetMessageBoxHook([&texts](const platform::MessageBoxRequest& box) {
    texts.push_back(box.textUtf8);
    return static_cast<int>(platform::kIdOk);
  });
  // A strip of 2^31 - 1 cells once let the cell cursor run negative and
  // the next strip write in front of the array.
  scratch.WriteFile("strips.txt",
                    "#setrectnum:4;"
                    "#getrect:2147483647,32,16,0,0,16,8;"
                    "#getrect:2147483647,32,16,0,0,16,8;"
                    "#getrect:1,5,5,5,5,0,0;");
  // left + width and top + height - 1 leave the 32-bit range.
  scratch.WriteFile("wide.txt",
                    "#setrectnum:2;#getrect:2,2000000000,2147483647,2147483647,-2147483648,1,1;");
  scratch.WriteFile("counts.txt",
                    "#setrectnum:2147483647;#setchnlnum:100000000;"
                    "#getrect:2,3,3,0,0,0,0;#setchannel:1,1,1;");
  scratch.WriteFile("list.txt",
                    "#setspritemax:2147483647;\r\n"
                    "#setsprite:strips.txt;#setsprite:wide.txt;#setsprite:counts.txt;");
  CSpriteTable table;
  table.Define("list.txt");
  platform::SetMessageBoxHook({});

  // The sprite count is capped at kMaxSpriteIds and the cap is reported. The first huge strip
  // stops at the four cells there are, at lefts 0, 32, 64 and 96, and the second strip finds no
  // cell left to write.
  EXPECT_EQ(table.GetCount(), kMaxSpriteIds);
  const CSpritePattern& strips = *table.GetPattern(0);
  ASSERT_EQ(strips.rects.size(), 4u);
  EXPECT_EQ(strips.rects[3].left, 96);
  EXPECT_EQ(strips.rects[3].right, 128);

  const CSpritePattern& wide = *table.GetPattern(1);
  // Right is left + width and bottom is top + height - 1, both taken in unsigned 32 bits, so the
  // overflowing sums wrap rather than fail.
  EXPECT_EQ(wide.rects[0].right, static_cast<int32_t>(2147483647u + 2000000000u));
  EXPECT_EQ(wide.rects[1].left, static_cast<int32_t>(2147483647u + 2000000000u));
  EXPECT_EQ(wide.rects[0].bottom, static_cast<int32_t>(0x80000000u + 2147483646u));
  const CSpriteBounds bounds = table.GetBounds(1, 0, 0);  // no channel: all 0
  EXPECT_EQ(bounds.right, 0);

  const CSpritePattern& counts = *table.GetPattern(2);
  // Both oversized counts are cut to their maxima with a report each. The small strip still gives
  // cell 1 a left of 3 and a right of 3 + 3 = 6, and the channel's cell has bounds reaching 3 - 0
  // = 3 to the right.
  EXPECT_EQ(counts.rectCount, kMaxSpriteCells);
  EXPECT_EQ(counts.channelCount, kMaxSpriteChannels);
  EXPECT_EQ(counts.rects[1].right, 6);
  EXPECT_EQ(table.GetBounds(2, 0, 0).right, 3);

  const std::vector<std::string> expected = {
      "list.txt  1行目 設定数を超えました",
      "counts.txt  1行目 設定数を超えました",
      "counts.txt  2行目 設定数を超えました",
  };
  EXPECT_EQ(texts, expected);
}

}  // namespace

