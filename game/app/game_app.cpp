/*
 * Runs the game on two threads that share one application object. The main thread feeds window
 * messages in through OnWindowMessage: the create message releases the game thread, F7 flips the
 * saved full-screen flag, and the screenshot key sets an atomic flag. On the game thread, Run
 * repeats a fixed pass: collect and draw scenes under appLock_, write due screenshots, check for
 * the end, present, clear, then advance 1 to 3 logical frames with input from a replay or the
 * devices. Initialize must come first, since it builds everything Run uses.
 */
#include "game/app/game_app.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "engine/core/library.h"
#include "game/app/frame_pacing.h"
#include "game/app/register_scenes.h"
#include "game/frame/services.h"
#include "platform/backend.h"
#include "platform/message_box.h"
#include "platform/png_writer.h"
#include "platform/signals.h"
#include "platform/window_system.h"

namespace {
constexpr int32_t kJoystickAxisRange = 1000;
constexpr int32_t kJoystickDeadZone = 100;  // ten-thousandths of the range: 1 %
constexpr const char* kUserKeyPath = "DataE\\UserKey.dat";
constexpr uint32_t kFullScreenOptions = kGameWindowConfineMouse | kGameWindowFullScreen;
constexpr uintptr_t kToggleFullScreenKey = 118;  // F7
constexpr int kMessagesPerPass = 32;
// Bit 30 of a key-down's lParam: the key was already down (a repeat).
bool IsRepeat(intptr_t lParam) { return (static_cast<uintptr_t>(lParam) & (1u << 30)) != 0; }
}  // namespace

ENUV_GameApp::ENUV_GameApp() = default;

ENUV_GameApp::~ENUV_GameApp() {
  // The scene manager outlives the sound table it would step.
  sceneManager_.SetFrameStep({});
  services_.reset();
}

// Order matters. The services table exists before any table is registered in it, the joystick
// manager opens before it hands out the key table, and the key assignment gets that table before
// Load and Apply. A failure returns -1.
int ENUV_GameApp::Initialize(platform::WindowHandle) {
  nuvEnableProcessorType(0);
  frameBuffer_.Create(kGameWidth, kGameHeight);

  sceneManager_.Reset();
  sceneManager_.SetOwner(this);
  sceneManager_.SetFrameBuffer(&frameBuffer_);
  services_.emplace();
  GameServices& services = services_->Table();
  services.sceneManager = &sceneManager_;

  RegisterGameScenes();

  imageTable_.Define(kImageListPath);
  services.imageTable = &imageTable_;
  soundTable_.Define(kSoundDefinitionPath);
  services.soundTable = &soundTable_;
  // Lets the scene manager step the sound table through its own frame calls.
  sceneManager_.SetFrameStep([this] { soundTable_.FrameStep(); });
  spriteTable_.Define(kSpriteListPath);
  services.spriteTable = &spriteTable_;
  motionTable_.Define(kMotionListPath);
  services.motionTable = &motionTable_;

  // Writing the save data straight back makes the file exist after the
  // first start.
  gameParameters_.SetDefaults();
  gameParameters_.Load(kSaveDataPath);
  gameParameters_.Save(kSaveDataPath);
  services.gameParameters = &gameParameters_;

  playerStatus_.Initialize(&gameParameters_);
  services.playerStatus = &playerStatus_;

  if (joyStickManager_.Open(kJoystickAxisRange, kJoystickDeadZone) != kJoyStickOpened) {
    platform::ShowMessageBox("JoyStickManager failed on initialize", "error", platform::kMbOk);
    return -1;
  }
  services.joyStickManager = &joyStickManager_;
  keyTable_ = joyStickManager_.CreateKeyTable();
  services.keyTable = keyTable_;
  services.userKeyAssignment = &userKeyAssignment_;
  userKeyAssignment_.SetKeyTable(keyTable_);
  userKeyAssignment_.Load(kUserKeyPath);
  userKeyAssignment_.Apply();

  // The command line overrides the record for this run; a later save
  // keeps the window mode the run ends in, as it does after F7.
  if (run_.startScene >= 0) gameParameters_.table[game_table::kStartScene] = run_.startScene;
  if (run_.windowMode == WindowModeOverride::kFullScreen) gameParameters_.WriteFullScreen(1);
  if (run_.windowMode == WindowModeOverride::kWindowed) gameParameters_.WriteFullScreen(0);

  return Create(0, 0) == 0 ? 0 : -1;
}

intptr_t ENUV_GameApp::OnWindowMessage(EWindow* window, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam) {
  switch (message) {
    case platform::msg::kCreate:
      // Releases Run, which waits on this event before its first pass.
      startEvent_.Set();
      return 0;
    case platform::msg::kPaint:
      // The picture itself comes from the game thread. The main thread never
      // waits for the lock here: the game thread may be holding it while it
      // waits for the main thread to show a message box.
      if (appLock_.TryEnter()) {
        if (window) window->ValidatePaint();
        appLock_.Leave();
      }
      return 0;
    case platform::msg::kKeyDown:
      // Only the saved flag changes here; Run applies it to the window at the end of its next
      // pass.
      if (wParam == kToggleFullScreenKey)
        gameParameters_.WriteFullScreen(gameParameters_.ReadFullScreen() ? 0 : 1);
      // A held key repeats; one press gives one picture.
      if (run_.screenshotKey != 0 && wParam == run_.screenshotKey && !IsRepeat(lParam))
        screenshotKeyPressed_.store(true);
      return 0;
    case kGameLoopUserMessage: {
      platform::WindowSystem& windows = platform::Backend::Get().Windows();
      platform::WindowMessage queued;
      // The game thread sends this message once per pass after presenting; each send handles at
      // most kMessagesPerPass queued messages.
      for (int i = 0; i < kMessagesPerPass && windows.PeekMessage(&queued); ++i)
        windows.DispatchMessage(queued);
      return 0;
    }
    default:
      return EWindowInterface::OnWindowMessage(window, message, wParam, lParam);
  }
}

EGameWindow* ENUV_GameApp::GameWindow() {
  return yam_cast<EGameWindow>(GetWindow(), "EGameWindow");
}

uint32_t ENUV_GameApp::CountFrameSteps() {
  return ::CountFrameSteps(platform::Backend::Get().GetClock(), GetStartTime(), &lastFrameTime_);
}

InputRecord ENUV_GameApp::ReadInput() {
  // A replay replaces the devices completely: the keyboard and joysticks are not read at all.
  if (run_.input) return run_.input->NextFrame();
  InputRecord record{};
  joyStickManager_.ReadKeyboard();
  joyStickManager_.PollJoysticks();
  // The key assignment binds joysticks only when there is one: the first
  // pad plugged in while the game runs gets the bindings then.
  if (joyStickManager_.TakeFirstJoystickArrival()) userKeyAssignment_.Apply();
  if (keyTable_) keyTable_->BuildInputRecord(&record);
  return record;
}

bool ENUV_GameApp::FrameLimitReached() const {
  // A negative limit means no limit. With --frames 0, the first pass draws once and then ends,
  // before any update.
  return run_.frameLimit >= 0 && logicalFrames_ >= static_cast<uint64_t>(run_.frameLimit);
}

void ENUV_GameApp::WriteDueScreenshots() {
  // A pass may advance several frames; a picture asked for a frame that was
  // passed over is the next one drawn.
  screenshotDone_.resize(run_.screenshots.size(), false);
  screenshotWritten_.resize(run_.screenshots.size(), false);
  for (size_t i = 0; i < run_.screenshots.size(); ++i) {
    const ScreenshotRequest& shot = run_.screenshots[i];
    // For example, a request for frame 5, when a pass moved from 4 to 7, is taken on the next pass
    // at frame 7, with that pass's picture.
    if (screenshotDone_[i] || shot.frame > logicalFrames_) continue;
    screenshotDone_[i] = true;
    const std::string error = platform::WritePngBgrx(
        shot.path, reinterpret_cast<const uint8_t*>(frameBuffer_.Pixels()),
        frameBuffer_.Width(), frameBuffer_.Height(), frameBuffer_.Stride());
    if (!error.empty()) std::fprintf(stderr, "halvo: %s\n", error.c_str());
    // Done is set even when writing failed, so each request is tried once; only a success marks it
    // as written.
    screenshotWritten_[i] = error.empty();
  }
}

void ENUV_GameApp::WriteKeyScreenshot() {
  if (run_.screenshotFolder.empty()) {
    std::fprintf(stderr, "halvo: no folder for screenshots (neither XDG_DATA_HOME nor HOME)\n");
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(run_.screenshotFolder, ec);
  // Left empty when localtime fails, which gives a name such as halvo--f000120.png.
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now))
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
  char name[96];
  std::snprintf(name, sizeof name, "halvo-%s-f%06llu.png", stamp,
                static_cast<unsigned long long>(logicalFrames_));
  const std::string path = run_.screenshotFolder + "/" + name;
  const std::string error = platform::WritePngBgrx(
      path, reinterpret_cast<const uint8_t*>(frameBuffer_.Pixels()), frameBuffer_.Width(),
      frameBuffer_.Height(), frameBuffer_.Stride());
  // The short note goes to the window, and the full path or the error goes to stderr.
  const std::string note = error.empty() ? std::string("Screenshot saved: ") + name
                                         : std::string("Screenshot not saved");
  std::fprintf(stderr, "halvo: %s\n", error.empty() ? ("screenshot saved to " + path).c_str()
                                                    : error.c_str());
  if (EWindow* window = GetWindow())
    platform::Backend::Get().Windows().ShowNote(window->GetHandle(), note);
}

std::vector<ScreenshotRequest> ENUV_GameApp::UnwrittenScreenshots() const {
  std::vector<ScreenshotRequest> unwritten;
  for (size_t i = 0; i < run_.screenshots.size(); ++i) {
    // The bounds check covers a run that ended before WriteDueScreenshots first sized the vector.
    if (i >= screenshotWritten_.size() || !screenshotWritten_[i]) {
      unwritten.push_back(run_.screenshots[i]);
    }
  }
  return unwritten;
}

uint32_t ENUV_GameApp::Run() {
  startEvent_.Wait();
  lastFrameTime_ = GetElapsedTime();
  if (run_.logs)
    sceneManager_.SetSceneEventHook([this](SceneEvent event, int32_t number) {
      run_.logs->SceneEvent(logicalFrames_, event, number);
    });
  // The start scene comes from the game parameters, which Initialize may have overridden from
  // --scene.
  sceneManager_.PushScene(gameParameters_.table[game_table::kStartScene]);
  sceneManager_.CreateNextScene();
  frameBuffer_.BeginFrame();

  platform::WindowSystem& windows = platform::Backend::Get().Windows();
  // The loop ends when no scene is current (number -1), or through the break for the frame limit
  // or a termination request.
  while (sceneManager_.GetCurrentNumber() != -1) {
    {
      // Held only while scenes are collected and drawn; screenshots and presenting happen outside
      // it.
      platform::CriticalSectionLock hold(appLock_);
      sceneManager_.CollectScenes();
      sceneManager_.DrawScenes();
    }
    WriteDueScreenshots();
    // The picture as drawn, before the note (which only the window shows).
    if (screenshotKeyPressed_.exchange(false)) WriteKeyScreenshot();
    // Checked after drawing and screenshots, so the picture of the last frame is still written.
    if (FrameLimitReached() || platform::TerminationRequested()) {
      sceneManager_.EndAllScenes();
      break;
    }
    EWindow* window = GetWindow();
    if (window) {
      frameBuffer_.Present(windows, window->GetHandle());
      window->SendMessage(kGameLoopUserMessage, 0, 0);
    }
    frameBuffer_.BeginFrame();

    const uint32_t steps = CountFrameSteps();
    // The limit is rechecked at each step, so a pass does not overshoot it: with a limit of 10,
    // frame 9 and 3 steps, only one update runs.
    for (uint32_t i = 0; i < steps && !FrameLimitReached(); ++i) {
      const InputRecord input = ReadInput();
      sceneManager_.UpdateScenes(input);
      // Logged with the frame's number before the increment, so the first frame is 0.
      if (run_.logs) run_.logs->FrameDone(logicalFrames_, input, sceneManager_);
      ++logicalFrames_;
    }

    if (EGameWindow* gameWindow = GameWindow())
      gameWindow->SetOptionFlags(gameParameters_.ReadFullScreen() ? kFullScreenOptions : 0);
  }
  // Also reached after the break, where EndAllScenes already ran. The event hook is cleared only
  // after this final collect.
  sceneManager_.EndAllScenes();
  sceneManager_.CollectScenes();
  sceneManager_.SetSceneEventHook({});
  std::string error;
  // A Finish error is printed but does not change the return value of 0.
  if (run_.logs && !run_.logs->Finish(&error)) std::fprintf(stderr, "halvo: %s\n", error.c_str());
  return 0;
}
