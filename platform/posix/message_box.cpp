// Message boxes: a test hook, else the installed backend, else one line on
// stderr with the answer that gives up or goes on.
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/backend.h"
#include "platform/codepage.h"

namespace platform {
namespace {

std::mutex gHookMutex;
MessageBoxHook gHook;  // guarded by gHookMutex

// The terminal gets one line per box: line breaks in the text become spaces.
std::string OneLine(std::string text) {
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line.push_back(text[i] == '\r' || text[i] == '\n' ? ' ' : text[i]);
  }
  return line;
}

}  // namespace

int DefaultMessageBoxAnswer(uint32_t style) {
  switch (style & kMbButtonMask) {
    case kMbYesNo:
      return kIdNo;
    case kMbYesNoCancel:
      return kIdCancel;
    default:
      return kIdOk;
  }
}

int ShowMessageBox(const char* ansiText, const char* ansiCaption, uint32_t style) {
  MessageBoxRequest request;
  request.textUtf8 = AnsiToUtf8(ansiText != nullptr ? ansiText : "");
  request.captionUtf8 = AnsiToUtf8(ansiCaption != nullptr ? ansiCaption : "");
  request.style = style;

  MessageBoxHook hook;
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    hook = gHook;
  }
  // Called outside the lock so a hook may show a box of its own.
  if (hook) return hook(request);
  if (Backend::IsInstalled()) return Backend::Get().ShowMessageBox(request);
  PrintMessageBoxLine(request);
  return DefaultMessageBoxAnswer(style);
}

void PrintMessageBoxLine(const MessageBoxRequest& request) {
  const std::string line = OneLine(request.captionUtf8) + ": " + OneLine(request.textUtf8) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gHook = std::move(hook);
}

}  // namespace platform
