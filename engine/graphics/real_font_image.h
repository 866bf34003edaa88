#pragma once
// Text laid out as pictures: every visible character of a text becomes an
// EImageSprite holding its grey glyph, placed on its line in a box and
// coloured with the text colour. The layout keeps characters that may not
// begin a line with the one before them, keeps English words whole and
// hyphenates long ones, and can run vertically (lines downwards, following
// each other to the left). The sprites are drawn all at once or a leading
// run of them, which is how a message is typed out.
//
// All members are public and set directly by the user: store a font handle
// (from an EFontObject, which must outlive the layout calls), the box, the
// pen (usually the box's top-left corner), the line pitch and colour, then
// PutText and DrawSprites.
#include <cstdint>
#include <vector>

#include "engine/core/ptr_array.h"
#include "engine/core/strings.h"
#include "engine/graphics/font_object.h"
#include "engine/graphics/image_sprite.h"

// A glyph picture handed to BuildGlyphSprite: rows top first, each padded
// to a multiple of 4 bytes.
struct EGlyphBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 8;  // 8: one level byte per pixel; 1: one bit, most significant first
};

class ERealFontImage : public YAMObject {
  YAM_RUNTIME_CLASS(ERealFontImage, YAMObject)

 public:
  ERealFontImage();
  ~ERealFontImage() override;
  ERealFontImage(const ERealFontImage&) = delete;
  ERealFontImage& operator=(const ERealFontImage&) = delete;

  // Lays the text out from the pen, wrapping inside the box. The index of
  // the first character not laid out: the text's length when all of it
  // fitted. Null or empty text gives 0.
  virtual int32_t PutText(const char16_t* text);
  // Lays the text out on one line from (x, y), spread evenly over width;
  // neither wraps nor moves the pen. Returns 0.
  virtual int32_t PutTextSpread(const char16_t* text, int32_t x, int32_t y, int32_t width);
  // A new glyph sprite, or null when memory runs out.
  virtual EImageSprite* CreateSprite();
  // Appends the sprite to the glyph list, which owns it from then on.
  virtual void AddSprite(EImageSprite* sprite);

  int32_t GetSpriteCount() const { return glyphs.GetCount(); }
  // Null when the index is outside the list.
  EImageSprite* GetSprite(int32_t index) const;
  // Draws the sprites first to end - 1 in list order (end below 0: all of
  // them). Returns 0.
  int32_t DrawSprites(PXLDrawInterface* context, int32_t first, int32_t end);
  void ClearSprites();
  // Begins a new line: down by the line pitch (vertical: left by it), back
  // to the box's edge plus indent.
  void NewLine(int32_t lineIndent);

  void SetNoBreakChars(const char16_t* text);
  bool IsNoBreakChar(uint32_t character) const;
  // The sum of the advance widths of all characters, control characters
  // included.
  int32_t MeasureText(const char16_t* text);

  // A grey sprite of the bitmap; with 1 bit per pixel set bits become 255.
  // Null when the sprite or its picture cannot be made.
  EImageSprite* BuildGlyphSprite(const EGlyphBitmap& bitmap, const uint8_t* bits);
  // A new sprite with the picture turned a quarter turn clockwise; the old
  // sprite is deleted. Null (the old one deleted) when memory runs out.
  EImageSprite* TurnGlyphSprite(EImageSprite* sprite);

  EFontHandle font = nullptr;
  EOwningPtrArray<EImageSprite> glyphs;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 640;
  int32_t bottom = 480;
  uint32_t colour = 0xFFFFFF;  // 0x00RRGGBB
  int32_t transparency = 0;    // 0 opaque to 256 invisible
  int32_t penX = 0;            // top-left corner of the next character's cell
  int32_t penY = 0;
  int32_t linePitch = 16;
  int32_t indent = 0;
  int32_t minimumSplitLength = 6;  // letters a word needs to be hyphenated
  EWideString noBreakChars;
  uint8_t vertical = 0;
  uint8_t smooth = 1;
  // 1: every UTF-16 code unit is a character; 0: texts go through code page
  // 932 and a double-byte character is one code (lead * 256 + trail).
  uint8_t wideInterface = 1;

  // Grey glyphs are used only when this and the object's smooth flag are set.
  static constexpr uint8_t kSmoothGlyphsAllowed = 1;

 private:
  // Where a glyph picture goes relative to the pen: its origin, its A
  // width and its height before any turning.
  struct GlyphPlacement {
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t aWidth = 0;
    int32_t height = 0;
  };

  int32_t Advance(uint32_t code) const;
  int32_t Descent() const;
  // Lays one character of a line out at the pen and advances the pen.
  void PlaceCharacter(uint32_t code, int64_t advance, int64_t descent);
  // The glyph picture of a character as a sprite, or null.
  EImageSprite* MakeGlyphSprite(uint32_t code, GlyphPlacement* placement);
  // Gives the sprite its draw state at (x, y) and adds it to the list.
  void PlaceGlyphSprite(EImageSprite* sprite, int64_t x, int64_t y);

  std::vector<uint8_t> rows_;  // a glyph's padded rows on their way to a sprite
};

// The byte a grey glyph level (0 to 64) becomes: level * 255 / 63, rounded
// down, and 255 from 63 on.
uint8_t EGreyLevelToByte(uint8_t level);

// The 42 characters that may not begin a line, in their order.
extern const char16_t kDefaultNoBreakChars[];
