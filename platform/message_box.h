#pragma once
// Modal message boxes. Texts arrive in code page 932, as the engine keeps
// them. The installed backend shows them; without one (or without a display)
// a box is one line "caption: text" on stderr and is answered with the
// choice that gives up or goes on: OK, No, or Cancel.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum MessageBoxStyle : uint32_t {
  kMbOk = 0x0,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbButtonMask = 0xF,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbIconMask = 0xF0,
};

enum MessageBoxAnswer : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdYes = 6,
  kIdNo = 7,
};

struct MessageBoxRequest {
  std::string textUtf8;
  std::string captionUtf8;
  uint32_t style = kMbOk;
};

// The answer a box gets when nobody can be asked.
int DefaultMessageBoxAnswer(uint32_t style);

// Writes the box as one line "caption: text" (UTF-8, line breaks as
// spaces) to stderr, for a player who started the game from a terminal.
void PrintMessageBoxLine(const MessageBoxRequest& request);

// Shows a box; text and caption are code page 932.
int ShowMessageBox(const char* ansiText, const char* ansiCaption, uint32_t style);

// Tests replace the display of boxes; an empty function restores it.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace platform
