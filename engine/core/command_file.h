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
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/stream_wide_string.h"
#include "engine/core/strings.h"

class CommandFileContext;

// A place in a text: line and column count from 1, a column in characters.
struct CommandPosition {
  uint32_t line = 1;
  uint32_t column = 1;
};

// The line and column of a character of the text (CR, LF, CR LF and LF CR
// each end one line).
CommandPosition TextPosition(const EWideString& text, uint32_t offset);

// Where the command files' problems go when the data is being checked
// rather than played: each with its real position and an English text.
// The game installs none and shows its own boxes; while one is installed
// the reader and the loaders report here and show nothing.
class CommandDiagnostics {
 public:
  virtual ~CommandDiagnostics() = default;
  // path as the loader gave it (code page 932); message UTF-8.
  virtual void Report(const EString& path, CommandPosition at, std::string_view message) = 0;
  // A file that could not be opened for reading.
  virtual void ReportMissing(const char* path) = 0;
  // Every well-formed statement, before the loader's handler reads it;
  // arguments is positioned just after the ":".
  virtual void OnStatement(const EStreamWideString& arguments, const CommandFileContext& context) {
    (void)arguments;
    (void)context;
  }
};

// The parts of a diagnostics text joined into one (UTF-8).
std::string JoinText(std::initializer_list<std::string_view> parts);

// Installs the process-wide diagnostics (null removes them); returns the
// ones installed before.
CommandDiagnostics* SetCommandDiagnostics(CommandDiagnostics* diagnostics);
CommandDiagnostics* GetCommandDiagnostics();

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

  // The real position of the statement's "#", and of a character of the
  // statement (its arguments stream counts the same way).
  CommandPosition GetStatementPosition() const { return PositionOf(0); }
  CommandPosition PositionOf(uint32_t statementOffset) const;

  // "path  LINE行目 設定数を超えました" for a loader's entry limit.
  void ReportSurplus();
  // The same for the game; english is what diagnostics receive.
  void ReportSurplus(std::string_view english);
  // A keyword the loader does not know: the loader's own text for the game,
  // the common English one for diagnostics.
  void ReportUnknownKeyword(const EString& text);
  // "path  LINE" followed by the UTF-8 suffix, caption "文法エラー"; english
  // is what diagnostics receive instead.
  void ReportLineError(std::string_view suffixUtf8, std::string_view english);
  // Shows an error of this file (caption "文法エラー"). Only the first
  // kShownErrorsPerFile are shown; the reader counts the rest and names
  // their number in one message at the end of the file.
  void ShowError(const EString& text, std::string_view english);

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
  // Where each token of the statement starts: in the statement, in the file.
  std::vector<std::pair<uint32_t, uint32_t>> tokenStarts_;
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
  // Diagnostics only.
  static void ReportShape(CommandFileContext& context, const EWideString& first, bool cutByComment);
  std::string UnknownKeywordText(const EString& keyword) const;
  static std::string MissingColonText(const CommandFileContext& context,
                                      EStreamWideString& statement, uint32_t colon);
  static void ReportUnread(const CommandFileContext& context, EStreamWideString& arguments);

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
