#pragma once
// What `halvo-pack check` found: one line per problem,
// "FILE:LINE:COLUMN: what is wrong, what was expected", in the order found
// and without repeats. It receives the command files' diagnostics and the
// game's own message boxes while the data is loaded.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/command_file.h"

namespace pack {

class CheckReport : public CommandDiagnostics {
 public:
  // Installs itself as the command files' diagnostics and as the display
  // of message boxes; both are put back by the destructor.
  CheckReport();
  ~CheckReport() override;
  CheckReport(const CheckReport&) = delete;
  CheckReport& operator=(const CheckReport&) = delete;

  void Report(const EString& path, CommandPosition at, std::string_view message) override;
  void ReportMissing(const char* path) override;
  void OnStatement(const EStreamWideString& arguments, const CommandFileContext& context) override;

  // path: code page 932, as the data names it.
  void Add(std::string_view path, CommandPosition at, std::string_view message);
  // Who named a file: a later failure to open it is reported there.
  void NoteNamed(std::string_view path, std::string_view byFile, CommandPosition at);
  // The file being loaded: the game's message boxes are reported on it.
  void SetCurrentFile(std::string_view path) { currentFile_ = path; }

  // Called for every well-formed statement (set by the data checker).
  using StatementRule = void (*)(void* owner, const EStreamWideString& arguments,
                                 const CommandFileContext& context);
  void SetStatementRule(StatementRule rule, void* owner) {
    rule_ = rule;
    ruleOwner_ = owner;
  }

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  struct Naming {
    std::string byFile;
    CommandPosition at;
  };

  std::vector<std::string> lines_;
  std::set<std::string> seen_;
  std::map<std::string, Naming> named_;  // by lower-cased path
  std::string currentFile_;
  StatementRule rule_ = nullptr;
  void* ruleOwner_ = nullptr;
  CommandDiagnostics* before_ = nullptr;
};

// A data path (code page 932, backslashes) as the report shows it: UTF-8
// with slashes.
std::string ShownPath(std::string_view ansiPath);

}  // namespace pack
