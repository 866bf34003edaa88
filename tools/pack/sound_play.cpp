// halvo-pack sound play: plays music files at once through the game's own
// sound path (TUVSoundStream sources on an EWaveMixingServer at 44.1 kHz,
// 16-bit stereo), on the desktop's sound device, or with --out on the
// headless device, whose capture becomes a WAV file. Both play in real
// time: the mixing thread decodes each chunk when the device asks for it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/file_object.h"
#include "engine/media/quvra_tables.h"
#include "engine/sound/tuv_sound_stream.h"
#include "engine/sound/wave_mixing_server.h"
#include "pack_args.h"
#include "pack_commands.h"
#include "pack_files.h"
#include "platform/backend.h"

namespace pack {
namespace {

// The game's mixing server settings.
constexpr uint32_t kServerMilliseconds = 350;
constexpr uint32_t kServerIgnored = 33;
constexpr uint32_t kServerRate = 44100;
constexpr uint32_t kServerChannels = 2;
constexpr uint32_t kServerBits = 16;
constexpr uint32_t kStepMs = 10;
// What is still queued in the device when the last source ends.
constexpr uint32_t kTailMs = 400;

struct PlaySettings {
  bool loop = false;
  double seconds = 0.0;  // 0: until every sound has ended
  float volume = 1.0f;
  std::string out;
};

std::string ReadPlaySettings(const PackArgs& parsed, PlaySettings* settings) {
  settings->loop = parsed.Has("loop");
  settings->out = parsed.Value("out");
  if (parsed.Has("seconds")) {
    char* end = nullptr;
    const std::string text = parsed.Value("seconds");
    settings->seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(settings->seconds > 0.0) || settings->seconds > 86400.0) {
      return "--seconds takes a time above 0";
    }
  }
  if (parsed.Has("volume")) {
    char* end = nullptr;
    const std::string text = parsed.Value("volume");
    settings->volume = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(settings->volume >= 0.0f) || settings->volume > 1.0f) {
      return "--volume takes 0 to 1";
    }
  }
  if (settings->loop && settings->seconds == 0.0) return "--loop needs --seconds";
  return "";
}

// The files in memory and their sound streams, closed before the server.
struct Playing {
  std::vector<std::vector<uint8_t>> files;
  std::vector<std::unique_ptr<TUVSoundStream>> streams;

  bool AnyPlaying() const {
    return std::any_of(streams.begin(), streams.end(),
                       [](const auto& stream) { return stream->IsPlaying(); });
  }
  void CloseAll() {
    for (auto& stream : streams) stream->Close();
  }
};

// Opens and starts every file; an empty string on success.
std::string StartAll(const std::vector<std::string>& inputs, const PlaySettings& settings,
                     EWaveMixingServer* server, Playing* playing) {
  for (const std::string& input : inputs) {
    std::vector<uint8_t> bytes;
    if (std::string problem = ReadFileBytes(input, &bytes); !problem.empty()) {
      return "cannot read " + input + ": " + problem;
    }
    EMemoryFile memory;
    memory.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    auto stream = std::make_unique<TUVSoundStream>(server);
    if (const char* error = stream->Open(&memory, TUVSoundStream::kModeStreamed)) {
      return input + ": the music file does not open: " + EngineText(error);
    }
    stream->SetVolume(settings.volume, settings.volume);
    playing->files.push_back(std::move(bytes));
    playing->streams.push_back(std::move(stream));
  }
  for (size_t i = 0; i < inputs.size(); i++) {
    TUVSoundStream& stream = *playing->streams[i];
    if (stream.Play(-1, settings.loop, nullptr, EWaveMixingServer::kPlayLeadMs, 0) != 0) {
      const char* error = stream.GetPlayError();
      return inputs[i] + ": " + (error != nullptr ? error : "the sound did not start");
    }
  }
  return "";
}

// Lets the sounds play for the time asked, or until every one has ended
// and the device has played what it still held.
void PlayOut(const PlaySettings& settings, Playing* playing) {
  platform::Clock& clock = platform::Backend::Get().GetClock();
  const auto limit = static_cast<uint64_t>(std::llround(settings.seconds * 1000.0));
  uint64_t elapsed = 0;
  uint64_t tail = 0;
  while (limit == 0 || elapsed < limit) {
    clock.SleepMs(kStepMs);
    elapsed += kStepMs;
    if (limit == 0 && !playing->AnyPlaying()) {
      tail += kStepMs;
      if (tail >= kTailMs) break;
    }
  }
}

}  // namespace

int RunSoundPlay(const std::vector<std::string>& args) {
  PackArgs parsed;
  if (!parsed.Parse(args, {{"loop", false}, {"seconds", true}, {"volume", true}, {"out", true}})) {
    return Usage(parsed.Error());
  }
  if (parsed.Positional().empty()) return Usage("sound play needs at least one file");
  PlaySettings settings;
  if (std::string problem = ReadPlaySettings(parsed, &settings); !problem.empty()) {
    return Usage(problem);
  }

  std::unique_ptr<platform::Backend> backend;
  if (settings.out.empty()) {
    std::string reason;
    backend = platform::CreateSdlBackend(&reason);
    if (!backend) {
      PrintError("no sound device (" + reason + "); --out FILE.wav plays into a file instead");
      return kExitRefused;
    }
  } else {
    backend = platform::CreateHeadlessBackend({});
    std::string error;
    if (!backend->Audio().CaptureTo(settings.out, &error)) {
      PrintError("--out: " + error);
      return kExitRefused;
    }
  }
  platform::Backend::Install(std::move(backend));
  InitializeQUVRADecoderTables();

  int status = kExitOk;
  {
    EWaveMixingServer server;
    if (const char* error =
            server.Open(kServerMilliseconds, kServerIgnored, kServerRate, kServerChannels, kServerBits)) {
      PrintError(std::string("the sound output did not open: ") + error);
      status = kExitRefused;
    } else {
      Playing playing;
      if (std::string problem = StartAll(parsed.Positional(), settings, &server, &playing);
          !problem.empty()) {
        PrintError(problem);
        status = kExitRefused;
      } else {
        PlayOut(settings, &playing);
      }
      playing.CloseAll();
      server.Close();
    }
  }
  if (!settings.out.empty()) {
    std::string ignored;
    platform::Backend::Get().Audio().CaptureTo("", &ignored);
  }
  platform::Backend::Install(nullptr);
  return status;
}

}  // namespace pack
