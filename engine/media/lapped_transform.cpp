#include "engine/media/lapped_transform.h"

#include "engine/media/block_transform_tables.h"

namespace {

int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int16_t Store(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// The rotation chain on the odd-frequency values x1, x3, x5, x7 (at
// stride apart). The vertical chain scales x1 and x3 by 16 and shifts by
// 11, 13 and 17; the horizontal one shifts every product by 15.
void RotateVertical(int16_t* x, int stride) {
  int16_t& x1 = x[1 * stride];
  int16_t& x3 = x[3 * stride];
  int16_t& x5 = x[5 * stride];
  int16_t& x7 = x[7 * stride];
  const int32_t t = Add(Mul(x5, kRotation3Sin), Mul(x7, kRotation3Cos)) >> 11;
  const int32_t new7 = Sub(Mul(x7, kRotation3Sin), Mul(x5, kRotation3Cos)) >> 13;
  const int32_t a = Mul(16, x3);
  const int32_t t2 = Add(Mul(a, kRotation2Sin), Mul(t, kRotation2Cos)) >> 15;
  const int32_t new5 = Sub(Mul(t, kRotation2Sin), Mul(a, kRotation2Cos)) >> 17;
  const int32_t b = Mul(16, x1);
  const int32_t new1 = Add(Mul(b, kRotation1Sin), Mul(t2, kRotation1Cos)) >> 17;
  const int32_t new3 = Sub(Mul(t2, kRotation1Sin), Mul(b, kRotation1Cos)) >> 17;
  x1 = Store(new1);
  x3 = Store(new3);
  x5 = Store(new5);
  x7 = Store(new7);
}

void RotateHorizontal(int16_t* x) {
  const int32_t t = Add(Mul(x[5], kRotation3Sin), Mul(x[7], kRotation3Cos)) >> 15;
  const int32_t new7 = Sub(Mul(x[7], kRotation3Sin), Mul(x[5], kRotation3Cos)) >> 15;
  const int32_t t2 = Add(Mul(x[3], kRotation2Sin), Mul(t, kRotation2Cos)) >> 15;
  const int32_t new5 = Sub(Mul(t, kRotation2Sin), Mul(x[3], kRotation2Cos)) >> 15;
  const int32_t new1 = Add(Mul(x[1], kRotation1Sin), Mul(t2, kRotation1Cos)) >> 15;
  const int32_t new3 = Sub(Mul(t2, kRotation1Sin), Mul(x[1], kRotation1Cos)) >> 15;
  x[1] = Store(new1);
  x[3] = Store(new3);
  x[5] = Store(new5);
  x[7] = Store(new7);
}

}  // namespace

void LappedHorizontalStagesPlain(int16_t block[64], int16_t horizontalState[64]) {
  for (int v = 0; v < 8; v++) {
    int16_t* row = block + 8 * v;
    RotateHorizontal(row);
    for (int k = 0; k < 4; k++) {
      const int32_t s = Add(row[2 * k], row[2 * k + 1]);
      const int32_t d = Sub(row[2 * k], row[2 * k + 1]);
      int16_t& stateSum = horizontalState[8 * (2 * k) + v];
      int16_t& stateDifference = horizontalState[8 * (2 * k + 1) + v];
      const int32_t o = stateSum;
      stateSum = Store(s);
      stateDifference = Store(d);
      row[2 * k] = Store(Add(o, d) >> 1);
      row[2 * k + 1] = Store(Sub(o, d) >> 1);
    }
  }
}

void LappedInverseStagesPlain(int16_t block[64], int16_t horizontalState[64],
                              int16_t verticalState[64]) {
  for (int c = 0; c < 8; c++) RotateVertical(block + c, 8);
  for (int r = 0; r < 4; r++) {
    int16_t* even = block + 16 * r;
    int16_t* odd = even + 8;
    int16_t* stateSum = verticalState + 16 * r;
    int16_t* stateDifference = stateSum + 8;
    for (int c = 0; c < 8; c++) {
      const int32_t s = Add(Mul(4, even[c]), odd[c]);
      const int32_t d = Sub(Mul(4, even[c]), odd[c]);
      const int32_t o = stateSum[c];
      stateSum[c] = Store(s);
      stateDifference[c] = Store(d);
      even[c] = Store(Add(o, d));
      odd[c] = Store(Sub(o, d));
    }
  }
  LappedHorizontalStagesPlain(block, horizontalState);
}

void LappedInverseStages(int16_t block[64], int16_t horizontalState[64],
                         int16_t verticalState[64]) {
  if (!LappedInverseStagesVector(block, horizontalState, verticalState)) {
    LappedInverseStagesPlain(block, horizontalState, verticalState);
  }
}

LappedInverseStagesFunc SelectLappedInverseStages() {
  if (LappedInverseStagesFunc avx2 = LappedInverseStagesAvx2()) return avx2;
  return LappedInverseStages;
}

namespace {

constexpr float kScale = 1.0f / 32768.0f;

// The inverse of the rotation chain on four odd values: the decoder maps
// (x1, x3, x5, x7) to gain × an orthogonal map, so the transpose undoes it.
// Eight lanes at once: the rows at rows, rows + stride, rows + 2 stride and
// rows + 3 stride hold the values 1, 3, 5 and 7 of each lane. The gain is
// a power of two, so its reciprocal is exact.
void UnrotateOddRows(float* rows, int stride, float gain) {
  const float inverse = 1.0f / gain;
  const float s1 = kRotation1Sin * kScale, c1 = kRotation1Cos * kScale;
  const float s2 = kRotation2Sin * kScale, c2 = kRotation2Cos * kScale;
  const float s3 = kRotation3Sin * kScale, c3 = kRotation3Cos * kScale;
  float* r1 = rows;
  float* r3 = rows + stride;
  float* r5 = rows + 2 * stride;
  float* r7 = rows + 3 * stride;
  for (int c = 0; c < 8; c++) {
    const float y1 = r1[c] * inverse, y3 = r3[c] * inverse;
    const float y5 = r5[c] * inverse, y7 = r7[c] * inverse;
    // y1 = x1 s1 + u2 c1, y3 = u2 s1 - x1 c1; u2 = x3 s2 + u c2,
    // y5 = u s2 - x3 c2; u = x5 s3 + x7 c3, y7 = x7 s3 - x5 c3
    const float x1 = y1 * s1 - y3 * c1;
    const float u2 = y1 * c1 + y3 * s1;
    const float x3 = u2 * s2 - y5 * c2;
    const float u = u2 * c2 + y5 * s2;
    r1[c] = x1;
    r3[c] = x3;
    r5[c] = u * s3 - y7 * c3;
    r7[c] = u * c3 + y7 * s3;
  }
}

}  // namespace

void LappedForwardHorizontal(const float wanted[64], const float* next, float coded[64]) {
  // The decoder gives W[2k] = (s_left + d)/2 and W[2k+1] = (s_left - d)/2,
  // so d = W[2k] - W[2k+1] and s = next W[2k] + next W[2k+1]; then
  // X[2k] = (s + d)/2 and X[2k+1] = (s - d)/2 before the rotation. All
  // eight rows at once: the columns are gathered as [k][row].
  static constexpr float kNothing[64] = {};
  const float* right = next ? next : kNothing;
  float even[4][8], odd[4][8];
  for (int k = 0; k < 4; k++) {
    for (int v = 0; v < 8; v++) {
      const float d = wanted[8 * v + 2 * k] - wanted[8 * v + 2 * k + 1];
      const float s = right[8 * v + 2 * k] + right[8 * v + 2 * k + 1];
      even[k][v] = (s + d) / 2;
      odd[k][v] = (s - d) / 2;
    }
  }
  UnrotateOddRows(odd[0], 8, 1.0f);
  for (int v = 0; v < 8; v++) {
    for (int k = 0; k < 4; k++) {
      coded[8 * v + 2 * k] = even[k][v];
      coded[8 * v + 2 * k + 1] = odd[k][v];
    }
  }
}

void LappedForwardVertical(const float wanted[64], const float* next, float coded[64]) {
  // The decoder gives Z[2r] = s_above + d and Z[2r+1] = s_above - d with
  // s = 4 X[2r] + R[2r+1], d = 4 X[2r] - R[2r+1], R the rotated odd rows
  // (4 × an orthogonal map of X's odd rows). All eight columns at once.
  static constexpr float kNothing[64] = {};
  const float* below = next ? next : kNothing;
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 8; c++) {
      const float d = (wanted[16 * r + c] - wanted[16 * r + 8 + c]) / 2;
      const float s = (below[16 * r + c] + below[16 * r + 8 + c]) / 2;
      coded[16 * r + c] = (s + d) / 8;
      coded[16 * r + 8 + c] = (s - d) / 2;
    }
  }
  UnrotateOddRows(coded + 8, 16, 4.0f);
}
