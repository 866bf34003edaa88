#pragma once
// Where the player's own files live: the settings and controller mappings
// in the configuration folder, screenshots in the data folder. On Linux
// these are $XDG_CONFIG_HOME/halvo (else ~/.config/halvo) and
// $XDG_DATA_HOME/halvo (else ~/.local/share/halvo). A file named
// "portable" beside the program keeps everything beside the program
// instead, so a copy on a stick leaves nothing behind.
#include <string>

namespace platform {

inline constexpr const char* kPortableMarkerName = "portable";

struct UserFolders {
  std::string config;  // empty when neither XDG nor HOME names a place
  std::string data;
  bool portable = false;
};

// programDirectory: where the program (and a portable marker) lies.
UserFolders FindUserFolders(const std::string& programDirectory);

}  // namespace platform
