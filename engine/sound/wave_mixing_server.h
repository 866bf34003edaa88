#pragma once
// EWaveMixingServer: a software mixer on one wave output device. Any number
// of sources play at once, each with its own volume, and a new sound starts
// within a few tens of milliseconds although the device is fed with two
// large buffers: the playing buffer is always mixed completely, the queued
// one progressively up to the play position plus a lead, and a new source
// is mixed straight into both from the play position on.
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "engine/sound/wave_mixing_source.h"
#include "engine/sound/wave_out_device.h"
#include "platform/sync.h"

class EWaveMixingServer : public EWaveOutDevice {
  YAM_RUNTIME_CLASS(EWaveMixingServer, EWaveOutDevice)

 public:
  static constexpr uint32_t kBufferGranule = 4096;  // output buffer frames round up to this
  static constexpr uint32_t kTimerMs = 33;          // also the lead of timer mixing
  static constexpr uint32_t kPlayLeadMs = 66;       // lead of the interface's Play
  static constexpr uint32_t kPositionStep = 8;      // play positions round up to this

  EWaveMixingServer() = default;
  ~EWaveMixingServer() override;

  // Closes first. `ignored` is accepted for the callers' sake. Null on
  // success, otherwise the error text.
  const char* Open(uint32_t milliseconds, uint32_t ignored, uint32_t sampleRate, uint32_t channels,
                   uint32_t bitsPerSample);
  void Close() override;

  const char* Play(EWaveStreamBuffer* client, EWaveBuffer* buffer) override {
    return Play(client, buffer, kPlayLeadMs);
  }
  // The client is heard leadMs after the call.
  const char* Play(EWaveStreamBuffer* client, EWaveBuffer* buffer, uint32_t leadMs);
  void RemoveSource(EWaveStreamBuffer* client) override;
  uint32_t GetSourcePosition(EWaveStreamBuffer* client) override;
  void SetSourceVolume(EWaveStreamBuffer* client, const float volume[2]) override;
  uint32_t Run() override;
  void OnBufferDone(platform::AudioBuffer* header, uint32_t postedMs) override;
  // Every 33 ms: completes the playing buffer and tops up the queued one.
  void OnTimer() override;

  uint32_t GetBufferFrames() const { return bufferFrames_; }
  uint64_t GetFramesPlayed() const { return framesPlayed_; }
  int GetCurrentIndex() const { return current_; }
  const uint8_t* GetOutputBuffer(int k) const { return output_[k]; }
  uint32_t GetFill(int k) const { return fill_[k]; }
  int32_t GetSourceCount() const { return sources_.GetCount(); }

 protected:
  // The frame of the playing buffer heard leadMs from now, rounded up to
  // a multiple of 8; 0 when that lies before the buffer's start.
  uint32_t PlayPosition(uint32_t leadMs);
  // Mixes the next `frames` frames of output buffer k from every source.
  void MixInto(int k, int64_t frames);

 private:
  EWaveMixingSource* FindSource(const EWaveStreamBuffer* client) const;
  uint32_t PositionOf(const EWaveMixingSource& source);
  void DestroySource(int32_t index);
  // Pulls from the source and adds it into output buffer k at offset.
  void PullAndAdd(EWaveMixingSource& source, int k, uint32_t offset, uint32_t frames);
  void FreeOutputBuffers();

  uint32_t bufferFrames_ = 0;
  uint64_t framesPlayed_ = 0;
  int current_ = 0;
  uint32_t bufferStartTick_ = 0;
  uint8_t* output_[2] = {nullptr, nullptr};
  platform::AudioBuffer headers_[2];
  uint32_t fill_[2] = {0, 0};
  int doneFlags_[2] = {0, 0};
  platform::Event closing_{false, true};
  EOwningPtrArray<EWaveMixingSource> sources_;
};
