#include "game/frame/draw_list.h"

#include <new>
#include <utility>

#include "engine/core/heap.h"
#include "game/frame/frame_buffer.h"

CDrawList::~CDrawList() {
  while (Node* node = TakeFirst()) FreeNode(node);
}

void CDrawList::FreeNode(Node* node) {
  delete[] node->request.points;
  delete node;
}

CDrawRequest* CDrawList::GetNext(const CDrawRequest* request) const {
  // The request is the first member of its node.
  const Node* node = reinterpret_cast<const Node*>(request);
  return node->next != nullptr ? &node->next->request : nullptr;
}

CDrawRequest* CDrawList::AddRequest(int32_t image, uint32_t key, int32_t x, int32_t y,
                                    int32_t hotX, int32_t hotY, const CDrawRect* rect,
                                    int32_t transparency, uint32_t colour, uint8_t firstStored,
                                    double flipVertical, double flipHorizontal, double angle,
                                    uint8_t secondStored, double zoomX, double zoomY,
                                    double thirdStored, const int32_t* points,
                                    int32_t pointCount, uint32_t polygonColour) {
  Node* node = new (std::nothrow) Node;
  if (node == nullptr) return nullptr;
  CDrawRequest& r = node->request;
  r.image = image;
  r.key = key;
  r.x = x;
  r.y = y;
  r.hotX = hotX;
  r.hotY = hotY;
  r.transparency = transparency;
  r.colour = colour;
  r.rect = rect;
  r.firstStored = firstStored;
  r.flipVertical = flipVertical;
  r.flipHorizontal = flipHorizontal;
  r.angle = angle;
  r.secondStored = secondStored;
  r.zoomX = zoomX;
  r.zoomY = zoomY;
  r.thirdStored = thirdStored;
  if (points != nullptr) {
    const int32_t count = pointCount > 0 ? pointCount : 0;
    r.points = new (std::nothrow) int32_t[2 * static_cast<size_t>(count) + 2];
    if (r.points == nullptr) {
      delete node;
      return nullptr;
    }
    for (int32_t i = 0; i < 2 * count; ++i) r.points[i] = points[i];
    r.pointCount = count;
    r.polygonColour = polygonColour;
    r.hasPolygon = 1;
  }

  node->previous = last_;
  if (last_ != nullptr)
    last_->next = node;
  else
    first_ = node;
  last_ = node;
  ++count_;
  return &r;
}

CDrawList::Node* CDrawList::TakeFirst() {
  Node* node = first_;
  if (node == nullptr) return nullptr;
  first_ = node->next;
  if (first_ != nullptr)
    first_->previous = nullptr;
  else
    last_ = nullptr;
  --count_;
  return node;
}

// The middle element is the pivot; smaller keys (unsigned) gather behind
// it. Equal keys do not move past the pivot, and their order is whatever
// the swaps leave, the same every time.
void CDrawList::Sort(SortEntry* entries, int32_t start, int32_t end) {
  while (start < end) {
    std::swap(entries[start], entries[(start + end) / 2]);
    const uint32_t pivot = entries[start].key;
    int32_t i = start;
    bool allEqual = true;
    for (int32_t k = start + 1; k <= end; ++k) {
      allEqual = allEqual && entries[k].key == pivot;
      if (entries[k].key < pivot) {
        ++i;
        std::swap(entries[i], entries[k]);
      }
    }
    std::swap(entries[start], entries[i]);
    if (allEqual) {
      // Many requests share a layer's key. On such a range every further
      // pass only swaps the middle to the front and steps on; doing just
      // that keeps the order and saves scanning the range each time.
      for (++start; start < end; ++start) std::swap(entries[start], entries[(start + end) / 2]);
      return;
    }
    Sort(entries, start, i - 1);
    start = i + 1;
  }
}

void CDrawList::SortRequests() {
  if (count_ < 2) return;
  auto* entries = static_cast<SortEntry*>(
      yamHeapAllocate(nullptr, sizeof(SortEntry) * static_cast<size_t>(count_), 0));
  if (entries == nullptr) return;  // drawn in posting order
  int32_t n = 0;
  for (Node* node = first_; node != nullptr; node = node->next)
    entries[n++] = SortEntry{node, node->request.key};
  Sort(entries, 0, n - 1);
  for (int32_t i = 0; i < n; ++i) {
    entries[i].node->previous = i > 0 ? entries[i - 1].node : nullptr;
    entries[i].node->next = i + 1 < n ? entries[i + 1].node : nullptr;
  }
  first_ = entries[0].node;
  last_ = entries[n - 1].node;
  yamHeapFree(nullptr, entries, 0);
}

void CDrawList::DrawAll() {
  SortRequests();
  while (Node* node = TakeFirst()) {
    CDrawRequest& request = node->request;
    if (frameBuffer_ != nullptr) {
      if (request.image != kDrawPolygonOnly) frameBuffer_->DrawRequest(&request);
      if (request.hasPolygon) frameBuffer_->DrawPolygon(&request);
    }
    FreeNode(node);
  }
}
