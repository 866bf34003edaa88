#pragma once
// WAV files for captured sound: a plain PCM writer, and the capture that an
// audio output feeds with everything its streams play.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/audio.h"

namespace platform {

// A canonical 44-byte-header PCM WAV file written front to back. The sizes
// in the header are brought up to date by UpdateHeader and Close.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { Close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Open(const std::string& nativePath, uint32_t sampleRate, uint16_t channels,
            uint16_t bitsPerSample, std::string* error);
  bool IsOpen() const { return file_ != nullptr; }
  void Append(const void* data, uint32_t bytes);
  void UpdateHeader();
  void Close();

 private:
  void WriteHeader();

  std::FILE* file_ = nullptr;
  uint32_t sampleRate_ = 0;
  uint16_t channels_ = 0;
  uint16_t bitsPerSample_ = 0;
  uint32_t dataBytes_ = 0;
};

// What an output played, as 16-bit stereo at 44 100 Hz. 8-bit and mono
// streams are widened; streams at another rate are not captured (one line
// on stderr says so). Any thread may write.
class AudioCapture {
 public:
  static constexpr uint32_t kSampleRate = 44100;

  // Ends a capture in progress first; an empty path only ends it.
  bool Start(const std::string& nativePath, std::string* error);
  void Stop();
  bool IsActive();
  void Write(const AudioFormat& format, const uint8_t* data, uint32_t bytes);
  // Makes the file complete as it stands (a stream has closed).
  void Flush();

 private:
  std::mutex mutex_;
  WavWriter writer_;
  bool rateWarned_ = false;
};

}  // namespace platform
