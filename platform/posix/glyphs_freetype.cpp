// Glyphs through FreeType, faces through fontconfig. FreeType's library
// object and its faces are not safe across threads, so one lock covers
// every call into it; glyphs once made are read without it.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "platform/glyphs.h"

namespace platform {
namespace {

// Used when the request's height is 0; as a positive height it is read by SetSize as ascent plus
// descent, so the default is a 16-pixel cell.
constexpr int32_t kDefaultHeight = 16;
// Characters a face must have to count as covering Japanese: hiragana,
// katakana and a kanji.
constexpr char32_t kJapaneseProbes[] = {U'あ', U'ア', U'漢'};
// Used in place of an empty family and also added after the requested family, so fontconfig ranks
// sans faces next when the requested one is absent.
constexpr const char* kFallbackFamily = "sans-serif";
// Fonts kept alive after their last user lets go, the newest first.
constexpr size_t kKeptFonts = 8;

// Counts each call of Render, which happens once per code point and rendering mode on a cache
// miss, failed loads included; relaxed order suffices for a plain count.
std::atomic<uint64_t> gRasterisations{0};

std::mutex gFreeTypeMutex;
FT_Library gLibrary = nullptr;  // guarded by gFreeTypeMutex; kept for the process

// The face to open and the style it really has; bold and italic are later compared with the
// request to decide on synthetic emboldening and slanting.
struct FoundFace {
  std::string file;
  int index = 0;
  std::string family;
  bool bold = false;
  bool italic = false;
};

// A font whose pattern carries no character set counts as not covering Japanese.
bool CoversJapanese(FcPattern* font) {
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
  for (char32_t probe : kJapaneseProbes) {
    if (!FcCharSetHasChar(chars, static_cast<FcChar32>(probe))) return false;
  }
  return true;
}

// The best face for the family in fontconfig's order, passing over faces
// without Japanese (a desktop's first sans face often has none).
bool FindFace(const FontRequest& request, FoundFace* found, std::string* error) {
  if (!FcInit()) {
    *error = "fontconfig cannot start";
    return false;
  }
  FcPattern* pattern = FcPatternCreate();
  const std::string family = request.familyUtf8.empty() ? kFallbackFamily : request.familyUtf8;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFallbackFamily));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  // Weights of 600 and above ask for bold; the constructor uses the same threshold, so a 600
  // request served by a regular face is emboldened.
  FcPatternAddInteger(pattern, FC_WEIGHT, request.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // With trimming off, every known font comes back ordered by closeness to the pattern, which is
  // no longer needed once sorted.
  FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (fonts == nullptr || fonts->nfont == 0) {
    if (fonts) FcFontSetDestroy(fonts);
    *error = "fontconfig knows no font";
    return false;
  }
  // The closest match stays chosen when no font in the set covers Japanese.
  FcPattern* chosen = fonts->fonts[0];
  for (int i = 0; i < fonts->nfont; ++i) {
    if (CoversJapanese(fonts->fonts[i])) {
      chosen = fonts->fonts[i];
      break;
    }
  }
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  // The strings fontconfig hands back belong to the font set, so they are copied into found before
  // the set is destroyed below.
  const bool hasFile = FcPatternGetString(chosen, FC_FILE, 0, &file) == FcResultMatch;
  if (hasFile) {
    found->file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(chosen, FC_INDEX, 0, &index);
    found->index = index;
    if (FcPatternGetString(chosen, FC_FAMILY, 0, &name) == FcResultMatch) {
      found->family = reinterpret_cast<const char*>(name);
    }
    FcPatternGetInteger(chosen, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(chosen, FC_SLANT, 0, &slant);
    // Any slant other than roman, oblique included, counts as italic.
    found->bold = weight >= FC_WEIGHT_DEMIBOLD;
    found->italic = slant != FC_SLANT_ROMAN;
  }
  FcFontSetDestroy(fonts);
  if (!hasFile) *error = "the font found has no file";
  return hasFile;
}

class FreeTypeFont final : public GlyphFont {
 public:
  // Synthetic bold or slant is applied only where the request wants it and the face lacks it.
  FreeTypeFont(FT_Face face, const FoundFace& found, const FontRequest& request)
      : face_(face),
        emboldened_(request.weight >= 600 && !found.bold),
        slanted_(request.italic && !found.italic) {
    metrics_.faceUtf8 = found.family;
  }

  // Takes the FreeType lock, so the last reference must never be dropped while that lock is held.
  ~FreeTypeFont() override {
    std::lock_guard<std::mutex> lock(gFreeTypeMutex);
    FT_Done_Face(face_);
  }

  // Sizes the face; false when the size cannot be set.
  bool SetSize(int32_t height) {
    // For example, a height of 16 asks for a real dimension of 16 × 64 in 26.6 units; if the
    // ascent rounds to 13, the descent becomes 3 and the height stays 16. A height of −12 sets a
    // 12-pixel em and takes the descent from the face, so the total may differ from 12.
    FT_Size_RequestRec size{};
    // A positive height counts ascent plus descent, a negative one the em.
    size.type = height > 0 ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL;
    size.height = static_cast<FT_Long>(height > 0 ? height : -height) * 64;
    if (FT_Request_Size(face_, &size) != 0) return false;
    // From the face's own design lines, rounded once, so that a cell
    // height is met exactly.
    const FT_Fixed scale = face_->size->metrics.y_scale;
    // FT_MulFix turns font units into 26.6 values; adding 32 and shifting by 6 rounds to the
    // nearest pixel.
    const auto ascent = static_cast<int32_t>((FT_MulFix(face_->ascender, scale) + 32) >> 6);
    const auto descent = static_cast<int32_t>((FT_MulFix(-face_->descender, scale) + 32) >> 6);
    metrics_.ascent = ascent;
    // Clamped at zero for when the rounded ascent alone exceeds the requested height.
    metrics_.descent = height > 0 ? std::max(0, height - ascent) : descent;
    metrics_.height = metrics_.ascent + metrics_.descent;
    return true;
  }

  const FontMetrics& Metrics() const override { return metrics_; }

  bool HasGlyph(char32_t codePoint) const override {
    std::lock_guard<std::mutex> lock(gFreeTypeMutex);
    return FT_Get_Char_Index(face_, codePoint) != 0;
  }

  // Returns a reference into the map, which later insertions do not invalidate, so callers can
  // read the glyph after the lock is released.
  const Glyph& GetGlyph(char32_t codePoint, GlyphRendering rendering) override {
    std::lock_guard<std::mutex> lock(gFreeTypeMutex);
    auto& cache = rendering == GlyphRendering::kGrey ? grey_ : twoLevel_;
    auto it = cache.find(codePoint);
    if (it != cache.end()) return it->second;
    // A failed render is stored as well, so a missing character is loaded only once.
    return cache.emplace(codePoint, Render(codePoint, rendering)).first->second;
  }

 private:
  // Called under the lock.
  Glyph Render(char32_t codePoint, GlyphRendering rendering) {
    gRasterisations.fetch_add(1, std::memory_order_relaxed);
    Glyph glyph;
    const bool twoLevel = rendering == GlyphRendering::kTwoLevel;
    const FT_Int32 load = FT_LOAD_DEFAULT | (twoLevel ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Char(face_, codePoint, load) != 0) return glyph;
    FT_GlyphSlot slot = face_->glyph;
    if (emboldened_) FT_GlyphSlot_Embolden(slot);
    if (slanted_) FT_GlyphSlot_Oblique(slot);
    glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    // On a render failure the glyph keeps its advance as trailing space, so text spacing is kept
    // without a bitmap.
    if (FT_Render_Glyph(slot, twoLevel ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) {
      glyph.cWidth = glyph.advance;
      return glyph;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.blackBoxWidth = static_cast<int32_t>(bitmap.width);
    glyph.blackBoxHeight = static_cast<int32_t>(bitmap.rows);
    glyph.originX = slot->bitmap_left;
    glyph.originY = slot->bitmap_top;
    // Left bearing, box and right bearing add up to the advance: with an advance of 10, a left of
    // 1 and a width of 7, cWidth is 2.
    glyph.aWidth = slot->bitmap_left;
    glyph.cWidth = glyph.advance - glyph.aWidth - glyph.blackBoxWidth;
    glyph.coverage.resize(static_cast<size_t>(bitmap.width) * bitmap.rows);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      // Pitch is signed, so rows of a bitmap stored bottom-up are still found.
      const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      uint8_t* out = glyph.coverage.data() + static_cast<size_t>(y) * bitmap.width;
      for (unsigned x = 0; x < bitmap.width; ++x) {
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
          // Eight pixels per byte, most significant bit first: x = 10 reads byte 1 with mask 0x20.
          out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? kGlyphFullCoverage : 0;
        } else {
          // 256 levels to 65, rounded.
          const unsigned grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
          // With 256 grays: 255 gives (16320 + 127) / 255 = 64 and 128 gives 8319 / 255 = 32.
          out[x] = static_cast<uint8_t>((row[x] * 64u + grays / 2) / grays);
        }
      }
    }
    return glyph;
  }

  FT_Face face_;
  bool emboldened_;
  bool slanted_;
  FontMetrics metrics_;
  std::unordered_map<char32_t, Glyph> grey_;
  std::unordered_map<char32_t, Glyph> twoLevel_;
};

using FontKey = std::tuple<std::string, std::string, int32_t, int32_t, int32_t, bool>;

std::mutex gFontsMutex;
// Weak, so a font dies once its users and gKept let it go; an expired entry locks to null and is
// overwritten on the next open.
std::map<FontKey, std::weak_ptr<GlyphFont>> gFonts;  // guarded by gFontsMutex
std::deque<std::shared_ptr<GlyphFont>> gKept;        // guarded by gFontsMutex

// Called under gFontsMutex.
void Keep(const std::shared_ptr<GlyphFont>& font) {
  // Moves the font to the front; a ninth distinct font pushes the oldest out, and that may destroy
  // it.
  auto it = std::find(gKept.begin(), gKept.end(), font);
  if (it != gKept.end()) gKept.erase(it);
  gKept.push_front(font);
  if (gKept.size() > kKeptFonts) gKept.pop_back();
}

}  // namespace

std::shared_ptr<GlyphFont> OpenGlyphFont(const FontRequest& request, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  // The key holds the resolved height, so requests for 0 and for 16 share one font.
  const int32_t height = request.height != 0 ? request.height : kDefaultHeight;
  const FontKey key{request.familyUtf8, request.fileUtf8, height, request.width, request.weight,
                   request.italic};
  std::lock_guard<std::mutex> fontsLock(gFontsMutex);
  // operator[] inserts an empty entry on a miss, which locks to null.
  if (std::shared_ptr<GlyphFont> shared = gFonts[key].lock()) {
    Keep(shared);
    return shared;
  }

  FoundFace found;
  // A named file skips fontconfig; its index stays 0, and family and style are read from the face
  // below.
  if (!request.fileUtf8.empty()) {
    found.file = request.fileUtf8;
  } else if (!FindFace(request, &found, error)) {
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(gFreeTypeMutex);
  // The library is created once, on first need, under the FreeType lock; the locks are always
  // taken fonts first, then FreeType.
  if (gLibrary == nullptr && FT_Init_FreeType(&gLibrary) != 0) {
    gLibrary = nullptr;
    *error = "FreeType cannot start";
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(gLibrary, found.file.c_str(), found.index, &face) != 0) {
    *error = "cannot open the font file " + found.file;
    return nullptr;
  }
  if (!request.fileUtf8.empty()) {
    if (face->family_name != nullptr) found.family = face->family_name;
    found.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    found.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  }
  auto font = std::make_shared<FreeTypeFont>(face, found, request);
  if (!font->SetSize(height)) {
    *error = "the font " + found.family + " cannot be sized to " + std::to_string(height) + " pixels";
    lock.unlock();  // the font's destructor takes the lock
    return nullptr;
  }
  gFonts[key] = font;
  // Keep may destroy a font, whose destructor takes the FreeType lock.
  lock.unlock();  // a font dropped from the kept ones takes the lock as it goes
  Keep(font);
  return font;
}

// May lag behind renders on other threads, because of the relaxed order.
uint64_t GlyphRasterisationCount() { return gRasterisations.load(std::memory_order_relaxed); }

}  // namespace platform
