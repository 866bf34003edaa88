#pragma once
// Description tags: the "descript" text of an image or music file split
// into named values. A text that starts with '#' holds tags, each a line
// "#name" followed by the lines of its value; a value line that starts with
// '#' is written with the '#' doubled. Any other text is one "comment" tag.
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "engine/core/strings.h"

// The known tag names, by index.
inline constexpr int kQVITagTitle = 0;
inline constexpr int kQVITagVocalPlayer = 1;
inline constexpr int kQVITagComposer = 2;
inline constexpr int kQVITagArranger = 3;
inline constexpr int kQVITagSource = 4;
inline constexpr int kQVITagTrack = 5;
inline constexpr int kQVITagReleaseDate = 6;
inline constexpr int kQVITagGenre = 7;
inline constexpr int kQVITagRewindPoint = 8;
inline constexpr int kQVITagHotSpot = 9;
inline constexpr int kQVITagResolution = 10;
inline constexpr int kQVITagComment = 11;
inline constexpr int kQVITagWords = 12;
inline constexpr int kQVIKnownTagCount = 13;

// The name of a known tag index, or null.
const char16_t* QVIKnownTagName(int index);

class QVITag : public YAMObject {
  YAM_RUNTIME_CLASS(QVITag, YAMObject)

 public:
  EWideString name;
  EWideString value;
};

class QVITagInfo : public YAMObject {
  YAM_RUNTIME_CLASS(QVITagInfo, YAMObject)

 public:
  QVITagInfo() = default;
  QVITagInfo(const QVITagInfo&) = delete;
  QVITagInfo& operator=(const QVITagInfo&) = delete;

  // Replaces all tags with those of the text.
  void CreateTagInfo(const EWideString& text);
  void DeleteAll() { tags_.DeleteAll(); }

  // The value of the first tag with exactly this name, or null.
  const EWideString* FindTag(const char16_t* name) const;
  const EWideString* FindTag(int knownIndex) const;
  // The "rewind-point" value as a number (a radix suffix such as H is
  // honoured); 0 when the tag is missing.
  int32_t GetRewindPoint() const;

  int32_t GetCount() const { return tags_.GetCount(); }
  const QVITag* GetAt(int32_t index) const { return tags_.GetAt(index); }

 private:
  void AddTag(EWideString name, EWideString value);

  EOwningPtrArray<QVITag> tags_;
};

// The text of a "descript" record holding the given tags in order. Lines
// of a value that start with '#' get it doubled; a value's trailing white
// space does not survive reading back.
EWideString ComposeQVIDescription(const QVITag* const* tags, int32_t count);
