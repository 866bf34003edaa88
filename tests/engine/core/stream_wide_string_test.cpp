/*
 * Tests EStreamWideString, a UTF-16 text with a read position. It covers character classes,
 * tokenising with GetToken, skipping lines and spaces, reading integers with a trailing radix
 * letter, guessing the radix without moving, and loading code-page text from an EMemoryFile.
 * Tokens drains a stream into text-and-kind pairs until GetToken returns an empty token, which
 * must come with kTokenNone. Positions are checked after each read to pin down exactly how much
 * input every call consumes, including when it fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/core/stream_wide_string.h"
#include "platform/codepage.h"

namespace {

std::u16string Text(const EWideString& s) { return std::u16string(s.GetView()); }

// All tokens of a text with their kinds.
std::vector<std::pair<std::u16string, int>> Tokens(const char16_t* text) {
  EStreamWideString stream(text);
  std::vector<std::pair<std::u16string, int>> tokens;
  for (;;) {
    // Starting at 99 proves that GetToken writes kTokenNone instead of leaving the value
    // untouched.
    int type = 99;
    EWideString token = stream.GetToken(&type);
    if (token.IsEmpty()) {
      EXPECT_EQ(type, kTokenNone);
      break;
    }
    tokens.emplace_back(Text(token), type);
  }
  return tokens;
}

TEST(StreamWideString, DefaultCharacterSets) {
  EStreamWideString s;
  std::u16string symbols, singles;
  for (char16_t c = 33; c < 128; ++c) {
    if (s.IsSymbol(c)) symbols += c;
    if (s.IsSingle(c)) singles += c;
  }
  EXPECT_EQ(symbols, u"!\"#$%&'()*+,-./:;<=>[\\]^`{|}~\x7F");
  EXPECT_EQ(singles, u"\"'(),;<>[]{}");
  // Control characters and the blank count as symbols as well.
  for (char16_t c = 0; c <= 32; ++c) EXPECT_TRUE(s.IsSymbol(c)) << int(c);
  // Characters outside ASCII, even full-width punctuation, belong to neither class.
  EXPECT_FALSE(s.IsSymbol(u'あ'));
  EXPECT_FALSE(s.IsSingle(u'（'));
}

TEST(StreamWideString, TokensOfAStatement) {
  using T = std::vector<std::pair<std::u16string, int>>;
  EXPECT_EQ(Tokens(u"#setimage:Image\\a01.bmp"),
            (T{{u"#", kTokenSymbols}, {u"setimage", kTokenWord}, {u":", kTokenSymbols},
               {u"Image", kTokenWord}, {u"\\", kTokenSymbols}, {u"a01", kTokenWord},
               {u".", kTokenSymbols}, {u"bmp", kTokenWord}}));
  EXPECT_EQ(Tokens(u"  ,x"), (T{{u",", kTokenSingle}, {u"x", kTokenWord}}));
  // "+=" stays one token because both characters are symbols and neither is a single.
  EXPECT_EQ(Tokens(u"+=5"), (T{{u"+=", kTokenSymbols}, {u"5", kTokenWord}}));
  // Runs of symbols stop at single characters and white space.
  EXPECT_EQ(Tokens(u"//:: ;(::"),
            (T{{u"//::", kTokenSymbols}, {u";", kTokenSingle}, {u"(", kTokenSingle},
               {u"::", kTokenSymbols}}));
  EXPECT_EQ(Tokens(u":-5"), (T{{u":-", kTokenSymbols}, {u"5", kTokenWord}}));
  // Japanese text is word text, up to the next ASCII symbol.
  EXPECT_EQ(Tokens(u"画像\u3000あ,b"),
            (T{{u"画像\u3000あ", kTokenWord}, {u",", kTokenSingle}, {u"b", kTokenWord}}));
  // White space alone yields no tokens.
  EXPECT_TRUE(Tokens(u"   \r\n\t").empty());
}

TEST(StreamWideString, SkipLineSteppsOverOneLineBreak) {
  struct Case {
    const char16_t* text;
    int result;
    uint32_t position;
  };
  // The result is 1 whenever the position ends at the end of the text, even after a break was
  // crossed as in "a\r\n". A \r\n or \n\r pair counts as one break, but "\r\r\n" stops after its
  // first \r.
  const Case cases[] = {
      {u"a\r\nb", 0, 3}, {u"a\r\n", 1, 3}, {u"a\n\rb", 0, 3}, {u"a\n\nb", 0, 2},
      {u"a\rb", 0, 2},   {u"abc", 1, 3},   {u"", 1, 0},       {u"\r\r\n", 0, 1},
  };
  for (const Case& c : cases) {
    EStreamWideString s(c.text);
    EXPECT_EQ(s.SkipLine(), c.result) << int(c.position);
    EXPECT_EQ(s.GetPosition(), c.position);
  }
}

TEST(StreamWideString, SpacesWordsAndSeparators) {
  EStreamWideString s(u"  Image\\a 01.bmp ,;x");
  EXPECT_EQ(Text(s.GetWord()), u"Image\\a");
  EXPECT_EQ(Text(s.GetWord()), u"01.bmp");
  EXPECT_EQ(s.SkipOneOf(u";"), 0);
  EXPECT_EQ(s.Peek(), u',');  // only the blank was consumed
  EXPECT_EQ(s.SkipOneOf(u";,"), u',');
  EXPECT_EQ(s.SkipOneOf(u";,"), u';');
  s.SkipToSpace();
  EXPECT_TRUE(s.IsAtEnd());
  // At the end SkipSpace returns 1; when a non-blank follows, it returns 0, as for t below.
  EXPECT_EQ(s.SkipSpace(), 1);
  EXPECT_EQ(s.SkipOneOf(u";"), 0);
  EXPECT_TRUE(s.GetWord().IsEmpty());

  EStreamWideString t(u" \t x");
  EXPECT_EQ(t.SkipSpace(), 0);
  EXPECT_EQ(t.Peek(), u'x');
}

TEST(StreamWideString, ClearLeavesASingleBlank) {
  EStreamWideString s(u"abc");
  s.GetWord();
  s.Clear();
  // Clear leaves one blank character, so the length is 1 while the stream still reads as at its
  // end.
  EXPECT_EQ(s.GetLength(), 1u);
  EXPECT_EQ(s.GetPosition(), 0u);
  EXPECT_TRUE(s.GetToken().IsEmpty());
  EXPECT_TRUE(s.IsAtEnd());
}

TEST(StreamWideString, IntegersWithRadixSuffixes) {
  struct Case {
    const char16_t* text;
    int32_t value;
    uint32_t position;  // after the read
  };
  // The suffixes h, o, b and t select bases 16, 8, 2 and 10. A sign may be followed by blanks. A
  // failed read leaves the position at 0, except for blanks that run to the end.
  const Case cases[] = {
      {u"0FFh", 255, 4},
      {u"17o", 15, 3},
      {u"101b", 5, 4},
      {u"12t", 12, 3},
      {u"-30", -30, 3},
      {u"+ 7,", 7, 3},
      {u" - 8", -8, 4},
      {u"12,34", 12, 2},
      {u"1.5", 1, 1},
      {u"x", 0, 0},       // no number: nothing consumed
      {u"  x", 0, 0},
      {u"FFh", 0, 0},     // a number starts with a decimal digit
      {u"1A", 0, 0},      // hexadecimal digits need the H
      {u"91o", 91, 3},    // 9 is no octal digit: decimal, the suffix still eaten
      {u"18o", 1, 1},     // the digit before the suffix is not checked
      {u"0FFFFFFFFFh", -1, 11},  // cut to 32 bits
      {u"   ", 0, 3},     // blanks up to the end stay skipped
      {u"-", 0, 0},
  };
  for (const Case& c : cases) {
    EStreamWideString s(c.text);
    EXPECT_EQ(s.GetInteger32(0), c.value) << std::string(c.text, c.text + s.GetLength());
    EXPECT_EQ(s.GetPosition(), c.position) << std::string(c.text, c.text + s.GetLength());
  }
  EStreamWideString big(u"0FFFFFFFFFh");
  // GetInteger keeps the full 64-bit value, where GetInteger32 gave -1.
  EXPECT_EQ(big.GetInteger(0), 0xFFFFFFFFFLL);
}

TEST(StreamWideString, GuessRadixLooksAheadOnly) {
  struct Case {
    const char16_t* text;
    int radix;
  };
  // -1 means no number starts here, and 0 means decimal with no suffix deciding. "21b" gives -1
  // because 2 is not a binary digit, and "a1" gives -1 because a number must start with a decimal
  // digit.
  const Case cases[] = {
      {u"10", 0},   {u"0FFh", 16}, {u"7o", 8},    {u"12T", 10},  {u"1011B", 2},
      {u"21b", -1}, {u".", -1},    {u".5", 0},    {u"5.", 0},    {u"1.2.3", 0},
      {u"0Fh", 16}, {u"9ah", 16},  {u"-3", 0},    {u"- ", -1},   {u"a1", -1},
  };
  for (const Case& c : cases) {
    EStreamWideString s(c.text);
    EXPECT_EQ(s.GuessRadix(), c.radix) << std::string(c.text, c.text + s.GetLength());
    EXPECT_EQ(s.GetPosition(), 0u);
  }
  EStreamWideString s(u"101");
  // Passing 2 forces binary, so "101" reads as 5 without a suffix.
  EXPECT_EQ(s.GetInteger(2), 5);
  EXPECT_EQ(s.GetPosition(), 3u);
}

TEST(StreamWideString, LoadAnsiTextFromTheFilePosition) {
  // "skip" takes four bytes, so seeking to 4 makes the loader start at '#'.
  const std::string sjis = platform::Utf8ToAnsi("skip#画像:1;\r\n");
  EMemoryFile file;
  ASSERT_EQ(file.Create(0), 0);
  file.Write(sjis.data(), static_cast<uint32_t>(sjis.size()));
  file.Seek(4, kSeekBegin);

  EStreamWideString s(u"old");
  s.GetWord();
  // Loading returns 0 on success, replaces the old text and resets the position to 0.
  EXPECT_EQ(s.LoadAnsiText(&file), 0);
  EXPECT_EQ(Text(s), u"#画像:1;\r\n");
  EXPECT_EQ(s.GetPosition(), 0u);
}

// A file that delivers fewer bytes than its length promises.
class ShortFile : public EMemoryFile {
 public:
  uint32_t Read(void* buffer, uint32_t count) override {
    // Every read comes back one byte short of the request.
    return EMemoryFile::Read(buffer, count > 0 ? count - 1 : 0);
  }
};

TEST(StreamWideString, ShortReadLeavesTheTextAlone) {
  ShortFile file;
  ASSERT_EQ(file.Create(16), 0);
  file.Write("#a:1;", 5);
  file.Seek(0, kSeekBegin);
  EStreamWideString s(u"kept");
  // A short read makes LoadAnsiText return 1 and keep the earlier text.
  EXPECT_EQ(s.LoadAnsiText(&file), 1);
  EXPECT_EQ(Text(s), u"kept");
}

}  // namespace
