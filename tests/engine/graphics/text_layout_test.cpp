// Text layout with the rectangle test font: where each glyph lands under
// the line-breaking rules, the spread and vertical layouts, what the
// glyph pictures hold and how they are drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/real_font_image.h"
#include "engine/graphics/render_context.h"
#include "pictures.h"
#include "test_font.h"

namespace {

constexpr int32_t kPitch = 24;

struct Placed {
  int32_t x;
  int32_t y;
  bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = OpenTestFont();
    ASSERT_TRUE(font_);
    image_.font = font_.get();
    image_.linePitch = kPitch;
  }

  void Box(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    image_.left = left;
    image_.top = top;
    image_.right = right;
    image_.bottom = bottom;
    image_.penX = left;
    image_.penY = top;
  }

  std::vector<Placed> Positions() const {
    std::vector<Placed> placed;
    for (int32_t i = 0; i < image_.GetSpriteCount(); ++i) {
      int32_t x = 0;
      int32_t y = 0;
      image_.GetSprite(i)->GetPosition(&x, &y);
      placed.push_back({x, y});
    }
    return placed;
  }

  // Where the glyphs of these lines go, each line from the box's left edge
  // (lines after the first from left + indent).
  std::vector<Placed> Expected(const std::vector<std::u16string>& lines, int32_t indent = 0) const {
    std::vector<Placed> placed;
    for (size_t line = 0; line < lines.size(); ++line) {
      int32_t pen = image_.left + (line > 0 ? indent : 0);
      const int32_t cellTop = image_.top + static_cast<int32_t>(line) * kPitch;
      for (char16_t c : lines[line]) {
        const TestGlyphMeasures m = TestGlyph(c);
        if (m.ink) placed.push_back({pen + m.originX, cellTop + kPitch - m.originY - kTestFontDescent});
        pen += m.advance;
      }
    }
    return placed;
  }

  std::shared_ptr<platform::GlyphFont> font_;
  ERealFontImage image_;
};

TEST_F(TextLayoutTest, NullAndEmptyTextLayNothingOut) {
  EXPECT_EQ(image_.PutText(nullptr), 0);
  EXPECT_EQ(image_.PutText(u""), 0);
  EXPECT_EQ(image_.GetSpriteCount(), 0);
  EXPECT_EQ(image_.penX, 0);
  EXPECT_EQ(image_.penY, 0);
}

struct BreakCase {
  const char* name;
  std::u16string text;
  int32_t right;  // of a box from x = 0
  std::vector<std::u16string> lines;
};

// Each case: the text in a box that holds right + 1 pixels per line (a
// character fits when it ends at most one pixel beyond right), and the
// lines it must come out as ("-" where a word was hyphenated).
TEST_F(TextLayoutTest, LineBreaking) {
  const BreakCase cases[] = {
      {"line feed and spaces", u"a b\nc", 639, {u"a b", u"c"}},
      {"full just before 。 carries the character before it", u"あいう。え", 59,
       {u"あい", u"う。え"}},
      {"a line of no-break characters breaks where the scan stopped", u"。。。。", 59,
       {u"。。。", u"。"}},
      {"small kana do not begin a line", u"あいしょう", 59, {u"あい", u"しょう"}},
      {"the word an moves whole", u"xxxxxxx an", 89, {u"xxxxxxx ", u"an"}},
      {"a word too short to split moves whole", u"xxxxx abcde", 89, {u"xxxxx ", u"abcde"}},
      {"a 12-letter word is hyphenated", u"abcdefghijkl", 79, {u"abcdefg-", u"hijkl"}},
      {"six letters are enough to hyphenate", u"xxxxx abcdef", 89, {u"xxxxx ab-", u"cdef"}},
      {"letters before a break at another character move", u"xxxxx abあ", 79,
       {u"xxxxx ", u"abあ"}},
      {"digits are not letters", u"1234567890123", 79, {u"12345678", u"90123"}},
      {"a character wider than the box: one empty line, then alone",
       u"\u2588あ", 39, {u"", u"\u2588", u"あ"}},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    image_.ClearSprites();
    Box(0, 0, c.right, 479);
    EXPECT_EQ(image_.PutText(c.text.c_str()), static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(Positions(), Expected(c.lines));
  }
}

TEST_F(TextLayoutTest, NewLinesStartAtLeftPlusIndent) {
  Box(8, 30, 639, 479);
  image_.indent = 5;
  image_.PutText(u"あ\nい");
  EXPECT_EQ(Positions(), Expected({u"あ", u"い"}, 5));
  EXPECT_EQ(image_.penX, 8 + 5 + 20);
  EXPECT_EQ(image_.penY, 30 + kPitch);
}

TEST_F(TextLayoutTest, PenStaysForTheNextCall) {
  Box(0, 0, 639, 479);
  image_.PutText(u"あ");
  image_.PutText(u"い");
  EXPECT_EQ(Positions(), Expected({u"あい"}));
}

// Lines are begun while their top is not below the bottom; the result is
// the first character of the first line that did not begin.
TEST_F(TextLayoutTest, FullBoxGivesTheFirstCharacterLeftOut) {
  Box(0, 0, 59, 30);
  EXPECT_EQ(image_.PutText(u"あいうえおかきくけ"), 6);
  EXPECT_EQ(Positions(), Expected({u"あいう", u"えおか"}));
}

TEST_F(TextLayoutTest, MeasureTextSumsEveryAdvance) {
  EXPECT_EQ(image_.MeasureText(u"aあ -"), 10 + 20 + 10 + 6);
  EXPECT_EQ(image_.MeasureText(nullptr), 0);
  const int32_t lineFeed = image_.MeasureText(u"\n");
  EXPECT_EQ(image_.MeasureText(u"a\na"), 20 + lineFeed);
}

TEST_F(TextLayoutTest, SpreadFillsTheWidth) {
  Box(0, 0, 639, 479);
  image_.penX = 3;
  image_.penY = 4;
  EXPECT_EQ(image_.PutTextSpread(u"abあい", 100, 50, 100), 0);
  const int32_t latinY = 50 + kPitch - 10 - kTestFontDescent;
  const int32_t kanaY = 50 + kPitch - 14 - kTestFontDescent;
  // Advances 60 into 100: 10 pixels after each character, 5 before the first.
  EXPECT_EQ(Positions(), (std::vector<Placed>{{106, latinY}, {126, latinY}, {147, kanaY},
                                              {177, kanaY}}));
  EXPECT_EQ(image_.penX, 3);
  EXPECT_EQ(image_.penY, 4);
}

// Vertical text: lines run down and follow each other to the left, with
// the glyphs turned a quarter turn clockwise.
TEST_F(TextLayoutTest, VerticalLayout) {
  Box(0, 0, 639, 479);
  image_.vertical = 1;
  image_.penX = 600;
  image_.PutText(u"あい\nう");
  // x = pen x + origin y + descent - height before turning (14).
  EXPECT_EQ(Positions(), (std::vector<Placed>{{604, 2}, {604, 22}, {580, 2}}));
  const PXLImageInfo* turned = image_.GetSprite(0)->GetImageInfo();
  EXPECT_EQ(turned->width, 14);
  EXPECT_EQ(turned->height, 16);
}

TEST_F(TextLayoutTest, TurnGlyphSpriteTurnsClockwise) {
  const uint8_t rows[2][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}};  // 3 x 2, rows padded to 4 bytes
  EImageSprite* sprite = image_.BuildGlyphSprite({3, 2, 8}, &rows[0][0]);
  ASSERT_NE(sprite, nullptr);
  EImageSprite* turned = image_.TurnGlyphSprite(sprite);
  ASSERT_NE(turned, nullptr);
  const PXLImageInfo* picture = turned->GetImageInfo();
  ASSERT_EQ(picture->width, 2);
  ASSERT_EQ(picture->height, 3);
  const uint8_t expected[3][2] = {{4, 1}, {5, 2}, {6, 3}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(picture->lineTable[y][x], expected[y][x]) << x << "," << y;
  delete turned;
}

TEST_F(TextLayoutTest, OneBitRowsBecomeFullLevels) {
  const uint8_t rows[2][4] = {{0xA0, 0, 0, 0}, {0x40, 0, 0, 0}};
  EImageSprite* sprite = image_.BuildGlyphSprite({3, 2, 1}, &rows[0][0]);
  ASSERT_NE(sprite, nullptr);
  const PXLImageInfo* picture = sprite->GetImageInfo();
  EXPECT_EQ(picture->lineTable[0][0], 255);
  EXPECT_EQ(picture->lineTable[0][1], 0);
  EXPECT_EQ(picture->lineTable[0][2], 255);
  EXPECT_EQ(picture->lineTable[1][1], 255);
  delete sprite;
}

TEST(GreyLevelTest, SixtyFiveLevelsSpreadOverTheByte) {
  const std::pair<uint8_t, uint8_t> levels[] = {{0, 0},   {1, 4},    {16, 64},  {21, 85},
                                                {32, 129}, {63, 255}, {64, 255}};
  for (auto [level, byte] : levels) EXPECT_EQ(EGreyLevelToByte(level), byte) << int(level);
}

// The glyph pictures hold the mapped grey levels: full ink 255, half a
// pixel about half; with smoothing off only 0 and 255.
TEST_F(TextLayoutTest, GlyphPicturesHoldMappedLevels) {
  Box(0, 0, 639, 479);
  image_.PutText(u"あ\u2590");
  ASSERT_EQ(image_.GetSpriteCount(), 2);
  const PXLImageInfo* full = image_.GetSprite(0)->GetImageInfo();
  EXPECT_EQ(full->width, 16);
  EXPECT_EQ(full->height, 14);
  EXPECT_EQ(full->lineTable[7][8], 255);
  const PXLImageInfo* half = image_.GetSprite(1)->GetImageInfo();
  const platform::Glyph& halfGlyph = font_->GetGlyph(U'\u2590', platform::GlyphRendering::kGrey);
  ASSERT_EQ(half->width, halfGlyph.blackBoxWidth);
  const uint8_t level = halfGlyph.coverage[5 * static_cast<size_t>(half->width)];
  EXPECT_GT(level, 0);
  EXPECT_LT(level, 63);
  EXPECT_EQ(half->lineTable[5][0], EGreyLevelToByte(level));

  image_.ClearSprites();
  image_.smooth = 0;
  image_.PutText(u"\u2590");
  ASSERT_EQ(image_.GetSpriteCount(), 1);
  const PXLImageInfo* twoLevel = image_.GetSprite(0)->GetImageInfo();
  for (int32_t y = 0; y < twoLevel->height; ++y)
    for (int32_t x = 0; x < twoLevel->width; ++x) {
      const uint8_t v = twoLevel->lineTable[y][x];
      EXPECT_TRUE(v == 0 || v == 255) << int(v);
    }
}

// A blank character other than the space (the ideographic space) still
// takes a sprite, so typing it out takes its turn.
TEST_F(TextLayoutTest, IdeographicSpaceTakesAnInvisibleSprite) {
  Box(0, 0, 639, 479);
  image_.PutText(u"あ\u3000い");
  EXPECT_EQ(image_.GetSpriteCount(), 3);
}

// DrawSprites shows the first k glyphs, in the text colour; spaces and
// line feeds take no place among them.
TEST_F(TextLayoutTest, DrawSpritesShowsALeadingRunOfGlyphs) {
  Picture target = MakePicture(kPXLFormatColor, 120, 80, 32);
  PXLRenderContext* context = PXLRenderContext::Create();
  ASSERT_NE(context, nullptr);
  auto draw = [&](int32_t first, int32_t end) {
    Fill(*target, 0xFF000000);
    context->BeginScene(target.get(), 0, nullptr, nullptr);
    image_.DrawSprites(context->GetDrawInterface(), first, end);
  };
  // Centres of the glyphs of "a b" and "c" on the second line.
  auto red = [&](int32_t x, int32_t y) { return GetWord(*target, x, y) >> 16 & 0xFF; };
  auto lit = [&](int32_t x, int32_t y) {
    return (GetWord(*target, x, y) & 0xFFFF) == 0 && red(x, y) >= 0xF0;
  };
  Box(0, 0, 119, 79);
  image_.colour = 0xFF0000;
  image_.PutText(u"a b\nc");
  ASSERT_EQ(image_.GetSpriteCount(), 3);
  const int32_t firstLine = kPitch - kTestFontDescent - 5;
  draw(0, 2);
  EXPECT_TRUE(lit(5, firstLine));
  EXPECT_TRUE(lit(25, firstLine));
  EXPECT_FALSE(lit(5, firstLine + kPitch));
  draw(0, -1);
  EXPECT_TRUE(lit(5, firstLine + kPitch));
  draw(2, 99);
  EXPECT_FALSE(lit(5, firstLine));
  EXPECT_TRUE(lit(5, firstLine + kPitch));

  // Half transparent: half the colour.
  image_.ClearSprites();
  image_.transparency = 128;
  Box(0, 0, 119, 79);
  image_.PutText(u"a");
  draw(0, -1);
  EXPECT_GE(red(5, firstLine), 0x70u);
  EXPECT_LE(red(5, firstLine), 0x90u);
  context->Destroy();
}

// Without the wide interface the text goes through code page 932; the
// layout is the same.
TEST_F(TextLayoutTest, CodePageCharactersLayOutAlike) {
  image_.wideInterface = 0;
  image_.SetNoBreakChars(kDefaultNoBreakChars);
  Box(0, 0, 59, 479);
  EXPECT_EQ(image_.PutText(u"あいう。え"), 5);
  EXPECT_EQ(Positions(), Expected({u"あい", u"う。え"}));
  EXPECT_TRUE(image_.IsNoBreakChar(0x8142));  // 。 in code page 932
}

TEST_F(TextLayoutTest, NoBreakSet) {
  EXPECT_TRUE(image_.IsNoBreakChar(u'ョ'));
  EXPECT_FALSE(image_.IsNoBreakChar(u'あ'));
  image_.SetNoBreakChars(u"");
  EXPECT_FALSE(image_.IsNoBreakChar(u'。'));
  Box(0, 0, 59, 479);
  image_.PutText(u"あいう。え");
  EXPECT_EQ(Positions(), Expected({u"あいう", u"。え"}));
}

TEST_F(TextLayoutTest, WithoutAFontNothingIsDrawnAndNothingBreaks) {
  image_.font = nullptr;
  EXPECT_EQ(image_.PutText(u"あい"), 2);
  EXPECT_EQ(image_.PutTextSpread(u"あい", 0, 0, 100), 0);
  EXPECT_EQ(image_.GetSpriteCount(), 0);
}

}  // namespace
