#pragma once
// The command line of halvo-pack: positional words and "--name [value]"
// options, checked against what each command accepts.
#include <string>
#include <utility>
#include <vector>

namespace pack {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // the input file was refused
inline constexpr int kExitUsage = 2;    // the command line is wrong

struct OptionRule {
  const char* name;  // without the leading "--"
  bool takesValue;
};

class PackArgs {
 public:
  // Splits args by the option rules. False (with Error() set) for an
  // unknown option or a missing value.
  bool Parse(const std::vector<std::string>& args, const std::vector<OptionRule>& rules);

  const std::vector<std::string>& Positional() const { return positional_; }
  bool Has(const std::string& name) const;
  // The last value given to the option, or fallback.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  // Every value given to a repeatable option, in order.
  std::vector<std::string> Values(const std::string& name) const;
  const std::string& Error() const { return error_; }

 private:
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> options_;
  std::string error_;
};

// Prints "halvo-pack: " and the message to standard error.
void PrintError(const std::string& message);
// An engine message (Japanese) quoted inside the tool's English one, without
// the line break the engine ends its trace texts with.
std::string EngineText(const char* message);
// Prints the usage text to standard error; returns kExitUsage.
int Usage(const std::string& problem);
// --help: the usage of the command named by words (all of them when words
// is empty) on standard output; kExitOk, or kExitUsage for an unknown
// command.
int Help(const std::vector<std::string>& words);

}  // namespace pack
