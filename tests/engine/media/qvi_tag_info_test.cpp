/*
 * Checks how QVITagInfo splits description text into named tags, which lines end a value and how
 * '#' is escaped. It also covers lookups by name and by index, and whether text from
 * ComposeQVIDescription parses back to the same tags.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/media/qvi_tag_info.h"

namespace {

std::u16string ValueOf(const QVITagInfo& info, const char16_t* name) {
  const EWideString* value = info.FindTag(name);
  return value ? std::u16string(value->GetView()) : u"(missing)";
}

// Text after the name on a tag line is ignored. A doubled '#' at the start of a line stands for
// one literal '#'. A blank line and the last line break before the next tag are not part of the
// value.
TEST(QVITagInfoTest, SplitsTagsWithContinuationAndEscapedLines) {
  QVITagInfo info;
  info.CreateTagInfo(EWideString(
      u"#title ignored rest\r\n  word\r\n##second\r\n\r\n#rewind-point\r\n44100\r\n"));
  ASSERT_EQ(info.GetCount(), 2);
  EXPECT_EQ(ValueOf(info, u"title"), u"  word\r\n#second");
  EXPECT_EQ(ValueOf(info, u"rewind-point"), u"44100");
  EXPECT_EQ(info.GetRewindPoint(), 44100);
  EXPECT_EQ(std::u16string(info.FindTag(kQVITagTitle)->GetView()), u"  word\r\n#second");
}

// Text whose first character is not '#' is kept whole and untrimmed as a single comment tag.
TEST(QVITagInfoTest, TextWithoutLeadingHashIsOneComment) {
  QVITagInfo info;
  info.CreateTagInfo(EWideString(u" #title\r\nx\r\n"));
  ASSERT_EQ(info.GetCount(), 1);
  EXPECT_EQ(ValueOf(info, u"comment"), u" #title\r\nx\r\n");
  EXPECT_EQ(info.FindTag(kQVITagTitle), nullptr);
  EXPECT_EQ(info.GetRewindPoint(), 0);
}

// Names match exactly, with no prefix matching or case folding, and among duplicates the earliest
// is found.
TEST(QVITagInfoTest, LookupRules) {
  QVITagInfo info;
  info.CreateTagInfo(EWideString(u"#genre\r\nfirst\r\n#genre\r\nsecond\r\n#Genre\r\nthird"));
  EXPECT_EQ(ValueOf(info, u"genre"), u"first");  // the first one wins
  EXPECT_EQ(ValueOf(info, u"Genre"), u"third");  // exact case
  EXPECT_EQ(ValueOf(info, u"genr"), u"(missing)");
  EXPECT_EQ(info.FindTag(99), nullptr);
  // A new text replaces every tag.
  info.CreateTagInfo(EWideString(u"#track\r\n3"));
  EXPECT_EQ(info.GetCount(), 1);
  EXPECT_EQ(ValueOf(info, u"genre"), u"(missing)");
}

TEST(QVITagInfoTest, NameAndLineEdges) {
  QVITagInfo info;
  // Blanks before the name are skipped; a tag at the very end has an empty
  // value; lone line feeds end lines as well.
  info.CreateTagInfo(EWideString(u"#  hot-spot\n12,34\n#words"));
  ASSERT_EQ(info.GetCount(), 2);
  EXPECT_EQ(ValueOf(info, u"hot-spot"), u"12,34");
  EXPECT_EQ(ValueOf(info, u"words"), u"");
}

// A trailing H reads the number as hexadecimal, so 1000H gives 4096.
TEST(QVITagInfoTest, RewindPointHonoursRadixSuffix) {
  QVITagInfo info;
  info.CreateTagInfo(EWideString(u"#rewind-point\r\n1000H\r\n"));
  EXPECT_EQ(info.GetRewindPoint(), 0x1000);
}

TEST(QVITagInfoTest, KnownNamesByIndex) {
  const char16_t* names[] = {u"title",   u"vocal-player", u"composer",   u"arranger", u"source",
                             u"track",   u"release-date", u"genre",      u"rewind-point",
                             u"hot-spot", u"resolution",  u"comment",    u"words"};
  // Checks the index order of the known names; indexes outside 0 to kQVIKnownTagCount - 1 give
  // null.
  for (int i = 0; i < kQVIKnownTagCount; ++i) {
    EXPECT_EQ(std::u16string(QVIKnownTagName(i)), std::u16string(names[i]));
  }
  EXPECT_EQ(QVIKnownTagName(kQVIKnownTagCount), nullptr);
  EXPECT_EQ(QVIKnownTagName(-1), nullptr);
}

// Composing puts an extra '#' before every value line that starts with '#', writes an empty value
// as the bare name line and ends every line with CR LF.
TEST(QVITagInfoTest, ComposedDescriptionReadsBack) {
  QVITag title;
  title.name = u"title";
  title.value = u"#1 hit\r\n  indented\r\n##two";
  QVITag empty;
  empty.name = u"source";
  QVITag rewind;
  rewind.name = u"rewind-point";
  rewind.value = u"88200";
  const QVITag* tags[] = {&title, &empty, &rewind};
  const EWideString text = ComposeQVIDescription(tags, 3);
  EXPECT_EQ(std::u16string(text.GetView()),
            u"#title\r\n##1 hit\r\n  indented\r\n###two\r\n#source\r\n#rewind-point\r\n88200\r\n");
  QVITagInfo info;
  info.CreateTagInfo(text);
  ASSERT_EQ(info.GetCount(), 3);
  EXPECT_EQ(ValueOf(info, u"title"), u"#1 hit\r\n  indented\r\n##two");
  EXPECT_EQ(ValueOf(info, u"source"), u"");
  EXPECT_EQ(info.GetRewindPoint(), 88200);
}

}  // namespace
