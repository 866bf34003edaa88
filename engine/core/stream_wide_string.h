#pragma once
// 16-bit text with a read position, cut into tokens, words and numbers.
//
// Two character classes steer the cutting, each a 128-bit set (bit n of
// word k stands for character 32k + n; characters from 128 up are in
// neither): symbol characters end a word, and single characters always form
// a token of their own. White space is every character up to 32.
#include <cstdint>

#include "engine/core/strings.h"

class YAMFileObject;

// Kinds of token ScanToken and GetToken report.
inline constexpr int kTokenNone = -1;
inline constexpr int kTokenWord = 0;
inline constexpr int kTokenSymbols = 1;
inline constexpr int kTokenSingle = 2;

class EStreamWideString : public EWideString {
  YAM_RUNTIME_CLASS(EStreamWideString, EWideString)

 public:
  using CharacterSet = uint32_t[4];
  static const CharacterSet kDefaultSymbols;
  static const CharacterSet kDefaultSingles;

  EStreamWideString() { ResetCharacterSets(); }
  explicit EStreamWideString(const char16_t* text) : EWideString(text) { ResetCharacterSets(); }
  EStreamWideString(const EStreamWideString& other) = default;

  // Assigning text starts reading again from its beginning; 8-bit text is
  // converted from the ANSI code page.
  EStreamWideString& operator=(const char* ansi);
  EStreamWideString& operator=(const char16_t* text);
  EStreamWideString& operator=(const EWideString& text);
  EStreamWideString& operator=(const EStreamWideString& other);

  // The text becomes a single 0 character (read as white space).
  virtual void Clear();
  // Reads the file from its position to its end as ANSI text. 1 when the
  // read comes up short (the text is then left as it was), else 0.
  virtual int LoadAnsiText(YAMFileObject* file);
  // Each returns 1 when the end of the text was reached, else 0.
  virtual int SkipSpace();
  virtual int SkipLine();
  virtual void SkipToSpace();
  // Advances over one token; type (when given) receives its kind.
  virtual void ScanToken(int* type = nullptr);
  virtual EWideString GetWord();
  virtual EWideString GetToken(int* type = nullptr);
  // The radix the number ahead is written in: 2, 8, 10 or 16 for a
  // B, O, T or H suffix, 0 for plain decimal, -1 for no number. Reads ahead
  // without moving.
  virtual int GuessRadix();
  // Radix 0 guesses it first.
  virtual int64_t GetInteger(int radix = 0);
  virtual int32_t GetInteger32(int radix = 0);

  // Consumes and returns the next non-blank character when it is one of
  // the 0-terminated list; else 0, consuming only the white space.
  char16_t SkipOneOf(const char16_t* list);

  uint32_t GetPosition() const { return position_; }
  void SetPosition(uint32_t position) { position_ = position; }
  bool IsAtEnd() const { return position_ >= length_; }
  // The character at the position, 0 at the end.
  char16_t Peek() const { return GetAt(position_); }

  void SetSymbolCharacters(const CharacterSet words);
  void SetSingleCharacters(const CharacterSet words);
  bool IsSymbol(char16_t c) const { return InSet(symbols_, c); }
  bool IsSingle(char16_t c) const { return InSet(singles_, c); }

 private:
  static bool InSet(const CharacterSet set, char16_t c) {
    return c < 128 && (set[c >> 5] >> (c & 31) & 1) != 0;
  }
  void ResetCharacterSets();
  char16_t Next() { return position_ < length_ ? buffer_[position_++] : char16_t(0); }

  uint32_t position_ = 0;
  CharacterSet symbols_{};
  CharacterSet singles_{};
};
