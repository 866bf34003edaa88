#pragma once
// The desktop's sound output through SDL's audio device. SDL asks for a few
// milliseconds of sound at a time from its own thread; each request is
// copied out of the queued buffers, so a buffer is read progressively while
// it plays. Without a usable sound device SDL's silent "dummy" driver takes
// the buffers in real time instead.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/posix/wav_writer.h"

namespace platform {

class SdlAudioOutput final : public AudioOutput {
 public:
  explicit SdlAudioOutput(Clock& clock) : clock_(clock) {}
  // Before the first Open: the device by name (empty: the default), the
  // request size in milliseconds (0: about 11.6 ms) and the master volume
  // in percent, applied to what is heard only (a capture keeps the mix).
  void Configure(const std::string& device, uint32_t latencyMs, uint32_t volumePercent) {
    device_ = device;
    latencyMs_ = latencyMs;
    volumePercent_ = volumePercent > 100 ? 100 : volumePercent;
  }
  ~SdlAudioOutput() override;

  std::unique_ptr<AudioStream> Open(const AudioFormat& format, AudioBufferDone done, void* context,
                                    std::string* error) override;
  bool CaptureTo(const std::string& path, std::string* error) override {
    return capture_.Start(path, error);
  }

 private:
  // Brings up SDL's audio; the dummy driver when no real one works.
  bool StartAudio(bool dummy, std::string* error);

  Clock& clock_;
  AudioCapture capture_;
  bool started_ = false;
  bool dummy_ = false;
  std::string device_;
  uint32_t latencyMs_ = 0;
  uint32_t volumePercent_ = 100;
};

// The frames per request for a latency: the power of two nearest to it
// (SDL's drivers want one), 128 ... 8192; the default for 0.
uint16_t FramesForLatency(uint32_t latencyMs, uint32_t sampleRate);
// Scales 16-bit signed or 8-bit unsigned samples by percent (100 keeps
// them as they are).
void ApplyMasterVolume(uint8_t* samples, size_t bytes, bool eightBit, uint32_t percent);

}  // namespace platform
