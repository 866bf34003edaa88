#pragma once
// Sound output: a stream plays PCM buffers one after the other and reports
// each buffer it has finished, in order. A stream reads its buffers
// progressively while it plays, so whoever queued a buffer may still write
// the part of it that the stream has not reached yet.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct AudioFormat {
  uint16_t channels = 2;  // 1 or 2
  uint32_t sampleRate = 44100;
  uint16_t bitsPerSample = 16;  // 8 (unsigned) or 16 (signed, little-endian)

  uint32_t BlockAlign() const { return uint32_t{channels} * bitsPerSample / 8; }
};

// A buffer handed to a stream. The stream keeps the pointer until it reports
// the buffer finished; the owner keeps the memory.
struct AudioBuffer {
  uint8_t* data = nullptr;
  uint32_t length = 0;  // bytes, a whole number of frames
  void* user = nullptr;
};

// Reports a finished buffer, stamped with the backend clock's time of the
// report. Runs in the stream's own context (or in the caller of Reset) and
// must only hand the notice on.
using AudioBufferDone = void (*)(void* context, AudioBuffer* buffer, uint32_t nowMs);

class AudioStream {
 public:
  virtual ~AudioStream() = default;  // stops; buffers still queued are dropped unreported
  // Queues a buffer behind those already queued.
  virtual void Write(AudioBuffer* buffer) = 0;
  // While paused the stream reads nothing; Restart carries on where it was.
  virtual void Pause() = 0;
  virtual void Restart() = 0;
  // Every queued buffer is reported finished at once, in order, and the
  // next buffer written starts from its beginning.
  virtual void Reset() = 0;
  // 0xFFFF is full volume.
  virtual void GetVolume(uint16_t* left, uint16_t* right) = 0;
  virtual void SetVolume(uint16_t left, uint16_t right) = 0;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Opens a stream playing the format; null with a reason when the output
  // cannot. Streams must be destroyed before their output.
  virtual std::unique_ptr<AudioStream> Open(const AudioFormat& format, AudioBufferDone done,
                                            void* context, std::string* error) = 0;
  // From now on everything the streams play is also written to a WAV file
  // (16-bit stereo, 44 100 Hz), completed when the output ends or the
  // capture is replaced. An empty path ends the capture. False with a
  // reason when the file cannot be created.
  virtual bool CaptureTo(const std::string& path, std::string* error) = 0;
};

// The output of a backend without sound: nothing can be opened.
class UnavailableAudioOutput final : public AudioOutput {
 public:
  std::unique_ptr<AudioStream> Open(const AudioFormat&, AudioBufferDone, void*,
                                    std::string* error) override {
    if (error) *error = "no sound output";
    return nullptr;
  }
  bool CaptureTo(const std::string& path, std::string* error) override {
    if (path.empty()) return true;
    if (error) *error = "no sound output to capture";
    return false;
  }
};

}  // namespace platform
