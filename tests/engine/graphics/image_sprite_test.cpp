/*
 * Tests an image sprite that makes its own picture with CreateImage and turns its draw state into
 * render-context draw parameters and a bounding rectangle. While shown, each change reports the
 * affected rectangles to its server through InvalidateArea. AreaRecorder keeps those reports in
 * call order, so the tests can check that a move reports the old area first and the new one
 * second.
 */
#include "engine/graphics/image_sprite.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/render_context.h"
#include "pictures.h"

namespace {

// Keeps every rectangle the sprite invalidates, in the order it arrives.
struct AreaRecorder : ESpriteServer {
  void InvalidateArea(const PXLImageRect& area) override { areas.push_back(area); }
  std::vector<PXLImageRect> areas;
};

TEST(ImageSprite, FormatChoosesFlagsAndColours) {
  struct Case {
    const char* name;
    uint32_t format;
    int32_t bits;
    uint32_t flags;
    uint32_t firstColour;
  };
  // The format sets the starting state: RGBA blends alpha, grey also maps through the colour table
  // starting from white, and the colour format gets no flags.
  const Case cases[] = {
      {"RGBA", kPXLFormatRGBA, 32, kPXLDrawAlphaBlend, 0},
      {"grey", kPXLFormatGrey, 8, kPXLDrawAlphaBlend | kPXLDrawColourTable, 0xFFFFFF},
      {"colour", kPXLFormatColor, 24, 0, 0},
  };
  for (const Case& c : cases) {
    EImageSprite sprite;
    ASSERT_NE(sprite.CreateImage(c.format, 4, 3, c.bits, 0), nullptr);
    EXPECT_EQ(sprite.GetDrawState().flags, c.flags) << c.name;
    EXPECT_EQ(sprite.GetDrawState().firstColour, c.firstColour) << c.name;
    EXPECT_EQ(sprite.GetDrawState().secondColour, 0xFFFFFFu) << c.name;
    EXPECT_EQ(sprite.GetDrawParams().source, sprite.GetImageInfo()) << c.name;
  }
  EImageSprite sprite;
  EXPECT_STREQ(sprite.GetClassName(), "EImageSprite");
  EXPECT_NE(yam_cast<PXLImage>(static_cast<ESprite*>(&sprite), "PXLImage"), nullptr);
}

TEST(ImageSprite, BoundsFollowTheTransform) {
  EImageSprite sprite;
  sprite.CreateImage(kPXLFormatRGBA, 4, 3, 32, 0);
  EImageSpriteDrawState state = sprite.GetDrawState();
  state.x = 10;
  state.y = 20;
  state.hotX = 1;
  state.hotY = 2;
  sprite.SetDrawState(state);
  // Bounds are inclusive: the corner sits at the position minus the hot spot, (9, 18), and the 4 x
  // 3 image ends at 9 + 4 - 1 = 12 and 18 + 3 - 1 = 20.
  EXPECT_EQ(sprite.GetBounds(), (PXLImageRect{9, 18, 12, 20}));

  // A quarter turn: the hot spot (1, 2) lands on (12, 19); the corners
  // (-1, -1) and (4, 3) turn to x 9 ... 13, y 18 ... 23, widened by one.
  state.angle = 90.0f;
  sprite.SetDrawState(state);
  EXPECT_EQ(sprite.GetDrawParams().x, 12);
  EXPECT_EQ(sprite.GetDrawParams().y, 19);
  EXPECT_EQ(sprite.GetBounds(), (PXLImageRect{8, 17, 14, 24}));
}

TEST(ImageSprite, InvalidatesOldAndNewAreasWhileVisible) {
  AreaRecorder server;
  EImageSprite sprite;
  sprite.SetServer(&server);
  sprite.CreateImage(kPXLFormatRGBA, 2, 2, 32, 0);
  EXPECT_TRUE(server.areas.empty());  // hidden
  EXPECT_FALSE(sprite.IsVisible());

  // Showing reports the area once; showing again with the same value reports nothing more.
  sprite.Show(true);
  ASSERT_EQ(server.areas.size(), 1u);
  sprite.Show(true);  // no change, no report
  EXPECT_EQ(server.areas.size(), 1u);

  server.areas.clear();
  sprite.SetPosition(5, 6);
  // A move while shown reports the old 2 x 2 area at the origin, then the new one at (5, 6).
  ASSERT_EQ(server.areas.size(), 2u);
  EXPECT_EQ(server.areas[0], (PXLImageRect{0, 0, 1, 1}));
  EXPECT_EQ(server.areas[1], (PXLImageRect{5, 6, 6, 7}));

  EImageSpriteDrawState state = sprite.GetDrawState();
  // Transparency 256 alone makes IsVisible false; hiding afterwards still reports one area, and
  // Invalidate while hidden reports none.
  state.transparency = 256;
  sprite.SetDrawState(state);
  EXPECT_FALSE(sprite.IsVisible());

  server.areas.clear();
  sprite.Show(false);
  EXPECT_EQ(server.areas.size(), 1u);
  sprite.Invalidate(nullptr);
  EXPECT_EQ(server.areas.size(), 1u);
}

TEST(ImageSprite, DrawsItsGlyphInTheTableColour) {
  EImageSprite sprite;
  sprite.CreateImage(kPXLFormatGrey, 2, 1, 8, 0);
  SetWord(*sprite.GetImageInfo(), 0, 0, 255);
  SetWord(*sprite.GetImageInfo(), 1, 0, 0);
  EImageSpriteDrawState state = sprite.GetDrawState();
  state.x = 1;
  state.firstColour = state.secondColour = 0xFF0000;  // red
  sprite.SetDrawState(state);

  Picture target = MakePicture(kPXLFormatColor, 4, 1, 32);
  PXLRenderContext* context = PXLRenderContext::Create();
  context->BeginScene(target.get(), 0, nullptr, nullptr);
  EXPECT_EQ(sprite.Draw(context), 0);
  context->Destroy();
  // Glyph value 255 gives red 0xFE with alpha byte 0; value 0 and the pixel outside the sprite
  // leave 0.
  EXPECT_EQ(GetWord(*target, 0, 0), 0u);
  EXPECT_EQ(GetWord(*target, 1, 0), 0x00FE0000u);
  EXPECT_EQ(GetWord(*target, 2, 0), 0u);

  EImageSprite empty;
  // A sprite with no image draws nothing and returns 0, even given a null context.
  EXPECT_EQ(empty.Draw(nullptr), 0);
}

}  // namespace
