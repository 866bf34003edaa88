/*
 * Collects the checker's findings as "path:line:column: message" lines in the order first seen,
 * dropping exact repeats. While a report exists it stands in for the command files' diagnostics
 * and turns each game message box into a line on the current file. Files named by the data are
 * remembered so that a later missing-file report lands on the statement that named them.
 */
#include "check_report.h"

#include <algorithm>
#include <cctype>

#include "platform/codepage.h"
#include "platform/message_box.h"

namespace pack {

namespace {

// Backslashes and lower case, so "Data/A.png" and "data\a.png" find the same entry in named_.
std::string Key(std::string_view path) {
  std::string key(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

}  // namespace

std::string ShownPath(std::string_view ansiPath) {
  std::string shown = platform::AnsiToUtf8(ansiPath);
  std::replace(shown.begin(), shown.end(), '\\', '/');
  return shown;
}

CheckReport::CheckReport() {
  // Kept so the destructor can put the previous diagnostics back.
  before_ = SetCommandDiagnostics(this);
  // The game's own boxes (map sizes, replays, pools) become lines on the
  // file being loaded; nobody is there to answer them.
  platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& request) {
    Add(currentFile_, CommandPosition{}, "the game shows the message \"" + request.textUtf8 + "\"");
    // The style's default answer lets loading go on unattended.
    return platform::DefaultMessageBoxAnswer(request.style);
  });
}

CheckReport::~CheckReport() {
  platform::SetMessageBoxHook({});
  SetCommandDiagnostics(before_);
}

void CheckReport::Report(const EString& path, CommandPosition at, std::string_view message) {
  Add(path.GetText(), at, message);
}

void CheckReport::ReportMissing(const char* path) {
  // A file no statement named is reported on its own path, at the empty position.
  const auto naming = named_.find(Key(path));
  if (naming != named_.end()) {
    Add(naming->second.byFile, naming->second.at,
        "the file '" + ShownPath(path) + "' named here is missing");
  } else {
    Add(path, CommandPosition{}, "the file is missing; the game reads it");
  }
}

void CheckReport::OnStatement(const EStreamWideString& arguments, const CommandFileContext& context) {
  if (rule_ != nullptr) rule_(ruleOwner_, arguments, context);
}

void CheckReport::Add(std::string_view path, CommandPosition at, std::string_view message) {
  std::string line = ShownPath(path) + ":" + std::to_string(at.line) + ":" +
                     std::to_string(at.column) + ": " + std::string(message);
  // The whole line is the key, so the same message at another position is still kept.
  if (seen_.insert(line).second) lines_.push_back(std::move(line));
}

void CheckReport::NoteNamed(std::string_view path, std::string_view byFile, CommandPosition at) {
  // A later naming of the same file replaces the earlier one.
  named_.insert_or_assign(Key(path), Naming{std::string(byFile), at});
}

}  // namespace pack
