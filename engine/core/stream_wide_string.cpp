/*
 * Reads the base string's text (buffer_, length_) through a cursor, position_, which the Skip and
 * Get methods move only forward and GuessRadix puts back. Tokens are split by two sets of ASCII
 * characters: symbols, which end words and run together, and singles, each of which is a token on
 * its own. Assigning a string sets the cursor to 0, while assigning another stream takes over its
 * cursor and its sets too.
 */
#include "engine/core/stream_wide_string.h"

#include <cstring>

#include "engine/core/file_object.h"
#include "engine/core/heap.h"

// Symbols: the control characters and space, ! to /, : to >, [ to ^, the
// grave accent and { to DEL. Digits, ?, @, letters and _ are word characters.
const EStreamWideString::CharacterSet EStreamWideString::kDefaultSymbols = {
    0xFFFFFFFFu, 0x7C00FFFFu, 0x78000000u, 0xF8000001u};
// Singles: " ' ( ) , ; < > [ ] { }
const EStreamWideString::CharacterSet EStreamWideString::kDefaultSingles = {
    0x00000000u, 0x58001384u, 0x28000000u, 0x28000000u};

namespace {

constexpr char16_t kCr = 13;
constexpr char16_t kLf = 10;

// The value of a hexadecimal digit, or -1.
int DigitValue(char16_t c) {
  // B and b count as digits here, and GuessRadix relies on this for the binary suffix.
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

bool IsDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// B, O, T and H mark radix 2, 8, 10 and 16; GetInteger steps over one of them after the digits.
bool IsRadixSuffix(char16_t c) {
  switch (c) {
    case u'B': case u'H': case u'O': case u'T':
    case u'b': case u'h': case u'o': case u't':
      return true;
    default:
      return false;
  }
}

}  // namespace

void EStreamWideString::ResetCharacterSets() {
  SetSymbolCharacters(kDefaultSymbols);
  SetSingleCharacters(kDefaultSingles);
}

void EStreamWideString::SetSymbolCharacters(const CharacterSet words) {
  std::memcpy(symbols_, words, sizeof(symbols_));
}

void EStreamWideString::SetSingleCharacters(const CharacterSet words) {
  std::memcpy(singles_, words, sizeof(singles_));
}

EStreamWideString& EStreamWideString::operator=(const char* ansi) {
  AssignAnsi(ansi, ansi ? static_cast<uint32_t>(std::strlen(ansi)) : 0);
  position_ = 0;
  return *this;
}

EStreamWideString& EStreamWideString::operator=(const char16_t* text) {
  Assign(text);
  position_ = 0;
  return *this;
}

EStreamWideString& EStreamWideString::operator=(const EWideString& text) {
  AssignCopy(text);
  position_ = 0;
  return *this;
}

EStreamWideString& EStreamWideString::operator=(const EStreamWideString& other) {
  if (&other == this) return *this;
  AssignCopy(other);
  position_ = other.position_;
  std::memcpy(symbols_, other.symbols_, sizeof(symbols_));
  std::memcpy(singles_, other.singles_, sizeof(singles_));
  return *this;
}

void EStreamWideString::Clear() {
  static const char16_t kZero[1] = {0};
  Assign(kZero, 1);
  position_ = 0;
}

int EStreamWideString::LoadAnsiText(YAMFileObject* file) {
  if (!file) return 1;
  uint32_t length = file->GetLength();
  uint32_t position = file->GetPosition();
  uint32_t expected = length > position ? length - position : 0;
  auto* bytes = static_cast<char*>(yamHeapAllocate(nullptr, size_t{expected} + 1, 0));
  if (!bytes) return 1;
  // A null file, no memory or a short read returns 1 and leaves the text unchanged; only the bytes
  // from the file's position to its end are read.
  int result = 1;
  if (file->Read(bytes, expected) == expected) {
    // The text ends at the first 0 byte, as ANSI text does.
    bytes[expected] = 0;
    *this = bytes;
    result = 0;
  }
  yamHeapFree(nullptr, bytes, 0);
  return result;
}

// Code units up to 32, control characters included, count as space; returns 1 when nothing else
// was left.
int EStreamWideString::SkipSpace() {
  while (position_ < length_ && buffer_[position_] <= 32) ++position_;
  return position_ >= length_ ? 1 : 0;
}

// Starting from "a" in "a\r\n\r\nb", it stops on the second CR, at an empty line.
int EStreamWideString::SkipLine() {
  while (position_ < length_ && buffer_[position_] != kCr && buffer_[position_] != kLf) ++position_;
  if (position_ >= length_) return 1;
  char16_t first = buffer_[position_++];
  // CR LF and LF CR are one line break each.
  char16_t partner = first == kCr ? kLf : kCr;
  if (position_ < length_ && buffer_[position_] == partner) ++position_;
  return position_ >= length_ ? 1 : 0;
}

void EStreamWideString::SkipToSpace() {
  while (position_ < length_ && buffer_[position_] > 32) ++position_;
}

void EStreamWideString::ScanToken(int* type) {
  char16_t c = Next();
  if (IsSingle(c)) {
    if (type) *type = kTokenSingle;
    return;
  }
  if (IsSymbol(c)) {
    // A run of symbols such as "//", "::" or "+=" is one token.
    if (type) *type = kTokenSymbols;
    while (position_ < length_) {
      char16_t next = buffer_[position_];
      // The run ends at space, at code units of 128 or more, and at singles, even those that are
      // also in the symbol set.
      if (next <= 32 || next >= 128 || IsSingle(next) || !IsSymbol(next)) break;
      ++position_;
    }
    return;
  }
  if (type) *type = kTokenWord;
  // A word ends only at an ASCII symbol: code units of 128 or more never end it, and neither does
  // a single that is outside the symbol set.
  while (position_ < length_) {
    char16_t next = buffer_[position_];
    if (next < 128 && IsSymbol(next)) break;
    ++position_;
  }
}

EWideString EStreamWideString::GetToken(int* type) {
  if (type) *type = kTokenNone;
  if (SkipSpace()) return EWideString();
  uint32_t start = position_;
  ScanToken(type);
  return EWideString(buffer_ + start, position_ - start);
}

// Ignores the character sets: "a+b c" gives "a+b".
EWideString EStreamWideString::GetWord() {
  if (SkipSpace()) return EWideString();
  uint32_t start = position_;
  SkipToSpace();
  return EWideString(buffer_ + start, position_ - start);
}

// Space is skipped even when nothing in the 0-terminated list matches; the cursor then rests on
// that character and 0 is returned.
char16_t EStreamWideString::SkipOneOf(const char16_t* list) {
  if (SkipSpace() || !list) return 0;
  char16_t c = buffer_[position_];
  for (const char16_t* p = list; *p != 0; ++p) {
    if (*p == c) {
      ++position_;
      return c;
    }
  }
  return 0;
}

// Returns -1 when there is no number, 0 for a plain decimal without a suffix, and otherwise the
// radix 2, 8, 10 or 16 that its suffix names.
int EStreamWideString::GuessRadix() {
  uint32_t start = position_;
  if (SkipSpace()) return -1;  // blanks up to the end stay skipped
  int radix = -1;

  char16_t c = Next();
  if (c == u'+' || c == u'-') {
    if (SkipSpace()) {
      position_ = start;
      return -1;
    }
    c = Next();
  }
  if (c == u'.' || IsDecimalDigit(c)) {
    // Scan hexadecimal digits and at most one full stop. The maximum digit
    // value leaves out the character scanned last, so the digit in front of
    // an O, T or H suffix is not checked against the radix.
    bool sawDot = false;
    bool sawDigit = false;
    int maximum = -1;
    int previousMaximum = -1;
    char16_t last = 0;
    char16_t terminator = 0;
    for (;;) {
      int value = c == u'.' ? -1 : DigitValue(c);
      if (c == u'.') sawDot = true;
      if (value >= 0) sawDigit = true;
      previousMaximum = maximum;
      if (value > maximum) maximum = value;
      last = c;
      if (position_ >= length_) {
        terminator = last;
        break;
      }
      char16_t next = buffer_[position_];
      if (DigitValue(next) < 0 && (next != u'.' || sawDot)) {
        terminator = next;
        break;
      }
      c = Next();
    }
    // "0FFh" stops at h with 15 as the maximum, giving 16. "101b" takes b as a digit, leaving a
    // maximum of 1, giving 2. "1Bh" gives 16, because H is tested before B. "3.5" gives 0, and
    // "4A" gives -1.
    if (sawDigit) {
      if (previousMaximum < 8 && (terminator == u'O' || terminator == u'o'))
        radix = 8;
      else if (previousMaximum < 10 && (terminator == u'T' || terminator == u't'))
        radix = 10;
      else if (previousMaximum < 16 && (terminator == u'H' || terminator == u'h'))
        radix = 16;
      else if (previousMaximum < 2 && (last == u'B' || last == u'b'))
        radix = 2;
      else if ((IsDecimalDigit(last) || last == u'.') && previousMaximum < 10)
        radix = 0;
    }
  }
  position_ = start;
  return radix;
}

int64_t EStreamWideString::GetInteger(int radix) {
  // When there is no number, 0 is returned and nothing is taken; a plain decimal is read in radix
  // 10.
  if (radix == 0) {
    radix = GuessRadix();
    if (radix < 0) return 0;
    if (radix == 0) radix = 10;
  }
  if (SkipSpace()) return 0;
  bool negative = false;
  char16_t c = buffer_[position_];
  if (c == u'+' || c == u'-') {
    negative = c == u'-';
    ++position_;
    if (SkipSpace()) return 0;
  }
  // Wraps around like the machine's 64-bit arithmetic.
  uint64_t value = 0;
  while (position_ < length_) {
    int digit = DigitValue(buffer_[position_]);
    // With radix 16 given, B is a digit, so "1B" gives 27; in radix 2 it ends the digits and is
    // taken as the suffix.
    if (digit < 0 || digit >= radix) break;
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    ++position_;
  }
  // Any suffix letter is taken whatever the radix, so "12h" in radix 10 gives 12; a full stop is
  // not taken, so "3.5" gives 3.
  if (position_ < length_ && IsRadixSuffix(buffer_[position_])) ++position_;
  // Unsigned negation: 5 becomes 2^64 - 5, which read as signed is -5.
  if (negative) value = 0 - value;
  return static_cast<int64_t>(value);
}

// Keeps the low 32 bits: 0x100000005 gives 5, and 0xFFFFFFFF gives -1.
int32_t EStreamWideString::GetInteger32(int radix) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(GetInteger(radix))));
}
