// SdlWindowSystem: the modal loop of a message box. It runs on the window
// thread while the asker waits, so it must itself notice the end of the
// program.
#include <SDL.h>

#include "platform/sdl/sdl_message_box.h"
#include "platform/sdl/sdl_window_system.h"
#include "platform/signals.h"

namespace platform {
namespace {

// How often the loop looks for a termination request when no event comes.
constexpr int kTerminationPollMs = 50;

// The mouse is set free and shown for the box, and put back afterwards.
class FreedMouse {
 public:
  FreedMouse()
      : grabbed_(SDL_GetGrabbedWindow()),
        cursor_(SDL_ShowCursor(SDL_QUERY)),
        relative_(SDL_GetRelativeMouseMode()) {
    if (grabbed_) SDL_SetWindowGrab(grabbed_, SDL_FALSE);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
  }
  ~FreedMouse() {
    SDL_ShowCursor(cursor_);
    SDL_SetRelativeMouseMode(relative_);
    if (grabbed_) SDL_SetWindowGrab(grabbed_, SDL_TRUE);
  }
  FreedMouse(const FreedMouse&) = delete;
  FreedMouse& operator=(const FreedMouse&) = delete;

 private:
  SDL_Window* grabbed_;
  int cursor_;
  SDL_bool relative_;
};

}  // namespace

int SdlWindowSystem::ShowMessageBox(const MessageBoxRequest& request, std::string* error) {
  SDL_Window* parent = nullptr;
  if (SdlWindow* foreground = Find(foreground_)) parent = foreground->window;
  if (!parent && !sdl_.empty()) parent = sdl_.begin()->second.window;

  SdlMessageBox box;
  if (!box.Open(request, parent, error)) return 0;
  FreedMouse mouse;
  while (!box.Answered()) {
    if (TerminationRequested()) {
      box.GiveUp();
      break;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kTerminationPollMs) == 1 && !box.HandleEvent(event)) {
      HandleDesktopEvent(event);
    }
    ShowPendingPictures();
  }
  return box.Answer();
}

}  // namespace platform
