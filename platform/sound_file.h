#pragma once
// Reads sound files of any kind the system's sound file library knows (WAV,
// FLAC, Ogg Vorbis, AIFF, ...) as interleaved 16-bit PCM.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct SoundFileData {
  uint32_t channels = 0;
  uint32_t sampleRate = 0;
  // True when the file holds 8-bit PCM: every sample then is a multiple of
  // 256, and (sample >> 8) + 128 is the unsigned 8-bit sample.
  bool eightBit = false;
  std::vector<int16_t> samples;  // frames × channels, interleaved

  uint32_t Frames() const {
    return channels > 0 ? static_cast<uint32_t>(samples.size() / channels) : 0;
  }
};

// Returns an empty string on success, otherwise the reason.
std::string ReadSoundFile(const std::string& nativePath, SoundFileData* data);

}  // namespace platform
