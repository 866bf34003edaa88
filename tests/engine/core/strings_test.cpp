/*
 * Tests the narrow EString and the wide EWideString. It covers capacity growth, empty and null
 * texts, copies, concatenation, comparison, number formatting, lower-casing that respects
 * double-byte characters, the directory part of a path, and conversion between the ANSI code page
 * and UTF-16. The capacities checked here, apart from FromDecimal's, fit length + length / 2 + 1
 * with integer division. That rule is applied when a string is built and again when an append
 * makes the length reach the capacity.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/strings.h"
#include "platform/codepage.h"

namespace {

// Using GetText together with GetLength keeps every byte exactly, including bytes above 0x7F.
std::string Bytes(const EString& s) { return std::string(s.GetText(), s.GetLength()); }

TEST(Strings, CapacityGrowsWhenAnAppendReachesIt) {
  EString s("0123456789");
  EXPECT_EQ(s.GetLength(), 10u);
  EXPECT_EQ(s.GetCapacity(), 16u);
  s += "abcde";  // 15 < 16: stays
  EXPECT_EQ(s.GetCapacity(), 16u);
  // Growth happens only when the length reaches the capacity: 15 stays under 16, and at 16 the
  // capacity becomes 16 + 8 + 1 = 25.
  s += "f";  // 16 reaches the capacity
  EXPECT_EQ(s.GetLength(), 16u);
  EXPECT_EQ(s.GetCapacity(), 25u);
  EXPECT_EQ(Bytes(s), "0123456789abcdef");

  EWideString w(u"0123456789");
  EXPECT_EQ(w.GetCapacity(), 16u);
  w += u"abcdef";
  EXPECT_EQ(w.GetCapacity(), 25u);
  EXPECT_EQ(w.Compare(u"0123456789abcdef"), 0);
}

TEST(Strings, EmptyAndNullTexts) {
  EString none;
  // A default string holds no buffer, yet GetText still gives an empty text.
  EXPECT_EQ(none.GetBuffer(), nullptr);
  EXPECT_STREQ(none.GetText(), "");
  EString fromNull(static_cast<const char*>(nullptr));
  EXPECT_EQ(fromNull.GetBuffer(), nullptr);
  EString fromEmpty("");
  // An empty text gets capacity 0 + 0 + 1 = 1.
  EXPECT_EQ(fromEmpty.GetCapacity(), 1u);
  EXPECT_EQ(none.Compare(""), 0);
  EXPECT_EQ(none.Compare(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(fromEmpty.Compare(none), 0);

  // A conversion from nothing still gets a one-character buffer.
  EString narrow(static_cast<const char16_t*>(nullptr));
  EXPECT_NE(narrow.GetBuffer(), nullptr);
  EXPECT_EQ(narrow.GetCapacity(), 1u);
  EXPECT_EQ(narrow.GetLength(), 0u);
}

TEST(Strings, CopiesKeepTheSourceCapacity) {
  EString s("0123456789");
  s += "abcdef";  // capacity 25
  EString copy(s);
  EXPECT_EQ(copy.GetCapacity(), 25u);
  EString assigned("x");
  assigned = s;
  EXPECT_EQ(assigned.GetCapacity(), 25u);
  EXPECT_EQ(Bytes(assigned), Bytes(s));
  EXPECT_NE(assigned.GetBuffer(), s.GetBuffer());

  assigned = assigned.GetText();  // its own buffer: nothing happens
  EXPECT_EQ(Bytes(assigned), "0123456789abcdef");
  EXPECT_EQ(assigned.GetCapacity(), 25u);
}

TEST(Strings, ConcatenationCopiesTheLeftSideThenGrows) {
  EString left("abcd");  // capacity 7
  // left + "ef" copies left with capacity 7, and the length 6 stays under it.
  EXPECT_EQ((left + "ef").GetCapacity(), 7u);
  EString grown = left + "efg";  // length 7 reaches 7
  EXPECT_EQ(Bytes(grown), "abcdefg");
  EXPECT_EQ(grown.GetCapacity(), 11u);
  EXPECT_EQ(Bytes("xy" + left), "xyabcd");
  EXPECT_EQ(("xy" + left).GetCapacity(), 10u);  // 2 -> 4, then 6 -> 10
  EXPECT_EQ(Bytes(left + left), "abcdabcd");

  EString self("ab");
  // Appending a string to itself must read the source before the buffer grows: "ab" becomes
  // "abab", then appending its own text from the second character adds "bab".
  self += self;
  self += self.GetText() + 1;
  EXPECT_EQ(Bytes(self), "ababbab");
}

TEST(Strings, ComparisonIsByUnsignedCodeUnits) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // The result is the difference of the first unsigned code units that differ, and a null text
  // compares like an empty one.
  const Case cases[] = {
      {"abc", "abc", 0},
      {"abc", "abd", 'c' - 'd'},
      {"ab", "abc", -'c'},  // the shorter text has a 0 after its end
      {"abc", "ab", 'c'},
      {nullptr, "", 0},
      {nullptr, "a", -'a'},
      {"\x82\xA0", "a", 0x82 - 'a'},  // a Shift_JIS byte sorts above ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(yamCompareText(c.a, c.b), c.expected) << (c.a ? c.a : "(null)") << " " << c.b;
    EXPECT_EQ(EString(c.a).Compare(c.b), c.expected);
  }
  EXPECT_EQ(EWideString(u"\u3042").Compare(u"a"), 0x3042 - 'a');
}

TEST(Strings, DecimalAndHexadecimalNumbers) {
  struct Case {
    bool hex;
    int64_t value;
    int32_t width;
    const char* expected;
  };
  // The width pads with zeros, with the sign counted in it, and decimals are cut to the last width
  // digits; 0 or a negative width gives every digit.
  const Case cases[] = {
      {false, -5, 3, "-05"},
      {false, -5, 0, "-5"},
      {false, 0, 0, "0"},
      {false, 42, 5, "00042"},
      {false, 12345, 3, "345"},  // exactly the width
      {false, INT32_MIN, 0, "-2147483648"},
      {false, INT32_MAX, -1, "2147483647"},
      {true, 26, 0, "1A"},
      {true, 0, 0, "0"},
      {true, 0xABCDEF, 8, "00ABCDEF"},
      {true, 0xFFFFFFFF, 0, "FFFFFFFF"},
  };
  for (const Case& c : cases) {
    EString s = c.hex ? EString::FromHex(static_cast<uint32_t>(c.value), c.width)
                      : EString::FromDecimal(static_cast<int32_t>(c.value), c.width);
    EXPECT_EQ(Bytes(s), c.expected) << c.value << " width " << c.width;
  }
  // This capacity does not follow the length rule; it is at least 16 even for one digit.
  EXPECT_GE(EString::FromDecimal(7, 0).GetCapacity(), 16u);
}

TEST(Strings, LowerCaseLeavesTrailBytesAlone) {
  // "ア" is 83 41 in Shift_JIS: its trail byte is an 'A'.
  EString s("\x83\x41" "ABC\x83\x5A" "z");
  s.MakeLower();
  EXPECT_EQ(Bytes(s), "\x83\x41" "abc\x83\x5A" "z");
  EString keyword("SetImageMAX");
  keyword.MakeLower();
  EXPECT_EQ(Bytes(keyword), "setimagemax");
}

TEST(Strings, DirectoryPart) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\Game\\Data\\a.txt", "C:\\Game\\Data\\"},
      {"Image/a01.bmp", "Image/"},
      {"a.txt", ""},
      {"", ""},
      {"dir\\", "dir\\"},
      // "表" is 95 5C: its trail byte is a backslash, not a separator.
      {"dir\\\x95\x5C.txt", "dir\\"},
      {"\x95\x5C", ""},
  };
  // The path is cut after the last '/' or '\' that is not a trail byte; with no separator the
  // result is empty.
  for (const Case& c : cases)
    EXPECT_EQ(Bytes(EString(c.path).GetDirectory()), c.expected) << c.path;
}

TEST(Strings, CodePageRoundTrip) {
  // "画像\データ.txt" written in Shift_JIS.
  const std::string sjis = platform::Utf8ToAnsi("画像\\データ.txt");
  ASSERT_FALSE(sjis.empty());
  EString narrow(sjis.c_str());
  EWideString wide(narrow);
  EXPECT_EQ(wide.Compare(u"画像\\データ.txt"), 0);
  // 10 UTF-16 units give 10 + 5 + 1 = 16.
  EXPECT_EQ(wide.GetCapacity(), 10u + 5u + 1u);  // 10 characters
  EString back(wide);
  EXPECT_EQ(Bytes(back), sjis);
  EXPECT_EQ(back.GetCapacity(), 15u + 7u + 1u);  // 15 bytes

  // The count 2 limits the conversion to the first two wide characters.
  EXPECT_EQ(Bytes(EString(u"あいう", 2)), platform::Utf8ToAnsi("あい"));
  EXPECT_EQ(Bytes(EString::FromUtf8("行目")), platform::Utf8ToAnsi("行目"));
  EXPECT_EQ(EWideString(sjis.c_str()).Compare(wide), 0);
}

}  // namespace
