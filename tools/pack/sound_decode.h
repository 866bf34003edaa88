#pragma once
// Decoding a music file the way the game's music player does: QVIFile at
// the stream level, then TUVDecoder on each "SoundStm" record in turn.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/qvi_file.h"

namespace pack {

struct DecodedSound {
  QVISoundInfo info{};
  std::vector<uint8_t> pcm;  // interleaved; 8-bit unsigned or 16-bit little-endian
  uint32_t frames = 0;
};

// Empty string on success, otherwise the reason.
std::string DecodeSoundFile(const std::vector<uint8_t>& file, DecodedSound* sound);

}  // namespace pack
