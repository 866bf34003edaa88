#pragma once
// The analysis side of the transform sound codec: the steps that undo the
// decoder's synthesis of one sub-block, in double precision.
//
// The decoder turns the dequantised values x of an ordinary sub-block of
// size n into an output block by: coefficient rotation, pair butterfly
// (A = (x[2j] + x[2j+1]) / 2, D = (x[2j] - x[2j+1]) / 2), overlap with the
// A of the sub-block before it (R[2j] = A' + D, R[2j+1] = A' - D) and the
// inverse cosine transform of R. An opening sub-block only leaves its A
// behind; a closing one only brings its D. So the encoder cuts the signal
// into the output blocks, takes the forward cosine transform R of each,
// splits it into the D of its own sub-block and the A of the one before,
// and rebuilds x from A and D.
#include <cstdint>
#include <vector>

// Band edges and coefficient rotation angles of one sub-block size.
class TUVSubbandTables {
 public:
  // n: 2^m with m from 5 to 12.
  explicit TUVSubbandTables(uint32_t n);

  uint32_t Size() const { return n_; }
  // The seven band edges, real numbers (0.25, 0.75, 1.5, ... for n = 32).
  const double* BandEdges() const { return edges_; }

  // The decoder's coefficient rotation, and its inverse (the encoder's).
  void Rotate(double* x) const;
  void RotateInverse(double* x) const;

  // The dequantisation factor of each of the n positions for a weight code
  // and scale code: value = factor × integer.
  void DequantFactors(uint32_t weightCode, uint32_t scaleCode, double* factors) const;

 private:
  struct Level {
    uint32_t stride;  // 16, 128, 1024, ...: elements sit at stride·k + stride - 1
    uint32_t count;
    float sine[7];
    float cosine[7];
  };

  uint32_t n_;
  double edges_[7];
  std::vector<Level> levels_;  // level 1 first; the last is the top level
};

// The tables of every size 2^5 .. 2^12, built once.
const TUVSubbandTables& TUVTablesFor(uint32_t n);

// The forward cosine transform that the decoder's inverse undoes:
//   y[t] = X[0] + Σ_(k=1..n-1) X[k] cos(π (2t + 1) k / (2n)).
// n a power of two from 2 to 4096.
void TUVForwardCosine(const double* samples, uint32_t n, double* coefficients);
// The inverse itself (used to check the analysis).
void TUVInverseCosine(const double* coefficients, uint32_t n, double* samples);
