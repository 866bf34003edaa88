// Text layout: the line loop of PutText with its breaking rules, the
// spread layout, and the glyph list.
#include "engine/graphics/real_font_image.h"

#include <algorithm>
#include <vector>

#include "engine/graphics/glyph_codes.h"

// Punctuation, closing brackets and small kana that PutText keeps from beginning a line; the
// constructor loads them into noBreakChars.
const char16_t kDefaultNoBreakChars[] =
    u",.!?;:)]"
    u"，．、。！？；："
    u"」】）〕｝〉》』"
    u"ぁぃぅぇぉっゃゅょ"
    u"ァィゥェォッャュョ";

namespace {

constexpr uint32_t kLineFeed = 10;
constexpr uint32_t kSpace = 32;
constexpr uint32_t kHyphen = '-';

// Codes below 32, line feed included: the line measure gives them no width, and PlaceCharacter
// neither draws them nor moves the pen.
bool IsControl(uint32_t c) { return c < kSpace; }

bool IsLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Pen positions are 32-bit and wrap; the layout works in 64 bits so that
// its comparisons never overflow.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint64_t>(value)); }

}  // namespace

// The default set is converted with the current wideInterface and is not converted again if that
// flag changes later.
ERealFontImage::ERealFontImage() { SetNoBreakChars(kDefaultNoBreakChars); }

ERealFontImage::~ERealFontImage() = default;

EImageSprite* ERealFontImage::CreateSprite() { return new EImageSprite(); }

void ERealFontImage::AddSprite(EImageSprite* sprite) { glyphs.Add(sprite); }

EImageSprite* ERealFontImage::GetSprite(int32_t index) const {
  return index >= 0 && index < glyphs.GetCount() ? glyphs.GetAt(index) : nullptr;
}

// Bounds are clamped rather than refused: with 3 sprites, first -2 and end 10 draw sprites 0 to 2,
// and null entries are skipped.
int32_t ERealFontImage::DrawSprites(PXLDrawInterface* context, int32_t first, int32_t end) {
  const int32_t count = glyphs.GetCount();
  const int32_t stop = end < 0 ? count : std::min(end, count);
  for (int32_t i = std::max(first, 0); i < stop; ++i) {
    if (EImageSprite* sprite = glyphs.GetAt(i)) sprite->Draw(context);
  }
  return 0;
}

void ERealFontImage::ClearSprites() { glyphs.DeleteAll(); }

void ERealFontImage::NewLine(int32_t lineIndent) {
  if (vertical) {
    penX = Wrap(int64_t{penX} - linePitch);
    penY = Wrap(int64_t{top} + lineIndent);
  } else {
    penY = Wrap(int64_t{penY} + linePitch);
    penX = Wrap(int64_t{left} + lineIndent);
  }
}

// Each code is kept as one 16-bit unit, and a code-page code (lead * 256 + trail) fits in one.
// Null text leaves the set empty.
void ERealFontImage::SetNoBreakChars(const char16_t* text) {
  noBreakChars.Assign(u"");
  if (text == nullptr) return;
  // The set holds character codes as the layout counts them.
  for (uint32_t code : ETextCharacters(text, wideInterface != 0)) {
    const char16_t unit = static_cast<char16_t>(code);
    noBreakChars.Append(&unit, 1);
  }
}

bool ERealFontImage::IsNoBreakChar(uint32_t character) const {
  const char16_t* set = noBreakChars.GetText();
  for (uint32_t i = 0; i < noBreakChars.GetLength(); ++i) {
    if (set[i] == character) return true;
  }
  return false;
}

int32_t ERealFontImage::MeasureText(const char16_t* text) {
  if (text == nullptr) return 0;
  int64_t total = 0;
  for (uint32_t code : ETextCharacters(text, wideInterface != 0)) total += Advance(code);
  return Wrap(total);
}

int32_t ERealFontImage::PutText(const char16_t* text) {
  if (text == nullptr) return 0;
  const std::vector<uint32_t> chars = ETextCharacters(text, wideInterface != 0);
  const int32_t n = static_cast<int32_t>(chars.size());
  if (n == 0) return 0;
  const int64_t descent = Descent();
  std::vector<int64_t> advance(chars.size());
  for (size_t i = 0; i < chars.size(); ++i) advance[i] = Advance(chars[i]);
  const int64_t hyphenAllowance = Advance(kHyphen);

  int32_t s = 0;
  int emptyLines = 0;
  while (s < n) {
    // The box is full once the next line would start below bottom, or the next column would lie
    // wholly left of x = 0. The return value then names the first character left out.
    if (vertical ? int64_t{penX} + linePitch < 0 : int64_t{penY} > bottom) break;
    int64_t p = vertical ? penY : penX;
    const int64_t lineEnd = vertical ? bottom : right;

    // How far the line reaches.
    int32_t b = s;
    bool lineFeed = false;
    while (b < n) {
      const uint32_t c = chars[b];
      if (c == kLineFeed) {
        ++b;
        lineFeed = true;
        break;
      }
      if (!IsControl(c)) {
        // A character fits while it ends at most one past lineEnd, so lineEnd is the last usable
        // pixel: from pen 0 with right 99, ten 10-wide characters reach 100 and fit.
        if (p + advance[b] > lineEnd + 1) break;
        p += advance[b];
      }
      ++b;
    }

    bool hyphen = false;
    if (!lineFeed && b < n) {
      // Characters that may not begin a line take the one before them along,
      // unless the whole line would go.
      const int32_t stoppedAt = b;
      const int64_t reachedAt = p;
      // With the default set, if a comma does not fit, b steps back onto the letter before it, so
      // both open the next line.
      while (b > s && IsNoBreakChar(chars[b]) && !IsControl(chars[b])) {
        --b;
        p -= advance[b];
      }
      if (b == s) {
        b = stoppedAt;
        p = reachedAt;
      }
      // An English word at the break moves whole, or is hyphenated when it
      // is long enough and a part of it with the hyphen fits.
      int32_t before = 0;
      while (b - before > s && IsLetter(chars[b - before - 1])) ++before;
      int32_t after = 0;
      while (b + after < n && IsLetter(chars[b + after])) ++after;
      // The whole word moves unless a split fits: the hyphen's width is added and letters are
      // dropped until p <= lineEnd. With p 100, lineEnd 99 and 10-wide letters and hyphen, two
      // dropped letters leave 90, so two letters move and a hyphen ends the line.
      int32_t moved = before;
      if (before >= 3 && before + after >= minimumSplitLength) {
        p += hyphenAllowance;
        for (int32_t l = 1; l <= before; ++l) {
          p -= advance[b - l];
          if (p <= lineEnd) {
            moved = l;
            hyphen = l < before;
            break;
          }
        }
      }
      b -= moved;
    }

    // One empty line is allowed, which retries the text on a fresh line; a second one in a row is
    // given one character so that the loop always advances.
    if (b == s && !lineFeed) {
      if (emptyLines++ > 0) {
        b = s + 1;
        emptyLines = 0;
      }
    } else {
      emptyLines = 0;
    }

    for (int32_t i = s; i < b; ++i) PlaceCharacter(chars[i], advance[i], descent);
    if (hyphen) PlaceCharacter(kHyphen, hyphenAllowance, descent);

    // Text that ends without a line feed leaves the pen after its last character, ready for a
    // following PutText.
    if (lineFeed || b < n) NewLine(indent);
    s = b;
  }
  return s;
}

// Spaces move the pen without making a sprite. Horizontally the baseline lies linePitch - descent
// below the pen: pitch 16, descent 3 and originY 10 put the glyph's top at penY + 3.
void ERealFontImage::PlaceCharacter(uint32_t code, int64_t advance, int64_t descent) {
  if (IsControl(code)) return;
  if (code != kSpace) {
    GlyphPlacement placement;
    if (EImageSprite* sprite = MakeGlyphSprite(code, &placement)) {
      int64_t x;
      int64_t y;
      if (vertical) {
        sprite = TurnGlyphSprite(sprite);
        x = int64_t{penX} + placement.originY + descent - placement.height;
        y = int64_t{penY} + placement.originX;
      } else {
        x = int64_t{penX} + placement.originX;
        y = int64_t{penY} + linePitch - placement.originY - descent;
      }
      if (sprite != nullptr) PlaceGlyphSprite(sprite, x, y);
    }
  }
  if (vertical) {
    penY = Wrap(penY + advance);
  } else {
    penX = Wrap(penX + advance);
  }
}

// Each gap is (width - total) / n, with half a gap before the first character: width 100 and three
// 20-wide characters give gaps of 13, starting at x + 6. Glyphs are placed by their A width, not
// their origin.
int32_t ERealFontImage::PutTextSpread(const char16_t* text, int32_t x, int32_t y, int32_t width) {
  if (text == nullptr) return 0;
  const std::vector<uint32_t> chars = ETextCharacters(text, wideInterface != 0);
  const int64_t descent = Descent();
  std::vector<int64_t> advance(chars.size());
  int64_t total = 0;
  for (size_t i = 0; i < chars.size(); ++i) total += advance[i] = Advance(chars[i]);
  const int64_t n = static_cast<int64_t>(chars.size());
  // 32-bit arithmetic as the layout box has it, truncating towards zero.
  const int32_t spacing = n == 0 ? 0 : Wrap((int64_t{width} - total) / n);
  int64_t q = int64_t{x} + (spacing >> 1);
  for (size_t i = 0; i < chars.size(); ++i) {
    GlyphPlacement placement;
    if (EImageSprite* sprite = MakeGlyphSprite(chars[i], &placement)) {
      PlaceGlyphSprite(sprite, q + placement.aWidth,
                       int64_t{y} + linePitch - placement.originY - descent);
    }
    q += advance[i] + spacing;
  }
  return 0;
}
