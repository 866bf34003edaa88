#pragma once
// ENUV_GameApp: the one application object. It owns every long-lived game
// service, answers the game window's messages and is itself the game
// thread, whose body is the frame loop.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/joystick_manager.h"
#include "engine/input/key_table.h"
#include "engine/window/game_window.h"
#include "engine/window/thread.h"
#include "game/app/command_line.h"
#include "game/app/input_replay.h"
#include "game/app/run_logs.h"
#include "game/frame/frame_buffer.h"
#include "game/frame/services.h"
#include "game/objects/motion_table.h"
#include "game/objects/sprite_table.h"
#include "game/play/player_status.h"
#include "game/resources/game_parameters.h"
#include "game/resources/image_table.h"
#include "game/resources/sound_table.h"
#include "game/resources/user_key_assignment.h"
#include "game/scene/scene_manager.h"
#include "platform/sync.h"

inline constexpr int32_t kGameWidth = 640;
inline constexpr int32_t kGameHeight = 480;
inline constexpr uint32_t kGameLoopUserMessage = 0x0400;
inline constexpr int32_t kTitleSceneNumber = 9000;

// What a run adds to the plain game: a frame limit, pictures to save and
// input that replaces the devices.
struct RunControl {
  int64_t frameLimit = -1;
  std::vector<ScreenshotRequest> screenshots;
  std::unique_ptr<InputSource> input;
  WindowModeOverride windowMode = WindowModeOverride::kSaved;
  int32_t startScene = -1;
  // --record, --state-hash, --scene-log; null when none is asked for.
  std::unique_ptr<RunLogs> logs;
  // The key that saves the picture as a PNG into the folder (none: 0).
  uintptr_t screenshotKey = 0;
  std::string screenshotFolder;
};

class ENUV_GameApp : public EWindowInterface, public ENUVThread {
  YAM_RUNTIME_CLASS2(ENUV_GameApp, EWindowInterface, ENUVThread)

 public:
  ENUV_GameApp();
  ~ENUV_GameApp() override;

  void SetRunControl(RunControl control) { run_ = std::move(control); }

  // 0 on success, -1 when the input devices cannot be opened.
  int Initialize(platform::WindowHandle window);
  intptr_t OnWindowMessage(EWindow* window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override;
  int PreFilterMessage(EWindowMessage* message) override { return 0; }
  uint32_t Run() override;
  uint32_t CountFrameSteps();
  // Lets the game thread begin without a window (the end was asked for
  // while loading): it leaves at its first loop pass.
  void StartWithoutWindow() { startEvent_.Set(); }

  CSceneManager& GetSceneManager() { return sceneManager_; }
  CGameFrameBuffer& GetFrameBuffer() { return frameBuffer_; }
  bool IsFullScreenWanted() const { return gameParameters_.ReadFullScreen() != 0; }
  uint64_t GetLogicalFrameCount() const { return logicalFrames_; }
  // The screenshots asked for that have no file: the game ended before
  // their frame, or the file could not be written.
  std::vector<ScreenshotRequest> UnwrittenScreenshots() const;

 private:
  InputRecord ReadInput();
  void WriteDueScreenshots();
  // The screenshot key's picture: a PNG of the frame buffer, named by the
  // time and the logical frame, and a short note in the window.
  void WriteKeyScreenshot();
  bool FrameLimitReached() const;
  EGameWindow* GameWindow();

  platform::Event startEvent_{true, false};
  platform::CriticalSection appLock_;
  uint32_t lastFrameTime_ = 0;
  CGameFrameBuffer frameBuffer_;
  CSceneManager sceneManager_;
  CImageTable imageTable_;
  // Owns the mixing server; destroyed (its sounds stopped, then the
  // server closed) before the image table.
  CSoundTable soundTable_;
  CSpriteTable spriteTable_;
  CMotionTable motionTable_;
  // Also holds the start scene and the full-screen flag the frame loop
  // reads (the flag is toggled by the window thread on F7).
  CGameParameters gameParameters_;
  CPlayerStatus playerStatus_;
  JoyStickManager joyStickManager_;
  // Destroyed before the manager, which frees the key table it applies to.
  CUserKeyAssignment userKeyAssignment_;
  CKeyTable* keyTable_ = nullptr;  // owned by the joystick manager
  // The services table game code reaches the parts above through;
  // installed while the application initialises.
  std::optional<ScopedGameServices> services_;

  RunControl run_;
  uint64_t logicalFrames_ = 0;
  std::vector<bool> screenshotDone_;     // tried, written or not
  std::vector<bool> screenshotWritten_;
  // Set by the window thread when the screenshot key goes down.
  std::atomic<bool> screenshotKeyPressed_{false};
};
