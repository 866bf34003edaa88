#include "engine/sound/wave_sound.h"

#include "engine/core/heap.h"
#include "engine/sound/wave_mixing_server.h"
#include "engine/sound/wave_out_device.h"

EWaveSound::~EWaveSound() { Unload(); }

void EWaveSound::SetData(uint8_t* data, uint32_t length, bool ownsData) {
  platform::CriticalSectionLock hold(lock_);
  FreeData();
  data_ = data;
  dataLength_ = data ? length : 0;
  ownsData_ = ownsData ? 1 : 0;
}

void EWaveSound::FreeData() {
  if (ownsData_ && data_) yamHeapFree(nullptr, data_, 0);
  data_ = nullptr;
  dataLength_ = 0;
  ownsData_ = 0;
  current_ = nullptr;
  remaining_ = 0;
}

void EWaveSound::Unload() {
  if (playing_) Stop();
  SetFormat(nullptr);
  platform::CriticalSectionLock hold(lock_);
  FreeData();
}

int EWaveSound::Play(bool loop, platform::Event* event) {
  return Play(-1, loop, event, kDefaultLeadMs, 0);
}

int EWaveSound::Play(int32_t startFrame, bool loop, platform::Event* event) {
  return Play(startFrame, loop, event, kDefaultLeadMs, 0);
}

int EWaveSound::Play(int32_t startFrame, bool loop, platform::Event* event, uint32_t leadMs,
                     int32_t ignored) {
  if (!device_ || !data_ || dataLength_ == 0) return 1;
  if (playing_) device_->RemoveSource(this);
  // The device's lock is never taken under the sound's: the mixing thread
  // holds the device's lock when it asks the sound for its next buffer.
  device_->SetSourceVolume(this, volume_);
  const uint8_t* start;
  uint32_t length;
  {
    platform::CriticalSectionLock hold(lock_);
    notifyEvent_ = event;
    loop_ = loop ? 1 : 0;
    uint64_t offset = BytesForFrames(startFrame < 0 ? 0 : static_cast<uint64_t>(startFrame));
    if (offset >= dataLength_) offset = 0;
    current_ = data_ + offset;
    remaining_ = dataLength_ - static_cast<uint32_t>(offset);
    start = current_;
    length = remaining_;
  }
  EWaveBuffer* buffer = device_->AllocBuffer(this, start, length);
  // Outside the sound's lock: the device calls back into the sound.
  playing_ = 1;
  const char* error;
  if (device_->IsKindOf("EWaveMixingServer")) {
    auto* server = yam_cast<EWaveMixingServer>(device_, "EWaveMixingServer");
    error = server->Play(this, buffer, leadMs);
  } else {
    error = device_->Play(this, buffer);
  }
  // Without an error the flag stays as the device left it: a very short
  // sound may already have been reported played.
  if (error) playing_ = 0;
  return error == nullptr ? 0 : 1;
}

EWaveBuffer* EWaveSound::GetNextBuffer(EWaveOutDevice* device) {
  platform::CriticalSectionLock hold(lock_);
  if (!loop_) return nullptr;
  return device->AllocBuffer(this, current_, remaining_);
}

void EWaveSound::OnBufferDone(EWaveBuffer* buffer, const uint8_t* data, uint32_t length) {
  platform::CriticalSectionLock hold(lock_);
  if (loop_) return;
  playing_ = 0;
  if (notifyEvent_) notifyEvent_->Set();
}

void EWaveSound::Stop() {
  if (!playing_) return;
  {
    platform::CriticalSectionLock hold(lock_);
    playing_ = 0;
  }
  if (device_) device_->RemoveSource(this);
}

void EWaveSound::SetVolume(float left, float right) {
  const float volume[2] = {left, right};
  if (device_) {
    device_->SetSourceVolume(this, volume);
  } else {
    StoreVolume(volume);
  }
}
