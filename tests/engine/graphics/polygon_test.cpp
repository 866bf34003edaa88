/*
 * Tests polygon fills on an 8 x 8 32-bit target painted 0x00404040 before each scene, under the
 * plain processor set and under MMX with SSE. A fill is DrawPolygon with flattened x, y pairs, a
 * colour, a transparency and flags, followed by RunPolygon. Coverage then maps which pixels left
 * the background.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/processor.h"
#include "engine/graphics/render_context.h"
#include "pictures.h"

namespace {

class PolygonFill : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    context_ = PXLRenderContext::Create();
    context_->SetProcessorTypes(GetParam());
    target_ = MakePicture(kPXLFormatColor, 8, 8, 32);
    Fill(*target_, 0x00404040);
    context_->BeginScene(target_.get(), 0, nullptr, nullptr);
  }
  void TearDown() override { context_->Destroy(); }

  // The point count is half the vector's size; both calls must return 0.
  void FillPolygon(const std::vector<int32_t>& points, uint32_t colour, int32_t t, uint32_t flags) {
    EXPECT_EQ(context_->DrawPolygon(points.data(), static_cast<int32_t>(points.size() / 2),
                                    colour, t, flags),
              0);
    EXPECT_EQ(context_->RunPolygon(), 0);
  }

  // '#' where the pixel is not the background.
  std::string Coverage() const {
    std::string map;
    for (int32_t y = 0; y < 8; ++y) {
      // A pixel filled with the background colour itself would read as '.'.
      for (int32_t x = 0; x < 8; ++x) map += GetWord(*target_, x, y) == 0x00404040u ? '.' : '#';
      map += '\n';
    }
    return map;
  }

  PXLRenderContext* context_ = nullptr;
  Picture target_;
};

TEST_P(PolygonFill, CoversThePixelsWhoseCentreIsInside) {
  // Corners 2..6 by 1..4 cover columns 2 to 5 and rows 1 to 3; without flags the colour is stored
  // as given, alpha included.
  FillPolygon({2, 1, 6, 1, 6, 4, 2, 4}, 0xFF0000FF, 0, 0);
  EXPECT_EQ(Coverage(),
            "........\n"
            "..####..\n"
            "..####..\n"
            "..####..\n"
            "........\n"
            "........\n"
            "........\n"
            "........\n");
  EXPECT_EQ(GetWord(*target_, 2, 1), 0xFF0000FFu);
}

TEST_P(PolygonFill, TrianglesAndClipping) {
  // The right edge is x = y + 1; the rest lies off the target.
  FillPolygon({-4, -5, 9, 8, -4, 8}, 0xFF00FF00, 0, 0);
  EXPECT_EQ(Coverage(),
            "#.......\n"
            "##......\n"
            "###.....\n"
            "####....\n"
            "#####...\n"
            "######..\n"
            "#######.\n"
            "########\n");
}

TEST_P(PolygonFill, BlendingScalesTheColourByTheOpacity) {
  struct Case {
    const char* name;
    uint32_t colour;
    int32_t transparency;
    uint32_t expected;
  };
  const Case cases[] = {
      // Opaque red: k = 1.
      {"opaque", 0xFFFF0000, 0, 0xFFFF0000},
      // Alpha 0 adds light: 0x40 + 0x20.
      {"alpha 0 adds", 0x00202020, 0, 0x00606060},
      // Scaled by 128: alpha 0x40, red 0x40, blue 0x10; k = 192 keeps 0x30.
      {"half transparent", 0x80800020, 128, 0x40703040},
      {"invisible", 0xFFFFFFFF, 256, 0x00404040},
  };
  for (const Case& c : cases) {
    // The cases share one target, so each starts from a fresh background.
    Fill(*target_, 0x00404040);
    // The unit square covers only pixel (0, 0); its neighbour (1, 0) must stay background.
    FillPolygon({0, 0, 1, 0, 1, 1, 0, 1}, c.colour, c.transparency, kPXLDrawAlphaBlend);
    EXPECT_EQ(GetWord(*target_, 0, 0), c.expected) << c.name;
    EXPECT_EQ(GetWord(*target_, 1, 0), 0x00404040u) << c.name;
  }
}

TEST_P(PolygonFill, TooFewPointsFillNothing) {
  // Two points make no polygon: both calls still return 0, as does a second RunPolygon, and
  // nothing is drawn.
  FillPolygon({0, 0, 8, 8}, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(context_->RunPolygon(), 0);
  EXPECT_EQ(GetWord(*target_, 4, 4), 0x00404040u);
}

INSTANTIATE_TEST_SUITE_P(ProcessorSets, PolygonFill,
                         ::testing::Values(0u, kProcessorMmx | kProcessorSse));

}  // namespace
