// Glyph pictures of the text layout: measures from the glyph service, the
// glyph sprites with their grey levels, turning them for vertical text,
// and their draw state.
#include <algorithm>
#include <cstring>

#include "engine/graphics/glyph_codes.h"
#include "engine/graphics/real_font_image.h"

namespace {

constexpr uint32_t kGlyphDrawFlags = 3;  // colour-table mode with blending

// Bytes of one source row, padded to a multiple of 4.
size_t RowBytes(const EGlyphBitmap& bitmap) {
  // Rows are padded to 32 bits: width 10 takes 4 bytes at 1 bit per pixel ((10 + 31) >> 3 = 5,
  // masked to 4) and 12 bytes at 8 bits. A negative width counts as 0.
  const int64_t bits = int64_t{bitmap.bitsPerPixel} * std::max<int32_t>(bitmap.width, 0);
  return static_cast<size_t>(((bits + 31) >> 3) & ~int64_t{3});
}

}  // namespace

// Level 32 becomes 32 * 255 / 63 = 129; levels 63 and 64 both give 255.
uint8_t EGreyLevelToByte(uint8_t level) {
  return level >= 63 ? 255 : static_cast<uint8_t>(level * 255 / 63);
}

// The grey rendering is always asked for here, whichever form MakeGlyphSprite draws. Without a
// font the advance is 0.
int32_t ERealFontImage::Advance(uint32_t code) const {
  if (font == nullptr) return 0;
  return font->GetGlyph(ECharacterToUnicode(code, wideInterface != 0),
                        platform::GlyphRendering::kGrey)
      .advance;
}

int32_t ERealFontImage::Descent() const { return font != nullptr ? font->Metrics().descent : 0; }

// The glyph's coverage arrives as width bytes per row with no padding. It is repacked into rows_
// with the padding BuildGlyphSprite reads, either as grey bytes or, for two levels, one bit per
// pixel that any nonzero coverage sets.
EImageSprite* ERealFontImage::MakeGlyphSprite(uint32_t code, GlyphPlacement* placement) {
  if (font == nullptr) return nullptr;
  const bool grey = kSmoothGlyphsAllowed != 0 && smooth != 0;
  const platform::Glyph& glyph =
      font->GetGlyph(ECharacterToUnicode(code, wideInterface != 0),
                     grey ? platform::GlyphRendering::kGrey : platform::GlyphRendering::kTwoLevel);
  const EGlyphBitmap bitmap{glyph.blackBoxWidth, glyph.blackBoxHeight, grey ? 8 : 1};
  const size_t stride = RowBytes(bitmap);
  // rows_ is reused from glyph to glyph; assign zeroes it so that the bits ORed in below start
  // clear.
  rows_.assign(stride * static_cast<size_t>(bitmap.height), 0);
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const uint8_t* levels = glyph.coverage.data() + static_cast<size_t>(y) * bitmap.width;
    uint8_t* row = rows_.data() + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < bitmap.width; ++x) {
      if (grey) {
        row[x] = EGreyLevelToByte(levels[x]);
      } else if (levels[x] != 0) {
        // For x = 10 this sets byte 1 with mask 0x80 >> 2 = 0x20.
        row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
  }
  EImageSprite* sprite = BuildGlyphSprite(bitmap, rows_.data());
  if (sprite == nullptr) return nullptr;
  placement->originX = glyph.originX;
  placement->originY = glyph.originY;
  placement->aWidth = glyph.aWidth;
  // This is the height of the unturned picture, which is what vertical placement in PlaceCharacter
  // uses.
  placement->height = sprite->GetImageInfo()->height;
  return sprite;
}

// Rows are written through the image's line table, so its pitch may differ from the padded source
// rows. Null bits leave the picture as CreateImage made it, and a failed image deletes the sprite.
EImageSprite* ERealFontImage::BuildGlyphSprite(const EGlyphBitmap& bitmap, const uint8_t* bits) {
  if (bitmap.bitsPerPixel != 1 && bitmap.bitsPerPixel != 8) return nullptr;
  EImageSprite* sprite = CreateSprite();
  if (sprite == nullptr) return nullptr;
  const PXLImageInfo* image = sprite->CreateImage(kPXLFormatGrey, bitmap.width, bitmap.height, 8, 0);
  if (image == nullptr) {
    delete sprite;
    return nullptr;
  }
  const size_t stride = RowBytes(bitmap);
  for (int32_t y = 0; y < bitmap.height && bits != nullptr; ++y) {
    const uint8_t* source = bits + static_cast<size_t>(y) * stride;
    uint8_t* target = image->lineTable[y];
    if (bitmap.bitsPerPixel == 8) {
      std::memcpy(target, source, static_cast<size_t>(bitmap.width));
      continue;
    }
    for (int32_t x = 0; x < bitmap.width; ++x) {
      target[x] = (source[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
    }
  }
  return sprite;
}

// The old sprite is deleted on every path. Turning a picture 2 wide and 3 tall gives one 3 wide
// and 2 tall, whose pixel at row 0, column 0 is the old pixel at row 2, column 0.
EImageSprite* ERealFontImage::TurnGlyphSprite(EImageSprite* sprite) {
  if (sprite == nullptr) return nullptr;
  const PXLImageInfo* old = sprite->GetImageInfo();
  EImageSprite* turned = CreateSprite();
  if (turned != nullptr && old != nullptr && old->bitsPerPixel == 8) {
    const PXLImageInfo* image = turned->CreateImage(kPXLFormatGrey, old->height, old->width, 8, 0);
    if (image == nullptr) {
      delete turned;
      turned = nullptr;
    } else {
      // A quarter turn clockwise: the old bottom row becomes the new left column.
      for (int32_t y = 0; y < image->height; ++y) {
        for (int32_t x = 0; x < image->width; ++x) {
          image->lineTable[y][x] = old->lineTable[old->height - 1 - x][y];
        }
      }
    }
  }
  delete sprite;
  return turned;
}

// Positions wrap to 32 bits, both draw colours take the text colour, and from then on the list
// owns the sprite.
void ERealFontImage::PlaceGlyphSprite(EImageSprite* sprite, int64_t x, int64_t y) {
  EImageSpriteDrawState state;
  state.flags = kGlyphDrawFlags;
  state.x = static_cast<int32_t>(static_cast<uint64_t>(x));
  state.y = static_cast<int32_t>(static_cast<uint64_t>(y));
  state.firstColour = colour;
  state.secondColour = colour;
  state.transparency = transparency;
  sprite->SetDrawState(state);
  AddSprite(sprite);
}
