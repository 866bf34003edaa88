// Transformed drawing compared with committed pictures. Each picture was
// looked at once and found right; a change of a single pixel shows here.
// HALVO_UPDATE_GOLDEN=1 writes the pictures anew into tests/data/graphics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/processor.h"
#include "engine/graphics/render_context.h"
#include "engine/graphics/transform_matrix.h"
#include "pictures.h"
#include "platform/png_writer.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  // A missing file reads as an empty string, so the comparison below fails instead of crashing.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 16 x 12 premultiplied sprite: a soft disc with a bright band and an
// arrow tip on the right, so that turns and mirrors are easy to see.
Picture MakeSprite() {
  Picture sprite = MakePicture(kPXLFormatRGBA, 16, 12, 32);
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      // The disc is centred at (7, 6) with radii 6 and 5.5; adding half a pixel samples each pixel
      // at its centre.
      const double dx = (x + 0.5 - 7.0) / 6.0;
      const double dy = (y + 0.5 - 6.0) / 5.5;
      const double d = std::sqrt(dx * dx + dy * dy);
      // Alpha is solid inside 0.8 of the radius, then falls linearly to 0 at the edge: at d = 0.9,
      // (1 - 0.9) x 5 x 255 gives 127.
      uint32_t alpha = d < 0.8 ? 255 : d < 1.0 ? static_cast<uint32_t>((1.0 - d) * 5 * 255) : 0;
      // The colour changes in three bands of four rows each.
      uint32_t colour = y < 4 ? 0xFFE040 : y < 8 ? 0x40A0FF : 0x30FF60;
      // The arrow tip covers columns 13 to 15 and narrows from |y - 6| <= 2 at x = 13 to a single
      // row at x = 15.
      if (x >= 13 && std::abs(y - 6) <= 15 - x) {
        alpha = 255;
        colour = 0xFF2020;
      }
      SetWord(*sprite, x, y, Premultiply(alpha << 24 | colour));
    }
  }
  return sprite;
}

Picture MakeGlyph() {
  Picture glyph = MakePicture(kPXLFormatGrey, 10, 10, 8);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x)
      SetWord(*glyph, x, y, (x == 2 || x == 3 || y == 8) ? 255u : (x == 4 ? 96u : 0u));
  return glyph;
}

void Background(PXLImageInfo& target) {
  // x goes into bits 16 to 23 and y into bits 8 to 15, and the low byte forms a checkerboard of
  // 8-pixel squares, so blending errors show against varied pixels.
  for (int32_t y = 0; y < target.height; ++y)
    for (int32_t x = 0; x < target.width; ++x)
      SetWord(target, x, y,
              0xFF000000u | static_cast<uint32_t>(x * 2) << 16 | static_cast<uint32_t>(y * 2) << 8 |
                  (((x / 8 + y / 8) & 1) ? 0x50u : 0x30u));
}

void Compose(PXLRenderContext* context, PXLImageInfo& target) {
  Background(target);
  Picture sprite = MakeSprite();
  Picture glyph = MakeGlyph();
  context->BeginScene(&target, 0, nullptr, nullptr);
  struct Placement {
    float zoomX, zoomY;
    double angle;
    int32_t x, y;
    int32_t transparency;
    uint32_t colour;  // 0xFFFFFFFF: none
  };
  const Placement placements[] = {
      {1, 1, 0, 10, 10, 0, 0xFFFFFFFF},          // as it is
      {1.5f, 1.5f, 30, 42, 14, 0, 0xFFFFFFFF},   // turned and zoomed
      {1, 1, 90, 74, 12, 0, 0xFFFFFFFF},         // a quarter turn
      {-1, 1, 0, 104, 12, 0, 0xFFFFFFFF},        // mirrored
      {2, 0.75f, -20, 20, 48, 96, 0xFFFFFFFF},   // stretched, transparent
      {1, -1, 45, 56, 48, 0, 0x600000},          // flipped, turned, reddened
      {0.5f, 0.5f, 200, 84, 44, 0, 0xFFFFFFFF},  // small
      {3, 3, 10, 104, 72, 40, 0x002040},         // large, clipped at the edge
  };
  for (const Placement& p : placements) {
    float m[4];
    int32_t x = p.x;
    int32_t y = p.y;
    // x and y are passed by address and the adjusted values go into params; (8, 6) is the centre
    // of the 16 x 12 sprite.
    MakeTransformMatrix(m, p.zoomX, p.zoomY, p.angle, 90.0, &x, &y, 8.0, 6.0);
    PXLDrawParams params;
    params.flags = kPXLDrawAlphaBlend;
    // Only placements with a colour other than the none marker add a colour.
    if (p.colour != 0xFFFFFFFF) {
      params.flags |= kPXLDrawAddColour;
      params.colour = p.colour;
    }
    params.source = sprite.get();
    params.x = x;
    params.y = y;
    params.transparency = p.transparency;
    params.transform = m;
    ASSERT_EQ(context->SetupDraw(params), 0);
    context->RunDraw();
  }

  // A glyph through the colour table, upright and turned.
  for (double angle : {0.0, 60.0}) {
    float m[4];
    int32_t x = angle == 0.0 ? 10 : 36;
    int32_t y = 76;
    // (5, 5) is the centre of the 10 x 10 glyph.
    MakeTransformMatrix(m, 1.5f, 1.5f, angle, 90.0, &x, &y, 5.0, 5.0);
    PXLDrawParams params;
    params.flags = kPXLDrawAlphaBlend | kPXLDrawColourTable;
    params.source = glyph.get();
    params.x = x;
    params.y = y;
    // The table steps from firstColour at low levels towards secondColour at full level.
    params.firstColour[0] = 0xFF;  // blue
    params.secondColour[1] = 0xFF;  // green
    params.transform = m;
    ASSERT_EQ(context->SetupDraw(params), 0);
    context->RunDraw();
  }

  // The triangle is given as three x, y pairs.
  const int32_t triangle[] = {60, 66, 88, 92, 50, 90};
  // The polygon is drawn last, so it blends over the sprites and glyphs already placed.
  context->DrawPolygon(triangle, 3, 0x80FFFFFF, 64, kPXLDrawAlphaBlend);
  context->RunPolygon();
}

TEST(GoldenPictures, TransformedSpritesGlyphsAndPolygons) {
  const char* data = std::getenv("HALVO_TEST_DATA");
  ASSERT_NE(data, nullptr);
  const fs::path golden = fs::path(data) / "graphics" / "transformed_drawing.png";
  // Setting the variable to any value turns on update mode.
  const bool update = std::getenv("HALVO_UPDATE_GOLDEN") != nullptr;

  // Plain, 128-bit and (where the processor has them) 256-bit kernels.
  const struct {
    uint32_t types;
    bool wide;
  } sets[] = {{kProcessorMmx, false}, {kProcessorMmx | kProcessorSse, false},
              {kProcessorMmx | kProcessorSse, true}};
  for (const auto& [types, wide] : sets) {
    PXLRenderContext* context = PXLRenderContext::Create();
    context->SetProcessorTypes(types);
    context->SetWideVectors(wide);
    Picture target = MakePicture(kPXLFormatColor, 128, 96, 32);
    // Every set draws the same scene on a fresh 128 x 96 target, so all three outputs must match
    // the one golden file byte for byte.
    Compose(context, *target);
    context->Destroy();

    const fs::path written =
        fs::temp_directory_path() / ("halvo_golden_" + std::to_string(types) + (wide ? "w" : "") + ".png");
    // An empty string from WritePngBgrx means success; in update mode the golden file itself is
    // written and the comparison is skipped.
    ASSERT_EQ(platform::WritePngBgrx(update ? golden.string() : written.string(), target->pixels,
                                     target->width, target->height, target->bytesPerLine),
              "");
    if (update) continue;
    // Comparing PNG bytes relies on the writer turning identical pixels into identical files.
    EXPECT_EQ(ReadBytes(written), ReadBytes(golden)) << "processor set " << types << ", 256-bit " << wide;
    fs::remove(written);
  }
}

}  // namespace
