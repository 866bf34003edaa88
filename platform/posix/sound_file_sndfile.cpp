// Sound files through libsndfile: whatever it opens is read as 16-bit
// frames; floating-point sources are scaled and clipped by the library.
#include <sndfile.h>

#include "platform/sound_file.h"

namespace platform {
namespace {

constexpr sf_count_t kFramesPerRead = 65536;
// The engine's files count frames in 32 bits.
constexpr sf_count_t kMostFrames = 0x7FFFFFFF;

}  // namespace

std::string ReadSoundFile(const std::string& nativePath, SoundFileData* data) {
  SF_INFO info{};
  SNDFILE* file = sf_open(nativePath.c_str(), SFM_READ, &info);
  if (file == nullptr) return sf_strerror(nullptr);
  if (info.channels <= 0 || info.samplerate <= 0) {
    sf_close(file);
    return "the file holds no sound";
  }
  // Scale floats to the full 16-bit range instead of to ±1.
  sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
  data->channels = static_cast<uint32_t>(info.channels);
  data->sampleRate = static_cast<uint32_t>(info.samplerate);
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  data->eightBit = subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_S8;
  data->samples.clear();
  std::string error;
  for (;;) {
    const size_t at = data->samples.size();
    data->samples.resize(at + static_cast<size_t>(kFramesPerRead) * info.channels);
    const sf_count_t got = sf_readf_short(file, data->samples.data() + at, kFramesPerRead);
    data->samples.resize(at + static_cast<size_t>(got > 0 ? got : 0) * info.channels);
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
