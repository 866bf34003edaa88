// halvo: the game program. Reads the command line, chooses the backend
// (the desktop through SDL, or headless) and runs the game.
#include <cstdio>
#include <memory>
#include <string>

#include "game/app/command_line.h"
#include "engine/core/crash_reporter.h"
#include "engine/core/library.h"
#include "engine/media/quvra_tables.h"
#include "game/app/entry.h"
#include "game/app/user_settings.h"
#include "platform/backend.h"
#include "platform/file.h"
#include "platform/signals.h"

namespace {
int RunWithBackend(const RunOptions& options, const RunSettings& settings);
}  // namespace

int main(int argc, char** argv) {
  RunOptions options;
  std::string error;
  if (!ParseCommandLine(argc, argv, &options, &error)) {
    std::fprintf(stderr, "halvo: %s\n%s", error.c_str(), kUsageText);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(kVersionText, stdout);
    return 0;
  }
  const RunSettings settings = LoadRunSettings(options);

  // The library is open before anything else is built, so that everything
  // the program allocates comes from the engine's heaps and the leak report
  // at the end sees only what was really left behind.
  nuvInitializeLibrary();
  InitializeQUVRADecoderTables();
  if (options.crash == ForcedCrash::kStartup) RaiseDeliberateFault(DeliberateFault::kNullAccess);
  const int status = RunWithBackend(options, settings);
  platform::FlushPathCache();
  nuvCloseLibrary();
  return status;
}

namespace {

int RunWithBackend(const RunOptions& options, const RunSettings& settings) {
  platform::InstallTerminationHandlers();
  std::unique_ptr<platform::Backend> backend;
  if (options.headless) {
    platform::HeadlessOptions headless;
    headless.virtualClock = options.fast;
    backend = platform::CreateHeadlessBackend(headless);
  } else {
    std::string reason;
    platform::DesktopOptions desktop = DesktopOptionsOf(settings);
    desktop.steppedClock = options.fast;
    backend = platform::CreateSdlBackend(desktop, &reason);
    if (!backend) {
      std::fprintf(stderr,
                   "halvo: no display available (%s); without a window run: "
                   "halvo --headless [--fast] [--frames N]\n",
                   reason.c_str());
      return 1;
    }
  }
  if (!options.audioOut.empty()) {
    std::string captureError;
    if (!backend->Audio().CaptureTo(options.audioOut, &captureError)) {
      std::fprintf(stderr, "halvo: --audio-out: %s\n", captureError.c_str());
      return 1;
    }
  }
  platform::Backend::Install(std::move(backend));
  const int status = RunGameProgram(options, settings);
  platform::Backend::Install(nullptr);
  return status;
}

}  // namespace
