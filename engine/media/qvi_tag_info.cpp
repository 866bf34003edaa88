/*
 * Splits a description text into tags and composes the text back. CreateTagInfo walks the text
 * with LineReader: it reads a name after each '#', skips the rest of that line, and gathers value
 * lines until a line starting with a single '#'. A leading "##" is undone and trailing blanks are
 * trimmed. ComposeQVIDescription writes the inverse form.
 */
#include "engine/media/qvi_tag_info.h"

#include <utility>

#include "engine/core/stream_wide_string.h"

namespace {

constexpr const char16_t* kKnownNames[kQVIKnownTagCount] = {
    u"title",  u"vocal-player", u"composer",   u"arranger", u"source",  u"track", u"release-date",
    u"genre",  u"rewind-point", u"hot-spot",   u"resolution", u"comment", u"words",
};

// Every code unit up to 0x20 counts, CR and LF included.
bool IsBlank(char16_t c) { return c <= 0x20; }

// Reads the text from a position, line by line.
class LineReader {
 public:
  explicit LineReader(const EWideString& text) : text_(text.GetText()), length_(text.GetLength()) {}

  bool AtEnd() const { return position_ >= length_; }
  // Past the end this gives 0, so looking ahead after a final '#' stays inside the text.
  char16_t At(uint32_t index) const { return index < length_ ? text_[index] : char16_t(0); }
  char16_t Peek() const { return At(position_); }
  void Skip() { ++position_; }
  const char16_t* Here() const { return text_ + position_; }
  uint32_t Position() const { return position_; }

  // The length of the line ahead including its line break (a CR LF, or a
  // lone LF, ends a line).
  uint32_t LineLength() const {
    uint32_t end = position_;
    while (end < length_ && text_[end] != u'\n') ++end;
    if (end < length_) ++end;
    return end - position_;
  }
  void Advance(uint32_t count) { position_ += count; }

 private:
  const char16_t* text_;
  uint32_t length_;
  uint32_t position_ = 0;
};

}  // namespace

const char16_t* QVIKnownTagName(int index) {
  return index >= 0 && index < kQVIKnownTagCount ? kKnownNames[index] : nullptr;
}

void QVITagInfo::AddTag(EWideString name, EWideString value) {
  auto* tag = new QVITag;
  if (tag == nullptr) return;
  tag->name = std::move(name);
  tag->value = std::move(value);
  tags_.Add(tag);
}

void QVITagInfo::CreateTagInfo(const EWideString& text) {
  tags_.DeleteAll();
  // A text without a leading '#' becomes one comment tag holding it unchanged.
  if (text.GetAt(0) != u'#') {
    AddTag(EWideString(kKnownNames[kQVITagComment]), EWideString(text));
    return;
  }
  LineReader reader(text);
  while (!reader.AtEnd()) {
    // Each pass starts on a '#': the first because of the check above, the later ones because of
    // the break below.
    reader.Skip();  // the '#'
    while (!reader.AtEnd() && IsBlank(reader.Peek())) reader.Skip();
    const uint32_t nameStart = reader.Position();
    while (!reader.AtEnd() && !IsBlank(reader.Peek())) reader.Skip();
    // Blanks after '#' are skipped, so "#  title" gives "title"; the name may be empty.
    EWideString name(reader.Here() - (reader.Position() - nameStart),
                     reader.Position() - nameStart);
    reader.Advance(reader.LineLength());  // the rest of the tag line

    EWideString value;
    while (!reader.AtEnd()) {
      const bool hash = reader.Peek() == u'#';
      // "##x" loses one '#' and the line joins the value as "#x".
      const bool doubled = hash && reader.At(reader.Position() + 1) == u'#';
      if (hash && !doubled) break;  // the next tag
      if (doubled) reader.Skip();
      const uint32_t count = reader.LineLength();
      value.Append(reader.Here(), count);
      reader.Advance(count);
    }
    uint32_t keep = value.GetLength();
    while (keep > 0 && IsBlank(value.GetAt(keep - 1))) --keep;
    AddTag(std::move(name), EWideString(value.GetText(), keep));
  }
}

const EWideString* QVITagInfo::FindTag(const char16_t* name) const {
  // A linear scan that returns the first match, so later duplicates are never found.
  for (int32_t i = 0; i < tags_.GetCount(); ++i) {
    const QVITag* tag = tags_.GetAt(i);
    if (tag->name.Compare(name) == 0) return &tag->value;
  }
  return nullptr;
}

const EWideString* QVITagInfo::FindTag(int knownIndex) const {
  const char16_t* name = QVIKnownTagName(knownIndex);
  return name != nullptr ? FindTag(name) : nullptr;
}

int32_t QVITagInfo::GetRewindPoint() const {
  const EWideString* value = FindTag(kQVITagRewindPoint);
  if (value == nullptr) return 0;
  EStreamWideString stream;
  stream = *value;
  return stream.GetInteger32(0);
}

// Each tag becomes "#name" and CR LF, then its value copied unit by unit. A '#' at the start of a
// line is doubled, and CR LF is added unless the value ends with LF. Example: value "a\n#b" gives
// "a\n##b\r\n".
EWideString ComposeQVIDescription(const QVITag* const* tags, int32_t count) {
  EWideString text;
  for (int32_t i = 0; i < count; ++i) {
    text.Append(u"#");
    text.Append(tags[i]->name);
    text.Append(u"\r\n");
    const EWideString& value = tags[i]->value;
    bool lineStart = true;
    for (uint32_t k = 0; k < value.GetLength(); ++k) {
      const char16_t c = value.GetAt(k);
      if (lineStart && c == u'#') text.Append(u"#", 1);
      text.Append(&c, 1);
      // The value's first unit also counts as a line start.
      lineStart = c == u'\n';
    }
    // An empty value adds nothing after the name line.
    if (value.GetLength() > 0 && !lineStart) text.Append(u"\r\n");
  }
  return text;
}
