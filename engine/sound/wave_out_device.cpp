/*
 * Wraps one platform audio stream. Open copies the format, opens the stream and settles its
 * volume, and AllocBuffer and FreeBuffer keep the list of buffer records. Close frees those
 * records and gives the stream its saved volume. Stream notices are posted from the backend's
 * callback and handled on the device's own thread, which waits on runGate_ until the first Open or
 * until shutdown abandons it.
 */
#include "engine/sound/wave_out_device.h"

#include <cstring>
#include <string>

#include "engine/core/heap.h"
#include "engine/core/library.h"
#include "platform/backend.h"

namespace {

const char kCannotOpenDevice[] = "音声出力デバイスを開けませんでした。";
const char kDeviceNotOpen[] = "音声出力デバイスが開かれていません。";
const char kBadBufferHandle[] = "不正な音声バッファハンドルです。";
constexpr uint32_t kQuitWaitMs = 3000;  // longest wait for the notification thread to end

}  // namespace

EWaveOutDevice::EWaveOutDevice() {
  // If the thread cannot start, threadEnded_ makes QuitNotificationThread return at once.
  if (thread_.Start(&EWaveOutDevice::NotificationThread, this)) {
    threadId_ = thread_.Id();
  } else {
    threadEnded_ = true;
  }
}

EWaveOutDevice::~EWaveOutDevice() {
  Shutdown();
  buffers_.RemoveAll();
}

void EWaveOutDevice::Shutdown() {
  Close();
  QuitNotificationThread(kQuitWaitMs);
}

uint32_t EWaveOutDevice::NotificationThread(void* self) {
  auto* device = static_cast<EWaveOutDevice*>(self);
  nuvInitializeTask();
  // Blocks until Open sets the gate; a device shut down unopened sets runAbandoned_ first, and the
  // thread then exits with 0 without calling Run.
  device->runGate_.Wait();
  const uint32_t exitCode = device->runAbandoned_ ? 0 : device->Run();
  nuvCloseTask();
  return exitCode;
}

void EWaveOutDevice::QuitNotificationThread(uint32_t timeoutMs) {
  if (threadEnded_) return;
  // A gate that was never set means Run never began, so the thread is released only to skip it.
  if (!runGate_.IsSignalled()) {
    runAbandoned_ = true;
    runGate_.Set();
  }
  messages_.Post(EThreadMessageQueue::kQuitMessage, 0, 0);
  thread_.Join(timeoutMs);
  threadEnded_ = true;
}

void EWaveOutDevice::OnStreamBufferDone(void* self, platform::AudioBuffer* buffer, uint32_t nowMs) {
  // Does no work on the backend's callback: the record pointer travels in wParam and the time in
  // lParam, and DispatchMessages unpacks them on the notification thread.
  static_cast<EWaveOutDevice*>(self)->messages_.Post(
      kBufferDoneMessage, reinterpret_cast<uintptr_t>(buffer), static_cast<intptr_t>(nowMs));
}

const char* EWaveOutDevice::Open(const EWaveFormat& format) {
  // Setting the gate first lets the notification thread enter Run from the first Open on.
  runGate_.Set();
  Close();
  platform::CriticalSectionLock hold(lock_);
  const uint32_t size = sizeof(EWaveFormat) + format.extraSize;
  format_ = static_cast<EWaveFormat*>(yamHeapAllocate(nullptr, size, 0));
  if (!format_) return kCannotOpenDevice;
  std::memcpy(format_, &format, size);

  platform::AudioFormat wanted;
  wanted.channels = format.channels;
  wanted.sampleRate = format.samplesPerSec;
  wanted.bitsPerSample = format.bitsPerSample;
  std::string reason;
  stream_ = platform::Backend::Get().Audio().Open(wanted, &EWaveOutDevice::OnStreamBufferDone, this,
                                                  &reason);
  if (!stream_) {
    yamHeapFree(nullptr, format_, 0);
    format_ = nullptr;
    return kCannotOpenDevice;
  }
  stream_->GetVolume(&savedVolume_[0], &savedVolume_[1]);
  // A stored volume of kKeepVolume adopts the stream's own pair; otherwise the stored pair is
  // applied to the new stream.
  if (volume_[0] == kKeepVolume || volume_[1] == kKeepVolume) {
    volume_[0] = savedVolume_[0];
    volume_[1] = savedVolume_[1];
  } else {
    stream_->SetVolume(static_cast<uint16_t>(volume_[0]), static_cast<uint16_t>(volume_[1]));
  }
  return nullptr;
}

void EWaveOutDevice::Close() {
  if (!IsOpen()) return;
  platform::CriticalSectionLock hold(lock_);
  stream_->Reset();
  stream_->SetVolume(savedVolume_[0], savedVolume_[1]);
  // Walking backwards keeps each RemoveAt in FreeBuffer from shifting records not yet visited;
  // format_ is cleared only afterwards because FreeBuffer refuses while the device is closed.
  for (int32_t i = buffers_.GetCount() - 1; i >= 0; --i) {
    FreeBuffer(static_cast<EWaveBuffer*>(buffers_.GetAt(i)));
  }
  stream_.reset();
  yamHeapFree(nullptr, format_, 0);
  format_ = nullptr;
}

EWaveBuffer* EWaveOutDevice::AllocBuffer(EWaveStreamBuffer* client, const void* data,
                                         uint32_t length) {
  platform::CriticalSectionLock hold(lock_);
  if (!IsOpen()) return nullptr;
  // The zero-filled block gets a default-constructed record that points at the client's bytes
  // rather than copying them.
  void* block = yamHeapAllocate(nullptr, sizeof(EWaveBuffer), kYamHeapZeroFill);
  if (!block) return nullptr;
  auto* buffer = new (block) EWaveBuffer;
  buffer->data = static_cast<const uint8_t*>(data);
  buffer->length = length;
  buffer->client = client;
  buffers_.Add(buffer);
  return buffer;
}

const char* EWaveOutDevice::FreeBuffer(EWaveBuffer* buffer) {
  platform::CriticalSectionLock hold(lock_);
  if (!IsOpen()) return kDeviceNotOpen;
  const int32_t index = buffers_.Find(buffer);
  // An unknown record is left alone and answered with an error text.
  if (index < 0) return kBadBufferHandle;
  buffers_.RemoveAt(index);
  yamHeapFree(nullptr, buffer, 0);
  return nullptr;
}

uint32_t EWaveOutDevice::Run() { return DispatchMessages(0); }

uint32_t EWaveOutDevice::DispatchMessages(uint32_t timerMs) {
  messages_.SetTimer(timerMs);
  EThreadMessage message;
  while (messages_.Get(&message)) {
    if (message.message == kBufferDoneMessage) {
      OnBufferDone(reinterpret_cast<platform::AudioBuffer*>(message.wParam),
                   static_cast<uint32_t>(message.lParam));
    } else if (message.message == EThreadMessageQueue::kTimerMessage) {
      OnTimer();
    }
  }
  return 0;
}
