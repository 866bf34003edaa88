#pragma once
// The synthesis tables and transforms of the transform sound codec: band
// edges, dequantisation weights, the hierarchical coefficient rotation and
// the fast inverse cosine transform. A block of the subband size S is coded
// as 2^d sub-blocks of S / 2^d coefficients (block degree d = 0..3), so a
// decoder keeps one table set per degree.
#include <cstdint>

inline constexpr uint32_t kTUVBlockDegrees = 4;
inline constexpr uint32_t kTUVBandEdges = 7;
inline constexpr uint32_t kTUVLevelAngles = 7;
// 4096 coefficients have three rotation levels (strides 16, 128, 1024).
inline constexpr uint32_t kTUVMaxRotationLevels = 4;
inline constexpr uint32_t kTUVMinSubBlock = 32;
inline constexpr uint32_t kTUVMaxSubBlock = 4096;

// One level of the coefficient rotation: its elements sit at
// stride·k + stride - 1, and each carries seven angles as (sin, cos).
struct TUVRotationLevel {
  uint32_t stride;
  uint32_t count;
  float sine[kTUVLevelAngles];
  float cosine[kTUVLevelAngles];
};

struct TUVSubBlockTables {
  uint32_t size;  // n, a power of two from 32 to 4096
  // Edge i = (sum of the widths before it) + width_i / 2 with the widths
  // 2^(m-6), 2^(m-6), 2^(m-5) ... 2^(m-1) of n = 2^m, in real numbers:
  // 0.25, 0.75, 1.5, 3, ... for n = 32 (every value is exact in a float).
  float edges[kTUVBandEdges];
  uint32_t levelCount;  // the last level is the top one (at most 8 elements)
  TUVRotationLevel levels[kTUVMaxRotationLevels];
};

// n: a power of two from kTUVMinSubBlock to kTUVMaxSubBlock.
void BuildTUVSubBlockTables(uint32_t n, TUVSubBlockTables* tables);

// The inverted weight table of a sub-block: a dequantised value is
// inverse[i] × q[i] × scaleCode × sqrt(2 / n). The last entry is
// 1 / scaleCode (infinite for a scale code of 0).
void BuildTUVInverseWeights(const TUVSubBlockTables& tables, uint32_t weightCode,
                            uint32_t scaleCode, float* inverse);

// Turns the level elements of n values, top level first.
void RotateTUVCoefficients(const TUVSubBlockTables& tables, float* x);

// y[t] = X[0] + Σ_(k=1..n-1) X[k] cos(π (2t + 1) k / (2n)) for n a power of
// two from 8 to the size it was built for, in O(n log n): the even half of
// X recurses, the odd half is a quarter-wave (type IV) cosine transform
// done with a complex Fourier transform of n / 4 points.
class TUVCosineTransform {
 public:
  static constexpr uint32_t kBaseSize = 8;

  TUVCosineTransform() = default;
  ~TUVCosineTransform() { Release(); }
  TUVCosineTransform(const TUVCosineTransform&) = delete;
  TUVCosineTransform& operator=(const TUVCosineTransform&) = delete;

  // maxSize: a power of two from 8 to kTUVMaxSubBlock. False when the
  // tables cannot be allocated.
  bool Build(uint32_t maxSize);
  void Release();
  uint32_t GetMaxSize() const { return maxSize_; }
  // Floats of work space Inverse needs for size n.
  static uint32_t ScratchSize(uint32_t n) { return 2 * n; }

  // out may be in.
  void Inverse(const float* in, float* out, uint32_t n, float* scratch) const;

 private:
  // The type IV transform of m values in place: x[t] = Σ_k x[k]
  // cos(π (2t + 1)(2k + 1) / (4m)); scratch holds m floats.
  void QuarterWave(float* x, uint32_t m, float* scratch) const;
  // Forward complex transform of size points given in bit-reversed order.
  void Fourier(float* re, float* im, uint32_t size) const;

  uint32_t maxSize_ = 0;
  float base_[kBaseSize * kBaseSize] = {};  // the direct 8-point matrix
  // The tables of the quarter-wave transform of size m sit at [m/2, m),
  // those of the Fourier transform of size f (stage half h) at [f, 2f)
  // ([h, 2h)).
  float* tables_ = nullptr;  // one allocation for all of them
  float* preCosine_ = nullptr;
  float* preSine_ = nullptr;
  float* postCosine_ = nullptr;
  float* postSine_ = nullptr;
  float* twiddleCosine_ = nullptr;
  float* twiddleSine_ = nullptr;
  uint16_t* reversal_ = nullptr;
};
