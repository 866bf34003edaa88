#pragma once
// EWaveStreamBuffer: the base of every sound source, the client of an
// output device. It describes its PCM by a wave format, holds its volume
// pair, hears when a buffer it handed over has been played, and may offer
// its next buffer when the device runs out.
#include <cstdint>

#include "engine/core/yam_object.h"
#include "engine/sound/wave_format.h"

class EWaveOutDevice;
struct EWaveBuffer;

class EWaveStreamBuffer : public YAMObject {
  YAM_RUNTIME_CLASS(EWaveStreamBuffer, YAMObject)

 public:
  EWaveStreamBuffer() = default;
  EWaveStreamBuffer(const EWaveStreamBuffer&) = delete;
  EWaveStreamBuffer& operator=(const EWaveStreamBuffer&) = delete;
  ~EWaveStreamBuffer() override;

  // A buffer this source handed over has been played (or taken back).
  virtual void OnBufferDone(EWaveBuffer* buffer, const uint8_t* data, uint32_t length) {}
  // The source's next buffer for the device, or null.
  virtual EWaveBuffer* GetNextBuffer(EWaveOutDevice* device) { return nullptr; }

  // Keeps a copy of the format (with the extra bytes that follow it); null
  // forgets the format.
  void SetFormat(const EWaveFormat* format);
  const EWaveFormat* GetFormat() const { return format_; }
  uint64_t BytesForFrames(uint64_t frames) const;

  // The volume pair as the device last stored it (1.0 = unchanged).
  const float* GetVolume() const { return volume_; }
  void StoreVolume(const float volume[2]) {
    volume_[0] = volume[0];
    volume_[1] = volume[1];
  }

 protected:
  uint32_t formatSize_ = 0;
  EWaveFormat* format_ = nullptr;
  float volume_[2] = {1.0f, 1.0f};
};
