// Sound files through libsndfile: whatever it opens is read as 16-bit
// frames. Integer PCM goes through the library's own 16-bit conversion;
// floating-point and lossy sources are read as floats at their true level
// (full scale 1.0 is 32768) and clipped, never scaled to their own peak.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/sound_file.h"

namespace platform {
namespace {

constexpr sf_count_t kFramesPerRead = 65536;
// The engine's files count frames in 32 bits.
constexpr sf_count_t kMostFrames = 0x7FFFFFFF;

// Sources whose samples the library decodes to floating point.
bool HasFloatingSamples(int subtype) {
  switch (subtype) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
      return true;
    default:
      return false;
  }
}

// A float sample as a 16-bit one: a 16-bit value v read as float is
// v / 32768, so this gives v back exactly; beyond full scale it clips.
int16_t FloatToSample(float value) {
  const float scaled = std::nearbyint(value * 32768.0f);
  if (!(scaled > -32768.0f)) return -32768;  // also NaN
  if (scaled > 32767.0f) return 32767;
  return static_cast<int16_t>(scaled);
}

// Reads the next block into samples at their end; the number of frames
// read.
sf_count_t ReadBlock(SNDFILE* file, bool floating, uint32_t channels, std::vector<float>* scratch,
                     std::vector<int16_t>* samples) {
  const size_t at = samples->size();
  const size_t wanted = static_cast<size_t>(kFramesPerRead) * channels;
  samples->resize(at + wanted);
  sf_count_t got = 0;
  if (floating) {
    scratch->resize(wanted);
    got = sf_readf_float(file, scratch->data(), kFramesPerRead);
    const size_t values = static_cast<size_t>(std::max<sf_count_t>(got, 0)) * channels;
    std::transform(scratch->begin(), scratch->begin() + static_cast<std::ptrdiff_t>(values),
                   samples->begin() + static_cast<std::ptrdiff_t>(at), FloatToSample);
  } else {
    got = sf_readf_short(file, samples->data() + at, kFramesPerRead);
  }
  samples->resize(at + static_cast<size_t>(std::max<sf_count_t>(got, 0)) * channels);
  return got;
}

}  // namespace

std::string ReadSoundFile(const std::string& nativePath, SoundFileData* data) {
  SF_INFO info{};
  SNDFILE* file = sf_open(nativePath.c_str(), SFM_READ, &info);
  if (file == nullptr) return sf_strerror(nullptr);
  if (info.channels <= 0 || info.samplerate <= 0) {
    sf_close(file);
    return "the file holds no sound";
  }
  data->channels = static_cast<uint32_t>(info.channels);
  data->sampleRate = static_cast<uint32_t>(info.samplerate);
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  data->eightBit = subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_S8;
  const bool floating = HasFloatingSamples(subtype);
  data->samples.clear();
  std::vector<float> scratch;
  std::string error;
  for (;;) {
    const sf_count_t got = ReadBlock(file, floating, data->channels, &scratch, &data->samples);
    if (got < kFramesPerRead) break;
    if (static_cast<sf_count_t>(data->Frames()) > kMostFrames) {
      error = "the file is too long";
      break;
    }
  }
  if (error.empty() && sf_error(file) != SF_ERR_NO_ERROR) error = sf_strerror(file);
  sf_close(file);
  return error;
}

}  // namespace platform
