#pragma once
// The encoder's quantisation for the block-transform codecs: tables derived
// from a quality setting (1 to 100; up to 30 the common JPEG tables at that
// quality, above it tables leaning towards one step for all frequencies,
// and no finer than at 91), and per macroblock the scale byte that lets
// every coefficient of a table fit a signed byte.
#include <cstdint>

struct QuantiserTables {
  uint8_t entries[2][64];  // the coded tables, zigzag order
  int8_t baseScale[2];     // the scale at which the entries give the wanted steps
  // Squared error in the picture per squared error of a coded value, in
  // zigzag order: the quantiser weighs its errors by these.
  float gains[64];
};

// The energy that a coded value of 1 at each zigzag position puts into the
// picture through the decoder's inverse (transformation 1 or 5), and the
// coded DC of a flat area of value 1.
struct CoefficientGains {
  float energy[64];
  float flatDc;
};
const CoefficientGains& GetCoefficientGains(uint32_t transformation);

// The wanted quantiser steps of both tables, in the picture's units
// (orthonormal coefficients), turned into coded tables for the
// transformation's coded values.
QuantiserTables BuildQuantiserTables(int32_t quality, uint32_t transformation, bool halfChroma);

// Quantises count blocks (coefficients in zigzag order, 64 each) that share
// one table, at the scale from baseScale up that gives the smallest error
// (weighed by the gains) with values clipped to -128..127. Each level is
// the one whose value the decoder's rounding brings closest, a non-zero
// level for a higher frequency only when it gains enough. Returns the
// scale; the quantised values go to out (64 per block, zigzag order).
int8_t QuantiseBlocks(const float* const* blocks, uint32_t count, const uint8_t table[64],
                      int8_t baseScale, const float gains[64], int8_t* out);

// The fast effort's quantiser of one table, prepared once per frame: the
// finest scale from baseScale up at which every level of the blocks fits a
// signed byte, and each level rounded to the nearest (a higher frequency's
// lone ±1 only where it gains more than it costs).
class QuickQuantiser {
 public:
  QuickQuantiser(const uint8_t table[64], int8_t baseScale);
  // Quantises count blocks (zigzag order, 64 each) to out (64 per block);
  // returns the scale.
  int8_t Quantise(const float* const* blocks, uint32_t count, int8_t* out) const;

 private:
  static constexpr int32_t kScales = 25;  // baseScale and the ones above it
  int32_t baseScale_ = 0;
  int32_t limit_ = 0;  // the coarsest scale whose multipliers stay exact
  float inverseSteps_[64];              // 1 / (q + 1)
  float scaleFactors_[kScales];         // per scale from baseScale
  float reciprocals_[kScales][64];      // 1 / the value of a level, per scale
};
