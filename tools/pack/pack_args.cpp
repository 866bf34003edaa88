/*
 * Splits a command's words into positional words and options checked against a rule list, and
 * answers lookups on what was given; the shared error and usage printers live here too. Parse has
 * to run before Has, Value or Values. Each of those scans the stored options in the order they
 * were given, so a repeated option's last value wins in Value and every repeat shows in Values.
 */
#include "pack_args.h"

#include <cstdio>

namespace pack {

// A word counts as an option only when it starts with "--" and has at least one more character, so
// "-", "--" and "-x" are kept as positional words. Positional words and options may be mixed in
// any order.
bool PackArgs::Parse(const std::vector<std::string>& args, const std::vector<OptionRule>& rules) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      positional_.push_back(arg);
      continue;
    }
    const std::string name = arg.substr(2);
    const OptionRule* found = nullptr;
    for (const OptionRule& candidate : rules) {
      // If the rule list names an option twice, the last matching rule is the one used.
      if (name == candidate.name) found = &candidate;
    }
    if (found == nullptr) {
      error_ = "unknown option " + arg;
      return false;
    }
    // A flag is stored with an empty value, so Value returns "" for it rather than the fallback.
    if (!found->takesValue) {
      options_.emplace_back(name, "");
      continue;
    }
    // A value-taking option as the last word fails. Otherwise the next word is always taken as its
    // value, even one starting with "--": "--tag --grey" gives tag the value "--grey".
    if (i + 1 >= args.size()) {
      error_ = "option " + arg + " needs a value";
      return false;
    }
    options_.emplace_back(name, args[++i]);
  }
  return true;
}

bool PackArgs::Has(const std::string& name) const {
  for (const auto& option : options_) {
    if (option.first == name) return true;
  }
  return false;
}

std::string PackArgs::Value(const std::string& name, const std::string& fallback) const {
  std::string value = fallback;
  for (const auto& option : options_) {
    if (option.first == name) value = option.second;
  }
  return value;
}

std::vector<std::string> PackArgs::Values(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& option : options_) {
    if (option.first == name) values.push_back(option.second);
  }
  return values;
}

void PrintError(const std::string& message) {
  std::fprintf(stderr, "halvo-pack: %s\n", message.c_str());
}

std::string EngineText(const char* message) {
  // A null message becomes an empty quoted text. Trailing "\r" and "\n" are stripped in any mix,
  // e.g. "abc\r\n" gives "\"abc\"".
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return "\"" + text + "\"";
}

int Usage(const std::string& problem) {
  // An empty problem prints only the usage text.
  if (!problem.empty()) PrintError(problem);
  std::fputs(
      "usage:\n"
      "  halvo-pack image encode IN.png OUT [--arch gamma|huffman|arith] [--codec-version 1|2]\n"
      "             [--block-degree 3..6] [--table] [--bottom-up] [--grey] [--palette]\n"
      "             [--premultiplied] [--effort fast|max] [--tag NAME=VALUE]...\n"
      "             [--copyright TEXT]\n"
      "  halvo-pack image encode IN.png OUT --codec dct|lapped|auto [--quality 1..100]\n"
      "             [--subsample 444|420] [--filter] [--bottom-up] [--grey]\n"
      "             [--premultiplied] [--effort fast|max] [--tag NAME=VALUE]...\n"
      "             [--copyright TEXT]\n"
      "  halvo-pack image decode IN OUT.png [--straight]\n"
      "  halvo-pack sound encode IN OUT [--codec lossless|transform] [--quality 1..100]\n"
      "             [--joint-stereo|--separate-channels] [--arch gamma|huffman|arith]\n"
      "             [--subband-degree 8..12] [--chunk FRAMES] [--key-interval N]\n"
      "             [--rewind FRAME] [--rate HZ] [--tag NAME=VALUE]...\n"
      "  halvo-pack sound decode IN OUT.wav\n"
      "  halvo-pack sound play IN... [--loop] [--seconds N] [--volume 0..1] [--out FILE.wav]\n"
      "  halvo-pack info FILE\n"
      "  halvo-pack check DATA_DIR\n",
      stderr);
  return kExitUsage;
}

}  // namespace pack
