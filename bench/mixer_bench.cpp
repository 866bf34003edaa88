// The cost of mixing 32 simultaneous sources, per second of audio at
// 44 100 Hz stereo 16-bit. The mixing server runs as in the game: a timer
// round every 33 ms and a buffer notice whenever a 16 384-frame output
// buffer has played, on a device that plays nothing and a clock that moves
// only as the benchmark says. Beside it: the sample kernel alone (plain and
// vector), and SDL_MixAudioFormat adding the same 32 sources into one
// buffer. The counter "per_audio_second" is the processor time one second
// of audio costs (× 100 per second: the share of one core in percent).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/heap.h"
#include "engine/core/library.h"
#include "engine/core/processor.h"
#include "engine/sound/wave_kernels.h"
#include "engine/sound/wave_mixing_server.h"
#include "engine/sound/wave_sound.h"
#include "platform/audio.h"
#include "platform/backend.h"

namespace {

constexpr int kSources = 32;
constexpr uint32_t kRate = 44100;

// A device that keeps its two buffers and plays nothing by itself.
class HeldStream final : public platform::AudioStream {
 public:
  void Write(platform::AudioBuffer* buffer) override { queue.push_back(buffer); }
  void Pause() override {}
  void Restart() override {}
  void Reset() override {
    while (!queue.empty()) {
      platform::AudioBuffer* buffer = queue.front();
      queue.pop_front();
      done(context, buffer, 0);
    }
  }
  void GetVolume(uint16_t* left, uint16_t* right) override { *left = *right = 0xFFFF; }
  void SetVolume(uint16_t, uint16_t) override {}

  std::deque<platform::AudioBuffer*> queue;
  platform::AudioBufferDone done = nullptr;
  void* context = nullptr;
};

class BenchBackend final : public platform::Backend, public platform::AudioOutput {
 public:
  const char* Name() const override { return "bench"; }
  platform::Clock& GetClock() override { return clock; }
  platform::WindowSystem& Windows() override { std::abort(); }
  platform::AudioOutput& Audio() override { return *this; }
  int ShowMessageBox(const platform::MessageBoxRequest&) override { return platform::kIdOk; }
  std::unique_ptr<platform::AudioStream> Open(const platform::AudioFormat&,
                                              platform::AudioBufferDone done, void* context,
                                              std::string*) override {
    auto held = std::make_unique<HeldStream>();
    held->done = done;
    held->context = context;
    stream = held.get();
    return held;
  }
  bool CaptureTo(const std::string&, std::string*) override { return true; }

  platform::VirtualClock clock{0};
  HeldStream* stream = nullptr;
};

// Mixing rounds come only from the benchmark.
class BenchServer final : public EWaveMixingServer {
 public:
  ~BenchServer() override { Shutdown(); }
  uint32_t Run() override { return DispatchMessages(0); }
};

std::vector<int16_t> Noise(size_t samples, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> sample(-12000, 12000);
  std::vector<int16_t> values(samples);
  for (int16_t& value : values) value = static_cast<int16_t>(sample(random));
  return values;
}

struct SourceKind {
  uint32_t rate;
  uint16_t channels;
  uint16_t bits;
  float volume;
};

// One second of audio through the server, driven like the game's
// notification thread: a timer round every 33 ms, a buffer notice when
// the device has played a buffer.
void MixingServer(benchmark::State& state, SourceKind kind, bool vector) {
  if (vector) {
    nuvEnableProcessorType(kProcessorMmx);
  } else {
    nuvDisableProcessorType(kProcessorMmx);
  }
  auto owned = std::make_unique<BenchBackend>();
  BenchBackend* backend = owned.get();
  platform::Backend::Install(std::move(owned));
  {
    BenchServer server;
    server.Open(350, 33, kRate, 2, 16);
    const EWaveFormat format = MakePcmWaveFormat(kind.rate, kind.channels, kind.bits);
    std::vector<std::unique_ptr<EWaveSound>> sounds;
    for (int i = 0; i < kSources; ++i) {
      auto sound = std::unique_ptr<EWaveSound>(new EWaveSound(&server));
      sound->SetFormat(&format);
      // Two seconds of noise, looping.
      const uint32_t bytes = 2 * kind.rate * format.blockAlign;
      auto* data = static_cast<uint8_t*>(yamHeapAllocate(nullptr, bytes, 0));
      const std::vector<int16_t> noise = Noise(bytes / 2, static_cast<unsigned>(i));
      std::memcpy(data, noise.data(), bytes);
      sound->SetData(data, bytes, true);
      sound->SetVolume(kind.volume, kind.volume);
      sound->Play(true, nullptr);
      sounds.push_back(std::move(sound));
    }
    const uint32_t frames = server.GetBufferFrames();
    uint64_t deviceFrames = 0;
    uint64_t finished = 0;
    for (auto _ : state) {
      for (uint32_t ms = 0; ms < 1000;) {
        const uint32_t step = ms + 33 <= 1000 ? 33 : 1000 - ms;
        backend->clock.Advance(step);
        ms += step;
        deviceFrames += uint64_t{step} * kRate / 1000;
        while (deviceFrames >= (finished + 1) * frames) {
          platform::AudioBuffer* played = backend->stream->queue.front();
          backend->stream->queue.pop_front();
          server.OnBufferDone(played, backend->clock.NowMs());
          ++finished;
        }
        server.OnTimer();
      }
    }
    state.counters["per_audio_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (auto& sound : sounds) sound->Stop();
    sounds.clear();
    server.Close();
  }
  platform::Backend::Install(nullptr);
  nuvDisableProcessorType(kProcessorMmx);
}

// The kernel alone: silence one second, add 32 sources into it.
void KernelOnly(benchmark::State& state, float volume, bool vector) {
  const EWaveFormat format = MakePcmWaveFormat(kRate, 2, 16);
  std::vector<std::vector<int16_t>> sources;
  for (int i = 0; i < kSources; ++i) sources.push_back(Noise(kRate * 2, static_cast<unsigned>(i)));
  std::vector<int16_t> out(kRate * 2);
  const int32_t gain = wave_kernel::GainFromVolume(volume);
  const int32_t gains[2] = {gain, gain};
  for (auto _ : state) {
    wave_kernel::Silence(format, out.data(), kRate);
    for (const auto& source : sources) {
      if (vector) {
        wave_kernel::MixAdd16Vector(out.data(), source.data(), kRate * 2, 2, gains);
      } else {
        wave_kernel::MixAdd16Plain(out.data(), source.data(), kRate * 2, 2, gains);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_audio_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The peer: SDL adds each source into one second of silence.
void SdlMix(benchmark::State& state, int volume) {
  std::vector<std::vector<int16_t>> sources;
  for (int i = 0; i < kSources; ++i) sources.push_back(Noise(kRate * 2, static_cast<unsigned>(i)));
  std::vector<int16_t> out(kRate * 2);
  const auto bytes = static_cast<Uint32>(out.size() * 2);
  for (auto _ : state) {
    std::memset(out.data(), 0, bytes);
    for (const auto& source : sources) {
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                         reinterpret_cast<const Uint8*>(source.data()), AUDIO_S16LSB, bytes,
                         volume);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_audio_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const SourceKind kFullStereo{44100, 2, 16, 1.0f};
const SourceKind kHalfStereo{44100, 2, 16, 0.5f};
const SourceKind kHalfRateMono8{22050, 1, 8, 0.5f};

BENCHMARK_CAPTURE(MixingServer, stereo16_volume1_vector, kFullStereo, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MixingServer, stereo16_volume05_vector, kHalfStereo, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MixingServer, stereo16_volume05_plain, kHalfStereo, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MixingServer, mono8_22050_volume05_vector, kHalfRateMono8, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KernelOnly, volume05_vector, 0.5f, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KernelOnly, volume05_plain, 0.5f, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SdlMix, volume_max, SDL_MIX_MAXVOLUME)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SdlMix, volume_half, SDL_MIX_MAXVOLUME / 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
