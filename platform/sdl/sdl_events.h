#pragma once
// What an SDL event means to the windows: the messages a desktop would
// queue for it. Pure translation; the window system applies the side
// effects (placement, repaint) itself.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/window_system.h"

union SDL_Event;

namespace platform {

// The virtual-key code of an SDL key, 0 for keys the game has no code for.
uintptr_t VirtualKeyOf(int32_t sdlKeycode);

// Messages for one event. windowOfId maps an SDL window id to its handle
// (null for windows that are not ours); every window gets the messages of
// application-wide events such as quitting.
std::vector<WindowMessage> TranslateEvent(const SDL_Event& event,
                                          const std::function<WindowHandle(uint32_t)>& windowOfId,
                                          const std::vector<WindowHandle>& everyWindow);

// Two 16-bit values in one lParam, as kMove and kDisplayChange carry them.
intptr_t PackLowHigh(int32_t low, int32_t high);

}  // namespace platform
