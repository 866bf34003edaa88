#pragma once
// Quantisation of the transform codec: the weight and scale codes of a
// sub-block, and the integers that the decoder's dequantisation turns back
// into (close to) the wanted values.
#include <cstdint>
#include <vector>

#include "engine/media/tuv_encoder_analysis.h"

// The step sizes a quality setting asks for.
struct TUVQuantiser {
  explicit TUVQuantiser(int quality);

  // Weight code (six band exponents and the level gain) and scale code
  // for the values of one or two channels of a sub-block (only the odd
  // entries count for opening and closing sub-blocks).
  void ChooseCodes(const std::vector<const TUVSubBlock*>& subs, uint32_t* weightCode,
                   uint32_t* scaleCode) const;

  // Integers for the values of one channel: n of them for an ordinary
  // sub-block, the n / 2 odd entries for opening and closing ones.
  static void Quantise(const TUVSubBlock& sub, uint32_t weightCode, uint32_t scaleCode,
                       std::vector<int32_t>* integers);

  // The joint-stereo rotation code of a pair of sub-blocks, and the pair
  // turned so that the decoder's rotation restores it: 4 bits (an angle
  // for the even and one for the odd entries) for ordinary sub-blocks, 2
  // bits for opening and closing ones. The angle whose values would cost
  // the fewest bits at this step wins.
  uint32_t ChooseStereoRotation(TUVSubBlock* first, TUVSubBlock* second) const;

  double step;       // the noise floor's step, on the scale of the scale code
  double bandShare;  // how far a loud band may raise its own step (0: not at all)
};
