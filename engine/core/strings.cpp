/*
 * Implements the buffer management shared by the 8-bit and 16-bit strings, plus their conversions
 * and formatting. Every change goes through AllocText, FreeText, Assign or Append on EStringBase.
 * These keep buffer_, length_ and capacity_ consistent, with a 0 at buffer_[length_] whenever a
 * buffer exists. The derived classes convert text through the platform code-page functions and
 * pass the converted units to Assign, so converted text gets the same capacity as plain
 * construction. Byte-wise scans of 8-bit text use the lead-byte test to step over double-byte
 * characters.
 */
#include "engine/core/strings.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/core/heap.h"
#include "platform/codepage.h"

namespace {

// Counts code units up to the terminator; the caller must not pass null.
template <typename CharT>
uint32_t TextLength(const CharT* text) {
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Code units compare as unsigned values, so Shift_JIS bytes sort above ASCII.
template <typename CharT>
int CompareUnits(const CharT* a, const CharT* b) {
  using Unit = std::make_unsigned_t<CharT>;
  static constexpr CharT kNothing[1] = {0};
  if (!a) a = kNothing;
  if (!b) b = kNothing;
  for (;; ++a, ++b) {
    int ua = static_cast<Unit>(*a);
    int ub = static_cast<Unit>(*b);
    // Example: comparing "a" with "ab" stops at the second unit and returns 0 - 98 = -98.
    if (ua != ub) return ua - ub;
    if (ua == 0) return 0;
  }
}

}  // namespace

// The runtime class macros use this to compare class names, with null counting as the empty text.
int yamCompareText(const char* a, const char* b) { return CompareUnits(a, b); }

// ---------------------------------------------------------------------------
// The string base

template <typename CharT>
EStringBase<CharT>::~EStringBase() {
  // Called by its qualified name, so no virtual dispatch takes part while the object is being
  // destroyed.
  EStringBase::FreeText();
}

template <typename CharT>
EStringBase<CharT>::EStringBase(EStringBase&& other) noexcept : YAMObject(other) {
  // The YAMObject part has been copied; the text is taken over, which leaves other empty and
  // without a buffer.
  TakeOver(other);
}

template <typename CharT>
int EStringBase<CharT>::AllocText(uint32_t capacity) {
  // Capacity 0 drops the buffer entirely and always succeeds.
  if (capacity == 0) {
    FreeText();
    return 0;
  }
  // Recorded before reallocating because only a brand-new buffer needs its empty text written.
  bool fresh = buffer_ == nullptr;
  void* block = yamHeapReallocate(nullptr, buffer_, sizeof(CharT) * capacity, 0);
  // On failure the old buffer, length and capacity stay as they were, and 1 is returned.
  if (!block) return 1;
  buffer_ = static_cast<CharT*>(block);
  capacity_ = capacity;
  if (fresh) {
    buffer_[0] = 0;
    length_ = 0;
  } else if (length_ >= capacity_) {
    length_ = capacity_ - 1;
    buffer_[length_] = 0;
  }
  return 0;
}

template <typename CharT>
void EStringBase<CharT>::FreeText() {
  yamHeapFree(nullptr, buffer_, 0);
  buffer_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

template <typename CharT>
int EStringBase<CharT>::CompareText(const CharT* a, const CharT* b) {
  return CompareUnits(a, b);
}

template <typename CharT>
void EStringBase<CharT>::Append(const CharT* text, uint32_t count) {
  if (!text) count = 0;
  // The text may lie inside this string's own buffer, which may move.
  size_t ownOffset = SIZE_MAX;
  // The test covers the whole capacity, so a pointer anywhere into the buffer counts as own text.
  if (text && buffer_ && text >= buffer_ && text < buffer_ + capacity_)
    ownOffset = static_cast<size_t>(text - buffer_);
  uint32_t newLength = length_ + count;
  // The buffer grows when the new length leaves no room for the terminator. Example: length 10,
  // capacity 16, appending 6 gives 16 >= 16, so the capacity becomes 16 + 8 + 1 = 25. A failed
  // growth leaves the string unchanged. A string without a buffer still gets a one-character
  // buffer here, even when nothing is appended.
  if (newLength >= capacity_) {
    if (AllocText(CapacityFor(newLength)) != 0) return;
  }
  if (count > 0) {
    // The source is rebuilt from the offset because AllocText may have moved the buffer.
    const CharT* source = ownOffset != SIZE_MAX ? buffer_ + ownOffset : text;
    std::memmove(buffer_ + length_, source, sizeof(CharT) * count);
  }
  length_ = newLength;
  buffer_[length_] = 0;
}

template <typename CharT>
void EStringBase<CharT>::Append(const CharT* text) {
  Append(text, text ? TextLength(text) : 0);
}

template <typename CharT>
void EStringBase<CharT>::Assign(const CharT* text) {
  if (!text) {
    FreeText();
    return;
  }
  Assign(text, TextLength(text));
}

template <typename CharT>
void EStringBase<CharT>::Assign(const CharT* text, uint32_t count) {
  if (!text) {
    FreeText();
    return;
  }
  // The same start with the same length means the text already has this content.
  if (text == buffer_ && count == length_) return;
  // memmove handles the overlap; the capacity is kept and nothing is allocated.
  if (buffer_ && text >= buffer_ && text < buffer_ + capacity_) {
    // A part of the own text: move it to the front.
    std::memmove(buffer_, text, sizeof(CharT) * count);
    length_ = count;
    buffer_[length_] = 0;
    return;
  }
  // The length is cleared first so AllocText keeps no old text; if the allocation fails, the
  // length stays 0.
  length_ = 0;
  if (AllocText(CapacityFor(count)) != 0) return;
  std::memcpy(buffer_, text, sizeof(CharT) * count);
  length_ = count;
  buffer_[length_] = 0;
}

template <typename CharT>
void EStringBase<CharT>::AssignCopy(const EStringBase& other) {
  if (&other == this) return;
  if (!other.buffer_) {
    FreeText();
    return;
  }
  length_ = 0;
  if (AllocText(other.capacity_) != 0) return;
  // Copying length + 1 units brings the terminator along.
  std::memcpy(buffer_, other.buffer_, sizeof(CharT) * (other.length_ + 1));
  length_ = other.length_;
}

template <typename CharT>
void EStringBase<CharT>::TakeOver(EStringBase& other) noexcept {
  if (&other == this) return;
  // The own buffer is released before other's is adopted. Other is left without a buffer, so its
  // destructor frees nothing.
  FreeText();
  buffer_ = other.buffer_;
  length_ = other.length_;
  capacity_ = other.capacity_;
  other.buffer_ = nullptr;
  other.length_ = 0;
  other.capacity_ = 0;
}

// Explicit instantiations that match the extern template declarations in the header.
template class EStringBase<char>;
template class EStringBase<char16_t>;

// ---------------------------------------------------------------------------
// EString

namespace {

// Converted text gets the capacity rule; a null source an empty text in a
// one-character buffer.
template <typename Target, typename Source>
void AssignConverted(Target& target, const Source& converted) {
  target.Assign(converted.data(), static_cast<uint32_t>(converted.size()));
}

}  // namespace

EString::EString(const EWideString& wide) {
  AssignConverted(*this, platform::WideToAnsi(wide.GetView()));
}

EString::EString(const char16_t* wide, int32_t count) {
  // A null source gives the empty text in a one-character buffer rather than no buffer.
  if (!wide) {
    AllocText(1);
    return;
  }
  // A negative count means the text is 0-terminated.
  uint32_t n = count < 0 ? TextLength(wide) : static_cast<uint32_t>(count);
  AssignConverted(*this, platform::WideToAnsi(std::u16string_view(wide, n)));
}

EString EString::FromDecimal(int32_t value, int32_t width) {
  // Digits are produced from the right into a scratch area.
  char digits[16];
  int digitCount = 0;
  bool negative = value < 0;
  // The negation is done in unsigned arithmetic so INT32_MIN works: its magnitude 2147483648 fits
  // in uint32_t.
  uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[digitCount++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  EString result;
  uint32_t total = width > 0 ? static_cast<uint32_t>(width)
                             : static_cast<uint32_t>(digitCount + (negative ? 1 : 0));
  uint32_t capacity = CapacityFor(total);
  // At least 16 units are reserved, whatever the width.
  if (result.AllocText(capacity < 16 ? 16 : capacity) != 0) return result;
  char* out = result.buffer_;
  uint32_t at = 0;
  if (negative && total > 0) out[at++] = '-';
  // Digits fill the room after the sign, most significant first. Positions past the available
  // digits become '0', and digits beyond the room are dropped. Example: -42 with width 5 writes
  // '-', then indices 3, 2, 1, 0, giving "-0042"; 12345 with width 3 gives "345".
  uint32_t digitRoom = total - at;
  for (uint32_t i = digitRoom; i > 0; --i) {
    uint32_t digitIndex = i - 1;  // counted from the right
    out[at++] = digitIndex < static_cast<uint32_t>(digitCount) ? digits[digitIndex] : '0';
  }
  out[at] = 0;
  result.length_ = at;
  return result;
}

EString EString::FromHex(uint32_t value, int32_t width) {
  static const char kDigits[] = "0123456789ABCDEF";
  char digits[8];
  int digitCount = 0;
  do {
    digits[digitCount++] = kDigits[value & 15];
    value >>= 4;
  } while (value != 0);
  // Unlike FromDecimal, a width smaller than the digit count never drops digits: 0xABC with width
  // 2 stays "ABC", and 0xAB with width 4 becomes "00AB".
  int32_t total = width > digitCount ? width : digitCount;

  EString result;
  if (result.AllocText(CapacityFor(static_cast<uint32_t>(total))) != 0) return result;
  char* out = result.buffer_;
  int32_t at = 0;
  for (; at < total - digitCount; ++at) out[at] = '0';
  for (int i = digitCount - 1; i >= 0; --i) out[at++] = digits[i];
  out[at] = 0;
  result.length_ = static_cast<uint32_t>(at);
  return result;
}

EString EString::FromUtf8(std::string_view utf8) { return EString(platform::Utf8ToAnsi(utf8)); }

void EString::MakeLower() {
  for (uint32_t i = 0; i < length_; ++i) {
    auto byte = static_cast<uint8_t>(buffer_[i]);
    // A Shift_JIS trail byte can fall in the A-Z range, so it is skipped rather than lowered.
    if (platform::IsAnsiLeadByte(byte)) {
      ++i;  // the trail byte belongs to the character
    } else if (byte >= 'A' && byte <= 'Z') {
      buffer_[i] = static_cast<char>(byte + ('a' - 'A'));
    }
  }
}

EString EString::GetDirectory() const {
  uint32_t end = 0;  // one past the last separator
  for (uint32_t i = 0; i < length_; ++i) {
    auto byte = static_cast<uint8_t>(buffer_[i]);
    // The same skip keeps a trail byte equal to a backslash from counting as a separator. Example:
    // "data\img\a.png" gives end 9 and the result "data\img\".
    if (platform::IsAnsiLeadByte(byte))
      ++i;
    else if (byte == '\\' || byte == '/')
      end = i + 1;
  }
  if (end == 0) return EString();
  return EString(buffer_, end);
}

EString operator+(const EString& left, const EString& right) {
  EString result(left);
  result.Append(right);
  return result;
}

EString operator+(const EString& left, const char* right) {
  EString result(left);
  result.Append(right);
  return result;
}

EString operator+(const char* left, const EString& right) {
  // A null left side gives an empty string without a buffer, and Append then adds the right side
  // to it.
  EString result(left);
  result.Append(right);
  return result;
}

// ---------------------------------------------------------------------------
// EWideString

EWideString::EWideString(const EString& ansi) { AssignAnsi(ansi.GetText(), ansi.GetLength()); }

EWideString::EWideString(const char* ansi) {
  AssignAnsi(ansi, ansi ? static_cast<uint32_t>(std::strlen(ansi)) : 0);
}

void EWideString::AssignAnsi(const char* ansi, uint32_t count) {
  // The buffer is freed first so AllocText(1) starts a fresh buffer holding the empty text.
  if (!ansi) {
    FreeText();
    AllocText(1);
    return;
  }
  std::u16string wide = platform::AnsiToWide(std::string_view(ansi, count));
  Assign(wide.data(), static_cast<uint32_t>(wide.size()));
}

EWideString operator+(const EWideString& left, const EWideString& right) {
  EWideString result(left);
  result.Append(right);
  return result;
}

EWideString operator+(const EWideString& left, const char16_t* right) {
  EWideString result(left);
  result.Append(right);
  return result;
}

EWideString operator+(const char16_t* left, const EWideString& right) {
  EWideString result(left);
  result.Append(right);
  return result;
}
