/*
 * Tests whole draws through PXLRenderContext: each begins a scene on a target with an optional
 * depth picture, sets up a draw from PXLDrawParams and runs it. SetupDraw's result tells whether
 * the parameters were accepted, and RunDraw must return 0 either way. The expected pixels follow
 * one blend rule: with source alpha a and k = 256 - a, each target byte becomes ((byte × k) >> 8)
 * plus the source byte, capped at 255, and alpha becomes 255 - (((255 - target alpha) × k) >> 8).
 */
#include "engine/graphics/render_context.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/processor.h"
#include "engine/graphics/transform_matrix.h"
#include "pictures.h"

namespace {

// Each case runs with every processor set: the plain and the vector
// kernels, with and without the MMX form of the added colour.
class RenderContextTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    context_ = PXLRenderContext::Create();
    ASSERT_NE(context_, nullptr);
    context_->SetProcessorTypes(GetParam());
  }
  void TearDown() override { context_->Destroy(); }

  // Returns SetupDraw's result but calls RunDraw regardless, so refused parameters are also
  // checked to leave the target alone.
  int Draw(PXLImageInfo& target, const PXLDrawParams& params, PXLImageInfo* depth = nullptr) {
    EXPECT_EQ(context_->BeginScene(&target, 0, depth, nullptr), 0);
    const int result = context_->SetupDraw(params);
    EXPECT_EQ(context_->RunDraw(), 0);
    return result;
  }

  // Only the source, position and flags are set; every other field keeps PXLDrawParams's starting
  // value.
  static PXLDrawParams Params(const PXLImageInfo& source, int32_t x = 0, int32_t y = 0,
                              uint32_t flags = kPXLDrawAlphaBlend) {
    PXLDrawParams params;
    params.flags = flags;
    params.source = &source;
    params.x = x;
    params.y = y;
    return params;
  }

  // MMX changes how the added colour is rounded; see AddedColourFollowsTheProcessorSet.
  bool HasMMX() const { return (GetParam() & kProcessorMmx) != 0; }

  PXLRenderContext* context_ = nullptr;
};

TEST_P(RenderContextTest, OpaquePictureAtHalfTransparency) {
  // Alpha is forced to 255, scaled to T[255] = 127: k = 129.
  Picture source = MakePicture(kPXLFormatColor, 1, 1, 32);
  Picture target = MakePicture(kPXLFormatColor, 1, 1, 32);
  SetWord(*source, 0, 0, 0x00C86432);
  SetWord(*target, 0, 0, 0x00404040);
  PXLDrawParams params = Params(*source);
  params.transparency = 128;
  EXPECT_EQ(Draw(*target, params), 0);
  // Blue 50 -> 25 + (64 x 129 >> 8) = 57; green 100 -> 82; red 200 -> 132.
  EXPECT_EQ(GetWord(*target, 0, 0), 0x7F845239u);
}

// k = 256 - 0x80 = 128: white keeps (255 × 128) >> 8 = 127, plus 0x40 gives 0xBF, and the target
// alpha of 255 stays 255.
TEST_P(RenderContextTest, PremultipliedAlphaOverWhite) {
  Picture source = MakePicture(kPXLFormatRGBA, 1, 1, 32);
  Picture target = MakePicture(kPXLFormatRGBA, 1, 1, 32);
  SetWord(*source, 0, 0, 0x80404040);
  SetWord(*target, 0, 0, 0xFFFFFFFF);
  EXPECT_EQ(Draw(*target, Params(*source)), 0);
  EXPECT_EQ(GetWord(*target, 0, 0), 0xFFBFBFBFu);
}

// Alpha 0 gives k = 256, so the target stays whole and the source is added: 0x50 + 0x20 = 0x70; at
// t = 128 the source is first halved to 0x10, giving 0x60.
TEST_P(RenderContextTest, AlphaZeroAddsLight) {
  struct Case {
    int32_t transparency;
    uint32_t expected;
  };
  for (const Case& c : {Case{0, 0x00707070u}, Case{128, 0x00606060u}}) {
    Picture source = MakePicture(kPXLFormatRGBA, 1, 1, 32);
    Picture target = MakePicture(kPXLFormatColor, 1, 1, 32);
    SetWord(*source, 0, 0, 0x00202020);
    SetWord(*target, 0, 0, 0x00505050);
    PXLDrawParams params = Params(*source);
    params.transparency = c.transparency;
    EXPECT_EQ(Draw(*target, params), 0);
    EXPECT_EQ(GetWord(*target, 0, 0), c.expected) << "t = " << c.transparency;
  }
}

TEST_P(RenderContextTest, BlendOfEveryAlpha) {
  // One line of all 256 alphas at once, so the vector kernels see runs.
  Picture source = MakePicture(kPXLFormatRGBA, 256, 1, 32);
  Picture target = MakePicture(kPXLFormatRGBA, 256, 1, 32);
  for (uint32_t a = 0; a < 256; ++a) {
    // Each colour byte is at most the alpha (a / 2, a / 3, a), so every word is premultiplied.
    SetWord(*source, static_cast<int32_t>(a), 0, a << 24 | (a / 2) << 16 | (a / 3) << 8 | a);
    SetWord(*target, static_cast<int32_t>(a), 0, 0x80C0A040);
  }
  EXPECT_EQ(Draw(*target, Params(*source)), 0);
  for (uint32_t a = 0; a < 256; ++a) {
    // For a = 128, k = 128: alpha 255 - ((127 × 128) >> 8) = 192 and red 96 + 64 = 160; min caps
    // the sums at 255.
    const uint32_t k = 256 - a;
    const uint32_t expected = (255 - (((255 - 0x80) * k) >> 8)) << 24 |
                              std::min(255u, ((0xC0 * k) >> 8) + a / 2) << 16 |
                              std::min(255u, ((0xA0 * k) >> 8) + a / 3) << 8 |
                              std::min(255u, ((0x40 * k) >> 8) + a);
    EXPECT_EQ(GetWord(*target, static_cast<int32_t>(a), 0), expected) << "alpha " << a;
  }
}

TEST_P(RenderContextTest, AddedColourFollowsTheProcessorSet) {
  // Alpha 250, colour 10: (10 x 251) >> 8 = 9 plain, (250 x 11) >> 8 = 10 with MMX.
  Picture source = MakePicture(kPXLFormatRGBA, 5, 1, 32);
  Picture target = MakePicture(kPXLFormatRGBA, 5, 1, 32);
  Fill(*source, 0xFA000000);
  PXLDrawParams params = Params(*source, 0, 0, kPXLDrawAlphaBlend | kPXLDrawAddColour);
  params.colour = 0x0A0A0A;
  EXPECT_EQ(Draw(*target, params), 0);
  const uint32_t term = HasMMX() ? 10 : 9;
  // Over black: the colour stays, alpha 255 - ((255 x 6) >> 8) = 250.
  for (int32_t x = 0; x < 5; ++x)
    EXPECT_EQ(GetWord(*target, x, 0), 0xFA000000u | term * 0x010101u) << x;
}

TEST_P(RenderContextTest, AddedColourThenTransparencyScalesAllBytes) {
  // The colour saturates first, then all four bytes are scaled by 128 / 256
  // and the blend runs as for an opaque drawing.
  Picture source = MakePicture(kPXLFormatRGBA, 1, 1, 32);
  Picture target = MakePicture(kPXLFormatColor, 1, 1, 32);
  SetWord(*source, 0, 0, 0xFF80F010);
  SetWord(*target, 0, 0, 0x00646464);
  PXLDrawParams params = Params(*source, 0, 0, kPXLDrawAlphaBlend | kPXLDrawAddColour);
  params.colour = 0x203040;
  params.transparency = 128;
  EXPECT_EQ(Draw(*target, params), 0);
  // Added: (0xA0, 0xFF, 0x50, 0xFF); scaled: (0x50, 0x7F, 0x28, 0x7F); k = 129.
  const uint32_t kept = (100 * 129) >> 8;
  EXPECT_EQ(GetWord(*target, 0, 0),
            (255 - ((255 * 129) >> 8)) << 24 | (0x50 + kept) << 16 | (0x7F + kept) << 8 |
                (0x28 + kept));
}

TEST_P(RenderContextTest, QuarterTurnMapsARowToAColumn) {
  Picture source = MakePicture(kPXLFormatRGBA, 3, 2, 32);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) SetWord(*source, x, y, 0xFF000000u | (y * 16 + x + 1));
  Picture target = MakePicture(kPXLFormatColor, 8, 8, 32);
  Fill(*target, 0x11223344);
  float m[4];
  MakeTransformMatrix(m, 1.0f, 1.0f, 90.0, 90.0);
  PXLDrawParams params = Params(*source, 4, 2);
  params.transform = m;
  EXPECT_EQ(Draw(*target, params), 0);
  // (u, v) lands on (x - 1 - v, y + u): source row 0 is target column 3.
  for (int32_t py = 0; py < 8; ++py) {
    for (int32_t px = 0; px < 8; ++px) {
      const int32_t u = py - 2;
      const int32_t v = 4 - 1 - px;
      const bool inside = u >= 0 && u < 3 && v >= 0 && v < 2;
      const uint32_t expected = inside ? 0xFF000000u | (v * 16 + u + 1) : 0x11223344u;
      EXPECT_EQ(GetWord(*target, px, py), expected) << px << "," << py;
    }
  }
}

TEST_P(RenderContextTest, SourceRectangles) {
  Picture source = MakePicture(kPXLFormatColor, 4, 4, 32);
  FillRandom(*source, 7);
  Picture target = MakePicture(kPXLFormatColor, 8, 8, 32);
  Fill(*target, 0x55555555);
  Picture untouched = MakePicture(kPXLFormatColor, 8, 8, 32);
  Fill(*untouched, 0x55555555);

  // A rectangle wholly outside the 4 x 4 source is accepted and draws nothing.
  PXLImageRect outside{10, 10, 12, 12};
  PXLDrawParams params = Params(*source);
  params.sourceRect = &outside;
  EXPECT_EQ(Draw(*target, params), 0);
  EXPECT_TRUE(SamePixels(*target, *untouched));

  // An inverted rectangle (left 2, right 1) is refused, and the target stays untouched.
  PXLImageRect empty{2, 0, 1, 3};
  params.sourceRect = &empty;
  EXPECT_NE(Draw(*target, params), 0);
  EXPECT_TRUE(SamePixels(*target, *untouched));

  // A rectangle half outside keeps its clipped part where it belongs: the
  // rectangle's corner (-1, 1) lands on (3, 3), so source (0, 1) on (4, 3).
  PXLImageRect partly{-1, 1, 1, 2};
  params.sourceRect = &partly;
  params.x = 3;
  params.y = 3;
  EXPECT_EQ(Draw(*target, params), 0);
  EXPECT_EQ(GetWord(*target, 4, 3), GetWord(*source, 0, 1));
  // Target (5, 4) holding source (1, 2) shows that right and bottom are inclusive; (6, 3) would be
  // source column 2 and (3, 3) the clipped column -1.
  EXPECT_EQ(GetWord(*target, 5, 4), GetWord(*source, 1, 2));
  EXPECT_EQ(GetWord(*target, 3, 3), 0x55555555u);
  EXPECT_EQ(GetWord(*target, 6, 3), 0x55555555u);
}

TEST_P(RenderContextTest, ClipsAtTheTargetEdges) {
  Picture source = MakePicture(kPXLFormatRGBA, 4, 4, 32);
  FillRandom(*source, 3);
  // Alpha is forced to 255, so the blend copies the source.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) SetWord(*source, x, y, GetWord(*source, x, y) | 0xFF000000u);
  Picture target = MakePicture(kPXLFormatColor, 4, 4, 32);
  // At (-2, 3) only source row 0, columns 2 and 3, fits on the target; the rest stays 0.
  EXPECT_EQ(Draw(*target, Params(*source, -2, 3)), 0);
  EXPECT_EQ(GetWord(*target, 0, 3), GetWord(*source, 2, 0));
  EXPECT_EQ(GetWord(*target, 1, 3), GetWord(*source, 3, 0));
  EXPECT_EQ(GetWord(*target, 2, 3), 0u);
  EXPECT_EQ(GetWord(*target, 0, 2), 0u);
}

TEST_P(RenderContextTest, InvisibleDrawsNothing) {
  Picture source = MakePicture(kPXLFormatColor, 2, 2, 32);
  Fill(*source, 0xFFFFFFFF);
  Picture target = MakePicture(kPXLFormatColor, 2, 2, 32);
  // Transparency 256 and above is accepted but draws nothing.
  for (int32_t t : {256, 300}) {
    PXLDrawParams params = Params(*source);
    params.transparency = t;
    EXPECT_EQ(Draw(*target, params), 0);
    EXPECT_EQ(GetWord(*target, 0, 0), 0u);
  }
}

TEST_P(RenderContextTest, PaletteIndexZeroAndTheColourKey) {
  struct Case {
    const char* name;
    bool keyed;
    int32_t transparency;
    bool transformed;
  };
  const Case cases[] = {
      {"plain", false, 0, false},        {"keyed", true, 0, false},
      {"plain, t 128", false, 128, false}, {"keyed, t 128", true, 128, false},
      {"plain, turned", false, 0, true}, {"keyed, turned", true, 0, true},
  };
  for (const Case& c : cases) {
    // An 8-bit palette picture holding index 0 then index 1; with the colour-key flag, index 0
    // must be skipped.
    Picture source = MakePicture(kPXLFormatColor | (c.keyed ? kPXLFormatColourKey : 0), 2, 1, 8);
    source->palette[0] = 0x00102030;
    source->palette[1] = 0x00405060;
    SetWord(*source, 0, 0, 0);
    SetWord(*source, 1, 0, 1);
    Picture target = MakePicture(kPXLFormatColor, 2, 2, 32);
    Fill(*target, 0x00808080);
    PXLDrawParams params = Params(*source);
    params.transparency = c.transparency;
    float halfTurn[4];
    MakeTransformMatrix(halfTurn, 1.0f, 1.0f, 180.0, 90.0);
    if (c.transformed) {
      params.transform = halfTurn;
      params.x = 2;
      params.y = 1;
    }
    EXPECT_EQ(Draw(*target, params), 0) << c.name;
    const int32_t x0 = c.transformed ? 1 : 0;  // where index 0 lands
    const uint32_t indexZero = GetWord(*target, x0, 0);
    if (c.keyed) {
      EXPECT_EQ(indexZero, 0x00808080u) << c.name;
    } else if (c.transparency == 0) {
      // The palette entry itself, or as fetched with alpha 255.
      EXPECT_EQ(indexZero & 0x00FFFFFFu, 0x102030u) << c.name;
    } else {
      // Half of each palette byte plus half of the 0x80 background: 0x08 + 64, 0x10 + 64, 0x18 +
      // 64, with alpha byte 0.
      EXPECT_EQ(indexZero, (0x10 / 2 + 64) << 16 | (0x20 / 2 + 64) << 8 | (0x30 / 2 + 64))
          << c.name;
    }
    // Index 1 is drawn in every case.
    EXPECT_NE(GetWord(*target, 1 - x0, 0), 0x00808080u) << c.name;
  }
}

TEST_P(RenderContextTest, SixteenBitSourcesExpandTheirFields) {
  Picture source = MakePicture(kPXLFormatColor, 1, 1, 16);
  // Red sits in bits 10 to 14, green in 5 to 9 and blue in 0 to 4: here 31, 1 and 16.
  SetWord(*source, 0, 0, 31 << 10 | 1 << 5 | 16);
  Picture target = MakePicture(kPXLFormatColor, 1, 1, 32);
  PXLDrawParams params = Params(*source);
  params.transparency = 1;  // through the pipeline
  EXPECT_EQ(Draw(*target, params), 0);
  // 255, 8 and 131 scaled by 255 / 256 over black.
  EXPECT_EQ(GetWord(*target, 0, 0) & 0x00FFFFFFu, 254u << 16 | 7u << 8 | 130u);
}

// A 24-bit target takes 3 bytes per pixel, and drawing on pixel 0 must leave pixel 1's bytes
// alone; the blend is the white case above, without alpha.
TEST_P(RenderContextTest, TwentyFourBitTargetsKeepTheirNeighbours) {
  Picture source = MakePicture(kPXLFormatRGBA, 1, 1, 32);
  SetWord(*source, 0, 0, 0x80404040);
  Picture target = MakePicture(kPXLFormatColor, 2, 1, 24);
  SetWord(*target, 0, 0, 0xFFFFFF);
  SetWord(*target, 1, 0, 0x123456);
  EXPECT_EQ(Draw(*target, Params(*source)), 0);
  EXPECT_EQ(GetWord(*target, 0, 0), 0xBFBFBFu);
  EXPECT_EQ(GetWord(*target, 1, 0), 0x123456u);
}

TEST_P(RenderContextTest, LineCopiesAndConversions) {
  Picture source24 = MakePicture(kPXLFormatColor, 2, 1, 24);
  SetWord(*source24, 0, 0, 0x112233);
  SetWord(*source24, 1, 0, 0x445566);
  Picture source32 = MakePicture(kPXLFormatColor, 2, 1, 32);
  SetWord(*source32, 0, 0, 0x01112233);
  SetWord(*source32, 1, 0, 0x02445566);

  Picture target32 = MakePicture(kPXLFormatColor, 2, 1, 32);
  EXPECT_EQ(Draw(*target32, Params(*source24)), 0);
  // A 24-bit source gains alpha 0xFF in a 32-bit target, while a 32-bit colour source keeps its
  // own alpha byte.
  EXPECT_EQ(GetWord(*target32, 1, 0), 0xFF445566u);
  EXPECT_EQ(Draw(*target32, Params(*source32)), 0);
  EXPECT_EQ(GetWord(*target32, 1, 0), 0x02445566u);  // copied as it is

  Picture target24 = MakePicture(kPXLFormatColor, 2, 1, 24);
  // Drawing to a 24-bit target drops the alpha byte.
  EXPECT_EQ(Draw(*target24, Params(*source32)), 0);
  EXPECT_EQ(GetWord(*target24, 0, 0), 0x112233u);
}

TEST_P(RenderContextTest, UnsupportedCombinationsAreRefused) {
  Picture source32 = MakePicture(kPXLFormatRGBA, 2, 2, 32);
  Picture target = MakePicture(kPXLFormatColor, 2, 2, 32);
  Picture target16 = MakePicture(kPXLFormatColor, 2, 2, 16);
  // Refused: flags with bits 0x820000 or 0x81000000 added, the colour table without blending on an
  // RGBA source, a 16-bit target, and default parameters.
  EXPECT_NE(Draw(*target, Params(*source32, 0, 0, kPXLDrawAlphaBlend | 0x820000)), 0);
  EXPECT_NE(Draw(*target, Params(*source32, 0, 0, kPXLDrawAlphaBlend | 0x81000000)), 0);
  EXPECT_NE(Draw(*target, Params(*source32, 0, 0, kPXLDrawColourTable)), 0);
  EXPECT_NE(Draw(*target16, Params(*source32)), 0);
  PXLDrawParams none;
  EXPECT_NE(Draw(*target, none), 0);
}

// The depth picture holds 10 and 9; a draw at depth 10 covers pixel 0, where the stored depth is
// equal, but not pixel 1, where it is 9.
TEST_P(RenderContextTest, DepthTestDrawsWhereTheDepthIsNotBelow) {
  Picture source = MakePicture(kPXLFormatRGBA, 2, 1, 32);
  Fill(*source, 0xFF0000FF);
  Picture target = MakePicture(kPXLFormatColor, 2, 1, 32);
  Picture depth = MakePicture(0x2005, 2, 1, 32);
  SetWord(*depth, 0, 0, 10);
  SetWord(*depth, 1, 0, 9);
  PXLDrawParams params = Params(*source, 0, 0, kPXLDrawAlphaBlend | kPXLDrawDepthTest);
  params.depth = 10;
  EXPECT_EQ(Draw(*target, params, depth.get()), 0);
  EXPECT_EQ(GetWord(*target, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(GetWord(*target, 1, 0), 0u);
  // Without a depth target the test is dropped.
  EXPECT_EQ(Draw(*target, params), 0);
  EXPECT_EQ(GetWord(*target, 1, 0), 0xFF0000FFu);
}

INSTANTIATE_TEST_SUITE_P(ProcessorSets, RenderContextTest,
                         ::testing::Values(0u, kProcessorMmx, kProcessorSse,
                                           kProcessorMmx | kProcessorSse));

}  // namespace
