/*
 * Buffers are held in the order Write queued them, and Play, called as the device wants data,
 * copies whole frames out of the front buffer, scales them by the volume and feeds the capture.
 * Each buffer, once played through or dropped by Reset, goes back through the done callback with
 * the clock's time. One mutex guards the queue, the offset into the front buffer, the pause flag
 * and the volume, so the game's calls and the device's Play can run on different threads.
 */
#include "platform/posix/audio_queue.h"

#include <algorithm>
#include <cstring>

namespace platform {

AudioPlayQueue::AudioPlayQueue(const AudioFormat& format, AudioBufferDone done, void* context,
                               Clock& clock, AudioCapture* capture)
    : format_(format), done_(done), context_(context), clock_(clock), capture_(capture) {}

void AudioPlayQueue::Write(AudioBuffer* buffer) {
  if (!buffer) return;
  std::lock_guard<std::mutex> hold(mutex_);
  queue_.push_back(buffer);
}

void AudioPlayQueue::Pause() {
  std::lock_guard<std::mutex> hold(mutex_);
  paused_ = true;
}

void AudioPlayQueue::Restart() {
  std::lock_guard<std::mutex> hold(mutex_);
  paused_ = false;
}

// The done callback runs with the mutex held, so it must not call back into this queue. Clearing
// the offset makes the next written buffer play from its start.
void AudioPlayQueue::Reset() {
  std::lock_guard<std::mutex> hold(mutex_);
  const uint32_t now = clock_.NowMs();
  while (!queue_.empty()) {
    AudioBuffer* buffer = queue_.front();
    queue_.pop_front();
    if (done_) done_(context_, buffer, now);
  }
  offset_ = 0;
}

bool AudioPlayQueue::IsPaused() {
  std::lock_guard<std::mutex> hold(mutex_);
  return paused_;
}

size_t AudioPlayQueue::QueuedBuffers() {
  std::lock_guard<std::mutex> hold(mutex_);
  return queue_.size();
}

void AudioPlayQueue::GetVolume(uint16_t* left, uint16_t* right) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (left) *left = volume_[0];
  if (right) *right = volume_[1];
}

void AudioPlayQueue::SetVolume(uint16_t left, uint16_t right) {
  std::lock_guard<std::mutex> hold(mutex_);
  volume_[0] = left;
  volume_[1] = right;
}

// Runs only under Play's lock. Stereo samples alternate left, right. Example: an 8-bit sample 200
// at volume 0x8000 gives (72 * 32768) / 65535 = 36, plus 128, which is 164.
void AudioPlayQueue::ApplyVolume(uint8_t* data, uint32_t bytes) const {
  if (volume_[0] == 0xFFFF && volume_[1] == 0xFFFF) return;
  const uint32_t sampleBytes = format_.bitsPerSample / 8;
  const uint32_t samples = bytes / sampleBytes;
  for (uint32_t i = 0; i < samples; ++i) {
    const int32_t volume = volume_[format_.channels == 2 ? i % 2 : 0];
    if (sampleBytes == 1) {
      data[i] = static_cast<uint8_t>((data[i] - 128) * volume / 0xFFFF + 128);
    } else {
      int16_t sample;
      std::memcpy(&sample, data + i * 2, 2);
      sample = static_cast<int16_t>(sample * volume / 0xFFFF);
      std::memcpy(data + i * 2, &sample, 2);
    }
  }
}

uint32_t AudioPlayQueue::Play(uint8_t* out, uint32_t bytes) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (paused_) return 0;
  const uint32_t block = format_.BlockAlign();
  // Example: with 4-byte frames, a request for 1030 bytes plays at most 1028.
  bytes -= bytes % block;
  uint32_t played = 0;
  uint8_t piece[4096];
  while (played < bytes && !queue_.empty()) {
    AudioBuffer* buffer = queue_.front();
    // A partial frame at a buffer's end is never played.
    const uint32_t left = buffer->length - buffer->length % block - offset_;
    // Volume is applied to the copy in piece, so the caller's buffer data is left unchanged.
    const uint32_t take = std::min({bytes - played, left, uint32_t{sizeof(piece)}});
    if (take > 0) {
      std::memcpy(piece, buffer->data + offset_, take);
      ApplyVolume(piece, take);
      if (capture_) capture_->Write(format_, piece, take);
      if (out) std::memcpy(out + played, piece, take);
      offset_ += take;
      played += take;
    }
    // A buffer shorter than one frame has nothing left, so it is reported done at once.
    if (take == left) {
      queue_.pop_front();
      offset_ = 0;
      if (done_) done_(context_, buffer, clock_.NowMs());
    }
  }
  return played;
}

}  // namespace platform
