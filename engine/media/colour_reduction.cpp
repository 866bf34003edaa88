/*
 * Builds the 256×64 matrix A that gives each enlarged sample as a weighted sum of block samples,
 * the rounding left out. It inverts AᵀA by Gauss-Jordan elimination with partial pivoting and
 * stores (AᵀA)⁻¹Aᵀ. Reduce then needs only one matrix product per area.
 * GetColourDifferenceReduction holds one instance, built on first use.
 */
#include "engine/media/colour_reduction.h"

#include <cmath>
#include <utility>

namespace {

// Weight of block index i (0..7) in output index o (0..15) along a row
// (columns) or down a column (rows), without rounding.
double ColumnWeight(int o, int i) {
  // Example: output 1 puts 0.5 + 0.5 on sample 0, and output 3 puts 0.5 on samples 0 and 1.
  if (o % 2 == 0) return o / 2 == i ? 1.0 : 0.0;
  const int x = (o - 1) / 2;
  const int left = x > 0 ? x - 1 : 0;
  return (left == i ? 0.5 : 0.0) + (x == i ? 0.5 : 0.0);
}

double RowWeight(int o, int i) {
  if (o % 2 == 0) return o / 2 == i ? 1.0 : 0.0;
  // The last line repeats block row 7; other odd lines average the rows above and below them.
  if (o == 15) return i == 7 ? 1.0 : 0.0;
  return ((o - 1) / 2 == i || (o + 1) / 2 == i) ? 0.5 : 0.0;
}

}  // namespace

ColourDifferenceReduction::ColourDifferenceReduction() {
  // Static storage keeps these large work arrays off the stack.
  static double a[256][64];
  for (int o = 0; o < 256; o++) {
    // The enlargement is separable, so each weight is the product of a row weight and a column
    // weight.
    for (int i = 0; i < 64; i++) a[o][i] = RowWeight(o / 16, i / 8) * ColumnWeight(o % 16, i % 8);
  }
  // Normal matrix with the identity beside it, inverted by Gauss-Jordan.
  static double m[64][128];
  for (int r = 0; r < 64; r++) {
    for (int c = 0; c < 64; c++) {
      double sum = 0;
      for (int o = 0; o < 256; o++) sum += a[o][r] * a[o][c];
      m[r][c] = sum;
      m[r][64 + c] = r == c ? 1.0 : 0.0;
    }
  }
  for (int c = 0; c < 64; c++) {
    int pivot = c;
    for (int r = c + 1; r < 64; r++) {
      // The pivot row holds the largest magnitude in column c, at or below the diagonal.
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    }
    for (int k = 0; k < 128; k++) std::swap(m[c][k], m[pivot][k]);
    const double scale = 1.0 / m[c][c];
    for (int k = 0; k < 128; k++) m[c][k] *= scale;
    for (int r = 0; r < 64; r++) {
      if (r == c || m[r][c] == 0) continue;
      const double factor = m[r][c];
      for (int k = 0; k < 128; k++) m[r][k] -= factor * m[c][k];
    }
  }
  for (int r = 0; r < 64; r++) {
    for (int o = 0; o < 256; o++) {
      double sum = 0;
      // The product of the inverse in the right half with Aᵀ.
      for (int c = 0; c < 64; c++) sum += m[r][64 + c] * a[o][c];
      solve_[r][o] = static_cast<float>(sum);
    }
  }
}

void ColourDifferenceReduction::Reduce(const float area[256], float block[64]) const {
  for (int r = 0; r < 64; r++) {
    float sum = 0;
    // The least-squares block: each sample sums all 256 area values weighted by its row of solve_.
    for (int o = 0; o < 256; o++) sum += solve_[r][o] * area[o];
    block[r] = sum;
  }
}

const ColourDifferenceReduction& GetColourDifferenceReduction() {
  static const ColourDifferenceReduction reduction;
  return reduction;
}
