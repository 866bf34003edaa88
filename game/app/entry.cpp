/*
 * Runs one game session once the command line is parsed. It turns RunOptions and RunSettings into
 * a RunControl, moves the working directory to the data folder, and creates the application and
 * its window. It then pumps window messages on the main thread until the game thread signals that
 * it has finished. Afterwards it reports each screenshot request that produced no file and tears
 * down the window, the application and the library in that order. With --crash it uses subclasses
 * that fault at the first input read or after the game loop returns.
 */
#include "game/app/entry.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/crash_reporter.h"
#include "engine/core/library.h"
#include "engine/window/game_window.h"
#include "game/app/game_app.h"
#include "game/app/window_icon.h"
#include "platform/backend.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/signals.h"
#include "platform/window_system.h"

namespace {

constexpr const char* kCaptionUtf8 = "ヴェルク アプリケーション";
// Longest wait, in milliseconds, for the game thread's end or a window message before the loop
// looks again.
constexpr uint32_t kMessageWaitMs = 5;

// Paths on the command line are relative to where the program was started,
// so they are fixed before the working directory moves to the data folder.
std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  // When the path cannot be made absolute, the original text is kept, so an error here does not
  // stop the run.
  return ec ? path : full.lexically_normal().string();
}

bool BuildRunControl(const RunOptions& options, const RunSettings& settings,
                     RunControl* control) {
  control->frameLimit = options.frameLimit;
  control->screenshotKey = settings.settings.screenshotKey;
  control->screenshotFolder = Absolute(settings.screenshotFolder);
  control->windowMode = options.windowMode;
  control->startScene = options.startScene;
  // Taken by value so the path can be rewritten without touching the caller's options.
  for (ScreenshotRequest shot : options.screenshots) {
    shot.path = Absolute(shot.path);
    control->screenshots.push_back(shot);
  }
  const RunLogPaths logPaths{Absolute(options.recordFile), Absolute(options.stateHashFile),
                             Absolute(options.sceneLogFile)};
  // RunLogs is created only when at least one of the three files was asked for; otherwise
  // control->logs stays null and the game loop skips all logging.
  if (!logPaths.record.empty() || !logPaths.stateHash.empty() || !logPaths.sceneLog.empty()) {
    control->logs = std::make_unique<RunLogs>();
    std::string error;
    // A log or replay file that cannot be opened ends the run with status 1 before the data folder
    // is entered.
    if (!control->logs->Open(logPaths, &error)) {
      std::fprintf(stderr, "halvo: %s\n", error.c_str());
      return false;
    }
  }
  if (!options.inputFile.empty()) {
    auto replay = std::make_unique<ReplayInputSource>();
    std::string error;
    if (!replay->Load(Absolute(options.inputFile), &error)) {
      std::fprintf(stderr, "halvo: %s\n", error.c_str());
      return false;
    }
    control->input = std::move(replay);
  }
  return true;
}

// --crash: the game thread faults when it reads the input of its first
// logical frame, or, when the game ends before that, as its loop ends.
DeliberateFault ForcedFault(ForcedCrash crash) {
  switch (crash) {
    case ForcedCrash::kDivide: return DeliberateFault::kDivideByZero;
    case ForcedCrash::kNull: return DeliberateFault::kNullAccess;
    case ForcedCrash::kNone:
    case ForcedCrash::kStartup: break;
  }
  return DeliberateFault::kNone;
}

class CrashingInput final : public InputSource {
 public:
  explicit CrashingInput(DeliberateFault fault) : fault_(fault) {}
  InputRecord NextFrame() override {
    RaiseDeliberateFault(fault_);
    return InputRecord{};
  }

 private:
  DeliberateFault fault_;
};

class CrashingGameApp final : public ENUV_GameApp {
 public:
  explicit CrashingGameApp(DeliberateFault fault) : fault_(fault) {}
  uint32_t Run() override {
    const uint32_t exitCode = ENUV_GameApp::Run();
    RaiseDeliberateFault(fault_);
    return exitCode;
  }

 private:
  DeliberateFault fault_;
};

}  // namespace

int RunGameProgram(const RunOptions& options, const RunSettings& settings) {
  nuvInitializeLibrary();
  RunControl control;
  if (!BuildRunControl(options, settings, &control)) return 1;
  const DeliberateFault fault = ForcedFault(options.crash);
  // The faulting source replaces any replay loaded from --input, so the fault comes at the game
  // thread's first input read.
  if (fault != DeliberateFault::kNone) control.input = std::make_unique<CrashingInput>(fault);

  // Resolved before SetCurrentDirectory, because a relative --data path is meant from the starting
  // folder.
  const std::string dataDir =
      options.dataDir.empty() ? platform::ProgramDirectory() : Absolute(options.dataDir);
  if (!platform::SetCurrentDirectory(dataDir)) {
    std::fprintf(stderr, "halvo: cannot use the data folder %s\n", dataDir.c_str());
    return 1;
  }

  std::unique_ptr<ENUV_GameApp> app = fault != DeliberateFault::kNone
                                          ? std::make_unique<CrashingGameApp>(fault)
                                          : std::make_unique<ENUV_GameApp>();
  app->SetRunControl(std::move(control));
  auto window = std::make_unique<EGameWindow>(app.get());

  const std::string caption = platform::Utf8ToAnsi(kCaptionUtf8);
  // Initialize returns 0 on success; a non-zero result skips window creation.
  bool failed = app->Initialize(window->GetHandle()) != 0;
  if (!failed && platform::TerminationRequested()) {
    // Ctrl+C or SIGTERM while the data loaded (a message box was up, say):
    // no window is made, the game thread ends at its first pass.
    app->StartWithoutWindow();
  } else if (!failed) {
    failed = window->CreateGameWindow(caption.c_str(), 0, kGameWidth, kGameHeight, 0, 60,
                                      nullptr) != nullptr;
    if (!failed) {
      window->SetIcon(MakeWindowIcon());
      window->Invalidate();
      window->SetScreenSize(kGameWidth, kGameHeight, 16, 0);
    }
  }
  // The window is freed before the application it was built with.
  if (failed) {
    window.reset();
    app.reset();
    return 1;
  }

  platform::WindowSystem& windows = platform::Backend::Get().Windows();
  platform::Event& gameThreadEnded = app->GetThread().Finished();
  // Each pass waits up to kMessageWaitMs and then drains every queued message. A true result from
  // the wait means the game thread's Finished event is set, and the loop ends.
  for (;;) {
    if (windows.WaitForEventOrMessage(gameThreadEnded, kMessageWaitMs)) break;
    platform::WindowMessage message;
    while (windows.PeekMessage(&message)) windows.DispatchMessage(message);
  }

  // A script asking for pictures must be able to tell when it got none.
  const std::vector<ScreenshotRequest> unwritten = app->UnwrittenScreenshots();
  const uint64_t frames = app->GetLogicalFrameCount();
  for (const ScreenshotRequest& shot : unwritten) {
    // A frame below the count was reached but its file was not written; otherwise the game ended
    // first. For example, a run of 100 frames with a request for frame 150 gives the second
    // message.
    if (shot.frame < frames) {
      std::fprintf(stderr, "halvo: the screenshot of frame %" PRIu64 " was not written to %s\n",
                   shot.frame, shot.path.c_str());
    } else {
      std::fprintf(stderr,
                   "halvo: the game ended after %" PRIu64 " logical frames, before frame %" PRIu64
                   ": its screenshot %s was not written\n",
                   frames, shot.frame, shot.path.c_str());
    }
  }

  // Shutdown mirrors start-up: the window is closed and freed, then the application is freed, and
  // the library is closed last.
  window->CloseGameWindow();
  window.reset();
  app.reset();
  nuvCloseLibrary();
  return unwritten.empty() ? 0 : kExitScreenshotMissing;
}
