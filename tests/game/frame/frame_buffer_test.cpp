/*
 * Draws through CGameFrameBuffer into a 16 x 12 target from a 4 x 4 test picture in which each
 * pixel encodes its own column and row, so each target row can be read back as the source pixels
 * that landed there. The fixture writes the picture and a two-entry image list to a scratch
 * directory and loads only entry 0. It then installs the image table in the game services, creates
 * the buffer, begins a frame and points the draw list at it; message boxes are captured rather
 * than shown. The tests post requests, call DrawAll or DrawRequest, and compare pixels or whole
 * rows.
 */
#include "game/frame/frame_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frame/draw_list.h"
#include "game/frame/services.h"
#include "game/resources/image_table.h"
#include "platform/message_box.h"
#include "tests/engine/core/scratch_directory.h"
#include "tests/game/resources/image_table_files.h"

namespace {

constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 12;

// Source pixel (x, y) of the 4 x 4 test picture.
uint32_t SourceWord(int32_t x, int32_t y) {
  // The alpha byte is opaque and the low byte is y * 16 + x + 1, which keeps 0 free to mean
  // nothing was drawn; for example (2, 1) gives 0xFF000013.
  return 0xFF000000u | static_cast<uint32_t>(y * 16 + x + 1);
}

class FrameBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& box) {
      boxes_.push_back(box);
      return static_cast<int>(platform::kIdOk);
    });
    std::vector<uint32_t> words;
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) words.push_back(SourceWord(x, y));
    ASSERT_TRUE(WriteImageFile("Image/p.qvi", kPXLFormatRGBA, 4, 4, words));
    // Entry 1 names a file that is never written, and list.txt loads only entry 0, so image 1 is
    // defined but not loaded.
    WriteDataFile("Image/DefineImage.txt",
                  "#setimagemax:2;\r\n#setimage:Image\\p.qvi;\r\n#setimage:Image\\gone.qvi;\r\n");
    WriteDataFile("list.txt", "#loadimage:0;");
    table_.Define(kImageListPath);
    table_.LoadList("list.txt");
    services_.Table().imageTable = &table_;
    ASSERT_EQ(frameBuffer_.Create(kWidth, kHeight), 0);
    ASSERT_EQ(frameBuffer_.BeginFrame(), 0);
    list_.SetFrameBuffer(&frameBuffer_);
  }
  void TearDown() override {
    platform::SetMessageBoxHook({});
  }

  uint32_t At(int32_t x, int32_t y) const {
    // Stride is in bytes, so it is divided by 4 to index 32-bit pixels; for example 2560 / 4 = 640
    // for a 640 px wide buffer.
    return frameBuffer_.Pixels()[y * frameBuffer_.Stride() / 4 + x];
  }

  CDrawRequest* Post(int32_t image, uint32_t key, int32_t x, int32_t y, int32_t hotX = 0,
                     int32_t hotY = 0, const CDrawRect* rect = nullptr,
                     int32_t transparency = 0, uint32_t colour = 0xFFFFFF, double flipH = 0.0,
                     double angle = 0.0, const int32_t* points = nullptr, int32_t count = 0,
                     uint32_t polygonColour = 0) {
    // Post always sends zeros for the three stored fields and for the vertical flip, and 1.0 for
    // both zoom values.
    return list_.AddRequest(image, key, x, y, hotX, hotY, rect, transparency, colour, 0, 0.0,
                            flipH, angle, 0, 1.0, 1.0, 0.0, points, count, polygonColour);
  }

  // Which source pixel each target pixel of the row shows: "--" for none.
  std::string Row(int32_t y) const {
    std::string s;
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t w = At(x, y);
      if (w == 0) {
        s += "--";
        continue;
      }
      // Each pixel becomes its source column and then its source row; for example a low byte of
      // 0x13 gives n = 18, which is written as "21".
      const uint32_t n = (w & 0xFF) - 1;
      s += static_cast<char>('0' + n % 16);
      s += static_cast<char>('0' + n / 16);
    }
    return s;
  }

  ScratchDirectory scratch_;
  std::vector<platform::MessageBoxRequest> boxes_;
  CImageTable table_;
  CGameFrameBuffer frameBuffer_;
  CDrawList list_;
  ScopedGameServices services_;
};

TEST_F(FrameBufferTest, TargetsAfterCreateAndBeginFrame) {
  CGameFrameBuffer fresh;
  EXPECT_FALSE(fresh.IsCreated());
  EXPECT_EQ(fresh.Pixels(), nullptr);
  ASSERT_EQ(fresh.Create(640, 480), 0);
  EXPECT_TRUE(fresh.IsCreated());
  EXPECT_EQ(fresh.Stride(), 2560);
  // Black before the first frame.
  for (int32_t i = 0; i < 640 * 480; ++i) ASSERT_EQ(fresh.Pixels()[i], 0u) << i;

  ASSERT_EQ(fresh.BeginFrame(), 0);
  const PXLImageInfo* depth = fresh.GetDepthTarget();
  EXPECT_EQ(depth->formatType, kDepthTargetFormat);
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(depth->pixels), kDepthClearValue);
  // BeginFrame clears the depth target to kDepthClearValue and puts the centre of the 640 x 480
  // target into the first two camera values.
  EXPECT_EQ(fresh.GetCamera()[0], 320.0f);
  EXPECT_EQ(fresh.GetCamera()[1], 240.0f);
  EXPECT_EQ(fresh.GetCamera()[2], 256.0f);
}

TEST_F(FrameBufferTest, RequestResults) {
  EXPECT_EQ(frameBuffer_.DrawRequest(nullptr), kDrawNoRequest);
  EXPECT_EQ(frameBuffer_.DrawPolygon(nullptr), kDrawNoRequest);
  CDrawRequest none;
  none.image = kDrawNoImage;
  EXPECT_EQ(frameBuffer_.DrawRequest(&none), kDrawNoPicture);
  EXPECT_TRUE(boxes_.empty());

  // A picture that is not loaded is reported, then loaded at once.
  CDrawRequest unloaded;
  unloaded.image = 1;
  EXPECT_EQ(frameBuffer_.DrawRequest(&unloaded), kDrawNotLoaded);
  // Two boxes appear: first the report that image 1 is not loaded, then the failure to load it at
  // once, since its file was never written.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].textUtf8, "1番の画像は読み込まれていません");
  EXPECT_EQ(boxes_[0].captionUtf8, "error");
  EXPECT_EQ(boxes_[0].style, platform::kMbOk);
  EXPECT_EQ(boxes_[1].textUtf8, "Image\\gone.qviを開けませんでした。");

  CDrawRequest loaded;
  loaded.image = 0;
  EXPECT_EQ(frameBuffer_.DrawRequest(&loaded), kDrawDone);
  EXPECT_EQ(At(0, 0), SourceWord(0, 0));
}

TEST_F(FrameBufferTest, HotSpotAndCellRectangle) {
  // Columns 1 and 2 (right is exclusive), rows 1 to 3 (bottom inclusive);
  // the cell's hot spot (1, 1) lands on (5, 5).
  const CDrawRect cell{1, 1, 3, 3};
  // The hot spot counts from the cell's corner, so source pixel (2, 2) lands on (5, 5) and the
  // cell starts at (4, 4).
  Post(0, 0, 5, 5, 1, 1, &cell);
  list_.DrawAll();
  EXPECT_EQ(Row(3), "--------------------------------");
  EXPECT_EQ(Row(4), "--------1121--------------------");
  EXPECT_EQ(Row(5), "--------1222--------------------");
  EXPECT_EQ(Row(6), "--------1323--------------------");
  EXPECT_EQ(Row(7), "--------------------------------");
}

TEST_F(FrameBufferTest, HorizontalFlipMirrorsAroundTheHotSpot) {
  // Unflipped, hot spot column 1 at x = 8 puts the picture on 7 ... 10;
  // mirrored around x = 8 it covers 5 ... 8, column 0 on the right.
  Post(0, 0, 8, 2, 1, 0);
  Post(0, 1, 8, 7, 1, 0, nullptr, 0, 0xFFFFFF, 1.0);
  list_.DrawAll();
  EXPECT_EQ(Row(2), "--------------00102030----------");
  EXPECT_EQ(Row(7), "----------30201000--------------");
}

TEST_F(FrameBufferTest, AngleUnitsAreAFiveHundredTwelfthOfATurn) {
  // 128 units: a quarter turn, source row 0 down target column 7.
  Post(0, 0, 8, 6, 0, 0, nullptr, 0, 0xFFFFFF, 0.0, 128.0);
  list_.DrawAll();
  EXPECT_EQ(Row(6), "--------03020100----------------");
  EXPECT_EQ(Row(7), "--------13121110----------------");
  EXPECT_EQ(Row(9), "--------33323130----------------");
  EXPECT_EQ(Row(10), "--------------------------------");
}

TEST_F(FrameBufferTest, InvisibleRequestIsFreedUndrawn) {
  // A transparency of 256 still counts in the list, but DrawAll frees the request without touching
  // a pixel.
  Post(0, 0, 0, 0, 0, 0, nullptr, 256);
  EXPECT_EQ(list_.GetCount(), 1);
  list_.DrawAll();
  EXPECT_EQ(list_.GetCount(), 0);
  EXPECT_EQ(At(0, 0), 0u);
}

TEST_F(FrameBufferTest, AddedColourBrightensThePicture) {
  // With 0x000010 the low byte of pixel (0, 0) rises from 0x01 to 0x11, while the default 0xFFFFFF
  // used elsewhere leaves the picture as it is.
  Post(0, 0, 0, 0, 0, 0, nullptr, 0, 0x000010);
  list_.DrawAll();
  EXPECT_EQ(At(0, 0), SourceWord(0, 0) + 0x10);
}

TEST_F(FrameBufferTest, PolygonsDrawWithOrWithoutAPicture) {
  const int32_t square[] = {0, 0, 2, 0, 2, 2, 0, 2};
  Post(kDrawPolygonOnly, 0, 0, 0, 0, 0, nullptr, 0, 0xFFFFFF, 0.0, 0.0, square, 4, 0xFF00FF00);
  const int32_t further[] = {4, 0, 6, 0, 6, 2, 4, 2};
  Post(kDrawNoImage, 0, 0, 0, 0, 0, nullptr, 0, 0xFFFFFF, 0.0, 0.0, further, 4, 0xFFFF0000);
  const int32_t over[] = {9, 0, 10, 0, 10, 1, 9, 1};
  Post(0, 0, 8, 0, 0, 0, nullptr, 0, 0xFFFFFF, 0.0, 0.0, over, 4, 0xFF0000FF);
  list_.DrawAll();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(At(1, 1), 0xFF00FF00u);
  // Pixel (2, 1) stays empty because the square's edge at x = 2 is not filled.
  EXPECT_EQ(At(2, 1), 0u);
  EXPECT_EQ(At(5, 1), 0xFFFF0000u);
  EXPECT_EQ(At(8, 0), SourceWord(0, 0));
  EXPECT_EQ(At(9, 0), 0xFF0000FFu);  // the polygon after its picture
  EXPECT_EQ(At(9, 1), SourceWord(1, 1));
}

TEST_F(FrameBufferTest, EqualKeysComeOutInTheQuicksortsOrder) {
  // Keys 5, 1, 5, 3: the two requests of key 5 swap places.
  Post(10, 5, 0, 0);
  Post(11, 1, 0, 0);
  Post(12, 5, 0, 0);
  Post(13, 3, 0, 0);
  list_.SortRequests();
  std::vector<int32_t> order;
  for (const CDrawRequest* r = list_.GetFirst(); r != nullptr; r = list_.GetNext(r))
    order.push_back(r->image);
  EXPECT_EQ(order, (std::vector<int32_t>{11, 13, 12, 10}));

  // Drawn in that order: each later one covers the one before.
  CDrawList list;
  list.SetFrameBuffer(&frameBuffer_);
  // Each cell is the single source pixel (i, 0), since right is exclusive and bottom inclusive,
  // and every request draws it at (0, 0), so the pixel left there names the request that was drawn
  // last.
  const CDrawRect columns[] = {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}, {3, 0, 4, 0}};
  const uint32_t keys[] = {5, 1, 5, 3};
  for (int i = 0; i < 4; ++i)
    list.AddRequest(0, keys[i], 0, 0, 0, 0, &columns[i], 0, 0xFFFFFF, 0, 0, 0, 0, 0, 1, 1, 0,
                    nullptr, 0, 0);
  list.DrawAll();
  EXPECT_EQ(At(0, 0), SourceWord(0, 0));  // the first key 5 comes last
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
