#pragma once
// Where a drawing lands: the clipped rectangle of an untransformed drawing,
// and for a transformed one the span of target pixels on each line whose
// sample point lies inside the source rectangle.
//
// A transformed drawing samples each target pixel at its centre. The sample
// point, in 16.16 fixed point, steps by the inverse transform; a pixel is
// covered exactly when its sample falls inside the clipped source
// rectangle, so the spans are the scan conversion of the transformed
// rectangle and never read a pixel outside it.
#include <cstdint>

#include "engine/media/image_info.h"

struct PXLBlitGeometry {
  int32_t targetLeft = 0;
  int32_t targetTop = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t sourceLeft = 0;
  int32_t sourceTop = 0;
};

// The source rectangle `rect` (inclusive; clipped against the source
// picture) has its top-left corner at (x, y); the part inside `clip`. False
// when nothing is left.
bool PXLPlaceUntransformed(const PXLImageRect& rect, int32_t sourceWidth, int32_t sourceHeight,
                           int32_t x, int32_t y, const PXLImageRect& clip, PXLBlitGeometry* out);

// The inverse transform of a drawing and the rows it may touch.
struct PXLInverseMapping {
  // Source steps per target pixel (i00, i10) and per target line (i01,
  // i11), 16.16 fixed point.
  int64_t i00 = 0;
  int64_t i01 = 0;
  int64_t i10 = 0;
  int64_t i11 = 0;
  // Source position (16.16) sampled at the centre of target pixel (x, y).
  int64_t u0 = 0;
  int64_t v0 = 0;
  int32_t x = 0;
  int32_t y = 0;
  PXLImageRect bounds{};  // the clipped source rectangle, inclusive
  int32_t firstRow = 0;
  int32_t lastRow = -1;
};

// Sets up the mapping of `rect` (its top-left corner `origin`, before
// clipping, lands on (x, y)) under the transform m. False when the
// transform cannot be inverted (|det| below 1/65536, or a zoom below
// 1/16384) or when nothing reaches the clip rectangle.
bool PXLSetupInverseMapping(const float m[4], const PXLImageRect& origin,
                            const PXLImageRect& clipped, int32_t x, int32_t y,
                            const PXLImageRect& clip, PXLInverseMapping* out);

// floor((a + k c) / b) for k = 0, 1, 2, ... by additions alone.
class PXLFloorWalk {
 public:
  PXLFloorWalk() = default;
  PXLFloorWalk(int64_t a, int64_t c, int64_t b);
  int64_t Value() const { return quotient_; }
  void Step() {
    // Without a branch: the carry comes as often as not.
    quotient_ += quotientStep_;
    remainder_ += remainderStep_;
    const int64_t carry = remainder_ >= divisor_ ? 1 : 0;
    remainder_ -= carry * divisor_;
    quotient_ += carry;
  }

 private:
  int64_t quotient_ = 0;
  int64_t remainder_ = 0;  // 0 <= remainder < divisor
  int64_t quotientStep_ = 0;
  int64_t remainderStep_ = 0;
  int64_t divisor_ = 1;
};

// The covered pixels of each target row of a mapping, from its first row to
// its last, without a division per row.
class PXLSpanWalker {
 public:
  PXLSpanWalker(const PXLInverseMapping& mapping, const PXLImageRect& clip);

  // The span of the next row: its first column, the count and the 16.16
  // source position sampled at the first column. False when the row has no
  // pixel; *row is set either way. Call at most lastRow - firstRow + 1 times.
  bool Next(int32_t* row, int32_t* first, int32_t* count, int64_t* u, int64_t* v);

 private:
  // The pixels d of a row with lo <= base + step d <= hi.
  struct Axis {
    int64_t step = 0;
    int64_t base = 0;     // of the current row
    int64_t perRow = 0;
    int64_t lo = 0;
    int64_t hi = 0;
    PXLFloorWalk lower;   // minus the first d
    PXLFloorWalk upper;   // the last d
    void Start(int64_t base0, int64_t stepAlong, int64_t stepDown, int64_t low, int64_t high);
    void Restrict(int64_t* low, int64_t* high) const;
    void Step();
  };

  const PXLInverseMapping& mapping_;
  int32_t row_;
  int64_t clipLow_;
  int64_t clipHigh_;
  Axis u_;
  Axis v_;
};

// The rows an even-odd polygon (count points x, y) may cover inside the
// clip rectangle. False when none.
bool PXLPolygonRows(const float* points, int32_t count, const PXLImageRect& clip,
                    int32_t* firstRow, int32_t* lastRow);

// The covered runs of one row of the polygon (pixel centres inside, even-odd
// rule), clipped: pairs of first column and count written to runs, which
// has room for count pairs. Returns the number of runs; scratch has room
// for count values.
int32_t PXLPolygonRuns(const float* points, int32_t count, int32_t row, const PXLImageRect& clip,
                       double* scratch, int32_t* runs);
