#pragma once
// An event script: a command text file read one statement at a time while
// the event plays. Each statement is "#keyword:arguments;". Commands with
// integer arguments read them separated by ","; the others take the raw
// text up to ";" (a message keeps its spaces, and a backslash followed by
// "n" is a line break). Unknown keywords, and keywords not followed by ":",
// are reported in a box and skipped.
#include <cstdint>

#include <string_view>

#include "engine/core/command_file.h"
#include "engine/core/stream_wide_string.h"
#include "engine/core/strings.h"

class YAMFileObject;

enum class EventCommand : uint8_t {
  WaitTime,
  WaitInput,
  EndScript,
  Message,
  SetTextSpeed,
  SetTextSpace,
  SetFontColor,
  SetFontSize,
  SetStyleItalic,
  SetStyleBold,
  ObjectCreate,
  ObjectChannel,
  ObjectPriority,
  ObjectMove,
  ObjectMoveSlow,
  ObjectDelete,
  PlayBgm,
  StopBgm,
  PlaySound,
  StopSound,
  SetVolume,
  SetVolumeChange,
  SetObjectMax,
  SetNextScene,
  SkipClearApplica,
  SkipClearReminisce,
  ClearApplica,
  ClearReminisce,
  // A statement that does nothing: not a command, or an unknown one.
  None,
};

inline constexpr int kEventArgumentMax = 4;

struct EventStatement {
  EventCommand command = EventCommand::None;
  int32_t arguments[kEventArgumentMax] = {};
  // The raw text of the commands without integer arguments.
  EWideString text;
  // Where the statement starts in the script text.
  uint32_t start = 0;
};

class CEventScript {
 public:
  // Reads the whole file as Shift_JIS text. A file that cannot be opened is
  // reported ("を開けませんでした。") and leaves the script empty; 1 then.
  int Load(const char* path);
  // Reads a file object from its position; for files already open.
  void Load(YAMFileObject& file);

  // Reads the next statement; false once the script has ended.
  bool ReadNext(EventStatement& statement);
  bool IsAtEnd() const { return text_.IsAtEnd(); }
  // The line and column of a place in the script text.
  CommandPosition PositionOf(uint32_t offset) const { return TextPosition(text_, offset); }

 private:
  void ReadRawText(EWideString* into);
  // Diagnostics only: what the game passes over without a word.
  void ReportIgnored(uint32_t at, std::string_view what);
  void ReportUnusedText();

  EStreamWideString text_;
  EString path_;
};

// The box shown for a keyword the script language does not know:
// "Command = keyword", caption "そんなコマンドありません".
void ReportUnknownEventCommand(const EString& keyword);
