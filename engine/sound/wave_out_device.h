#pragma once
// EWaveOutDevice: one output stream of the platform's sound output. It
// opens the stream in a PCM format, keeps the buffer records it hands out,
// routes the stream's buffer-finished notices to a notification thread of
// its own (as message 1025), and gives the stream its volume back when it
// closes. It also defines the interface through which sound sources play;
// the mixing server gives that interface its behaviour.
#include <cstdint>
#include <memory>

#include "engine/core/ptr_array.h"
#include "engine/core/thread_message_queue.h"
#include "engine/core/yam_object.h"
#include "engine/sound/wave_format.h"
#include "platform/audio.h"
#include "platform/sync.h"

class EWaveStreamBuffer;

// A buffer record: a client's PCM bytes as handed to the device.
struct EWaveBuffer {
  const uint8_t* data = nullptr;
  uint32_t length = 0;  // bytes
  EWaveStreamBuffer* client = nullptr;
  uint64_t endPosition = 0;  // client frames; set once the buffer has been read
  int32_t done = 0;          // set when the buffer is due to be reported
};

class EWaveOutDevice : public YAMObject {
  YAM_RUNTIME_CLASS(EWaveOutDevice, YAMObject)

 public:
  static constexpr uint32_t kBufferDoneMessage = 1025;
  static constexpr int32_t kKeepVolume = -1;

  // Starts the notification thread; it enters Run once the device is first
  // opened, so a subclass is complete by then.
  EWaveOutDevice();
  EWaveOutDevice(const EWaveOutDevice&) = delete;
  EWaveOutDevice& operator=(const EWaveOutDevice&) = delete;
  ~EWaveOutDevice() override;

  // Closes first; null on success, otherwise the error text.
  const char* Open(const EWaveFormat& format);
  bool IsOpen() const { return format_ != nullptr; }
  // The format the device is open with, or null.
  const EWaveFormat* GetFormat() const { return format_; }
  platform::CriticalSection& GetLock() { return lock_; }

  virtual void Close();
  // Closes the device and ends its notification thread. The thread calls
  // through this object's virtual functions, which change as each base
  // destructor begins: the destructor that runs first (of the most derived
  // class that has a thread-facing override) calls this before anything
  // else, and so do owners before they delete a device of such a class.
  void Shutdown();
  // A record over the client's bytes, kept in the buffer list; null while
  // closed.
  virtual EWaveBuffer* AllocBuffer(EWaveStreamBuffer* client, const void* data, uint32_t length);
  virtual const char* FreeBuffer(EWaveBuffer* buffer);
  // The client starts playing with this buffer, or the buffer joins its
  // queue if it is playing already.
  virtual const char* Play(EWaveStreamBuffer* client, EWaveBuffer* buffer) = 0;
  // The client stops at once; every buffer it handed over is reported back.
  virtual void RemoveSource(EWaveStreamBuffer* client) = 0;
  // How far the client has been heard, in its own frames.
  virtual uint32_t GetSourcePosition(EWaveStreamBuffer* client) = 0;
  // Changes the client's volume, also for sound already queued.
  virtual void SetSourceVolume(EWaveStreamBuffer* client, const float volume[2]) = 0;
  // The body of the notification thread.
  virtual uint32_t Run();
  // An output buffer has finished playing; postedMs is the clock time of
  // the notice.
  virtual void OnBufferDone(platform::AudioBuffer* header, uint32_t postedMs) = 0;

 protected:
  // Handles messages until the quit message: 1025 goes to OnBufferDone and,
  // with a timer of timerMs (0: none), the timer message to OnTimer.
  uint32_t DispatchMessages(uint32_t timerMs);
  virtual void OnTimer() {}
  // Ends the notification thread, waiting at most timeoutMs for it.
  void QuitNotificationThread(uint32_t timeoutMs);
  platform::AudioStream* Stream() { return stream_.get(); }
  EThreadMessageQueue& Messages() { return messages_; }

 private:
  static uint32_t NotificationThread(void* self);
  static void OnStreamBufferDone(void* self, platform::AudioBuffer* buffer, uint32_t nowMs);

  EWaveFormat* format_ = nullptr;
  std::unique_ptr<platform::AudioStream> stream_;  // the device handle
  platform::Thread thread_;
  uint64_t threadId_ = 0;
  uint16_t savedVolume_[2] = {0, 0};
  int32_t volume_[2] = {kKeepVolume, kKeepVolume};
  EPtrArray buffers_;
  platform::CriticalSection lock_;

  EThreadMessageQueue messages_;
  platform::Event runGate_{true, false};  // set by the first Open or by the end
  bool runAbandoned_ = false;             // the device ended without being opened
  bool threadEnded_ = false;
};
