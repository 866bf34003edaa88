/*
 * Streams of the null device play at the rate the backend clock allows. Each NullAudioStream
 * registers with its HeadlessAudioOutput when built and leaves when destroyed, so a stream must be
 * gone before its output. The output's pump thread starts with the first stream and calls Pump on
 * every registered stream about every 5 ms of real time, holding the streams lock. Pump turns the
 * clock time since baseMs_ into a frame count and takes that many bytes from the play queue with
 * no destination; the queue was built with the output's capture.
 */
#include "platform/headless/headless_audio.h"

#include <algorithm>
#include <chrono>

namespace platform {

NullAudioStream::NullAudioStream(HeadlessAudioOutput& output, const AudioFormat& format,
                                 AudioBufferDone done, void* context)
    : output_(output),
      clock_(output.clock_),
      queue_(format, done, context, output.clock_, &output.capture_),
      baseMs_(output.clock_.NowMs()) {
  output_.Attach(this);
}

NullAudioStream::~NullAudioStream() {
  output_.Detach(this);
  // Detach comes first: the pump thread calls Pump only while holding streamsMutex_, so once
  // Detach returns no pass can reach this stream again.
  output_.capture_.Flush();
}

void NullAudioStream::Restart() {
  // pumpMutex_ keeps Restart from interleaving with a Pump running on the pump thread.
  std::lock_guard<std::mutex> hold(pumpMutex_);
  baseMs_ = clock_.NowMs();
  framesSinceBase_ = 0;
  queue_.Restart();
}

void NullAudioStream::Pump() {
  std::lock_guard<std::mutex> hold(pumpMutex_);
  const uint32_t now = clock_.NowMs();
  const uint32_t rate = queue_.Format().sampleRate;
  // The unsigned 32-bit subtraction still gives the elapsed time when the clock wraps. Example:
  // 250 ms at 22050 Hz gives 250 * 22050 / 1000 = 5512 frames due.
  const uint64_t due = uint64_t{now - baseMs_} * rate / 1000;
  if (due <= framesSinceBase_) return;
  const uint32_t block = queue_.Format().BlockAlign();
  // The cap keeps wanted * block within uint32_t for the byte count passed to Play.
  const uint64_t wanted = std::min<uint64_t>(due - framesSinceBase_, UINT32_MAX / block);
  // Play reports bytes, converted back to whole frames.
  const uint32_t taken = queue_.Play(nullptr, static_cast<uint32_t>(wanted) * block) / block;
  framesSinceBase_ += taken;
  // Fewer frames than were due means the queue ran dry.
  if (taken < wanted) {
    // Nothing left to play: the device idles from now on.
    baseMs_ = now;
    framesSinceBase_ = 0;
  } else if (framesSinceBase_ >= rate) {
    // Whole seconds move into the base so the clock difference stays small.
    const uint64_t seconds = framesSinceBase_ / rate;
    // Example: rate 44100 and 100000 frames counted give 2 seconds, so the base moves 2000 ms and
    // 11800 frames remain. The due count is unchanged because 2 s of frames is exactly 2000 ms.
    baseMs_ += static_cast<uint32_t>(seconds * 1000);
    framesSinceBase_ -= seconds * rate;
  }
}

HeadlessAudioOutput::HeadlessAudioOutput(Clock& clock) : clock_(clock) {}

HeadlessAudioOutput::~HeadlessAudioOutput() {
  {
    std::lock_guard<std::mutex> hold(streamsMutex_);
    // stopping_ is set under the same lock PumpLoop holds while it checks the flag, so the loop
    // cannot miss it between the check and its wait.
    stopping_ = true;
  }
  stopSignal_.notify_all();
  if (pumper_.joinable()) pumper_.join();
  // The capture is stopped only after the pump thread has joined, so no Pump can feed it
  // afterwards.
  capture_.Stop();
}

std::unique_ptr<AudioStream> HeadlessAudioOutput::Open(const AudioFormat& format,
                                                       AudioBufferDone done, void* context,
                                                       std::string* error) {
  // A zero rate would divide by zero in Pump, and other channel counts or sample sizes are refused
  // before any stream exists.
  if ((format.channels != 1 && format.channels != 2) ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.sampleRate == 0) {
    if (error) *error = "unsupported sound format";
    return nullptr;
  }
  return std::make_unique<NullAudioStream>(*this, format, done, context);
}

bool HeadlessAudioOutput::CaptureTo(const std::string& path, std::string* error) {
  return capture_.Start(path, error);
}

void HeadlessAudioOutput::PumpAll() {
  std::lock_guard<std::mutex> hold(streamsMutex_);
  for (NullAudioStream* stream : streams_) stream->Pump();
}

void HeadlessAudioOutput::Attach(NullAudioStream* stream) {
  std::lock_guard<std::mutex> hold(streamsMutex_);
  streams_.push_back(stream);
  // The thread starts once, with the first stream, and runs until the output is destroyed, even
  // when no stream is left.
  if (!pumper_.joinable()) pumper_ = std::thread([this] { PumpLoop(); });
}

void HeadlessAudioOutput::Detach(NullAudioStream* stream) {
  std::lock_guard<std::mutex> hold(streamsMutex_);
  streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
}

void HeadlessAudioOutput::PumpLoop() {
  std::unique_lock<std::mutex> hold(streamsMutex_);
  while (!stopping_) {
    // wait_for releases the lock while waiting and returns after 5 ms or when the destructor
    // notifies.
    stopSignal_.wait_for(hold, std::chrono::milliseconds(5));
    // Pumping holds streamsMutex_, so a stream being destroyed blocks in Detach until this pass is
    // done.
    for (NullAudioStream* stream : streams_) stream->Pump();
  }
}

}  // namespace platform
