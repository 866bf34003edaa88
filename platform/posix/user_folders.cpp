/*
 * Picks the configuration and data folders. When a regular file named kPortableMarkerName sits in
 * the program folder, both folders are that program folder and portable is set. Otherwise each
 * comes from its XDG variable or from HOME, with halvo appended.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <filesystem>

namespace platform {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::string XdgFolder(const char* variable, const char* homeRelative) {
  const char* value = std::getenv(variable);
  // A relative value is ignored: XDG_CONFIG_HOME=cfg falls back to HOME/.config/halvo.
  if (value && value[0] == '/') return std::string(value) + "/halvo";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/" + homeRelative + "/halvo";
  // With neither variable usable, the folder is left empty.
  return "";
}

}  // namespace

UserFolders FindUserFolders(const std::string& programDirectory) {
  UserFolders folders;
  std::error_code ec;
  // A filesystem error sets ec instead of throwing and counts as no marker.
  if (!programDirectory.empty() &&
      std::filesystem::is_regular_file(
          std::filesystem::path(programDirectory) / kPortableMarkerName, ec)) {
    folders.portable = true;
    folders.config = programDirectory;
    folders.data = programDirectory;
    return folders;
  }
  folders.config = XdgFolder("XDG_CONFIG_HOME", ".config");
  folders.data = XdgFolder("XDG_DATA_HOME", ".local/share");
  return folders;
}

}  // namespace platform
