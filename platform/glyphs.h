#pragma once
// Glyphs from the system's fonts: faces found by name through fontconfig,
// rasterised by FreeType into coverage pictures of 65 grey levels (0 to 64)
// or two (0 and 64), with the measures a text layout places them by. A
// name the system does not know ("MS UI GOTHIC" on most Linux desktops)
// resolves to a gothic face that covers Japanese.
//
// Fonts opened with the same request are one object, so the glyphs it has
// made are shared by everyone who uses it, and the few fonts opened last
// are kept even while nobody holds them: a user that makes its font anew
// every frame finds its glyphs already made. Fonts may be used from any
// thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct FontRequest {
  std::string familyUtf8;  // the face name asked for; empty: any gothic face
  // Pixels. Above 0 the cell height (ascent plus descent), below 0 the em
  // height, 0 a default of 16.
  int32_t height = 0;
  // Average character width in pixels; 0 keeps the face's proportions.
  // (Not honoured yet: every font keeps its proportions.)
  int32_t width = 0;
  int32_t weight = 400;  // 100 to 900; 600 and above is bold, made so if the face is not
  bool italic = false;   // slanted if the face is upright
  // A font file to open instead of looking the family up (the first face
  // in it); empty: look the family up.
  std::string fileUtf8;
};

struct FontMetrics {
  int32_t ascent = 0;   // pixels above the baseline
  int32_t descent = 0;  // pixels below it
  int32_t height = 0;   // ascent + descent
  std::string faceUtf8; // the family of the face found
};

enum class GlyphRendering { kGrey, kTwoLevel };

inline constexpr uint8_t kGlyphFullCoverage = 64;

struct Glyph {
  int32_t advance = 0;  // pen movement after the character
  // The black box: the smallest rectangle holding the glyph's ink, and
  // where its top-left corner lies from the pen on the baseline (x to the
  // right, y upwards). A blank character has an empty box.
  int32_t blackBoxWidth = 0;
  int32_t blackBoxHeight = 0;
  int32_t originX = 0;
  int32_t originY = 0;
  // The space before the black box (its left side bearing) and after it,
  // up to the advance.
  int32_t aWidth = 0;
  int32_t cWidth = 0;
  // blackBoxWidth × blackBoxHeight levels, top row first, 0 to 64.
  std::vector<uint8_t> coverage;
};

class GlyphFont {
 public:
  virtual ~GlyphFont() = default;
  virtual const FontMetrics& Metrics() const = 0;
  virtual bool HasGlyph(char32_t codePoint) const = 0;
  // The glyph of a Unicode character, made once and kept. A character the
  // face lacks gets the face's missing-glyph box. The reference stays
  // valid as long as the font.
  virtual const Glyph& GetGlyph(char32_t codePoint, GlyphRendering rendering) = 0;
};

// The font for a request, shared with earlier requests that asked for the
// same; null (with the reason) when no face can be found or opened.
std::shared_ptr<GlyphFont> OpenGlyphFont(const FontRequest& request, std::string* error);

// How many glyph pictures have been rasterised in this process, by every
// font together: a glyph asked for again is not counted again.
uint64_t GlyphRasterisationCount();

}  // namespace platform
