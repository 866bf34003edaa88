/*
 * Holds a font description in the layout of a logical-font record and turns it into a platform
 * glyph font on request. The setters only edit the description. CreateFontHandle converts the face
 * name from the ANSI code page to UTF-8, opens the font and keeps it in font_. It reports failures
 * and substituted faces to standard error, once for each distinct message.
 */
#include "engine/graphics/font_object.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/codepage.h"

namespace {

constexpr int32_t kNormalWeight = 400;

// Says once per reason why a font could not be had, or which face stands
// in for a name the system lacks.
void ReportOnce(const std::string& text) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> lock(mutex);
  // insert reports whether the text is new, so each distinct message prints once per process; the
  // lock lets callers on any thread share the set.
  if (reported.insert(text).second) std::fprintf(stderr, "halvo: %s\n", text.c_str());
}

bool SameFamily(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

EFontObject::EFontObject() {
  std::memset(&description_, 0, sizeof(description_));
  description_.lfCharSet = kDefaultCharset;
}

EFontObject::~EFontObject() { DeleteFontHandle(); }

void EFontObject::SetFontSize(int32_t height, int32_t width) {
  description_.lfHeight = height;
  description_.lfWidth = width;
}

void EFontObject::SetWeight(int32_t weight) { description_.lfWeight = weight; }

void EFontObject::SetItalic(uint8_t italic) { description_.lfItalic = italic; }

void EFontObject::SetFaceName(const char* name) {
  std::memset(description_.lfFaceName, 0, sizeof(description_.lfFaceName));
  if (name == nullptr) return;
  // At most kFaceNameSize - 1 bytes go into the zeroed array, so the name stays 0-terminated; a
  // longer name is cut.
  const size_t length = strnlen(name, kFaceNameSize - 1);
  std::memcpy(description_.lfFaceName, name, length);
}

EFontHandle EFontObject::CreateFontHandle() {
  // Any previous font is released first, so a failed open leaves no font at all.
  DeleteFontHandle();
  platform::FontRequest request;
  request.familyUtf8 = platform::AnsiToUtf8(
      std::string_view(description_.lfFaceName, strnlen(description_.lfFaceName, kFaceNameSize)));
  request.height = description_.lfHeight;
  request.width = description_.lfWidth;
  // A weight of 0 means normal weight, 400.
  request.weight = description_.lfWeight != 0 ? description_.lfWeight : kNormalWeight;
  request.italic = description_.lfItalic != 0;
  std::string error;
  font_ = platform::OpenGlyphFont(request, &error);
  if (!font_) {
    ReportOnce("no font for \"" + request.familyUtf8 + "\": " + error + "; text is not drawn");
    return nullptr;
  }
  const std::string& found = font_->Metrics().faceUtf8;
  if (!request.familyUtf8.empty() && !SameFamily(found, request.familyUtf8)) {
    ReportOnce("the font \"" + request.familyUtf8 + "\" is not installed; \"" + found +
               "\" stands in for it");
  }
  // The returned pointer belongs to font_. It stays usable until the next CreateFontHandle,
  // DeleteFontHandle or destruction.
  return font_.get();
}

void EFontObject::DeleteFontHandle() { font_.reset(); }
