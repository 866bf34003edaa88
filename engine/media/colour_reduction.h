#pragma once
// The encoder's reduction of a 16×16 area of colour differences to the 8×8
// block that the decoder's enlargement turns back into the closest values
// (least squares against the enlargement, border rules included).
#include <cstdint>

class ColourDifferenceReduction {
 public:
  ColourDifferenceReduction();
  void Reduce(const float area[256], float block[64]) const;

 private:
  float solve_[64][256];  // (AᵀA)⁻¹Aᵀ for the enlargement A
};

const ColourDifferenceReduction& GetColourDifferenceReduction();
