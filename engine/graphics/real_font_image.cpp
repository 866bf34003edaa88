#include "engine/graphics/real_font_image.h"

const char16_t kDefaultNoBreakChars[] =
    u",.!?;:)]"
    u"，．、。！？；："
    u"」】）〕｝〉》』"
    u"ぁぃぅぇぉっゃゅょ"
    u"ァィゥェォッャュョ";

ERealFontImage::ERealFontImage() { SetNoBreakChars(kDefaultNoBreakChars); }

ERealFontImage::~ERealFontImage() = default;

int32_t ERealFontImage::PutText(const char16_t*) { return 0; }

int32_t ERealFontImage::PutTextSpread(const char16_t*, int32_t, int32_t, int32_t) { return 0; }

EImageSprite* ERealFontImage::CreateSprite() { return new EImageSprite(); }

void ERealFontImage::AddSprite(EImageSprite* sprite) { glyphs.Add(sprite); }

EImageSprite* ERealFontImage::GetSprite(int32_t index) const {
  return index >= 0 && index < glyphs.GetCount() ? glyphs.GetAt(index) : nullptr;
}

int32_t ERealFontImage::DrawSprites(PXLDrawInterface*, int32_t, int32_t) { return 0; }

void ERealFontImage::ClearSprites() { glyphs.DeleteAll(); }

void ERealFontImage::NewLine(int32_t) {}

void ERealFontImage::SetNoBreakChars(const char16_t* text) { noBreakChars = text; }

bool ERealFontImage::IsNoBreakChar(uint32_t) const { return false; }

int32_t ERealFontImage::MeasureText(const char16_t*) { return 0; }

EImageSprite* ERealFontImage::BuildGlyphSprite(const EGlyphBitmap&, const uint8_t*) { return nullptr; }

EImageSprite* ERealFontImage::TurnGlyphSprite(EImageSprite* sprite) {
  delete sprite;
  return nullptr;
}
