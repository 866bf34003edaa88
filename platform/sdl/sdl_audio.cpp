/*
 * SdlAudioOutput brings up SDL's audio on the first Open and hands out SdlAudioStream objects.
 * Each stream owns one SDL device, and the device's callback pulls bytes from the stream's
 * AudioPlayQueue, scales them by the master volume and fills any shortfall with the device's
 * silence value. Open falls back from the configured device to the default one, then to SDL's
 * dummy driver, quitting and restarting the subsystem to switch. Every stream gets the output's
 * one AudioCapture and flushes it when destroyed.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/posix/audio_queue.h"

namespace platform {
namespace {

// About 11.6 ms at 44 100 Hz: well inside the lead the mixer keeps ahead
// of the play position.
constexpr Uint16 kFramesPerRequest = 512;

class SdlAudioStream final : public AudioStream {
 public:
  SdlAudioStream(const AudioFormat& format, AudioBufferDone done, void* context, Clock& clock,
                 AudioCapture* capture, uint32_t volumePercent)
      : queue_(format, done, context, clock, capture),
        capture_(capture),
        volumePercent_(volumePercent) {}

  // When Start failed, device_ is still 0, so only the flush runs; otherwise the flush comes after
  // the close.
  ~SdlAudioStream() override {
    // Closing waits for a request in progress, so no request runs after.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    capture_->Flush();
  }

  // Open lets only 8- or 16-bit formats through, so anything not 8-bit is signed 16-bit
  // little-endian here. On failure device_ stays 0 and SDL's error is passed back.
  bool Start(const std::string& deviceName, uint32_t latencyMs, std::string* error) {
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = static_cast<int>(queue_.Format().sampleRate);
    want.format = queue_.Format().bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(queue_.Format().channels);
    want.samples = FramesForLatency(latencyMs, queue_.Format().sampleRate);
    want.callback = &SdlAudioStream::Request;
    want.userdata = this;
    SDL_AudioSpec have;
    // SDL converts to whatever the hardware wants; the buffers keep ours.
    device_ = SDL_OpenAudioDevice(deviceName.empty() ? nullptr : deviceName.c_str(), 0, &want,
                                  &have, 0);
    if (device_ == 0) {
      if (error) *error = SDL_GetError();
      return false;
    }
    // SDL's silence byte for the format obtained: for unsigned 8-bit it is the midpoint, not zero,
    // which is why Request fills with it.
    silence_ = have.silence;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Write(AudioBuffer* buffer) override { queue_.Write(buffer); }
  void Pause() override { queue_.Pause(); }
  void Restart() override { queue_.Restart(); }
  void Reset() override { queue_.Reset(); }
  void GetVolume(uint16_t* left, uint16_t* right) override { queue_.GetVolume(left, right); }
  void SetVolume(uint16_t left, uint16_t right) override { queue_.SetVolume(left, right); }

 private:
  // Runs on SDL's audio thread with length bytes to fill; only the bytes the queue played are
  // scaled, since silence needs no scaling.
  static void SDLCALL Request(void* self, Uint8* out, int length) {
    auto* stream = static_cast<SdlAudioStream*>(self);
    const uint32_t played = stream->queue_.Play(out, static_cast<uint32_t>(length));
    ApplyMasterVolume(out, played, stream->queue_.Format().bitsPerSample == 8,
                      stream->volumePercent_);
    // Paused or starved: the rest is silence.
    if (played < static_cast<uint32_t>(length)) {
      std::memset(out + played, stream->silence_, static_cast<size_t>(length) - played);
    }
  }

  AudioPlayQueue queue_;
  AudioCapture* capture_;
  SDL_AudioDeviceID device_ = 0;
  Uint8 silence_ = 0;
  uint32_t volumePercent_;
};

}  // namespace

// Example: 20 ms at 44 100 Hz is 882 frames; 512 is 370 away and 1024 is 142 away, so 1024. The
// strict comparison keeps the smaller power on a tie (192 frames gives 128), and anything under
// 128 or past 8192 is held to those ends.
uint16_t FramesForLatency(uint32_t latencyMs, uint32_t sampleRate) {
  if (latencyMs == 0 || sampleRate == 0) return kFramesPerRequest;
  const uint64_t frames = static_cast<uint64_t>(latencyMs) * sampleRate / 1000;
  uint32_t best = 128;
  for (uint32_t p = 128; p <= 8192; p *= 2) {
    const uint64_t distance = p > frames ? p - frames : frames - p;
    const uint64_t bestDistance = best > frames ? best - frames : frames - best;
    if (distance < bestDistance) best = p;
  }
  return static_cast<uint16_t>(best);
}

// 8-bit samples are scaled around 128: 200 at 50 % is 128 + 72 × 50 / 100 = 164. 16-bit samples
// are little-endian pairs, and an odd last byte is left alone. With percent under 100 each result
// fits its sample again.
void ApplyMasterVolume(uint8_t* samples, size_t bytes, bool eightBit, uint32_t percent) {
  if (percent >= 100) return;
  if (eightBit) {
    for (size_t i = 0; i < bytes; ++i) {
      const int32_t centred = static_cast<int32_t>(samples[i]) - 128;
      samples[i] = static_cast<uint8_t>(128 + centred * static_cast<int32_t>(percent) / 100);
    }
    return;
  }
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const auto value = static_cast<int16_t>(static_cast<uint16_t>(samples[i] | (samples[i + 1] << 8)));
    const int32_t scaled = value * static_cast<int32_t>(percent) / 100;
    const auto bits = static_cast<uint16_t>(static_cast<int16_t>(scaled));
    samples[i] = static_cast<uint8_t>(bits & 0xFF);
    samples[i + 1] = static_cast<uint8_t>(bits >> 8);
  }
}

SdlAudioOutput::~SdlAudioOutput() {
  capture_.Stop();
  if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::StartAudio(bool dummy, std::string* error) {
  // A subsystem already up is quit first, so a changed driver hint takes effect on the next init.
  if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  started_ = false;
  if (dummy) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  started_ = true;
  dummy_ = dummy;
  return true;
}

std::unique_ptr<AudioStream> SdlAudioOutput::Open(const AudioFormat& format, AudioBufferDone done,
                                                  void* context, std::string* error) {
  if ((format.channels != 1 && format.channels != 2) ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.sampleRate == 0) {
    if (error) *error = "unsupported sound format";
    return nullptr;
  }
  std::string reason;
  // The subsystem starts lazily on the first Open; when no real driver comes up, the dummy one is
  // tried.
  if (!started_ && !StartAudio(false, &reason)) {
    std::fprintf(stderr, "halvo: no sound device (%s); the sound is not heard\n", reason.c_str());
    if (!StartAudio(true, error)) return nullptr;
  }
  auto stream =
      std::make_unique<SdlAudioStream>(format, done, context, clock_, &capture_, volumePercent_);
  if (stream->Start(device_, latencyMs_, &reason)) return stream;
  // Only a named device that failed on a real driver is retried as the default.
  if (!device_.empty() && !dummy_) {
    std::fprintf(stderr, "halvo: the sound device \"%s\" cannot be opened (%s); using the default\n",
                 device_.c_str(), reason.c_str());
    stream = std::make_unique<SdlAudioStream>(format, done, context, clock_, &capture_,
                                              volumePercent_);
    if (stream->Start("", latencyMs_, &reason)) return stream;
  }
  if (dummy_) {
    if (error) *error = reason;
    return nullptr;
  }
  std::fprintf(stderr, "halvo: no sound device (%s); the sound is not heard\n", reason.c_str());
  // The stream's device is closed before the subsystem is quit underneath it.
  stream.reset();
  if (!StartAudio(true, error)) return nullptr;
  stream =
      std::make_unique<SdlAudioStream>(format, done, context, clock_, &capture_, volumePercent_);
  if (!stream->Start("", latencyMs_, error)) return nullptr;
  return stream;
}

}  // namespace platform
