#pragma once
// The headless sound output: a null device that plays nothing audible but
// takes its buffers in real time on the backend's clock, so a run with the
// virtual clock hears exactly as much as its clock says has passed. What
// it takes can be captured to a WAV file.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/posix/audio_queue.h"
#include "platform/posix/wav_writer.h"

namespace platform {

class HeadlessAudioOutput;

class NullAudioStream final : public AudioStream {
 public:
  NullAudioStream(HeadlessAudioOutput& output, const AudioFormat& format, AudioBufferDone done,
                  void* context);
  ~NullAudioStream() override;

  void Write(AudioBuffer* buffer) override { queue_.Write(buffer); }
  void Pause() override { queue_.Pause(); }
  void Restart() override;
  void Reset() override { queue_.Reset(); }
  void GetVolume(uint16_t* left, uint16_t* right) override { queue_.GetVolume(left, right); }
  void SetVolume(uint16_t left, uint16_t right) override { queue_.SetVolume(left, right); }

  // Takes every frame the clock says has been played since the last call.
  // A device with nothing queued idles: the time it idled is not made up.
  void Pump();

 private:
  HeadlessAudioOutput& output_;
  Clock& clock_;
  AudioPlayQueue queue_;
  std::mutex pumpMutex_;
  uint32_t baseMs_;  // clock time from which frames are counted
  uint64_t framesSinceBase_ = 0;
};

class HeadlessAudioOutput final : public AudioOutput {
 public:
  explicit HeadlessAudioOutput(Clock& clock);
  ~HeadlessAudioOutput() override;  // completes the capture

  std::unique_ptr<AudioStream> Open(const AudioFormat& format, AudioBufferDone done, void* context,
                                    std::string* error) override;
  bool CaptureTo(const std::string& path, std::string* error) override;

  // Pumps every open stream now; a thread of the output also does so
  // every few milliseconds of real time.
  void PumpAll();

 private:
  friend class NullAudioStream;
  void Attach(NullAudioStream* stream);
  void Detach(NullAudioStream* stream);
  void PumpLoop();

  Clock& clock_;
  AudioCapture capture_;
  std::mutex streamsMutex_;
  std::vector<NullAudioStream*> streams_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::thread pumper_;  // started with the first stream
};

}  // namespace platform
