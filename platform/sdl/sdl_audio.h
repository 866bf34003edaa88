#pragma once
// The desktop's sound output through SDL's audio device. SDL asks for a few
// milliseconds of sound at a time from its own thread; each request is
// copied out of the queued buffers, so a buffer is read progressively while
// it plays. Without a usable sound device SDL's silent "dummy" driver takes
// the buffers in real time instead.
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/posix/wav_writer.h"

namespace platform {

class SdlAudioOutput final : public AudioOutput {
 public:
  explicit SdlAudioOutput(Clock& clock) : clock_(clock) {}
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
};

}  // namespace platform
