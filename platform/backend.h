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

// Never null.
std::unique_ptr<Backend> CreateHeadlessBackend(const HeadlessOptions& options);
// Null with a reason when no display can be opened.
std::unique_ptr<Backend> CreateSdlBackend(std::string* error);

}  // namespace platform
