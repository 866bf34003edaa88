#pragma once
// The rectangle test font (tests/data/fonts/make_test_font.py) at a cell
// height of 20 pixels: ascent 16, descent 4, and the measures below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/glyphs.h"

inline constexpr int32_t kTestFontHeight = 20;
inline constexpr int32_t kTestFontDescent = 4;

struct TestGlyphMeasures {
  int32_t advance;
  int32_t originX;  // left edge of the ink from the pen
  int32_t originY;  // top of the ink above the baseline
  bool ink;
};

inline TestGlyphMeasures TestGlyph(char16_t c) {
  if (c == u' ') return {10, 0, 0, false};
  if (c == u'\u3000') return {20, 0, 0, false};
  if (c == u'-') return {6, 1, 6, true};
  if (c == u'\u2588') return {60, 0, 16, true};
  if (c >= 0x3000) return {20, 2, 14, true};
  return {10, 1, 10, true};
}

inline std::string TestFontPath() {
  const char* data = std::getenv("HALVO_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/fonts/halvo-test.ttf";
}

inline std::shared_ptr<platform::GlyphFont> OpenTestFont(int32_t height = kTestFontHeight) {
  platform::FontRequest request;
  request.fileUtf8 = TestFontPath();
  request.height = height;
  std::string error;
  std::shared_ptr<platform::GlyphFont> font = platform::OpenGlyphFont(request, &error);
  EXPECT_TRUE(font) << error;
  return font;
}
