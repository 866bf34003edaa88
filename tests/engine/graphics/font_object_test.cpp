// Font objects on the machine's fonts (the build installs a Japanese
// gothic face): the description, the stand-in face for a name the system
// lacks, and the glyph cache that outlives the font objects.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/font_object.h"
#include "engine/graphics/real_font_image.h"
#include "engine/graphics/render_context.h"
#include "pictures.h"

// fontconfig keeps a few blocks of its configuration for the whole
// process, which the leak checker of the sanitizer build would report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

TEST(FontObjectTest, DescriptionStartsEmptyWithTheDefaultCharset) {
  EFontObject font;
  const LOGFONTA& d = font.GetDescription();
  EXPECT_EQ(d.lfHeight, 0);
  EXPECT_EQ(d.lfWeight, 0);
  EXPECT_EQ(d.lfCharSet, kDefaultCharset);
  EXPECT_EQ(d.lfFaceName[0], '\0');
  EXPECT_EQ(font.GetFontHandle(), nullptr);
  EXPECT_STREQ(font.GetClassName(), "EFontObject");
}

TEST(FontObjectTest, FaceNameKeepsAtMost31Bytes) {
  EFontObject font;
  font.SetFaceName("0123456789012345678901234567890123456789");
  EXPECT_EQ(std::strlen(font.GetDescription().lfFaceName), 31u);
  font.SetFaceName(nullptr);
  for (char c : font.GetDescription().lfFaceName) EXPECT_EQ(c, '\0');
}

// "MS UI GOTHIC" is not on the machine: a Japanese gothic face stands in,
// with the cell height asked for.
TEST(FontObjectTest, AMissingFaceFallsBackToOneWithJapanese) {
  for (const char* name : {"MS UI GOTHIC", "No Such Face At All"}) {
    SCOPED_TRACE(name);
    EFontObject font;
    font.SetFontSize(24, 0);
    font.SetFaceName(name);
    font.SetWeight(700);
    EFontHandle handle = font.CreateFontHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle, font.GetFontHandle());
    EXPECT_TRUE(handle->HasGlyph(U'漢'));
    EXPECT_EQ(handle->Metrics().height, 24);
    font.DeleteFontHandle();
    EXPECT_EQ(font.GetFontHandle(), nullptr);
  }
}

// The message window builds its font objects anew every frame and lays the
// whole message out each time: after the first frame no glyph is made again.
TEST(FontObjectTest, TypingAMessageOutRasterisesEachGlyphOnce) {
  Picture target = MakePicture(kPXLFormatColor, 640, 480, 32);
  PXLRenderContext* context = PXLRenderContext::Create();
  ASSERT_NE(context, nullptr);
  const char16_t* message = u"東の空が白む頃、私たちは港を出た。\n波は静かで、風も穏やかだった。";
  const auto frame = [&](int32_t shown) {
    EFontObject font;
    font.SetFontSize(22, 0);
    font.SetItalic(0);
    font.SetFaceName("MS UI GOTHIC");
    font.SetWeight(400);
    ERealFontImage image;
    image.font = font.CreateFontHandle();
    image.linePitch = 26;
    image.left = image.penX = 40;
    image.top = image.penY = 360;
    image.right = 600;
    image.bottom = 460;
    image.MeasureText(message);
    image.PutText(message);
    context->BeginScene(target.get(), 0, nullptr, nullptr);
    image.DrawSprites(context->GetDrawInterface(), 0, shown);
    return image.GetSpriteCount();
  };
  const int32_t glyphs = frame(0);
  EXPECT_GT(glyphs, 20);
  const uint64_t made = platform::GlyphRasterisationCount();
  for (int32_t shown = 1; shown <= glyphs; ++shown) frame(shown);
  EXPECT_EQ(platform::GlyphRasterisationCount(), made);
  context->Destroy();
}

}  // namespace
