#pragma once
// A sound output the test drives by hand: a stream that keeps what it is
// given and plays nothing by itself, a virtual clock, and a mixing server
// without its timer, so every mixing round happens when the test asks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/heap.h"
#include "engine/sound/wave_mixing_server.h"
#include "engine/sound/wave_sound.h"
#include "platform/audio.h"
#include "platform/backend.h"

namespace sound_test {

class FakeAudioStream final : public platform::AudioStream {
 public:
  FakeAudioStream(platform::AudioBufferDone done, void* context, platform::Clock& clock)
      : done_(done), context_(context), clock_(clock) {}
  void Write(platform::AudioBuffer* buffer) override { queue.push_back(buffer); }
  void Pause() override { paused = true; }
  void Restart() override { paused = false; }
  void Reset() override {
    while (!queue.empty()) {
      platform::AudioBuffer* buffer = queue.front();
      queue.pop_front();
      done_(context_, buffer, clock_.NowMs());
    }
  }
  void GetVolume(uint16_t* left, uint16_t* right) override {
    *left = volume[0];
    *right = volume[1];
  }
  void SetVolume(uint16_t left, uint16_t right) override {
    volume[0] = left;
    volume[1] = right;
  }

  std::deque<platform::AudioBuffer*> queue;
  bool paused = false;
  uint16_t volume[2] = {0xFFFF, 0xFFFF};

 private:
  platform::AudioBufferDone done_;
  void* context_;
  platform::Clock& clock_;
};

class FakeAudioOutput final : public platform::AudioOutput {
 public:
  explicit FakeAudioOutput(platform::Clock& clock) : clock_(clock) {}
  std::unique_ptr<platform::AudioStream> Open(const platform::AudioFormat& format,
                                              platform::AudioBufferDone done, void* context,
                                              std::string* error) override {
    if (refuse) {
      *error = "refused";
      return nullptr;
    }
    opened = format;
    auto stream = std::make_unique<FakeAudioStream>(done, context, clock_);
    last = stream.get();
    return stream;
  }
  bool CaptureTo(const std::string&, std::string*) override { return true; }

  bool refuse = false;
  platform::AudioFormat opened;
  FakeAudioStream* last = nullptr;  // valid while the device is open

 private:
  platform::Clock& clock_;
};

class FakeSoundBackend final : public platform::Backend {
 public:
  const char* Name() const override { return "fake-sound"; }
  platform::Clock& GetClock() override { return clock; }
  platform::WindowSystem& Windows() override { std::abort(); }
  platform::AudioOutput& Audio() override { return audio; }
  int ShowMessageBox(const platform::MessageBoxRequest&) override { return platform::kIdOk; }

  platform::VirtualClock clock{1000};
  FakeAudioOutput audio{clock};
};

// The mixing server with the test in charge of its rounds: buffer notices
// and timer rounds are called directly.
class ManualServer final : public EWaveMixingServer {
 public:
  ~ManualServer() override { Shutdown(); }
  uint32_t Run() override { return DispatchMessages(0); }
  using EWaveMixingServer::MixInto;
  using EWaveMixingServer::PlayPosition;
};

// A sample of 16-bit PCM.
inline int16_t Sample(const uint8_t* buffer, uint32_t frame, int channel, int channels = 2) {
  int16_t value;
  std::memcpy(&value, buffer + (size_t{frame} * channels + channel) * 2, 2);
  return value;
}

// A sound over a copy of 16-bit stereo samples (left = right = the value).
inline void LoadStereo(EWaveSound& sound, const std::vector<int16_t>& values,
                       uint32_t rate = 44100) {
  const EWaveFormat format = MakePcmWaveFormat(rate, 2, 16);
  sound.SetFormat(&format);
  const uint32_t bytes = static_cast<uint32_t>(values.size() * 4);
  auto* data = static_cast<uint8_t*>(yamHeapAllocate(nullptr, bytes, 0));
  for (size_t i = 0; i < values.size(); ++i) {
    std::memcpy(data + i * 4, &values[i], 2);
    std::memcpy(data + i * 4 + 2, &values[i], 2);
  }
  sound.SetData(data, bytes, true);
}

// Installs the fake backend and owns a server opened the game's way
// (350 ms, 44 100 Hz, stereo, 16 bits) at clock 1000.
class ServerTest : public testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<FakeSoundBackend>();
    backend_ = backend.get();
    platform::Backend::Install(std::move(backend));
    server_.reset(new ManualServer);
  }
  void TearDown() override {
    server_.reset();
    platform::Backend::Install(nullptr);
  }

  void OpenGameServer() { ASSERT_EQ(server().Open(350, 33, 44100, 2, 16), nullptr); }
  ManualServer& server() { return *server_; }
  FakeAudioStream& stream() { return *backend_->audio.last; }
  platform::VirtualClock& clock() { return backend_->clock; }
  void AdvanceTo(uint32_t ms) { clock().Advance(ms - clock().NowMs()); }
  // The device finishes the buffer at the front of its queue now.
  void FinishFrontBuffer() {
    platform::AudioBuffer* buffer = stream().queue.front();
    stream().queue.pop_front();
    server().OnBufferDone(buffer, clock().NowMs());
  }
  int16_t Out(int k, uint32_t frame, int channel = 0) {
    return Sample(server().GetOutputBuffer(k), frame, channel);
  }

  FakeSoundBackend* backend_ = nullptr;
  std::unique_ptr<ManualServer> server_;
};

}  // namespace sound_test
