#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace platform {
namespace {

struct TextCase {
  const char* name;
  std::string ansi;
  std::string utf8;
};

// Texts in both encodings: the code page 932 bytes are written out so a
// trail byte of 0x5C or 0x40 is plain to see.
const TextCase kTexts[] = {
    {"ascii", "Image\\a01.qvi ~", "Image\\a01.qvi ~"},
    {"katakana", "\x83\x47\x83\x89\x81\x5B", "エラー"},
    {"kanji_and_kana", "\x95\xB6\x96\x40\x83\x47\x83\x89\x81\x5B", "文法エラー"},
    {"ideographic_spaces_and_symbols",
     "\x81\x9F\x81\x40\x97\xE1\x8A\x4F\x83\x47\x83\x89\x81\x5B\x8F\xEE\x95\xF1\x81\x40\x81\x9F",
     "◆　例外エラー情報　◆"},
    {"trail_byte_5C", "\x95\x5C\x8E\xA6\\\x83\x5C\x94\x5C\x8F\x5C", "表示\\ソ能十"},
    {"half_width_katakana", "\xB1\xB2\xB3\xB4\xB5\xDF\xA1", "ｱｲｳｴｵﾟ｡"},
    {"mixed_widths", "\x8A\xBF\x8E\x9A\xC3\xBD\xC4.txt", "漢字ﾃｽﾄ.txt"},
    // The desktop's code page, not plain Shift_JIS: a full-width tilde and
    // the NEC circled digits.
    {"vendor_characters", "\x81\x60\x87\x40", "～①"},
    {"empty", "", ""},
};

class CodePageTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(CodePageTextTest, ConvertsBothWays) {
  const TextCase& text = GetParam();
  EXPECT_EQ(AnsiToUtf8(text.ansi), text.utf8);
  EXPECT_EQ(Utf8ToAnsi(text.utf8), text.ansi);
  const std::u16string wide = AnsiToWide(text.ansi);
  EXPECT_EQ(wide, Utf8ToWide(text.utf8));
  EXPECT_EQ(WideToAnsi(wide), text.ansi);
  EXPECT_EQ(WideToUtf8(wide), text.utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, CodePageTextTest, testing::ValuesIn(kTexts),
                         [](const testing::TestParamInfo<TextCase>& param) {
                           return std::string(param.param.name);
                         });

bool IsTrailByte(int byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// Rows where the code page has a second code for a character found
// elsewhere (NEC row 13 and the two sets of IBM extensions); converting
// back gives the preferred code, which must stand for the same character.
bool HasDuplicateCodes(int lead) {
  return lead == 0x87 || lead == 0xED || lead == 0xEE || lead >= 0xFA;
}

TEST(CodePageTest, EveryDoubleByteCharacterRoundTrips) {
  int characters = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsAnsiLeadByte(static_cast<uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsTrailByte(trail)) continue;
      const std::string ansi{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string wide = AnsiToWide(ansi);
      ASSERT_EQ(wide.size(), 1u) << std::hex << lead << " " << trail;
      if (wide[0] == u'\u30FB' && ansi != "\x81\x45") continue;  // no character there
      ++characters;
      const std::string back = WideToAnsi(wide);
      if (HasDuplicateCodes(lead)) {
        EXPECT_EQ(AnsiToWide(back), wide) << std::hex << lead << " " << trail;
      } else {
        EXPECT_EQ(back, ansi) << std::hex << lead << " " << trail;
      }
    }
  }
  // JIS X 0208 alone has 6879 characters; far fewer means the converter is
  // missing and only ASCII and half-width katakana are converted.
  EXPECT_GT(characters, 6879);
}

struct InvalidAnsiCase {
  const char* name;
  std::string ansi;
  std::u16string wide;
};

const InvalidAnsiCase kInvalidAnsi[] = {
    {"unused_single_bytes", "\x80\xA0\xFD\xFE\xFF", u"\u30FB\u30FB\u30FB\u30FB\u30FB"},
    {"lead_byte_at_end", "ab\x81", u"ab\u30FB"},
    // The byte after a lead byte that cannot be a trail byte starts afresh.
    {"lead_byte_before_space", "\x81 A", u"\u30FB A"},
    {"lead_byte_before_control", "\x95\x0A\x95\x7F", u"\u30FB\n\u30FB\x7F"},
    // A well-formed pair the code page has no character for is one bad
    // character.
    {"unassigned_pair", "\x85\x40x", u"\u30FBx"},
    {"control_bytes_kept", std::string("\x00\x1F\x7F", 3), std::u16string(u"\0\x1F\x7F", 3)},
};

class InvalidAnsiTest : public testing::TestWithParam<InvalidAnsiCase> {};

TEST_P(InvalidAnsiTest, BecomesDefaultCharacterAndResyncs) {
  EXPECT_EQ(AnsiToWide(GetParam().ansi), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(Bytes, InvalidAnsiTest, testing::ValuesIn(kInvalidAnsi),
                         [](const testing::TestParamInfo<InvalidAnsiCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(CodePageTest, WideCharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(WideToAnsi(u"caf\u00E9"), "caf?");
  // A surrogate pair is one character, a lone surrogate is one bad unit.
  EXPECT_EQ(WideToAnsi(u"a\U0001F600b"), "a?b");
  EXPECT_EQ(WideToAnsi(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}), "a?b?");
  EXPECT_EQ(WideToAnsi(std::u16string{u'\u8868', char16_t(0xD83D)}), "\x95\x5C?");
}

TEST(CodePageTest, Utf8AndUtf16ConvertSupplementaryCharacters) {
  EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(WideToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(CodePageTest, BrokenUtf8BecomesReplacementCharacters) {
  // Truncated sequence, stray continuation byte, overlong form, encoded
  // surrogate: each is replaced and the text after it survives.
  EXPECT_EQ(Utf8ToWide("\xE3\x81"
                       "A"),
            u"\uFFFDA");
  EXPECT_EQ(Utf8ToWide("\x80"
                       "B"),
            u"\uFFFDB");
  EXPECT_EQ(Utf8ToWide("\xE0\x80\xAF"
                       "C"),
            u"\uFFFDC");
  EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"
                       "D"),
            u"\uFFFDD");
  EXPECT_EQ(Utf8ToWide("\xF4\x90\x80\x80"), u"\uFFFD");
  EXPECT_EQ(WideToUtf8(std::u16string{char16_t(0xDC00), u'E'}),
            "\xEF\xBF\xBD"
            "E");
}

TEST(CodePageTest, LeadByteRanges) {
  struct {
    uint8_t byte;
    bool lead;
  } const cases[] = {{0x00, false}, {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true},
                     {0x9F, true},  {0xA0, false}, {0xA1, false}, {0xDF, false}, {0xE0, true},
                     {0xFC, true},  {0xFD, false}, {0xFF, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsAnsiLeadByte(c.byte), c.lead) << std::hex << int(c.byte);
  }
}

TEST(CodePageTest, ConvertsOnOtherThreads) {
  std::string fromThread;
  std::thread worker([&] { fromThread = AnsiToUtf8("\x95\x5C\x8E\xA6"); });
  worker.join();
  EXPECT_EQ(fromThread, "表示");
}

}  // namespace
}  // namespace platform
