// The glyph service on the fonts installed with the build's packages (a
// Japanese gothic face among them).
#include "platform/glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>

// fontconfig keeps a few blocks of its configuration for the whole
// process, which the leak checker of the sanitizer build would report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using platform::FontRequest;
using platform::Glyph;
using platform::GlyphRendering;

std::shared_ptr<platform::GlyphFont> Open(const FontRequest& request) {
  std::string error;
  std::shared_ptr<platform::GlyphFont> font = platform::OpenGlyphFont(request, &error);
  EXPECT_TRUE(font) << error;
  return font;
}

// A face name the system does not have still gives a face with Japanese,
// sized as asked: a 16-pixel cell holds ascent and descent.
TEST(GlyphsTest, UnknownFaceResolvesToJapaneseGothicOfTheAskedSize) {
  auto font = Open({"MS UI GOTHIC", 16, 0, 400, false, {}});
  ASSERT_TRUE(font);
  for (char32_t c : {U'番', U'シ', U'ん', U'A'}) EXPECT_TRUE(font->HasGlyph(c)) << int(c);
  const platform::FontMetrics& m = font->Metrics();
  EXPECT_FALSE(m.faceUtf8.empty());
  EXPECT_GT(m.descent, 0);
  EXPECT_EQ(m.ascent + m.descent, 16);
  auto em = Open({"MS UI GOTHIC", -32, 0, 400, false, {}});
  ASSERT_TRUE(em);
  EXPECT_GE(em->Metrics().height, 32);
  EXPECT_LE(em->Metrics().height, 40);
}

// Grey glyphs use the levels 0 to 64 and reach full coverage; two-level
// glyphs only 0 and 64. The black box and bearings add up to the advance.
TEST(GlyphsTest, GlyphLevelsAndMeasures) {
  auto font = Open({"MS UI GOTHIC", -24, 0, 400, false, {}});
  ASSERT_TRUE(font);
  for (char32_t c : {U'漢', U'g', U'ア'}) {
    SCOPED_TRACE(int(c));
    const Glyph& grey = font->GetGlyph(c, GlyphRendering::kGrey);
    ASSERT_GT(grey.blackBoxWidth, 0);
    ASSERT_GT(grey.blackBoxHeight, 0);
    ASSERT_EQ(grey.coverage.size(), size_t(grey.blackBoxWidth) * grey.blackBoxHeight);
    EXPECT_EQ(*std::max_element(grey.coverage.begin(), grey.coverage.end()), 64);
    EXPECT_TRUE(std::any_of(grey.coverage.begin(), grey.coverage.end(),
                            [](uint8_t v) { return v > 0 && v < 64; }));
    EXPECT_EQ(grey.aWidth + grey.blackBoxWidth + grey.cWidth, grey.advance);
    EXPECT_GT(grey.originY, 0);
    const Glyph& two = font->GetGlyph(c, GlyphRendering::kTwoLevel);
    EXPECT_TRUE(std::all_of(two.coverage.begin(), two.coverage.end(),
                            [](uint8_t v) { return v == 0 || v == 64; }));
  }
  // "g" reaches below the baseline.
  const Glyph& g = font->GetGlyph(U'g', GlyphRendering::kGrey);
  EXPECT_LT(g.originY - g.blackBoxHeight, 0);
  // A space has an advance and no ink.
  const Glyph& space = font->GetGlyph(U' ', GlyphRendering::kGrey);
  EXPECT_GT(space.advance, 0);
  EXPECT_TRUE(space.coverage.empty());
}

// The same request is the same font, so its glyphs are made once for all
// of its users; another size is another font. Bold asks for more ink.
TEST(GlyphsTest, FontsAreSharedPerRequest) {
  auto first = Open({"MS UI GOTHIC", 20, 0, 400, false, {}});
  auto second = Open({"MS UI GOTHIC", 20, 0, 400, false, {}});
  auto other = Open({"MS UI GOTHIC", 21, 0, 400, false, {}});
  ASSERT_TRUE(first && second && other);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_NE(first.get(), other.get());
  EXPECT_EQ(&first->GetGlyph(U'あ', GlyphRendering::kGrey),
            &second->GetGlyph(U'あ', GlyphRendering::kGrey));

  auto bold = Open({"MS UI GOTHIC", 20, 0, 700, false, {}});
  ASSERT_TRUE(bold);
  auto ink = [](const Glyph& glyph) {
    int sum = 0;
    for (uint8_t v : glyph.coverage) sum += v;
    return sum;
  };
  EXPECT_GT(ink(bold->GetGlyph(U'漢', GlyphRendering::kGrey)),
            ink(first->GetGlyph(U'漢', GlyphRendering::kGrey)));
}

}  // namespace

namespace {

// A font file that does not exist or is no font gives no font and a reason.
TEST(GlyphsTest, FontFileThatCannotBeOpenedGivesTheReason) {
  for (const char* file : {"/nonexistent/font.ttf", "/dev/null"}) {
    FontRequest request;
    request.fileUtf8 = file;
    std::string error;
    EXPECT_EQ(platform::OpenGlyphFont(request, &error), nullptr) << file;
    EXPECT_NE(error.find(file), std::string::npos) << error;
  }
}

}  // namespace
