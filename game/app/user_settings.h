#pragma once
// Finding and reading the player's settings for a run: the settings file
// (from --settings, the portable folder or the XDG configuration folder),
// then the command line's settings over it; and what they mean for the
// desktop backend.
#include <string>

#include "game/app/command_line.h"
#include "game/app/settings.h"
#include "platform/backend.h"

inline constexpr const char* kSettingsFileName = "settings.ini";
inline constexpr const char* kControllerMappingsFileName = "gamecontrollerdb.txt";

struct RunSettings {
  Settings settings;
  std::string settingsFile;        // the file read, or looked for
  std::string controllerMappings;  // beside the settings file
  std::string screenshotFolder;    // where the screenshot key writes
};

// Reads the settings; every problem goes to stderr as "halvo: FILE:LINE:
// key K: ..." and the game goes on with the key's default. A missing file
// is no problem (the defaults hold); an unreadable one is named.
RunSettings LoadRunSettings(const RunOptions& options);

platform::DesktopOptions DesktopOptionsOf(const RunSettings& run);
