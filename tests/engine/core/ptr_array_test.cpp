/*
 * Tests EPtrArray, a growable array of void pointers, and EOwningPtrArray, which deletes its
 * elements when it is destroyed. The array cases fix the growth rule: capacity rounds by the
 * stored step or, with none stored, by half the count. They also cover null filling when writing
 * or inserting past the end, clipping of InsertArray and RemoveAt ranges, and inserting an array
 * into itself. The owning cases check that each element is deleted exactly once, last first, even
 * when destructors take other elements out of the same array.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/core/ptr_array.h"

namespace {

// Sixteen distinct addresses to store; only their identity matters.
int gSlot[16];
void* P(int i) { return &gSlot[i]; }

// Copies the elements out through GetAt, so a whole array compares in one expectation.
std::vector<void*> Items(const EPtrArray& array) {
  std::vector<void*> items;
  for (int32_t i = 0; i < array.GetCount(); ++i) items.push_back(array.GetAt(i));
  return items;
}

TEST(PtrArray, SetAtBeyondTheEndFillsWithNone) {
  EPtrArray array;
  array.SetAt(5, P(5));
  EXPECT_EQ(array.GetCount(), 6);
  EXPECT_EQ(array.GetCapacity(), 7);  // step 1 on an empty array
  EXPECT_EQ(Items(array), (std::vector<void*>{nullptr, nullptr, nullptr, nullptr, nullptr, P(5)}));
  // Reads outside 0 to count - 1 return null.
  EXPECT_EQ(array.GetAt(6), nullptr);
  EXPECT_EQ(array.GetAt(-1), nullptr);
}

TEST(PtrArray, AutomaticGrowthStepIsHalfTheCount) {
  EPtrArray array;
  array.SetSize(10);
  array.Reserve(10);  // exactly the count: the block is full
  ASSERT_EQ(array.GetCapacity(), 10);
  // With no stored step, the step is half the new count, 11 / 2 = 5, and capacity rounds up to a
  // multiple of it.
  array.SetSize(11);
  EXPECT_EQ(array.GetCapacity(), 15);  // 11 + 5 - 11 % 5
  EXPECT_EQ(array.GetAt(10), nullptr);
}

TEST(PtrArray, StoredGrowthStepRoundsTheCapacity) {
  EPtrArray array;
  array.SetSize(3, 8);
  EXPECT_EQ(array.GetGrowthStep(), 8);
  EXPECT_EQ(array.GetCapacity(), 8);  // 3 + 8 - 3
  array.SetSize(9);
  EXPECT_EQ(array.GetCapacity(), 16);  // 9 + 8 - 1
  array.SetSize(4);                    // shrinking keeps the block
  EXPECT_EQ(array.GetCapacity(), 16);
  array.Reserve(2);  // below the count: ignored
  EXPECT_EQ(array.GetCapacity(), 16);
  array.Reserve(5);
  // Reserve above the count sets the capacity exactly, even below the current one, so 16 shrinks
  // to 5.
  EXPECT_EQ(array.GetCapacity(), 5);
}

TEST(PtrArray, InsertMovesTheTailUp) {
  EPtrArray array;
  array.Add(P(0));
  array.Add(P(2));
  array.InsertAt(1, P(1));
  // Inserting at 0 shifts every element up by one.
  array.InsertAt(0, P(9));
  EXPECT_EQ(Items(array), (std::vector<void*>{P(9), P(0), P(1), P(2)}));
  array.InsertAt(6, P(6));  // beyond the end: the gap holds none
  EXPECT_EQ(Items(array), (std::vector<void*>{P(9), P(0), P(1), P(2), nullptr, nullptr, P(6)}));
}

TEST(PtrArray, InsertArrayClipsToTheSource) {
  EPtrArray source;
  for (int i = 0; i < 4; ++i) source.Add(P(i));

  struct Case {
    int32_t index, first, count;
    std::vector<void*> expected;
  };
  // A count of -1 means through the end of the source, and a range longer than the source is cut
  // at its end. An index past the target's end leaves a null gap.
  const Case cases[] = {
      {1, 2, -1, {P(10), P(2), P(3), P(11)}},           // to the end of the source
      {0, 1, 9, {P(1), P(2), P(3), P(10), P(11)}},      // count clipped
      {2, 0, 2, {P(10), P(11), P(0), P(1)}},            // at the end
      {3, 3, 1, {P(10), P(11), nullptr, P(3)}},         // beyond the end
      {1, 4, -1, {P(10), P(11)}},                       // first past the source: nothing
  };
  for (const Case& c : cases) {
    EPtrArray target;
    target.Add(P(10));
    target.Add(P(11));
    // Each case starts from a fresh two-element target, so the expected lists show source items
    // and null gaps around P(10) and P(11).
    target.InsertArray(c.index, source, c.first, c.count);
    EXPECT_EQ(Items(target), c.expected) << c.index << " " << c.first << " " << c.count;
  }
}

TEST(PtrArray, InsertArrayIntoItself) {
  EPtrArray array;
  for (int i = 0; i < 3; ++i) array.Add(P(i));
  // The three original elements are inserted, not the shifted ones: P(0) stays first, P(0), P(1)
  // and P(2) follow, then the old P(1) and P(2).
  array.InsertArray(1, array, 0);
  EXPECT_EQ(Items(array), (std::vector<void*>{P(0), P(0), P(1), P(2), P(1), P(2)}));
}

TEST(PtrArray, RemoveClipsAndIgnoresOutOfRange) {
  EPtrArray array;
  for (int i = 0; i < 5; ++i) array.Add(P(i));
  array.RemoveAt(1);
  EXPECT_EQ(Items(array), (std::vector<void*>{P(0), P(2), P(3), P(4)}));
  // A count past the end removes through the end: from index 2 of four elements, two go.
  array.RemoveAt(2, 10);
  EXPECT_EQ(Items(array), (std::vector<void*>{P(0), P(2)}));
  // Index 2 equals the count, so nothing is removed.
  array.RemoveAt(2);
  EXPECT_EQ(array.GetCount(), 2);
  array.RemoveAll();
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetCapacity(), 0);
  // RemoveAll releases the block itself, not just the count.
  EXPECT_EQ(array.GetItems(), nullptr);
}

// An element whose destructor may take other elements out of the array it
// lives in (deleting those itself), as sources that unregister each other do.
struct Member {
  // Shared tally of how many times each id was deleted.
  std::map<int, int>* deletions;
  EOwningPtrArray<Member>* owner;
  int id;
  std::vector<int> takesAlong;  // ids removed from the array and deleted here
  bool unregisters;             // takes itself out of the array as well

  ~Member() {
    ++(*deletions)[id];
    // Each id is searched for afresh, since earlier removals shift the indices.
    for (int other : takesAlong) {
      for (int32_t i = 0; i < owner->GetCount(); ++i) {
        Member* m = owner->GetAt(i);
        if (m && m->id == other) {
          // The element leaves the array before it is deleted, and its own destructor may remove
          // further elements in turn.
          owner->RemoveAt(i);
          delete m;
          break;
        }
      }
    }
    if (unregisters) {
      int32_t self = owner->Find(this);
      // The lookup fails when another element's destructor has already removed this one before
      // deleting it.
      if (self >= 0) owner->RemoveAt(self);
    }
  }
};

TEST(OwningPtrArray, DeletesEveryElementOnceWhileElementsRemoveOthers) {
  struct Case {
    const char* name;
    int size;
    std::map<int, std::vector<int>> takesAlong;
  };
  const Case cases[] = {
      {"independent", 4, {}},
      {"last takes the first", 4, {{3, {0}}}},
      {"last takes the three below it", 5, {{4, {0, 1, 2}}}},
      {"middle takes its neighbours", 5, {{2, {1, 3}}}},
      {"chain", 4, {{3, {2}}, {2, {1}}}},
  };
  for (const Case& c : cases) {
    for (bool unregisters : {false, true}) {
      std::map<int, int> deletions;
      {
        EOwningPtrArray<Member> array;
        for (int i = 0; i < c.size; ++i) {
          auto* m = new Member{&deletions, &array, i, {}, unregisters};
          auto found = c.takesAlong.find(i);
          if (found != c.takesAlong.end()) m->takesAlong = found->second;
          array.Add(m);
        }
        array.SetAt(c.size + 1, nullptr);  // a null entry is skipped
      }
      // Every created id must appear in the tally, and the loop below requires each to appear
      // exactly once, whether the array or another element deleted it.
      ASSERT_EQ(static_cast<int>(deletions.size()), c.size) << c.name << " " << unregisters;
      for (const auto& [id, times] : deletions)
        EXPECT_EQ(times, 1) << c.name << " " << unregisters << " element " << id;
    }
  }
}

TEST(OwningPtrArray, DeletesLastFirst) {
  std::vector<int> order;
  struct Logged {
    std::vector<int>* order;
    int id;
    ~Logged() { order->push_back(id); }
  };
  {
    EOwningPtrArray<Logged> array;
    for (int i = 0; i < 3; ++i) array.Add(new Logged{&order, i});
  }
  // Destruction runs from the last index down to the first.
  EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

}  // namespace
