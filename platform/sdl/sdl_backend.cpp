// The backend for playing: SDL's video for the window, real message boxes
// and the system's monotonic clock.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_window_system.h"
#include "platform/signals.h"

namespace platform {
namespace {

class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(const DesktopOptions& options)
      : clock_(options.steppedClock ? std::unique_ptr<Clock>(std::make_unique<SteppedClock>())
                                    : std::make_unique<RealClock>()),
        windows_(std::make_unique<SdlWindowSystem>(options)),
        input_(options.controllerMappings) {
    audio_.Configure(options.audioDevice, options.audioLatencyMs, options.masterVolume);
  }
  ~SdlBackend() override {
    windows_.reset();  // its windows go before SDL's video
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  const char* Name() const override { return "sdl"; }
  Clock& GetClock() override { return *clock_; }
  WindowSystem& Windows() override { return *windows_; }
  InputDevices& Input() override { return input_; }
  AudioOutput& Audio() override { return audio_; }

  // The box is a window of the thread that owns SDL's video: a box asked
  // for elsewhere is carried over and the asker waits for the answer.
  // Its text also goes to stderr. Once the program is asked to end, no box
  // holds it up.
  int ShowMessageBox(const MessageBoxRequest& request) override {
    PrintMessageBoxLine(request);
    if (TerminationRequested()) return DefaultMessageBoxAnswer(request.style);
    std::string error;
    const intptr_t answer = windows_->RunOnWindowThread(
        [&]() -> intptr_t { return windows_->ShowMessageBox(request, &error); });
    if (!error.empty()) std::fprintf(stderr, "halvo: the message box cannot be shown: %s\n", error.c_str());
    // 0 when the window thread stopped serving before it could ask, or no
    // box could be shown: the text is on stderr already.
    return answer != 0 ? static_cast<int>(answer) : DefaultMessageBoxAnswer(request.style);
  }

 private:
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<SdlWindowSystem> windows_;
  SdlInputDevices input_;
  SdlAudioOutput audio_{*clock_};
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(const DesktopOptions& options, std::string* error) {
  // The program handles Ctrl+C and SIGTERM itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Closing the window is a request the game may refuse, not the end.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The game window decides itself what losing the focus does.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  if (SDL_GetNumVideoDisplays() < 1) {
    if (error) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Without a desktop SDL falls back on drivers that show nothing; they
  // count as a display only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool showsNothing =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (showsNothing && !(requested && std::strstr(requested, driver))) {
    if (error) {
      *error = std::string("SDL found only its \"") + driver + "\" video driver";
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::make_unique<SdlBackend>(options);
}

}  // namespace platform
