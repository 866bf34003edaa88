#include "pack_args.h"

#include <cstdio>

namespace pack {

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
      if (name == candidate.name) found = &candidate;
    }
    if (found == nullptr) {
      error_ = "unknown option " + arg;
      return false;
    }
    if (!found->takesValue) {
      options_.emplace_back(name, "");
      continue;
    }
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
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return "\"" + text + "\"";
}

namespace {

const char* const kUsageText =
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
      "  halvo-pack check DATA_DIR\n"
      "  halvo-pack [COMMAND] --help\n";

struct CommandHelp {
  const char* command;
  const char* text;
};

// What each command does, after its usage lines.
const CommandHelp kCommandHelp[] = {
    {"image encode",
     "Codes a PNG picture as an engine image file: losslessly (adaptive Huffman, blocking\n"
     "degree 4, top row first, unless told otherwise) or, with --codec, by the block\n"
     "transform at --quality. The PNG's kind is kept unless --grey or --palette asks for\n"
     "another; RGBA is stored premultiplied unless --premultiplied says it is already.\n"
     "--effort fast (the default) codes quickly; --effort max searches every choice for\n"
     "the smallest file and takes many times as long.\n"},
    {"image decode",
     "Loads an engine image file as the game does and writes it as PNG; RGBA comes out\n"
     "premultiplied unless --straight is given.\n"},
    {"sound encode",
     "Codes a WAV, FLAC or Ogg Vorbis file as an engine music file: the transform codec\n"
     "(quality 60) unless --codec lossless; --rewind marks where looping starts again.\n"
     "Stereo is coded as joint stereo unless --separate-channels is given.\n"},
    {"sound decode", "Decodes an engine music file as the game's player does, into a WAV file.\n"},
    {"sound play",
     "Plays music files through the game's sound objects and mixer, on the sound device\n"
     "or, with --out, into a WAV file.\n"},
    {"info", "Shows what an image or music file holds; says when it is cut short.\n"},
    {"check",
     "Loads every file of a data folder the way the game does, scene by scene from the\n"
     "title, and reports each problem as FILE:LINE:COLUMN: what is wrong and what was\n"
     "expected. Exit status 1 when anything is reported.\n"},
};

// The usage lines of one command: those that start with it.
std::string UsageLinesOf(const std::string& command) {
  std::string lines, text = kUsageText;
  const std::string start = "  halvo-pack " + command + " ";
  bool inside = false;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at + 1);
    if (line.rfind("  halvo-pack ", 0) == 0) inside = line.rfind(start, 0) == 0;
    if (inside) lines += line;
    at = end + 1;
  }
  return lines;
}

}  // namespace

int Usage(const std::string& problem) {
  if (!problem.empty()) PrintError(problem);
  std::fputs(kUsageText, stderr);
  return kExitUsage;
}

int Help(const std::vector<std::string>& words) {
  std::string command;
  for (const std::string& word : words) command += (command.empty() ? "" : " ") + word;
  if (command.empty()) {
    std::fputs(kUsageText, stdout);
    std::fputs("\nExit status: 0 on success, 1 when a file is refused, 2 for a wrong command line.\n",
               stdout);
    return kExitOk;
  }
  for (const CommandHelp& help : kCommandHelp) {
    if (command != help.command) continue;
    std::printf("usage:\n%s\n%s", UsageLinesOf(command).c_str(), help.text);
    return kExitOk;
  }
  return Usage("no help for unknown command " + command);
}

}  // namespace pack
