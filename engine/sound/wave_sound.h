#pragma once
// EWaveSound: a sound held completely in memory as PCM. It plays once or
// loops (from the frame it was started at), can be stopped and turned up
// or down, and signals an event when a sound that does not loop has been
// heard to its end.
#include <atomic>
#include <cstdint>

#include "engine/sound/wave_stream_buffer.h"
#include "platform/sync.h"

class EWaveSound : public EWaveStreamBuffer {
  YAM_RUNTIME_CLASS(EWaveSound, EWaveStreamBuffer)

 public:
  static constexpr uint32_t kDefaultLeadMs = 33;

  explicit EWaveSound(EWaveOutDevice* device = nullptr) : device_(device) {}
  ~EWaveSound() override;

  virtual void Unload();
  // 0 when the device took the sound, 1 otherwise. A start frame of -1 or
  // one beyond the data plays from the beginning.
  virtual int Play(bool loop, platform::Event* event);
  virtual int Play(int32_t startFrame, bool loop, platform::Event* event);
  virtual int Play(int32_t startFrame, bool loop, platform::Event* event, uint32_t leadMs,
                   int32_t ignored);
  virtual void Stop();
  virtual void SetVolume(float left, float right);

  void OnBufferDone(EWaveBuffer* buffer, const uint8_t* data, uint32_t length) override;
  EWaveBuffer* GetNextBuffer(EWaveOutDevice* device) override;

  // The PCM the sound plays, in its format; with ownsData the block (from
  // the global heap) is freed when the sound is unloaded.
  void SetData(uint8_t* data, uint32_t length, bool ownsData);
  const uint8_t* GetData() const { return data_; }
  uint32_t GetDataLength() const { return dataLength_; }
  void SetDevice(EWaveOutDevice* device) { device_ = device; }
  EWaveOutDevice* GetDevice() const { return device_; }
  bool IsPlaying() const { return playing_ != 0; }

 protected:
  void FreeData();

  EWaveOutDevice* device_ = nullptr;
  platform::Event* notifyEvent_ = nullptr;
  std::atomic<int32_t> playing_{0};  // read by the game thread, cleared by the device
  int32_t loop_ = 0;
  int32_t ownsData_ = 0;
  uint32_t dataLength_ = 0;
  uint8_t* data_ = nullptr;
  uint32_t remaining_ = 0;
  const uint8_t* current_ = nullptr;
  platform::CriticalSection lock_;
};
