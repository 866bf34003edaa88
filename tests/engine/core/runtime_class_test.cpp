/*
 * Checks the engine's name-based type queries GetClassName, IsKindOf and DynamicCast on YAMObject,
 * and the yam_cast helper. A single inheritance chain must answer for every ancestor name and for
 * no other name. A class with two engine bases must hand back the address of the matching base
 * part, and for the second base that address differs from the object's own. Name matching is exact
 * and case-sensitive, and empty or null names match nothing.
 */
#include <gtest/gtest.h>

#include "engine/core/ptr_array.h"
#include "engine/core/stream_wide_string.h"
#include "engine/core/yam_object.h"

namespace {

class TestSource : public YAMObject {
  YAM_RUNTIME_CLASS(TestSource, YAMObject)

 public:
  int sourceValue = 1;
};

class TestSink : public YAMObject {
  YAM_RUNTIME_CLASS(TestSink, YAMObject)

 public:
  int sinkValue = 2;
};

// Two engine bases: the second base's part lies at another address.
class TestPipe : public TestSource, public TestSink {
  YAM_RUNTIME_CLASS2(TestPipe, TestSource, TestSink)
};

TEST(RuntimeClass, SingleChainAnswersForEveryAncestor) {
  EStreamWideString stream;
  YAMObject& object = stream;
  EXPECT_STREQ(object.GetClassName(), "EStreamWideString");
  for (const char* name : {"EStreamWideString", "EWideString", "YAMObject"}) {
    EXPECT_EQ(object.IsKindOf(name), 1) << name;
    // With a single chain every part starts at the stream's own address, so each successful cast
    // returns &stream.
    EXPECT_EQ(object.DynamicCast(name), static_cast<void*>(&stream)) << name;
  }
  // The list covers a sibling class, an unrelated class, a wrong letter case, an empty name and a
  // longer name that shares a prefix with the real one.
  for (const char* name : {"EString", "EPtrArray", "yamobject", "", "EStreamWideStringX"}) {
    EXPECT_EQ(object.IsKindOf(name), 0) << name;
    EXPECT_EQ(object.DynamicCast(name), nullptr) << name;
  }
  EXPECT_EQ(object.IsKindOf(nullptr), 0);
}

TEST(RuntimeClass, StringBaseAddsNoNameOfItsOwn) {
  EString text("a");
  EXPECT_STREQ(text.GetClassName(), "EString");
  EXPECT_EQ(text.IsKindOf("EString"), 1);
  EXPECT_EQ(text.IsKindOf("EWideString"), 0);
}

TEST(RuntimeClass, TwoBasesCastToTheRightPart) {
  TestPipe* pipe = new TestPipe;
  ASSERT_NE(pipe, nullptr);
  TestSink* sinkPart = pipe;
  TestSource* sourcePart = pipe;
  // This guarantees that pointer adjustment is really exercised: if both parts shared an address,
  // a cast returning the wrong part would still pass.
  ASSERT_NE(static_cast<void*>(sinkPart), static_cast<void*>(sourcePart));

  EXPECT_STREQ(sinkPart->GetClassName(), "TestPipe");
  EXPECT_EQ(sinkPart->IsKindOf("TestPipe"), 1);
  EXPECT_EQ(sinkPart->IsKindOf("TestSource"), 1);
  EXPECT_EQ(sinkPart->IsKindOf("TestSink"), 1);
  EXPECT_EQ(sinkPart->IsKindOf("YAMObject"), 1);
  EXPECT_EQ(sinkPart->IsKindOf("EPtrArray"), 0);

  // Asked through the sink part, the most derived name must give the start of the whole object,
  // not sinkPart.
  EXPECT_EQ(sinkPart->DynamicCast("TestPipe"), static_cast<void*>(pipe));
  EXPECT_EQ(sinkPart->DynamicCast("TestSource"), static_cast<void*>(sourcePart));
  EXPECT_EQ(sinkPart->DynamicCast("TestSink"), static_cast<void*>(sinkPart));
  EXPECT_EQ(sourcePart->DynamicCast("Unrelated"), nullptr);

  // The cast starts from the source part and crosses to the sibling sink part; reading sinkValue
  // confirms that the result points at a real TestSink part.
  auto* sink = yam_cast<TestSink>(static_cast<TestSource*>(pipe), "TestSink");
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->sinkValue, 2);

  // Deleting through the second base frees the whole object.
  delete sinkPart;
}

TEST(RuntimeClass, CastOfNullIsNull) {
  // A null object must give null rather than be called through.
  EXPECT_EQ(yam_cast<EPtrArray>(static_cast<YAMObject*>(nullptr), "EPtrArray"), nullptr);
}

}  // namespace
