#pragma once
// The reading loop every command file goes through.
//
// A command file is Shift_JIS text made of statements "#keyword:arguments;"
// with "//" comments. The loop gathers each statement without its white
// space, checks that "#" and a keyword are followed by ":", and hands the
// rest of the statement to the handler the loader gave for that keyword.
// Errors are shown in message boxes and reading goes on.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "engine/core/stream_wide_string.h"
#include "engine/core/strings.h"

// What a keyword handler knows about the statement it reads.
class CommandFileContext {
 public:
  CommandFileContext(const EString& path, EStreamWideString& text) : path_(path), text_(text) {}

  // The path the file was opened with, as the loader gave it.
  const EString& GetPath() const { return path_; }
  // The line counter the messages show.
  uint32_t GetLine() const { return line_; }
  // The keyword of the statement being read, lower-cased.
  const EString& GetKeyword() const { return keyword_; }
  // The whole file text, positioned after the statement.
  EStreamWideString& GetText() { return text_; }

  // Ends the reading after the current statement.
  void StopReading() { stopped_ = true; }
  bool IsStopped() const { return stopped_; }

  // "path  LINE行目 設定数を超えました" for a loader's entry limit.
  void ReportSurplus();
  // "path  LINE" followed by the UTF-8 suffix, caption "文法エラー".
  void ReportLineError(std::string_view suffixUtf8);
  // Shows an error of this file (caption "文法エラー"). Only the first
  // kShownErrorsPerFile are shown; the reader counts the rest and names
  // their number in one message at the end of the file.
  void ShowError(const EString& text);

  // A count of entries read from the file: a negative one is 0, one above
  // the limit is reported as a surplus and cut to the limit.
  int32_t LimitCount(int32_t count, int32_t limit);

  static constexpr uint32_t kShownErrorsPerFile = 20;

 private:
  friend class CommandFileReader;

  const EString& path_;
  EStreamWideString& text_;
  uint32_t line_ = 0;
  EString keyword_;
  bool stopped_ = false;
  uint32_t errors_ = 0;
};

// A keyword's handler reads the arguments from the statement (positioned
// just after the ":").
using CommandHandler =
    std::function<void(EStreamWideString& arguments, CommandFileContext& context)>;

struct CommandKeyword {
  const char* keyword;  // lower case
  CommandHandler handler;
};

class CommandFileReader {
 public:
  explicit CommandFileReader(std::span<const CommandKeyword> keywords) : keywords_(keywords) {}

  // Replaces the common message for a keyword that is not in the table (the
  // keyword is in the context). The statement is skipped either way.
  void SetUnknownKeywordHandler(CommandHandler handler) { unknown_ = std::move(handler); }

  // Opens the file for reading (others may read it) and reads it. A file
  // that cannot be opened is reported and read as empty text.
  void ReadFile(const char* path);
  // Reads a file object from its position as ANSI text.
  void ReadFile(YAMFileObject& file, const char* path);
  // Runs the statement loop over a text already loaded.
  void ReadText(EStreamWideString& text, const char* path);

 private:
  const CommandKeyword* Find(const EString& keyword) const;

  std::span<const CommandKeyword> keywords_;
  CommandHandler unknown_;
};

// Shows a command-file error: caption "文法エラー", error icon.
void ShowSyntaxError(const EString& text);
// The text a line error starts with: the path, two spaces and the line
// counter in upper-case hexadecimal.
EString CommandLinePrefix(const EString& path, uint32_t line);
// "path を開けませんでした。", caption "エラー", error icon.
void ShowOpenFailure(const char* path);
