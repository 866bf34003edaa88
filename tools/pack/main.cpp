// halvo-pack: turns PNG pictures into the engine's image files and sound
// files into its music files, and back, and shows what such a file holds.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "engine/core/library.h"
#include "pack_args.h"
#include "pack_commands.h"

namespace {

// A file whose sizes ask for more memory than there is is refused like any
// other bad input, not ended with an abort.
[[noreturn]] void OnOutOfMemory() {
  std::fputs("halvo-pack: out of memory; the input asks for more than this machine has\n",
             stderr);
  std::_Exit(pack::kExitRefused);
}

int RunCommand(const std::vector<std::string>& words) {
  if (words.empty()) return pack::Usage("");
  const std::string command = words[0];
  if (command == "image" && words.size() >= 2) {
    const std::string action = words[1];
    const std::vector<std::string> rest(words.begin() + 2, words.end());
    if (action == "encode") return pack::RunImageEncode(rest);
    if (action == "decode") return pack::RunImageDecode(rest);
    return pack::Usage("unknown image command " + action);
  }
  if (command == "sound" && words.size() >= 2) {
    const std::string action = words[1];
    const std::vector<std::string> rest(words.begin() + 2, words.end());
    if (action == "encode") return pack::RunSoundEncode(rest);
    if (action == "decode") return pack::RunSoundDecode(rest);
    if (action == "play") return pack::RunSoundPlay(rest);
    return pack::Usage("unknown sound command " + action);
  }
  if (command == "check") return pack::RunCheck(std::vector<std::string>(words.begin() + 1, words.end()));
  if (command == "info") return pack::RunInfo(std::vector<std::string>(words.begin() + 1, words.end()));
  if (command == "help" || command == "--help") {
    pack::Usage("");
    return pack::kExitOk;
  }
  return pack::Usage("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  nuvSetOutOfMemoryHandler(&OnOutOfMemory);
  // The tool uses the standard library's containers and streams; whatever
  // they throw ends the command as a refusal with its reason.
  try {
    return RunCommand(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    OnOutOfMemory();
  } catch (const std::exception& error) {
    pack::PrintError(std::string("stopped: ") + error.what());
    return pack::kExitRefused;
  }
}
