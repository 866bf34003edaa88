#pragma once
// The buffer queue behind every audio stream: buffers are played in the
// order they were written, read a few frames at a time as the backend's
// device asks for them, and reported finished in that order.
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/posix/wav_writer.h"

namespace platform {

class AudioPlayQueue {
 public:
  // The capture may be null.
  AudioPlayQueue(const AudioFormat& format, AudioBufferDone done, void* context, Clock& clock,
                 AudioCapture* capture);
  AudioPlayQueue(const AudioPlayQueue&) = delete;
  AudioPlayQueue& operator=(const AudioPlayQueue&) = delete;

  const AudioFormat& Format() const { return format_; }
  void Write(AudioBuffer* buffer);
  void Pause();
  void Restart();
  void Reset();
  bool IsPaused();
  size_t QueuedBuffers();
  void GetVolume(uint16_t* left, uint16_t* right);
  void SetVolume(uint16_t left, uint16_t right);

  // Plays up to `bytes` bytes (whole frames) from the queued buffers: into
  // `out` when given, with the volume applied, and into the capture.
  // Returns how many bytes came from buffers; nothing while paused.
  uint32_t Play(uint8_t* out, uint32_t bytes);

 private:
  void ApplyVolume(uint8_t* data, uint32_t bytes) const;

  const AudioFormat format_;
  const AudioBufferDone done_;
  void* const context_;
  Clock& clock_;
  AudioCapture* const capture_;

  std::mutex mutex_;
  std::deque<AudioBuffer*> queue_;
  uint32_t offset_ = 0;  // bytes of the first buffer already played
  bool paused_ = false;
  uint16_t volume_[2] = {0xFFFF, 0xFFFF};
};

}  // namespace platform
