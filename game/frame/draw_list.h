#pragma once
// A scene's list of draw requests for one frame. Scenes, stages and objects
// post requests in any order; DrawAll sorts them by key (lower keys first)
// with a fixed quicksort, so requests of equal keys always come out in the
// same order, and hands them to the frame buffer.
#include <cstdint>

class CGameFrameBuffer;

// A rectangle of a picture: right is exclusive (left + width), bottom
// inclusive (top + height - 1).
struct CDrawRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Image numbers that draw no picture.
inline constexpr int32_t kDrawNoImage = 99999999;
inline constexpr int32_t kDrawPolygonOnly = -1;

struct CDrawRequest {
  int32_t image = kDrawNoImage;  // image id (image table)
  uint32_t key = 0;              // lower keys are drawn first
  int32_t x = 0;                 // the anchor on the screen
  int32_t y = 0;
  int32_t hotX = 0;              // the picture point that lands on the anchor
  int32_t hotY = 0;
  int32_t transparency = 0;      // 0 opaque ... 255; 256 and more: not drawn
  uint32_t colour = 0xFFFFFF;    // added colour 0x00RRGGBB; 0xFFFFFF: none
  const CDrawRect* rect = nullptr;  // not owned; null: the whole picture
  uint8_t firstStored = 0;       // kept for the caller, not drawn
  double flipVertical = 0.0;     // not 0: flipped
  double flipHorizontal = 0.0;
  double angle = 0.0;            // 1/512 of a turn
  uint8_t secondStored = 0;      // kept for the caller, not drawn
  double zoomX = 1.0;
  double zoomY = 1.0;
  double thirdStored = 0.0;      // kept for the caller, not drawn
  int32_t* points = nullptr;     // owned polygon: pairs of x, y
  int32_t pointCount = 0;
  uint32_t polygonColour = 0;    // 0xAARRGGBB
  uint8_t hasPolygon = 0;
};

class CDrawList {
 public:
  CDrawList() = default;
  // Frees the requests still queued, undrawn.
  ~CDrawList();
  CDrawList(const CDrawList&) = delete;
  CDrawList& operator=(const CDrawList&) = delete;

  // Without a frame buffer requests are freed unseen.
  void SetFrameBuffer(CGameFrameBuffer* frameBuffer) { frameBuffer_ = frameBuffer; }
  CGameFrameBuffer* GetFrameBuffer() const { return frameBuffer_; }
  int GetCount() const { return count_; }

  // Appends a request. The polygon (count pairs of x, y) is copied into the
  // request when points is not null. Returns the request, or null when
  // memory runs out (nothing is queued then).
  CDrawRequest* AddRequest(int32_t image, uint32_t key, int32_t x, int32_t y, int32_t hotX,
                           int32_t hotY, const CDrawRect* rect, int32_t transparency,
                           uint32_t colour, uint8_t firstStored, double flipVertical,
                           double flipHorizontal, double angle, uint8_t secondStored,
                           double zoomX, double zoomY, double thirdStored,
                           const int32_t* points, int32_t pointCount, uint32_t polygonColour);
  // Sorts by key, then draws every request (picture first, then its
  // polygon) and frees it. The list is empty afterwards.
  void DrawAll();
  // Puts the queued requests in the order DrawAll draws them.
  void SortRequests();
  // The queued requests in list order, for inspection.
  CDrawRequest* GetFirst() const { return first_ != nullptr ? &first_->request : nullptr; }
  CDrawRequest* GetNext(const CDrawRequest* request) const;

 private:
  struct Node {
    CDrawRequest request;
    Node* previous = nullptr;
    Node* next = nullptr;
  };
  struct SortEntry {
    Node* node;
    uint32_t key;
  };

  static void FreeNode(Node* node);
  static void Sort(SortEntry* entries, int32_t start, int32_t end);
  Node* TakeFirst();

  Node* first_ = nullptr;
  Node* last_ = nullptr;
  int count_ = 0;
  CGameFrameBuffer* frameBuffer_ = nullptr;
};
