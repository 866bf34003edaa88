/*
 * Places drawings on the target in four ways: it clips untransformed rectangles to the source and
 * the clip rectangle, builds a 16.16 fixed-point inverse mapping for transformed drawings, walks
 * each target row's span of pixels whose sample lands inside the source rectangle, and finds the
 * rows and pixel runs a polygon covers. PXLSetupInverseMapping fills the PXLInverseMapping that
 * PXLSpanWalker reads. Each of the walker's two axes keeps its span limits as floor quotients in
 * PXLFloorWalk, updated per row through Step.
 */
#include "engine/graphics/span_geometry.h"

#include <algorithm>
#include <cmath>


namespace {

constexpr double kFixedOne = 65536.0;
constexpr int64_t kLargestStep = int64_t{1} << 30;

// C++ division truncates toward zero, so the quotient is lowered when there is a remainder and the
// signs differ. For example, -7 / 2 gives -3, then -4.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

// Clamps to plus or minus 1e9 before the cast, so out-of-range values are never converted. NaN
// fails the first test and gives -1e9.
int32_t ClampToInt(double value) {
  if (!(value > -1.0e9)) return -1000000000;
  if (value > 1.0e9) return 1000000000;
  return static_cast<int32_t>(value);
}

}  // namespace

bool PXLPlaceUntransformed(const PXLImageRect& rect, int32_t sourceWidth, int32_t sourceHeight,
                           int32_t x, int32_t y, const PXLImageRect& clip, PXLBlitGeometry* out) {
  // The requested rectangle is first cut to the source picture's bounds.
  const int64_t left = std::max<int64_t>(rect.left, 0);
  const int64_t top = std::max<int64_t>(rect.top, 0);
  const int64_t right = std::min<int64_t>(rect.right, sourceWidth - 1);
  const int64_t bottom = std::min<int64_t>(rect.bottom, sourceHeight - 1);
  if (left > right || top > bottom) return false;

  // The source's clipped part keeps its place relative to the rectangle.
  int64_t targetLeft = int64_t{x} + (left - rect.left);
  int64_t targetTop = int64_t{y} + (top - rect.top);
  int64_t sourceLeft = left;
  int64_t sourceTop = top;
  int64_t width = right - left + 1;
  int64_t height = bottom - top + 1;

  // Cutting on the left or top moves the source start by the same amount, so pixels stay aligned;
  // cuts on the right and bottom only shorten the size.
  if (targetLeft < clip.left) {
    const int64_t cut = clip.left - targetLeft;
    targetLeft += cut;
    sourceLeft += cut;
    width -= cut;
  }
  if (targetTop < clip.top) {
    const int64_t cut = clip.top - targetTop;
    targetTop += cut;
    sourceTop += cut;
    height -= cut;
  }
  width = std::min<int64_t>(width, int64_t{clip.right} - targetLeft + 1);
  height = std::min<int64_t>(height, int64_t{clip.bottom} - targetTop + 1);
  if (width <= 0 || height <= 0) return false;

  out->targetLeft = static_cast<int32_t>(targetLeft);
  out->targetTop = static_cast<int32_t>(targetTop);
  out->width = static_cast<int32_t>(width);
  out->height = static_cast<int32_t>(height);
  out->sourceLeft = static_cast<int32_t>(sourceLeft);
  out->sourceTop = static_cast<int32_t>(sourceTop);
  return true;
}

bool PXLSetupInverseMapping(const float m[4], const PXLImageRect& origin,
                            const PXLImageRect& clipped, int32_t x, int32_t y,
                            const PXLImageRect& clip, PXLInverseMapping* out) {
  const double m0 = m[0];
  const double m1 = m[1];
  const double m2 = m[2];
  const double m3 = m[3];
  const double det = m0 * m3 - m1 * m2;
  if (!(std::fabs(det) >= 1.0 / kFixedOne)) return false;  // also NaN

  // Inverts the 2x2 matrix (target x = m0 u + m2 v, y = m1 u + m3 v) and scales it to 16.16: i00
  // and i10 step u and v per target column, i01 and i11 per target row. For example, m0 = m3 = 2
  // gives det 4 and i00 = 32768, half a source pixel per target pixel.
  const double steps[4] = {kFixedOne * m3 / det, -kFixedOne * m2 / det, -kFixedOne * m1 / det,
                           kFixedOne * m0 / det};
  int64_t fixed[4];
  for (int i = 0; i < 4; ++i) {
    // The negated test also rejects NaN; any step larger than 2^30 refuses the mapping.
    if (!(std::fabs(steps[i]) <= static_cast<double>(kLargestStep))) return false;
    fixed[i] = static_cast<int64_t>(std::nearbyint(steps[i]));
  }

  // The transformed corners of the clipped rectangle bound the rows.
  const double u[2] = {static_cast<double>(clipped.left - origin.left),
                       static_cast<double>(clipped.right + 1 - origin.left)};
  const double v[2] = {static_cast<double>(clipped.top - origin.top),
                       static_cast<double>(clipped.bottom + 1 - origin.top)};
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (double cu : u) {
    for (double cv : v) {
      const double tx = x + m0 * cu + m2 * cv;
      const double ty = y + m1 * cu + m3 * cv;
      minX = std::min(minX, tx);
      maxX = std::max(maxX, tx);
      minY = std::min(minY, ty);
      maxY = std::max(maxY, ty);
    }
  }
  // A margin of two pixels absorbs the rounding of the fixed-point steps.
  if (maxX < clip.left - 2.0 || minX > clip.right + 3.0) return false;
  const int32_t firstRow = std::max(clip.top, ClampToInt(std::floor(minY)) - 2);
  const int32_t lastRow = std::min(clip.bottom, ClampToInt(std::ceil(maxY)) + 2);
  if (firstRow > lastRow) return false;

  out->i00 = fixed[0];
  out->i01 = fixed[1];
  out->i10 = fixed[2];
  out->i11 = fixed[3];
  // The centre of target pixel (x, y) lies half a step from the origin.
  out->u0 = int64_t{origin.left} * 65536 + ((fixed[0] + fixed[1]) >> 1);
  out->v0 = int64_t{origin.top} * 65536 + ((fixed[2] + fixed[3]) >> 1);
  out->x = x;
  out->y = y;
  out->bounds = clipped;
  out->firstRow = firstRow;
  out->lastRow = lastRow;
  return true;
}

// Keeps floor(a / b) as a quotient with a remainder in [0, b) and splits the per-step change c the
// same way. A negative b is first made positive by negating all three. For example, a = -7, c = 5,
// b = 2 give quotient -4, remainder 1, quotientStep 2 and remainderStep 1.
PXLFloorWalk::PXLFloorWalk(int64_t a, int64_t c, int64_t b) {
  if (b < 0) {
    a = -a;
    c = -c;
    b = -b;
  }
  divisor_ = b;
  quotient_ = FloorDiv(a, b);
  remainder_ = a - quotient_ * b;
  quotientStep_ = FloorDiv(c, b);
  remainderStep_ = c - quotientStep_ * b;
}

// For a coordinate base + step * d, d being the column offset from mapping.x, the valid d satisfy
// lo <= coordinate <= hi. lower tracks floor((base - near) / step), whose negation is the first d;
// upper tracks floor((far - base) / step), the last. Per row base grows by perRow, so upper's
// numerator takes -perRow.
void PXLSpanWalker::Axis::Start(int64_t base0, int64_t stepAlong, int64_t stepDown, int64_t low,
                                int64_t high) {
  step = stepAlong;
  base = base0;
  perRow = stepDown;
  lo = low;
  hi = high;
  // With step 0 the coordinate is the same across the row, and Restrict tests base alone.
  if (step == 0) return;
  // First d = ceil of the bound nearer the start, last d = floor of the
  // other one; ceil(x / s) = -floor(-x / s).
  const int64_t near = step > 0 ? lo : hi;
  const int64_t far = step > 0 ? hi : lo;
  lower = PXLFloorWalk(base - near, perRow, step);
  upper = PXLFloorWalk(far - base, -perRow, step);
}

void PXLSpanWalker::Axis::Restrict(int64_t* low, int64_t* high) const {
  if (step == 0) {
    // Making high less than low empties the row.
    if (base < lo || base > hi) *high = *low - 1;
    return;
  }
  if (-lower.Value() > *low) *low = -lower.Value();
  if (upper.Value() < *high) *high = upper.Value();
}

void PXLSpanWalker::Axis::Step() {
  base += perRow;
  if (step == 0) return;
  lower.Step();
  upper.Step();
}

// The clip columns are taken relative to mapping.x, the same origin as d.
PXLSpanWalker::PXLSpanWalker(const PXLInverseMapping& mapping, const PXLImageRect& clip)
    : mapping_(mapping),
      row_(mapping.firstRow),
      clipLow_(int64_t{clip.left} - mapping.x),
      clipHigh_(int64_t{clip.right} - mapping.x) {
  const int64_t dy = int64_t{mapping.firstRow} - mapping.y;
  // The bounds are in 16.16, and hi is the last fraction inside the last source pixel.
  u_.Start(mapping.u0 + mapping.i01 * dy, mapping.i00, mapping.i01,
           int64_t{mapping.bounds.left} * 65536, (int64_t{mapping.bounds.right} + 1) * 65536 - 1);
  v_.Start(mapping.v0 + mapping.i11 * dy, mapping.i10, mapping.i11,
           int64_t{mapping.bounds.top} * 65536, (int64_t{mapping.bounds.bottom} + 1) * 65536 - 1);
}

// The row's span is the clip columns cut by both axes' ranges; u and v are evaluated at the first
// column.
bool PXLSpanWalker::Next(int32_t* row, int32_t* first, int32_t* count, int64_t* u, int64_t* v) {
  *row = row_++;
  int64_t low = clipLow_;
  int64_t high = clipHigh_;
  u_.Restrict(&low, &high);
  v_.Restrict(&low, &high);
  const bool any = low <= high;
  if (any) {
    *first = static_cast<int32_t>(mapping_.x + low);
    *count = static_cast<int32_t>(high - low + 1);
    *u = u_.base + mapping_.i00 * low;
    *v = v_.base + mapping_.i10 * low;
  }
  // Both axes advance even for an empty row, so the next call is for the following row.
  u_.Step();
  v_.Step();
  return any;
}

bool PXLPolygonRows(const float* points, int32_t count, const PXLImageRect& clip,
                    int32_t* firstRow, int32_t* lastRow) {
  if (points == nullptr || count < 3) return false;
  double minY = INFINITY, maxY = -INFINITY;
  for (int32_t i = 0; i < count; ++i) {
    minY = std::min<double>(minY, points[2 * i + 1]);
    maxY = std::max<double>(maxY, points[2 * i + 1]);
  }
  // Rows whose centre lies in [minY, maxY).
  *firstRow = std::max(clip.top, ClampToInt(std::ceil(minY - 0.5)));
  *lastRow = std::min(clip.bottom, ClampToInt(std::ceil(maxY - 0.5)) - 1);
  return *firstRow <= *lastRow;
}

int32_t PXLPolygonRuns(const float* points, int32_t count, int32_t row, const PXLImageRect& clip,
                       double* scratch, int32_t* runs) {
  // scratch takes one crossing per edge, so it must hold count doubles.
  const double centre = row + 0.5;
  int32_t crossings = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t j = i + 1 == count ? 0 : i + 1;
    const double x0 = points[2 * i], y0 = points[2 * i + 1];
    const double x1 = points[2 * j], y1 = points[2 * j + 1];
    // Each edge holds its upper end and not its lower one.
    if (y0 == y1 || centre < std::min(y0, y1) || centre >= std::max(y0, y1)) continue;
    scratch[crossings++] = x0 + (centre - y0) * (x1 - x0) / (y1 - y0);
  }
  std::sort(scratch, scratch + crossings);
  int32_t found = 0;
  // Crossings are paired in sorted order (even-odd filling); an unpaired last crossing is ignored.
  for (int32_t k = 0; k + 1 < crossings; k += 2) {
    // Pixels whose centre lies in [left, right).
    const int32_t begin = std::max(clip.left, ClampToInt(std::ceil(scratch[k] - 0.5)));
    const int32_t end = std::min(clip.right + 1, ClampToInt(std::ceil(scratch[k + 1] - 0.5)));
    if (end <= begin) continue;
    runs[2 * found] = begin;
    runs[2 * found + 1] = end - begin;
    ++found;
  }
  return found;
}
