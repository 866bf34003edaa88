#include "platform/sdl/sdl_message_box.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

namespace platform {
namespace {

SDL_MessageBoxButtonData Button(int answer, const char* label) {
  SDL_MessageBoxButtonData button{};
  button.buttonid = answer;
  button.text = label;
  return button;
}

std::vector<SDL_MessageBoxButtonData> ButtonsFor(uint32_t style) {
  switch (style & kMbButtonMask) {
    case kMbYesNo:
      return {Button(kIdYes, "はい"), Button(kIdNo, "いいえ")};
    case kMbYesNoCancel:
      return {Button(kIdYes, "はい"), Button(kIdNo, "いいえ"), Button(kIdCancel, "キャンセル")};
    default:
      return {Button(kIdOk, "OK")};
  }
}

uint32_t IconFlag(uint32_t style) {
  switch (style & kMbIconMask) {
    case kMbIconError:
      return SDL_MESSAGEBOX_ERROR;
    case kMbIconWarning:
      return SDL_MESSAGEBOX_WARNING;
    default:
      // SDL has no question mark; a question is information too.
      return SDL_MESSAGEBOX_INFORMATION;
  }
}

}  // namespace

int ShowSdlMessageBox(const MessageBoxRequest& request) {
  const int fallback = DefaultMessageBoxAnswer(request.style);
  std::vector<SDL_MessageBoxButtonData> buttons = ButtonsFor(request.style);
  // Return takes the first button; Escape the one that gives up.
  buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  for (SDL_MessageBoxButtonData& button : buttons) {
    if (button.buttonid == fallback) button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  }

  SDL_MessageBoxData data{};
  data.flags = IconFlag(request.style) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = nullptr;
  data.title = request.captionUtf8.c_str();
  data.message = request.textUtf8.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();

  int chosen = -1;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) {
    std::fprintf(stderr, "%s: %s\n", request.captionUtf8.c_str(), request.textUtf8.c_str());
    std::fflush(stderr);
    return fallback;
  }
  return chosen < 0 ? fallback : chosen;
}

}  // namespace platform
