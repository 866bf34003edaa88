/*
 * Tests CDrawList on its own, with no frame buffer attached: requests are posted with AddRequest,
 * ordered by SortRequests and walked with GetFirst and GetNext. The sort is a particular unstable
 * quicksort on the unsigned key, so equal keys come out in that quicksort's own order. A
 * step-by-step reference copy of it gives the expected order for random inputs with long runs of
 * equal keys. Other tests check that AddRequest stores each argument and copies polygon points,
 * and that DrawAll without a frame buffer frees every request.
 */
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "game/frame/draw_list.h"
#include "platform/message_box.h"

namespace {

// Collects the image field in list order; the tests post each request's index as its image, so
// this reads back the order.
std::vector<int32_t> Images(const CDrawList& list) {
  std::vector<int32_t> images;
  for (const CDrawRequest* r = list.GetFirst(); r != nullptr; r = list.GetNext(r))
    images.push_back(r->image);
  return images;
}

CDrawRequest* Add(CDrawList& list, int32_t image, uint32_t key, const int32_t* points = nullptr,
                  int32_t count = 0) {
  // Every argument apart from the image, the key and the optional points is fixed filler; the
  // polygon colour is 0xFF00FF00.
  return list.AddRequest(image, key, 1, 2, 3, 4, nullptr, 5, 0x10203, 6, 0.0, 0.0, 7.0, 8, 1.0,
                         1.0, 9.0, points, count, 0xFF00FF00);
}

TEST(DrawList, SortsByKeyWithTheFixedQuicksort) {
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;  // the request's image is its posting index
    std::vector<int32_t> order;
  };
  // With all keys equal nothing is below the pivot, so each pass only moves its middle element to
  // the front: 0..4 becomes 2,1,0,3,4, then 2,0,1,3,4, then 2,0,3,1,4. The unsigned case shows
  // that 0x80000000 sorts above 1.
  const Case cases[] = {
      {"keys 5, 1, 5, 3", {5, 1, 5, 3}, {1, 3, 2, 0}},
      {"already sorted", {1, 2, 3}, {0, 1, 2}},
      {"all equal", {4, 4, 4, 4, 4}, {2, 0, 3, 1, 4}},
      {"unsigned keys", {0x80000000u, 1, 0xFFFFFFFFu}, {1, 0, 2}},
      {"one", {9}, {0}},
  };
  for (const Case& c : cases) {
    CDrawList list;
    for (size_t i = 0; i < c.keys.size(); ++i) Add(list, static_cast<int32_t>(i), c.keys[i]);
    list.SortRequests();
    EXPECT_EQ(Images(list), c.order) << c.name;
  }
}

// The quicksort as written, step by step, on (key, posting index) pairs.
void ReferenceSort(std::vector<std::pair<uint32_t, int32_t>>& a, int32_t start, int32_t end) {
  // The middle element is swapped to the front as the pivot, and only keys strictly below it move
  // left, which is what reorders equal keys. The left part recurses and the right part loops, over
  // inclusive ranges.
  while (start < end) {
    std::swap(a[start], a[(start + end) / 2]);
    const uint32_t pivot = a[start].first;
    int32_t i = start;
    for (int32_t k = start + 1; k <= end; ++k)
      if (a[k].first < pivot) std::swap(a[++i], a[k]);
    std::swap(a[start], a[i]);
    ReferenceSort(a, start, i - 1);
    start = i + 1;
  }
}

TEST(DrawList, LongRunsOfEqualKeysKeepTheQuicksortsOrder) {
  // A fixed seed makes every round repeatable.
  std::mt19937 random(8);
  for (int round = 0; round < 40; ++round) {
    const int32_t count = 1 + static_cast<int32_t>(random() % 300);
    const uint32_t kinds = 1 + random() % 4;  // few distinct keys: long runs
    std::vector<std::pair<uint32_t, int32_t>> reference;
    CDrawList list;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t key = random() % kinds;
      reference.emplace_back(key, i);
      Add(list, i, key);
    }
    // The end index is inclusive, hence count - 1.
    ReferenceSort(reference, 0, count - 1);
    std::vector<int32_t> expected;
    for (const auto& entry : reference) expected.push_back(entry.second);
    list.SortRequests();
    ASSERT_EQ(Images(list), expected) << "round " << round;
  }
}

TEST(DrawList, RequestKeepsEveryValue) {
  CDrawList list;
  const CDrawRect rect{1, 2, 3, 4};
  CDrawRequest* r = list.AddRequest(7, 8, 9, 10, 11, 12, &rect, 13, 0x00ABCDEF, 14, 1.0, 2.0,
                                    3.0, 15, 4.0, 5.0, 6.0, nullptr, 3, 0xFFFFFFFF);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->image, 7);
  EXPECT_EQ(r->key, 8u);
  EXPECT_EQ(r->hotY, 12);
  EXPECT_EQ(r->rect, &rect);
  EXPECT_EQ(r->transparency, 13);
  EXPECT_EQ(r->colour, 0x00ABCDEFu);
  EXPECT_EQ(r->firstStored, 14);
  EXPECT_EQ(r->flipVertical, 1.0);
  EXPECT_EQ(r->flipHorizontal, 2.0);
  EXPECT_EQ(r->angle, 3.0);
  EXPECT_EQ(r->secondStored, 15);
  EXPECT_EQ(r->zoomX, 4.0);
  EXPECT_EQ(r->zoomY, 5.0);
  EXPECT_EQ(r->thirdStored, 6.0);
  // Without points the polygon fields stay empty.
  EXPECT_EQ(r->hasPolygon, 0);
  EXPECT_EQ(r->pointCount, 0);
  EXPECT_EQ(r->polygonColour, 0u);
}

TEST(DrawList, PolygonPointsAreCopiedIntoTheRequest) {
  CDrawList list;
  int32_t points[] = {0, 0, 4, 0, 4, 4};
  CDrawRequest* r = Add(list, kDrawPolygonOnly, 0, points, 3);
  // Changing the caller's array after posting leaves the request unchanged, which shows the points
  // were copied.
  points[2] = 99;
  ASSERT_EQ(r->hasPolygon, 1);
  EXPECT_EQ(r->pointCount, 3);
  EXPECT_EQ(r->points[2], 4);
  EXPECT_EQ(r->polygonColour, 0xFF00FF00u);
}

TEST(DrawList, WithoutAFrameBufferRequestsAreFreedUnseen) {
  std::vector<platform::MessageBoxRequest> boxes;
  // The hook records each message box instead of showing it and answers OK.
  platform::SetMessageBoxHook([&boxes](const platform::MessageBoxRequest& box) {
    boxes.push_back(box);
    return static_cast<int>(platform::kIdOk);
  });
  CDrawList list;
  const int32_t points[] = {0, 0, 4, 0, 4, 4};
  // Image 1234 is in no table, and no frame buffer is set on this list.
  Add(list, 1234, 0);
  Add(list, 0, 0, points, 3);
  list.DrawAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetFirst(), nullptr);
  EXPECT_TRUE(boxes.empty());  // no picture was looked up
  platform::SetMessageBoxHook({});

  // Requests still queued are freed with the list.
  CDrawList queued;
  Add(queued, 1, 0, points, 3);
  Add(queued, 2, 0);
  EXPECT_EQ(queued.GetCount(), 2);
}

}  // namespace
