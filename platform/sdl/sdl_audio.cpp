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
                 AudioCapture* capture)
      : queue_(format, done, context, clock, capture), capture_(capture) {}

  ~SdlAudioStream() override {
    // Closing waits for a request in progress, so no request runs after.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    capture_->Flush();
  }

  bool Start(std::string* error) {
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = static_cast<int>(queue_.Format().sampleRate);
    want.format = queue_.Format().bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(queue_.Format().channels);
    want.samples = kFramesPerRequest;
    want.callback = &SdlAudioStream::Request;
    want.userdata = this;
    SDL_AudioSpec have;
    // SDL converts to whatever the hardware wants; the buffers keep ours.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      if (error) *error = SDL_GetError();
      return false;
    }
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
  static void SDLCALL Request(void* self, Uint8* out, int length) {
    auto* stream = static_cast<SdlAudioStream*>(self);
    const uint32_t played = stream->queue_.Play(out, static_cast<uint32_t>(length));
    // Paused or starved: the rest is silence.
    if (played < static_cast<uint32_t>(length)) {
      std::memset(out + played, stream->silence_, static_cast<size_t>(length) - played);
    }
  }

  AudioPlayQueue queue_;
  AudioCapture* capture_;
  SDL_AudioDeviceID device_ = 0;
  Uint8 silence_ = 0;
};

}  // namespace

SdlAudioOutput::~SdlAudioOutput() {
  capture_.Stop();
  if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::StartAudio(bool dummy, std::string* error) {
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
  if (!started_ && !StartAudio(false, &reason)) {
    std::fprintf(stderr, "halvo: no sound device (%s); the sound is not heard\n", reason.c_str());
    if (!StartAudio(true, error)) return nullptr;
  }
  auto stream = std::make_unique<SdlAudioStream>(format, done, context, clock_, &capture_);
  if (stream->Start(&reason)) return stream;
  if (dummy_) {
    if (error) *error = reason;
    return nullptr;
  }
  std::fprintf(stderr, "halvo: no sound device (%s); the sound is not heard\n", reason.c_str());
  stream.reset();
  if (!StartAudio(true, error)) return nullptr;
  stream = std::make_unique<SdlAudioStream>(format, done, context, clock_, &capture_);
  if (!stream->Start(error)) return nullptr;
  return stream;
}

}  // namespace platform
