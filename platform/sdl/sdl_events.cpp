/*
 * TranslateEvent turns window, key and quit events into the messages a desktop would queue,
 * looking windows up through the caller's id map. Every other event, and any event for a window
 * that is not ours, gives an empty list. Keys are mapped by VirtualKeyOf and positions are packed
 * by PackLowHigh.
 */
#include "platform/sdl/sdl_events.h"

#include <SDL.h>

namespace platform {
namespace {

// Key-message lParam bits: repeat count 1, bit 30 set when the key was
// already down, bit 31 set on release.
constexpr intptr_t kKeyRepeatCountOne = 1;
// Bits 30 and 31 of lParam are set together on every key-up; bit 30 alone marks a repeated
// key-down.
constexpr intptr_t kKeyWasDown = intptr_t{1} << 30;
constexpr intptr_t kKeyReleased = intptr_t{1} << 31;

struct KeyPair {
  SDL_Keycode sdl;
  uintptr_t virtualKey;
};

// Left and right modifiers share one code, as do keypad Enter and Return.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, vk::kBack},  {SDLK_TAB, vk::kTab},       {SDLK_RETURN, vk::kReturn},
    {SDLK_KP_ENTER, vk::kReturn}, {SDLK_LSHIFT, vk::kShift},  {SDLK_RSHIFT, vk::kShift},
    {SDLK_LCTRL, vk::kControl},   {SDLK_RCTRL, vk::kControl}, {SDLK_LALT, vk::kMenu},
    {SDLK_RALT, vk::kMenu},       {SDLK_PAUSE, vk::kPause},   {SDLK_ESCAPE, vk::kEscape},
    {SDLK_SPACE, vk::kSpace},     {SDLK_PAGEUP, vk::kPrior},  {SDLK_PAGEDOWN, vk::kNext},
    {SDLK_END, vk::kEnd},         {SDLK_HOME, vk::kHome},     {SDLK_LEFT, vk::kLeft},
    {SDLK_UP, vk::kUp},           {SDLK_RIGHT, vk::kRight},   {SDLK_DOWN, vk::kDown},
    {SDLK_INSERT, vk::kInsert},   {SDLK_DELETE, vk::kDelete},
};

// Order matters: a key's index here is added to vk::kF1.
constexpr SDL_Keycode kFunctionKeys[] = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4,  SDLK_F5,  SDLK_F6,
                                         SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12};

std::vector<WindowMessage> WindowEventMessages(const SDL_WindowEvent& event, WindowHandle window) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    // Both showing and uncovering ask for a repaint.
    case SDL_WINDOWEVENT_EXPOSED:
      return {{window, msg::kPaint, 0, 0}};
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      return {{window, msg::kActivate, kWaActive, 0}};
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // SDL cannot tell who took the focus: count it as another program.
      return {{window, msg::kActivate, kWaInactive, 0}};
    case SDL_WINDOWEVENT_MOVED:
      // The new position is packed with x low and y high.
      return {{window, msg::kMove, 0, PackLowHigh(event.data1, event.data2)}};
    case SDL_WINDOWEVENT_CLOSE:
      return {{window, msg::kSysCommand, syscmd::kClose, 0}};
    case SDL_WINDOWEVENT_ENTER:
      // The pointer came over the window: let the window choose its cursor.
      return {{window, msg::kSetCursor, reinterpret_cast<uintptr_t>(window), kHitClient}};
    default:
      return {};
  }
}

}  // namespace

uintptr_t VirtualKeyOf(int32_t sdlKeycode) {
  // SDL's letter keycodes are the lower-case characters; they map onto upper case, so SDLK_c gives
  // 'A' + 2 = 'C'.
  if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z) {
    return static_cast<uintptr_t>('A' + (sdlKeycode - SDLK_a));
  }
  if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9) {
    return static_cast<uintptr_t>('0' + (sdlKeycode - SDLK_0));
  }
  for (size_t i = 0; i < std::size(kFunctionKeys); ++i) {
    if (kFunctionKeys[i] == sdlKeycode) return vk::kF1 + i;
  }
  for (const KeyPair& pair : kNamedKeys) {
    if (pair.sdl == sdlKeycode) return pair.virtualKey;
  }
  return 0;
}

// Each half keeps only its low 16 bits: low -5 and high 10 give 0x000AFFFB, and the sign is not
// restored.
intptr_t PackLowHigh(int32_t low, int32_t high) {
  return static_cast<intptr_t>((static_cast<uint32_t>(low) & 0xFFFFu) |
                               ((static_cast<uint32_t>(high) & 0xFFFFu) << 16));
}

std::vector<WindowMessage> TranslateEvent(const SDL_Event& event,
                                          const std::function<WindowHandle(uint32_t)>& windowOfId,
                                          const std::vector<WindowHandle>& everyWindow) {
  switch (event.type) {
    case SDL_WINDOWEVENT: {
      WindowHandle window = windowOfId(event.window.windowID);
      if (!window) return {};
      return WindowEventMessages(event.window, window);
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      WindowHandle window = windowOfId(event.key.windowID);
      const uintptr_t key = VirtualKeyOf(event.key.keysym.sym);
      // Key events for other windows, or for keys without a code, are dropped.
      if (!window || key == 0) return {};
      if (event.type == SDL_KEYDOWN) {
        // Repeats are key-down messages too, marked as already down.
        const intptr_t lParam = kKeyRepeatCountOne | (event.key.repeat ? kKeyWasDown : 0);
        return {{window, msg::kKeyDown, key, lParam}};
      }
      return {{window, msg::kKeyUp, key, kKeyRepeatCountOne | kKeyWasDown | kKeyReleased}};
    }
    case SDL_QUIT: {
      // A request to quit is a close command to every window; the windows
      // decide, and the game window refuses.
      std::vector<WindowMessage> messages;
      // With no windows, a quit gives no messages.
      for (WindowHandle window : everyWindow) {
        messages.push_back({window, msg::kSysCommand, syscmd::kClose, 0});
      }
      return messages;
    }
    default:
      return {};
  }
}

}  // namespace platform
