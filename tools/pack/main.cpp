// halvo-pack: turns PNG pictures into the engine's image files and sound
// files into its music files, and back, and shows what such a file holds.
#include <string>
#include <vector>

#include "pack_args.h"
#include "pack_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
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
  if (command == "info") return pack::RunInfo(std::vector<std::string>(words.begin() + 1, words.end()));
  if (command == "help" || command == "--help") {
    pack::Usage("");
    return pack::kExitOk;
  }
  return pack::Usage("unknown command " + command);
}
