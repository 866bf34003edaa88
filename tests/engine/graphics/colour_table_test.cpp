/*
 * Tests PXLBuildColourTable, which maps each of 256 grey levels to a premultiplied ARGB word
 * stepping from a first colour towards a second. It also tests how that table is used when an
 * 8-bit grey glyph is drawn onto a 32-bit target. GlyphDrawing sets up a 3 x 1 glyph with levels
 * 0, 128 and 255 over a target filled with 200 in each channel. Each drawing test runs once with
 * no processor extensions and once with MMX and SSE, so both kernels must give the same pixels.
 */
#include "engine/graphics/colour_table.h"

#include <gtest/gtest.h>

#include "engine/core/processor.h"
#include "engine/graphics/render_context.h"
#include "engine/graphics/transform_matrix.h"
#include "pictures.h"

namespace {

TEST(ColourTable, StepsFromTheFirstColourTowardsTheSecond) {
  struct Case {
    const char* name;
    uint8_t first[3];
    uint8_t second[3];
    int32_t transparency;
    int32_t level;
    uint32_t expected;
  };
  const Case cases[] = {
      {"level 0 is empty", {255, 255, 255}, {255, 255, 255}, 0, 0, 0x00000000},
      // H = 128 x 256: alpha 128, colour (32768 x 255 + 32768) >> 16 = 128.
      {"white, half", {255, 255, 255}, {255, 255, 255}, 0, 128, 0x80808080},
      // H = 255 x 256, value 254 (stepped from 0 towards 255): 253 after rounding.
      {"black to white, full", {0, 0, 0}, {255, 255, 255}, 0, 255, 0xFFFDFDFD},
      // White to black steps down: 65280 - 65025 = 255, value 0.
      {"white to black, full", {255, 255, 255}, {0, 0, 0}, 0, 255, 0xFF000000},
      {"white to black, half", {255, 255, 255}, {0, 0, 0}, 0, 128, 0x80404040},
      // t = 128 halves H: alpha 63.
      {"transparency", {255, 255, 255}, {255, 255, 255}, 128, 127, 0x3F3F3F3F},
      {"invisible", {255, 255, 255}, {255, 255, 255}, 300, 255, 0x00000000},
      {"one channel", {0, 0, 200}, {0, 0, 200}, 0, 255, 0xFFC70000},
  };
  for (const Case& c : cases) {
    uint32_t table[256];
    // Transparency scales the level down: 128 halves it, and 300 leaves nothing even at level 255.
    PXLBuildColourTable(table, c.first, c.second, c.transparency);
    EXPECT_EQ(table[c.level], c.expected) << c.name;
  }
}

class GlyphDrawing : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    context_ = PXLRenderContext::Create();
    // A processor type of 0 makes the context use code without MMX or SSE.
    context_->SetProcessorTypes(GetParam());
    glyph_ = MakePicture(kPXLFormatGrey, 3, 1, 8);
    SetWord(*glyph_, 0, 0, 0);
    SetWord(*glyph_, 1, 0, 128);
    SetWord(*glyph_, 2, 0, 255);
    target_ = MakePicture(kPXLFormatColor, 3, 1, 32);
    Fill(*target_, 0x00C8C8C8);  // 200 in each channel
  }
  void TearDown() override { context_->Destroy(); }

  int Draw(uint32_t flags, const float* transform = nullptr) {
    PXLDrawParams params;
    params.flags = flags;
    params.source = glyph_.get();
    // Both colours are white, so the table varies only in its level-driven values.
    for (int i = 0; i < 3; ++i) params.firstColour[i] = params.secondColour[i] = 255;
    params.transform = transform;
    // BeginScene sets the target; RunDraw then performs the draw that SetupDraw prepared.
    context_->BeginScene(target_.get(), 0, nullptr, nullptr);
    const int result = context_->SetupDraw(params);
    context_->RunDraw();
    return result;
  }

  PXLRenderContext* context_ = nullptr;
  Picture glyph_;
  Picture target_;
};

TEST_P(GlyphDrawing, BlendedGlyphRoundsGreenAndRedUp) {
  EXPECT_EQ(Draw(kPXLDrawAlphaBlend | kPXLDrawColourTable), 0);
  EXPECT_EQ(GetWord(*target_, 0, 0), 0x00C8C8C8u);  // level 0 is skipped
  // Level 128: colour 128, k = 127; 200 x 127 + 127 = 25527: 99 and bit 7 set.
  EXPECT_EQ(GetWord(*target_, 1, 0), 0x00E4E4E3u);
  // Level 255: colour 254, k = 0: 127 >> 8 = 0.
  EXPECT_EQ(GetWord(*target_, 2, 0), 0x00FEFEFEu);
}

TEST_P(GlyphDrawing, WithoutBlendingTheColourIsAdded) {
  // A target with alpha keeps the flag as asked.
  target_ = MakePicture(kPXLFormatRGBA, 3, 1, 32);
  Fill(*target_, 0x11101010);
  EXPECT_EQ(Draw(kPXLDrawColourTable), 0);
  EXPECT_EQ(GetWord(*target_, 0, 0), 0x11101010u);
  // The table gives 0x80 at level 128, so 0x10 + 0x80 = 0x90 in each channel while the target's
  // alpha byte 0x11 is left alone.
  EXPECT_EQ(GetWord(*target_, 1, 0), 0x11909090u);
  // At level 255, 0x10 + 0xFE exceeds a byte and stops at 0xFF.
  EXPECT_EQ(GetWord(*target_, 2, 0), 0x11FFFFFFu);
}

TEST_P(GlyphDrawing, TurnedGlyphBlendsThroughThePipeline) {
  float m[4];
  // A zoom of -1 in x mirrors the glyph, so with no offset it falls left of column 0.
  MakeTransformMatrix(m, -1.0f, 1.0f, 0.0, 90.0);  // mirrored
  PXLDrawParams params;
  EXPECT_EQ(Draw(kPXLDrawAlphaBlend | kPXLDrawColourTable, m), 0);
  // Mirrored around x = 0, nothing lands on the target.
  EXPECT_EQ(GetWord(*target_, 0, 0), 0x00C8C8C8u);
  context_->BeginScene(target_.get(), 0, nullptr, nullptr);
  params.flags = kPXLDrawAlphaBlend | kPXLDrawColourTable;
  params.source = glyph_.get();
  for (int i = 0; i < 3; ++i) params.firstColour[i] = params.secondColour[i] = 255;
  params.transform = m;
  // Shifting by 3 brings the mirrored glyph back: source columns 2, 1 and 0 land on target columns
  // 0, 1 and 2.
  params.x = 3;
  ASSERT_EQ(context_->SetupDraw(params), 0);
  context_->RunDraw();
  // Level 255 lands on column 0: (200 x 1) >> 8 + 254 = 254, alpha 255.
  EXPECT_EQ(GetWord(*target_, 0, 0), 0xFFFEFEFEu);
  // Level 128 on column 1: (200 x 128) >> 8 + 128 = 228, alpha 128.
  EXPECT_EQ(GetWord(*target_, 1, 0), 0x80E4E4E4u);
  // Level 0 lands on column 2 and leaves it unchanged.
  EXPECT_EQ(GetWord(*target_, 2, 0), 0x00C8C8C8u);
}

// Every GlyphDrawing test runs with plain code (0) and again with MMX plus SSE.
INSTANTIATE_TEST_SUITE_P(ProcessorSets, GlyphDrawing,
                         ::testing::Values(0u, kProcessorMmx | kProcessorSse));

}  // namespace
