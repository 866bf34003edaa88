#pragma once
// The commands of halvo-pack; each takes the words after its name and
// returns the exit status.
#include <string>
#include <vector>

namespace pack {

// check DATA_DIR: 0 when the data is clean, 1 when anything is reported.
int RunCheck(const std::vector<std::string>& args);
int RunImageEncode(const std::vector<std::string>& args);
int RunImageDecode(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunSoundEncode(const std::vector<std::string>& args);
int RunSoundDecode(const std::vector<std::string>& args);
int RunSoundPlay(const std::vector<std::string>& args);

}  // namespace pack
