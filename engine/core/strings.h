#pragma once
// The engine's strings: EString holds 8-bit text in the ANSI code page
// (Shift_JIS), EWideString 16-bit text (UTF-16 code units). Both keep a
// length and a capacity; the buffer comes from the global heap and always
// ends in a 0 when there is one. An empty string may have no buffer at all.
//
// Capacity rule: a string built from n characters gets room for
// n + n/2 + 1 (terminator included); an append that makes the length reach
// or pass the capacity grows it to the same rule for the new length. A copy
// keeps the capacity of its source.
#include <cstdint>
#include <string_view>

#include "engine/core/yam_object.h"

// The common base of both string classes. It adds no class name of its own.
template <typename CharT>
class EStringBase : public YAMObject {
 public:
  using Char = CharT;
  using View = std::basic_string_view<CharT>;

  EStringBase() = default;
  ~EStringBase() override;

  // Resizes the buffer to capacity characters keeping the text, or makes a
  // new buffer holding the empty text.
  virtual int AllocText(uint32_t capacity);
  virtual void FreeText();

  uint32_t GetLength() const { return length_; }
  uint32_t GetCapacity() const { return capacity_; }
  bool IsEmpty() const { return length_ == 0; }
  // The text, 0-terminated; never null.
  const CharT* GetText() const { return buffer_ ? buffer_ : kEmptyText; }
  // The buffer itself, null when the string has none.
  CharT* GetBuffer() { return buffer_; }
  View GetView() const { return View(GetText(), length_); }
  // The character at index, 0 past the end.
  CharT GetAt(uint32_t index) const { return index < length_ ? buffer_[index] : CharT(0); }

  // 0 when equal, else the difference of the first different code units;
  // a null or empty side counts as the empty text.
  int Compare(const CharT* text) const { return CompareText(GetText(), text); }
  int Compare(const EStringBase& other) const { return CompareText(GetText(), other.GetText()); }
  static int CompareText(const CharT* a, const CharT* b);

  void Append(const CharT* text, uint32_t count);
  void Append(const CharT* text);
  void Append(const EStringBase& other) { Append(other.buffer_, other.length_); }

  // Replaces the text; null gives the empty string without a buffer.
  // Assigning a string its own buffer changes nothing.
  void Assign(const CharT* text);
  void Assign(const CharT* text, uint32_t count);
  // Copies another string together with its capacity.
  void AssignCopy(const EStringBase& other);

 protected:
  EStringBase(const EStringBase& other) : YAMObject(other) { AssignCopy(other); }
  EStringBase(EStringBase&& other) noexcept;
  EStringBase& operator=(const EStringBase&) = delete;
  void TakeOver(EStringBase& other) noexcept;
  // The capacity rule: room for n characters.
  static uint32_t CapacityFor(uint32_t count) { return count + count / 2 + 1; }

  static constexpr CharT kEmptyText[1] = {0};

  CharT* buffer_ = nullptr;
  uint32_t length_ = 0;
  uint32_t capacity_ = 0;
};

extern template class EStringBase<char>;
extern template class EStringBase<char16_t>;

class EWideString;

class EString : public EStringBase<char> {
  YAM_RUNTIME_CLASS(EString, YAMObject)

 public:
  EString() = default;
  EString(const char* text) { Assign(text); }  // NOLINT: text converts implicitly
  EString(const char* text, uint32_t count) { Assign(text, count); }
  explicit EString(std::string_view text) {
    Assign(text.data(), static_cast<uint32_t>(text.size()));
  }
  EString(const EString& other) = default;
  EString(EString&& other) noexcept = default;
  // Conversions from 16-bit text through the ANSI code page; count -1
  // means 0-terminated.
  explicit EString(const EWideString& wide);
  explicit EString(const char16_t* wide, int32_t count = -1);

  EString& operator=(const char* text) {
    Assign(text);
    return *this;
  }
  EString& operator=(const EString& other) {
    AssignCopy(other);
    return *this;
  }
  EString& operator=(EString&& other) noexcept {
    TakeOver(other);
    return *this;
  }
  EString& operator+=(const char* text) {
    Append(text);
    return *this;
  }
  EString& operator+=(const EString& other) {
    Append(other);
    return *this;
  }

  // Decimal digits of value. A width above 0 gives exactly that many
  // characters, zero-padded on the left (a minus sign takes one of them,
  // surplus high digits are dropped); otherwise as many as needed.
  static EString FromDecimal(int32_t value, int32_t width = 0);
  // Upper-case hexadecimal digits without prefix, zero-padded to width.
  static EString FromHex(uint32_t value, int32_t width = 0);
  // A UTF-8 text converted to the ANSI code page (for the engine's messages).
  static EString FromUtf8(std::string_view utf8);

  // A-Z to a-z; the second byte of a double-byte character is left alone.
  void MakeLower();
  // The text up to and including the last backslash or slash; empty when
  // there is none.
  EString GetDirectory() const;
};

class EWideString : public EStringBase<char16_t> {
  YAM_RUNTIME_CLASS(EWideString, YAMObject)

 public:
  EWideString() = default;
  EWideString(const char16_t* text) { Assign(text); }  // NOLINT: text converts implicitly
  EWideString(const char16_t* text, uint32_t count) { Assign(text, count); }
  explicit EWideString(std::u16string_view text) {
    Assign(text.data(), static_cast<uint32_t>(text.size()));
  }
  EWideString(const EWideString& other) = default;
  EWideString(EWideString&& other) noexcept = default;
  // Conversions from 8-bit text in the ANSI code page.
  explicit EWideString(const EString& ansi);
  explicit EWideString(const char* ansi);

  EWideString& operator=(const char16_t* text) {
    Assign(text);
    return *this;
  }
  EWideString& operator=(const EWideString& other) {
    AssignCopy(other);
    return *this;
  }
  EWideString& operator=(EWideString&& other) noexcept {
    TakeOver(other);
    return *this;
  }
  EWideString& operator+=(const char16_t* text) {
    Append(text);
    return *this;
  }
  EWideString& operator+=(const EWideString& other) {
    Append(other);
    return *this;
  }

 protected:
  // Replaces the text with ANSI text converted to 16 bits; null gives the
  // empty text in a one-character buffer.
  void AssignAnsi(const char* ansi, uint32_t count);
};

// Concatenation: a copy of the left side (same capacity), grown by the
// capacity rule if needed, with the right side appended.
EString operator+(const EString& left, const EString& right);
EString operator+(const EString& left, const char* right);
EString operator+(const char* left, const EString& right);
EWideString operator+(const EWideString& left, const EWideString& right);
EWideString operator+(const EWideString& left, const char16_t* right);
EWideString operator+(const char16_t* left, const EWideString& right);

inline bool operator==(const EString& left, const char* right) { return left.Compare(right) == 0; }
inline bool operator==(const EString& left, const EString& right) {
  return left.Compare(right) == 0;
}
inline bool operator==(const EWideString& left, const char16_t* right) {
  return left.Compare(right) == 0;
}
inline bool operator==(const EWideString& left, const EWideString& right) {
  return left.Compare(right) == 0;
}
