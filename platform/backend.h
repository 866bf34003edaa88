#pragma once
// A backend bundles the services that differ between a real desktop and a
// headless run: the clock, the window system and the message-box display.
// main() installs exactly one; engine code reaches it through Backend::Get().
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/picture_fit.h"

namespace platform {

class WindowSystem;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual Clock& GetClock() = 0;
  virtual WindowSystem& Windows() = 0;
  // The keyboard and the joysticks; a backend without any offers devices
  // that cannot be opened.
  virtual InputDevices& Input() {
    static UnavailableInputDevices none;
    return none;
  }
  // The sound output; a backend without one offers an output that cannot
  // be opened.
  virtual AudioOutput& Audio() {
    static UnavailableAudioOutput none;
    return none;
  }
  // Shows a message box for real; called by ShowMessageBox unless a hook
  // is set. Returns the answer.
  virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;

  // The installed backend. Aborts with a message when none is installed.
  static Backend& Get();
  static bool IsInstalled();
  // Takes ownership; a null pointer uninstalls (and destroys) the current one.
  static void Install(std::unique_ptr<Backend> backend);
};

struct HeadlessOptions {
  bool virtualClock = false;  // --fast: time moves only when the game sleeps
};

// How the desktop backend shows the picture and finds its devices. The
// game's own window logic (a 640x480 client, full screen by display mode)
// stays as it is; these only change how the desktop carries it out.
struct DesktopOptions {
  // Window pixels per picture pixel: a 640x480 client opens as a window of
  // 640*windowScale x 480*windowScale.
  int32_t windowScale = 1;
  ScalingMode scaling = ScalingMode::kInteger;
  bool vsync = true;
  // Full screen changes the display mode only when this is set; otherwise
  // the window covers the desktop in its own mode and the picture is scaled.
  bool exclusiveFullScreen = false;
  int32_t display = 0;  // 0 = the first display
  // A file of SDL game-controller mappings added to SDL's own; may be
  // missing.
  std::string controllerMappings;
  std::string audioDevice;       // empty: the system's default device
  uint32_t audioLatencyMs = 0;   // 0: the default request size
  uint32_t masterVolume = 100;   // percent, 0 ... 100
  // Time moves only as the game waits (a SteppedClock): one logical frame
  // per drawn picture, however slow the machine.
  bool steppedClock = false;
};

// Never null.
std::unique_ptr<Backend> CreateHeadlessBackend(const HeadlessOptions& options);
// Null with a reason when no display can be opened.
std::unique_ptr<Backend> CreateSdlBackend(const DesktopOptions& options, std::string* error);
inline std::unique_ptr<Backend> CreateSdlBackend(std::string* error) {
  return CreateSdlBackend(DesktopOptions{}, error);
}

}  // namespace platform
