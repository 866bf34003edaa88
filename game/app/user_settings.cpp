/*
 * Builds the settings of a run in three layers: the defaults of Settings, then the settings file
 * if one is found, then the command line's overrides, so a command-line value wins over the file.
 * It also works out where the controller mappings and screenshots go, and DesktopOptionsOf copies
 * the window and audio fields into the desktop backend's options.
 */
#include "game/app/user_settings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/file.h"
#include "platform/user_folders.h"

RunSettings LoadRunSettings(const RunOptions& options) {
  RunSettings run;
  const platform::UserFolders folders = platform::FindUserFolders(platform::ProgramDirectory());
  // --settings wins over the configuration folder; with neither, no file is read and no controller
  // mappings path is set.
  if (!options.settingsFile.empty()) {
    run.settingsFile = options.settingsFile;
  } else if (!folders.config.empty()) {
    run.settingsFile = folders.config + "/" + kSettingsFileName;
  }
  if (!run.settingsFile.empty()) {
    const std::filesystem::path file(run.settingsFile);
    run.controllerMappings = (file.parent_path() / kControllerMappingsFileName).string();
  }
  if (!folders.data.empty()) run.screenshotFolder = folders.data + "/screenshots";

  std::error_code ec;
  if (!run.settingsFile.empty() && std::filesystem::exists(run.settingsFile, ec)) {
    std::ifstream in(run.settingsFile, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // A directory is reported as unreadable too, whatever the stream made of it, and parsing is
    // skipped, so the defaults stay.
    if (!in || std::filesystem::is_directory(run.settingsFile, ec)) {
      std::fprintf(stderr, "halvo: %s: cannot be read; the default settings are used\n",
                   run.settingsFile.c_str());
    } else {
      std::vector<std::string> problems;
      ParseSettings(text.str(), run.settingsFile, &run.settings, &problems);
      for (const std::string& problem : problems)
        std::fprintf(stderr, "halvo: %s\n", problem.c_str());
    }
  } else if (!options.settingsFile.empty()) {
    std::fprintf(stderr, "halvo: %s: no such settings file; the default settings are used\n",
                 run.settingsFile.c_str());
  }
  for (const auto& [key, value] : options.settingOverrides) {
    std::string error;
    // Checked when the command line was read: this cannot fail.
    ApplySetting(key, value, &run.settings, &error);
  }
  return run;
}

platform::DesktopOptions DesktopOptionsOf(const RunSettings& run) {
  const Settings& s = run.settings;
  platform::DesktopOptions desktop;
  desktop.windowScale = s.scale;
  desktop.scaling = s.scaling;
  desktop.vsync = s.vsync;
  desktop.exclusiveFullScreen = s.exclusiveFullScreen;
  desktop.display = s.display;
  desktop.controllerMappings = run.controllerMappings;
  desktop.audioDevice = s.audioDevice;
  desktop.audioLatencyMs = s.audioLatencyMs;
  desktop.masterVolume = s.masterVolume;
  return desktop;
}
