#pragma once
// Changing the sample rate of interleaved 16-bit PCM for halvo-pack sound
// encode --rate: band-limited interpolation with a windowed sinc.
#include <cstdint>
#include <vector>

namespace pack {

// frames × channels samples at fromRate into the same sound at toRate
// (both above 0). The length becomes round(frames × toRate / fromRate).
std::vector<int16_t> ResampleSound(const std::vector<int16_t>& samples, uint32_t channels,
                                   uint32_t fromRate, uint32_t toRate);

}  // namespace pack
