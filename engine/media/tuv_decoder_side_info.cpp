// The side information of the transform sound codec: between two marker
// bits, the block degrees and the parameter groups of every sub-block, in
// the order the synthesis takes them.
#include "engine/media/tuv_decoder.h"

namespace {

constexpr uint32_t kDegreeBits = 2;
constexpr uint32_t kWeightBits = 32;
constexpr uint32_t kScaleBits = 16;
// Joint stereo: the channel rotation of ordinary sub-blocks has an angle
// for the even and one for the odd entries; opening and closing ones have
// a single angle.
constexpr uint32_t kOrdinaryRotationBits = 4;
constexpr uint32_t kEdgeRotationBits = 2;
// No block has been read yet: any degree is a change.
constexpr uint32_t kNoDegree = 0xFF;

}  // namespace

bool TUVDecoder::ReadSideInformation(QUVRADecodeContext* context, uint32_t blocks) {
  // A marker bit that reads as set (or as the end of the data) is refused.
  if (context->GetABit() != 0) return false;
  degreeCount_ = 0;
  parameterCount_ = 0;
  const bool ok = IsJointStereo() ? ReadJointSideInformation(context, blocks)
                                  : ReadSeparateSideInformation(context, blocks);
  return ok && context->GetABit() == 0;
}

bool TUVDecoder::ReadSeparateSideInformation(QUVRADecodeContext* context, uint32_t blocks) {
  const uint32_t channels = info_.channels;
  auto readPair = [&] {
    SubBlockParameters& p = parameters_[parameterCount_++];
    p.weightCode = context->GetNBits(kWeightBits);
    p.scaleCode = static_cast<uint16_t>(context->GetNBits(kScaleBits));
    p.rotationCode = 0;
  };
  uint32_t previous[2] = {kNoDegree, kNoDegree};
  for (uint32_t i = 0; i < blocks; i++) {
    for (uint32_t c = 0; c < channels; c++) {
      const uint32_t degree = context->GetNBits(kDegreeBits);
      degrees_[degreeCount_++] = static_cast<uint8_t>(degree);
      if (degree != previous[c] && i > 0) readPair();  // closing the old size
      previous[c] = degree;
      for (uint32_t k = 0; k < (1u << degree); k++) readPair();
    }
  }
  for (uint32_t c = 0; c < channels; c++) readPair();
  return true;
}

bool TUVDecoder::ReadJointSideInformation(QUVRADecodeContext* context, uint32_t blocks) {
  auto readGroup = [&](uint32_t rotationBits) {
    SubBlockParameters& p = parameters_[parameterCount_++];
    p.rotationCode = static_cast<uint16_t>(context->GetNBits(rotationBits));
    p.weightCode = context->GetNBits(kWeightBits);
    p.scaleCode = static_cast<uint16_t>(context->GetNBits(kScaleBits));
  };
  uint32_t previous = kNoDegree;
  for (uint32_t i = 0; i < blocks; i++) {
    const uint32_t degree = context->GetNBits(kDegreeBits);
    degrees_[degreeCount_++] = static_cast<uint8_t>(degree);
    const bool changed = degree != previous;
    if (changed && i > 0) readGroup(kEdgeRotationBits);
    previous = degree;
    for (uint32_t k = 0; k < (1u << degree); k++) {
      readGroup(changed && k == 0 ? kEdgeRotationBits : kOrdinaryRotationBits);
    }
  }
  readGroup(kEdgeRotationBits);
  return true;
}
