/*
 * Keeps two device buffers playing in turn and mixes every source into them under the device lock.
 * OnBufferDone and the 33 ms OnTimer complete the playing buffer and mix the queued one up to the
 * play position plus a lead. Play mixes a new source straight in from the play position, and
 * SetSourceVolume re-weights frames already mixed by way of each source's privateCopy. Positions
 * count output frames from framesPlayed_ and from the tick at which the playing buffer started.
 * Open comes first, and Close frees the buffers only after the device has returned both.
 */
#include "engine/sound/wave_mixing_server.h"

#include <algorithm>

#include "engine/core/heap.h"
#include "engine/sound/wave_kernels.h"
#include "engine/sound/wave_stream_buffer.h"
#include "platform/backend.h"

using wave_kernel::FrameBytes;

namespace {

// Error texts returned by Open and Play; a null result is success.
const char kBadChannels[] = "無効なチャネル数を指定しています。";
const char kBadBits[] = "無効なビット分解能を指定しています。";
const char kCannotOpenDevice[] = "音声出力デバイスを開けませんでした。";
const char kDeviceNotOpen[] = "音声出力デバイスが開かれていません。";
const char kNoBuffer[] = "無効な音声バッファハンドルが指定されています。";
const char kBadStream[] = "無効な音声ストリームバッファを指定します。";

uint32_t NowMs() { return platform::Backend::Get().GetClock().NowMs(); }

}  // namespace

EWaveMixingServer::~EWaveMixingServer() {
  Shutdown();
  sources_.DeleteAll();
}

const char* EWaveMixingServer::Open(uint32_t milliseconds, uint32_t ignored, uint32_t sampleRate,
                                    uint32_t channels, uint32_t bitsPerSample) {
  if (IsOpen()) Close();
  if (channels != 1 && channels != 2) return kBadChannels;
  if (bitsPerSample != 8 && bitsPerSample != 16) return kBadBits;
  const EWaveFormat format = MakePcmWaveFormat(sampleRate, static_cast<uint16_t>(channels),
                                               static_cast<uint16_t>(bitsPerSample));
  if (const char* error = EWaveOutDevice::Open(format)) return error;

  platform::CriticalSectionLock hold(GetLock());
  framesPlayed_ = 0;
  doneFlags_[0] = doneFlags_[1] = 0;
  closing_.Reset();
  // Both buffers are queued while the stream is paused, already silent and with fill_ at
  // bufferFrames_. Restart then starts them together, and the first one counts as completely
  // mixed.
  Stream()->Pause();
  current_ = 0;
  // 500 ms at 44100 Hz is 22050 frames, rounded up to 24576; the length stays within 4096 … 2^24
  // frames.
  const uint64_t wanted = uint64_t{milliseconds} * sampleRate / 1000;
  const uint64_t rounded = (wanted + kBufferGranule - 1) / kBufferGranule * kBufferGranule;
  bufferFrames_ = static_cast<uint32_t>(std::clamp<uint64_t>(rounded, kBufferGranule, 1u << 24));
  const uint32_t bytes = bufferFrames_ * FrameBytes(format);
  for (int k = 0; k < 2; ++k) {
    fill_[k] = bufferFrames_;
    output_[k] = static_cast<uint8_t*>(yamHeapAllocate(nullptr, bytes, 0));
  }
  if (!output_[0] || !output_[1]) {
    EWaveOutDevice::Close();
    FreeOutputBuffers();
    return kCannotOpenDevice;
  }
  for (int k = 0; k < 2; ++k) {
    wave_kernel::Silence(format, output_[k], bufferFrames_);
    headers_[k].data = output_[k];
    headers_[k].length = bytes;
    Stream()->Write(&headers_[k]);
  }
  Stream()->Restart();
  bufferStartTick_ = NowMs();
  return nullptr;
}

void EWaveMixingServer::Close() {
  if (!IsOpen()) return;
  {
    platform::CriticalSectionLock hold(GetLock());
    // Both output buffers come back; their notices end the closing.
    Stream()->Reset();
    EWaveOutDevice::Close();
    sources_.DeleteAll();
  }
  // The wait comes after the lock is released, since OnBufferDone takes that lock before it can
  // set closing_; the buffers are freed only once both are back.
  closing_.Wait();
  FreeOutputBuffers();
}

void EWaveMixingServer::FreeOutputBuffers() {
  for (uint8_t*& buffer : output_) {
    if (buffer) yamHeapFree(nullptr, buffer, 0);
    buffer = nullptr;
  }
}

uint32_t EWaveMixingServer::Run() {
  // The thread would run at the highest normal priority where the platform
  // lets a program raise it; its timer keeps the queued buffer topped up.
  return DispatchMessages(kTimerMs);
}

// Frames since the playing buffer started, plus the lead: 100 ms elapsed with a 33 ms lead at
// 44100 Hz give 5865, rounded up to 5872. The result can exceed bufferFrames_.
uint32_t EWaveMixingServer::PlayPosition(uint32_t leadMs) {
  const auto elapsed = static_cast<int32_t>(NowMs() - bufferStartTick_);
  const int64_t frame = (int64_t{elapsed} + leadMs) * GetFormat()->samplesPerSec / 1000;
  if (frame <= 0) return 0;
  const uint64_t rounded = (static_cast<uint64_t>(frame) + kPositionStep - 1) & ~uint64_t{7};
  return static_cast<uint32_t>(std::min<uint64_t>(rounded, UINT32_MAX & ~uint32_t{7}));
}

EWaveMixingSource* EWaveMixingServer::FindSource(const EWaveStreamBuffer* client) const {
  for (int32_t i = 0; i < sources_.GetCount(); ++i) {
    if (sources_.GetAt(i)->client == client) return sources_.GetAt(i);
  }
  return nullptr;
}

void EWaveMixingServer::DestroySource(int32_t index) {
  EWaveMixingSource* source = sources_.GetAt(index);
  sources_.RemoveAt(index);
  delete source;
}

// Output frames heard since startPosition, converted to source frames: 44100 frames at a 22050 Hz
// source give 22050; a source not yet reached gives 0.
uint32_t EWaveMixingServer::PositionOf(const EWaveMixingSource& source) {
  const uint32_t rate = GetFormat()->samplesPerSec;
  const auto elapsed = static_cast<int32_t>(NowMs() - bufferStartTick_);
  int64_t position = int64_t{elapsed} * rate / 1000 + static_cast<int64_t>(framesPlayed_) -
                     static_cast<int64_t>(source.startPosition);
  if (position < 0) position = 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(position) * source.format.samplesPerSec /
                               rate);
}

uint32_t EWaveMixingServer::GetSourcePosition(EWaveStreamBuffer* client) {
  platform::CriticalSectionLock hold(GetLock());
  const EWaveMixingSource* source = IsOpen() ? FindSource(client) : nullptr;
  return source ? PositionOf(*source) : 0;
}

// Pull leaves the frames in privateCopy[k] at the same offset as in output_[k], which
// SetSourceVolume re-weights later; the gain is the client's current volume.
void EWaveMixingServer::PullAndAdd(EWaveMixingSource& source, int k, uint32_t offset,
                                   uint32_t frames) {
  source.Pull(k, offset, frames);
  const size_t at = size_t{offset} * FrameBytes(*GetFormat());
  wave_kernel::MixAdd(*GetFormat(), output_[k] + at, source.privateCopy[k] + at,
                      source.client->GetVolume(), frames);
}

void EWaveMixingServer::MixInto(int k, int64_t frames) {
  platform::CriticalSectionLock hold(GetLock());
  if (!IsOpen()) return;
  frames = std::min<int64_t>(frames, int64_t{bufferFrames_} - fill_[k]);
  if (frames <= 0) return;
  const auto count = static_cast<uint32_t>(frames);
  const uint32_t offset = fill_[k];
  wave_kernel::Silence(*GetFormat(), output_[k] + size_t{offset} * FrameBytes(*GetFormat()), count);
  // Walking backwards keeps the loop right when a spent source is destroyed, as removal shifts
  // only entries already visited.
  for (int32_t i = sources_.GetCount() - 1; i >= 0; --i) {
    EWaveMixingSource* source = sources_.GetAt(i);
    PullAndAdd(*source, k, offset, count);
    source->ReportFinished(PositionOf(*source));
    if (source->IsSpent()) DestroySource(sources_.Find(source));
  }
  fill_[k] += count;
}

void EWaveMixingServer::OnBufferDone(platform::AudioBuffer* header, uint32_t postedMs) {
  platform::CriticalSectionLock hold(GetLock());
  const int j = header == &headers_[0] ? 0 : header == &headers_[1] ? 1 : -1;
  if (j < 0) return;
  // Buffer j has finished, so the other one is now playing; j and every source's fill of it start
  // again from 0.
  current_ = 1 - j;
  fill_[j] = 0;
  for (int32_t i = 0; i < sources_.GetCount(); ++i) sources_.GetAt(i)->sourceFill[j] = 0;
  if (!IsOpen()) {
    doneFlags_[j] = 1;
    if (doneFlags_[0] && doneFlags_[1]) closing_.Set();
    return;
  }
  // The now-playing buffer is completed first, as the device is already reading it.
  if (fill_[current_] < bufferFrames_) MixInto(current_, bufferFrames_ - fill_[current_]);
  Stream()->Write(&headers_[j]);
  // The notice's post time becomes the start tick of the new playing buffer, which PlayPosition
  // and PositionOf measure from.
  framesPlayed_ += bufferFrames_;
  bufferStartTick_ = postedMs;
  // The requeued buffer is mixed only to the play position plus the timer lead: with no time
  // elapsed at 44100 Hz, that is 1456 frames.
  MixInto(j, int64_t{std::min(PlayPosition(kTimerMs), bufferFrames_)} - fill_[j]);
}

void EWaveMixingServer::OnTimer() {
  platform::CriticalSectionLock hold(GetLock());
  if (!IsOpen()) return;
  if (fill_[current_] < bufferFrames_) MixInto(current_, bufferFrames_ - fill_[current_]);
  const int queued = 1 - current_;
  MixInto(queued, int64_t{std::min(PlayPosition(kTimerMs), bufferFrames_)} - fill_[queued]);
}

const char* EWaveMixingServer::Play(EWaveStreamBuffer* client, EWaveBuffer* buffer,
                                    uint32_t leadMs) {
  platform::CriticalSectionLock hold(GetLock());
  if (!IsOpen()) return kDeviceNotOpen;
  if (!buffer) return kNoBuffer;
  if (EWaveMixingSource* playing = FindSource(client)) {
    playing->AddBuffer(buffer);
    return nullptr;
  }
  const EWaveFormat* format = client ? client->GetFormat() : nullptr;
  if (!format || !IsMixableWaveFormat(*format)) return kBadStream;
  auto* source = new EWaveMixingSource(this, client, *format, *GetFormat(), bufferFrames_);
  if (!source || !source->IsReady()) {
    delete source;
    return kBadStream;
  }
  source->AddBuffer(buffer);
  sources_.Add(source);

  source->Prefill(bufferFrames_);
  const uint32_t position = PlayPosition(leadMs);
  source->startPosition = framesPlayed_ + position;
  const int playing = current_;
  const int queued = 1 - current_;
  uint32_t offset = 0;
  // With bufferFrames_ 24576 and a full playing buffer, position 5872 mixes frames 5872 … 24575
  // and then the queued buffer from 0. Position 30000 starts at frame 5424 of the queued buffer.
  if (position < fill_[playing]) {
    PullAndAdd(*source, playing, position, fill_[playing] - position);
  } else {
    offset = position - fill_[playing];
  }
  // Only the part of the queued buffer that is already mixed is patched here; later frames get the
  // source through MixInto.
  if (offset < fill_[queued]) PullAndAdd(*source, queued, offset, fill_[queued] - offset);
  return nullptr;
}

void EWaveMixingServer::RemoveSource(EWaveStreamBuffer* client) {
  platform::CriticalSectionLock hold(GetLock());
  EWaveMixingSource* source = FindSource(client);
  if (!source) return;
  // The sound is taken out of both buffers by lowering its volume to silence; the previous volume
  // is then stored back so the client keeps its setting.
  const float previous[2] = {client->GetVolume()[0], client->GetVolume()[1]};
  const float silent[2] = {0.0f, 0.0f};
  SetSourceVolume(client, silent);
  client->StoreVolume(previous);
  source->ReportAll();
  const int32_t index = sources_.Find(source);
  if (index >= 0) DestroySource(index);
}

void EWaveMixingServer::SetSourceVolume(EWaveStreamBuffer* client, const float volume[2]) {
  if (!client) return;
  platform::CriticalSectionLock hold(GetLock());
  const float newVolume[2] = {volume[0], volume[1]};
  EWaveMixingSource* source = IsOpen() ? FindSource(client) : nullptr;
  if (source) {
    const float oldVolume[2] = {client->GetVolume()[0], client->GetVolume()[1]};
    const uint32_t block = FrameBytes(*GetFormat());
    // Frames before the play position have been heard and are left alone, while the queued buffer
    // is re-weighted up to sourceFill[queued]. Position 5872 with sourceFill 24576 changes 18704
    // frames of the playing buffer.
    const uint32_t position = std::min(PlayPosition(kTimerMs), bufferFrames_);
    const int playing = current_;
    const int queued = 1 - current_;
    if (position < source->sourceFill[playing]) {
      const size_t at = size_t{position} * block;
      wave_kernel::ChangeGain(*GetFormat(), output_[playing] + at,
                              source->privateCopy[playing] + at, newVolume, oldVolume,
                              source->sourceFill[playing] - position);
    }
    if (source->sourceFill[queued] > 0) {
      wave_kernel::ChangeGain(*GetFormat(), output_[queued], source->privateCopy[queued], newVolume,
                              oldVolume, source->sourceFill[queued]);
    }
  }
  // Stored even when nothing plays, so a later Play mixes with it.
  client->StoreVolume(newVolume);
}
