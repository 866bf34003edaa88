#pragma once
// A font description and the font made from it. The description keeps the
// fields of the desktop font record the game's scripts fill in (height,
// width, weight, italic, face name); CreateFontHandle asks the platform's
// glyph service for the face, which resolves a name the system lacks to an
// installed gothic face with Japanese.
#include <cstdint>
#include <memory>

#include "engine/core/yam_object.h"
#include "platform/glyphs.h"

// The font a layout measures and renders with. Not owned by its users: the
// EFontObject that made it keeps it alive.
using EFontHandle = platform::GlyphFont*;

inline constexpr uint8_t kDefaultCharset = 1;
inline constexpr int32_t kFaceNameSize = 32;  // bytes, terminator included

// The font description, field for field as the scripts' font code fills it.
struct LOGFONTA {
  int32_t lfHeight;  // above 0 the cell height, below 0 the em height, 0 a default
  int32_t lfWidth;   // average character width; 0 keeps the face's proportions
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;  // 0 counts as 400
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[kFaceNameSize];  // code page 932, terminated
};

class EFontObject : public YAMObject {
  YAM_RUNTIME_CLASS(EFontObject, YAMObject)

 public:
  EFontObject();
  ~EFontObject() override;
  EFontObject(const EFontObject&) = delete;
  EFontObject& operator=(const EFontObject&) = delete;

  void SetFontSize(int32_t height, int32_t width);
  void SetWeight(int32_t weight);
  void SetItalic(uint8_t italic);
  // Copies at most 31 bytes and a terminator; null clears the name.
  void SetFaceName(const char* name);

  // Drops any previous font and makes one from the description; the new
  // handle, or null when the system has no usable font at all (the reason
  // goes to the error output once).
  EFontHandle CreateFontHandle();
  void DeleteFontHandle();

  EFontHandle GetFontHandle() const { return font_.get(); }
  const LOGFONTA& GetDescription() const { return description_; }

 private:
  std::shared_ptr<platform::GlyphFont> font_;
  LOGFONTA description_;
};
